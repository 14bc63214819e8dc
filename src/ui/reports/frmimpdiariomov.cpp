/*
 * Builds the daily movements listing screen in one of two modes fixed at construction: punch
 * records, or the records of the access terminals. The constructor lays out a period (start and
 * end date and time), an employee filter box and an ordering choice, and wires the print button to
 * imprimir(0). imprimir checks the user's right and gathers a Reports::DailySelection from the
 * fields. It lets Reports::checkDailySelection and then the filter box refuse the selection, then
 * reads the matching rows inside Ui::runAction and hands them to the print routine for that mode.
 * Two menu registrations at the end create one form per mode.
 */
#include "ui/reports/frmimpdiariomov.h"

#include "db/dberror.h"
#include "reports/dailymovements.h"
#include "session/mainmod.h"
#include "ui/common/menuregistry.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/reports/employeefilterbox.h"
#include "ui/reports/listingscreen.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/timeedit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Zv {

// m_acessos decides the object name, the title, whether the observations checkbox exists, and
// which reader and printer imprimir uses.
FrmImpDiarioMov::FrmImpDiarioMov(bool acessos, QWidget *parent) : QWidget(parent), m_acessos(acessos)
{
    setObjectName(acessos ? QStringLiteral("frmImpDiarioMovAcessos") : QStringLiteral("frmImpDiarioMov"));
    setWindowTitle(acessos ? QStringLiteral("Diário de Movimentos de Acessos")
                           : QStringLiteral("Diário de Movimentos"));
    auto *raiz = new QVBoxLayout(this);

    auto *fraPeriodo = new QGroupBox(QStringLiteral("Período"), this);
    fraPeriodo->setObjectName(QStringLiteral("fraPeriodo"));
    auto *g = new QGridLayout(fraPeriodo);
    m_dataIni = new DateEdit(fraPeriodo);
    m_dataIni->setObjectName(QStringLiteral("edatDataInicial"));
    m_horaIni = new TimeEdit(fraPeriodo);
    m_horaIni->setObjectName(QStringLiteral("ehoraIni"));
    m_dataFim = new DateEdit(fraPeriodo);
    m_dataFim->setObjectName(QStringLiteral("edatDataFinal"));
    m_horaFim = new TimeEdit(fraPeriodo);
    m_horaFim->setObjectName(QStringLiteral("ehoraFim"));
    g->addWidget(new QLabel(QStringLiteral("Data Inicial:"), fraPeriodo), 0, 0);
    g->addWidget(m_dataIni, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Hora Inicial:"), fraPeriodo), 0, 2);
    g->addWidget(m_horaIni, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Data Final:"), fraPeriodo), 1, 0);
    g->addWidget(m_dataFim, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Hora Final:"), fraPeriodo), 1, 2);
    g->addWidget(m_horaFim, 1, 3);
    g->setColumnStretch(4, 1);
    raiz->addWidget(fraPeriodo);

    m_filtro = new Ui::EmployeeFilterBox(false, this);
    raiz->addWidget(m_filtro);

    auto *fraOpcoes = new QGroupBox(QStringLiteral("Ordenação"), this);
    fraOpcoes->setObjectName(QStringLiteral("fraOrdem"));
    auto *o = new QHBoxLayout(fraOpcoes);
    auto *ordEmpregado = new QRadioButton(QStringLiteral("Por Empregado"), fraOpcoes);
    ordEmpregado->setObjectName(QStringLiteral("optOrdEmpregado"));
    // Employee ordering is the default; imprimir reads only m_ordData, so "Por Empregado" is just
    // its complement and needs no member.
    ordEmpregado->setChecked(true);
    m_ordData = new QRadioButton(QStringLiteral("Por Data e Hora"), fraOpcoes);
    m_ordData->setObjectName(QStringLiteral("optOrdData"));
    o->addWidget(ordEmpregado);
    o->addWidget(m_ordData);
    // Only the punch mode gets the observations checkbox; in access mode m_observacoes stays
    // nullptr, which imprimir tests before reading it.
    if (!acessos) {
        m_observacoes = new QCheckBox(QStringLiteral("Imprimir Observações"), fraOpcoes);
        m_observacoes->setObjectName(QStringLiteral("chkObservacoes"));
        o->addSpacing(30);
        o->addWidget(m_observacoes);
    }
    o->addStretch(1);
    raiz->addWidget(fraOpcoes);
    raiz->addStretch(1);

    // Only one button is requested, so first() is the print button.
    QPushButton *cmdImprimir =
        Ui::listingButtons(this, raiz, {{QStringLiteral("cmdImprimir"), QStringLiteral("Imprimir")}}).first();
    connect(cmdImprimir, &QPushButton::clicked, this, [this] { imprimir(0); });

    // The defaults cover the whole current day, from 00:00 to 23:59.
    const QDate hoje = QDate::currentDate();
    m_dataIni->setDate(hoje);
    m_dataFim->setDate(hoje);
    m_horaIni->setText(QStringLiteral("00:00"));
    m_horaFim->setText(QStringLiteral("23:59"));
}

// Returns the text of the message it showed, Access::kMsgDenied when the right is missing, and an
// empty string when the listing went out or the filter box refused.
QString FrmImpDiarioMov::imprimir(int onde)
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdImprimir")))
        return Access::kMsgDenied;
    Reports::DailySelection s;
    s.dataIni = m_dataIni->isoText();
    s.dataFim = m_dataFim->isoText();
    s.horaIni = m_horaIni->text().trimmed();
    s.horaFim = m_horaFim->text().trimmed();
    s.ordData = m_ordData->isChecked();
    // In access mode there is no checkbox, so observacoes is false.
    s.observacoes = m_observacoes && m_observacoes->isChecked();
    // The selection is validated before the filter box; the refusal's text is shown through
    // listingMessage and also returned.
    if (const auto recusa = Reports::checkDailySelection(s))
        return Ui::listingMessage(recusa->text);
    if (!m_filtro->check())
        return {};
    s.filter = m_filtro->filter();
    MainMod &state = mainMod();
    cPrinter printer;
    QString mensagem;
    // The lambda captures by reference, so the message set inside reaches the return below; rows
    // are read from the company database named in the session state.
    Ui::runAction(this, [&] {
        const QSqlDatabase db = state.sql->database(state.companyDbName);
        QVector<Reports::PunchLine> movimentos;
        QVector<Reports::AccessLine> acessos;
        if (m_acessos)
            acessos = Reports::readAccesses(db, s);
        else
            movimentos = Reports::readPunches(db, s);
        // Only the vector for the current mode is filled and the other stays empty, so this single
        // test covers both modes.
        if (movimentos.isEmpty() && acessos.isEmpty()) {
            mensagem = Ui::listingMessage(QStringLiteral("Não Existem Registos a Imprimir!"), MessageKind::Information);
            return;
        }
        // The destination is worked out only after rows were found.
        const auto saida = Ui::listingOutput(onde);
        if (m_acessos)
            Reports::printDailyAccesses(printer, s, m_filtro->descriptions(), acessos, saida);
        else
            Reports::printDailyPunches(printer, s, m_filtro->descriptions(), movimentos, saida);
    });
    return mensagem;
}

namespace {

// One registration per menu entry; each creates a new form in its mode.
const Ui::MenuRegistration movimentos(QStringLiteral("mnuDiaMov"), [] { return new FrmImpDiarioMov(false); });
const Ui::MenuRegistration acessos(QStringLiteral("mnuImpDiarioMovAcessos"),
                                   [] { return new FrmImpDiarioMov(true); });

} // namespace

} // namespace Zv
