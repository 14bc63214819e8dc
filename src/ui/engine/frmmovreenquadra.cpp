/*
 * Collects an employee filter, a date range that starts as the current month, and a re-assignment
 * mode, then runs the re-assignment on a worker thread behind a progress dialog. processar checks
 * the login's right, the dates, the employee list and the month lock, and asks for confirmation in
 * that order; each refusal is shown and returned as text. After the run, processar logs the event
 * and reports either completion or how many employees were done before a cancel. The setters fill
 * the same widgets a user would.
 */
#include "ui/engine/frmmovreenquadra.h"

#include "users/eventlog.h"
#include "session/mainmod.h"
#include "base/periodomes.h"
#include "session/session.h"
#include "db/csql.h"
#include "db/dberror.h"
#include "db/monthlock.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/engine/frmmovhorarioprogesso.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/optionlistbox.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zv {

FrmMovReenquadraMarcacoes::FrmMovReenquadraMarcacoes(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMovReenquadraMarcacoes"));
    setWindowTitle(QStringLiteral("Reenquadramento de Marcações"));
    auto *raiz = new QVBoxLayout(this);

    auto *fraFiltro = new QGroupBox(QStringLiteral("Empregados"), this);
    fraFiltro->setObjectName(QStringLiteral("fraFiltro"));
    auto *filtro = new QFormLayout(fraFiltro);
    // Each filter field is a line edit named for lookup, with its length capped and its width held
    // to 120 pixels.
    const auto campo = [&](const char *nome, int largura) {
        auto *e = new QLineEdit(fraFiltro);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(largura);
        e->setMaximumWidth(120);
        return e;
    };
    // The maximum lengths are 4, 2, 4 and 5 characters.
    m_estab = campo("txtEstabelecimento", 4);
    m_dep = campo("txtDepartamento", 2);
    m_seccao = campo("txtSeccao", 4);
    m_empregado = campo("txtEmpregado", 5);
    filtro->addRow(QStringLiteral("Estabelecimento:"), m_estab);
    filtro->addRow(QStringLiteral("Departamento:"), m_dep);
    filtro->addRow(QStringLiteral("Secção:"), m_seccao);
    filtro->addRow(QStringLiteral("Empregado:"), m_empregado);
    raiz->addWidget(fraFiltro);

    auto *fraDatas = new QGroupBox(QStringLiteral("Período"), this);
    fraDatas->setObjectName(QStringLiteral("fraDatas"));
    auto *datas = new QFormLayout(fraDatas);
    m_dataIni = new DateEdit(fraDatas);
    m_dataIni->setObjectName(QStringLiteral("dtpDataIni"));
    m_dataFim = new DateEdit(fraDatas);
    m_dataFim->setObjectName(QStringLiteral("dtpDataFim"));
    datas->addRow(QStringLiteral("Data Inicial:"), m_dataIni);
    datas->addRow(QStringLiteral("Data Final:"), m_dataFim);
    m_modo = new OptionListBox(fraDatas);
    m_modo->setObjectName(QStringLiteral("eselReenquadramento"));
    m_modo->setOptionList(Processing::kOpcoesReenquadramento);
    // Key "1" is the default; processar reads any key other than "2" as HorarioPeriodo.
    m_modo->setCurrentKey(QStringLiteral("1"));
    datas->addRow(QStringLiteral("Reenquadrar:"), m_modo);
    raiz->addWidget(fraDatas);

    const QDate hoje = QDate::currentDate();
    // The month period for today's year and month supplies the starting dates, its first and last
    // days.
    const DateRange mes = GetPeriodoMes(QString::number(hoje.year()), hoje.month());
    m_dataIni->setDate(mes.first);
    m_dataFim->setDate(mes.last);

    raiz->addStretch(1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    auto *cmdProcessar = new QPushButton(QStringLiteral("Processar"), this);
    cmdProcessar->setObjectName(QStringLiteral("cmdProcessar"));
    auto *cmdFechar = new QPushButton(QStringLiteral("Fechar"), this);
    cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    botoes->addWidget(cmdProcessar);
    botoes->addWidget(cmdFechar);
    raiz->addLayout(botoes);
    connect(cmdProcessar, &QPushButton::clicked, this, [this] { processar(true); });
    connect(cmdFechar, &QPushButton::clicked, this, [this] {
        // When hosted in an MDI subwindow, the subwindow is closed rather than this widget alone.
        if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
            parentWidget()->close();
        else
            close();
    });
}

void FrmMovReenquadraMarcacoes::setFiltro(const Processing::FiltroEmpregados &filtro)
{
    m_estab->setText(filtro.Estabelecimento);
    m_dep->setText(filtro.Departamento);
    m_seccao->setText(filtro.Seccao);
    m_empregado->setText(filtro.Empregado);
}

void FrmMovReenquadraMarcacoes::setDatas(const QString &dataIni, const QString &dataFim)
{
    m_dataIni->setIsoText(dataIni);
    m_dataFim->setIsoText(dataFim);
}

void FrmMovReenquadraMarcacoes::setModo(Processing::Reenquadramento modo)
{
    // HorarioActual maps to "2" and every other mode to "1", the same mapping processar reads
    // back.
    m_modo->setCurrentKey(modo == Processing::Reenquadramento::HorarioActual ? QStringLiteral("2")
                                                                             : QStringLiteral("1"));
}

QString FrmMovReenquadraMarcacoes::processar(bool confirmar)
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdProcessar")))
        return Access::kMsgDenied;
    MainMod &state = mainMod();
    // Shows the text as a warning and returns it, so the caller and the user see the same refusal.
    const auto recusa = [&](const QString &texto) {
        state.showMessage(MessageKind::Warning, texto);
        return texto;
    };
    const QString dataIni = m_dataIni->isoText(), dataFim = m_dataFim->isoText();
    if (dataIni.isEmpty())
        return recusa(QStringLiteral("Não Pode Continuar Sem Indicar a Data Inicial!"));
    if (dataFim.isEmpty())
        return recusa(QStringLiteral("Não Pode Continuar Sem Indicar a Data Final!"));
    // ISO date strings compare in date order, so a string comparison is enough here.
    if (dataFim < dataIni)
        return recusa(QStringLiteral("A Data Final não pode ser Anterior à Data Inicial!"));
    // The filter values are trimmed, so fields holding only spaces count as empty.
    const Processing::FiltroEmpregados filtro{m_estab->text().trimmed(), m_dep->text().trimmed(),
                                              m_seccao->text().trimmed(),
                                              m_empregado->text().trimmed()};
    const Processing::Reenquadramento modo = m_modo->currentKey() == QLatin1String("2")
                                                 ? Processing::Reenquadramento::HorarioActual
                                                 : Processing::Reenquadramento::HorarioPeriodo;
    QStringList empregados;
    try {
        empregados = Processing::empregadosReenquadramento(
            state.sql->database(state.companyDbName), filtro);
    } catch (const DbError &e) {
        // A database failure is shown and its message returned, and the run stops.
        Ui::showDbError(this, e);
        return e.message();
    }
    if (empregados.isEmpty())
        return recusa(QStringLiteral("Não Existem Registos a Processar!"));
    try {
        // A returned value is told to the user and its text returned, and nothing is processed.
        if (const auto fechado =
                MonthLock::check(state.sql->database(state.companyDbName), dataIni, dataFim)) {
            Ui::tell(this, *fechado);
            return fechado->text;
        }
    } catch (const DbError &e) {
        Ui::showDbError(this, e);
        return e.message();
    }
    // A declined confirmation returns empty, which callers read as "user declined".
    if (confirmar
        && state.showAlert(QStringLiteral("Confirma o Reenquadramento das Marcações?"),
                           {QStringLiteral("Sim"), QStringLiteral("Não")})
               != 1)
        return {};

    FrmMovHorarioProgesso progresso(QStringLiteral("A reenquadrar as marcações..."), this);
    Processing::ResultadoReenquadramento r;
    // The name is copied so the worker opens its own connection to the company database. corre
    // closes that connection when the thread ends, and blocks until then, so the by-reference
    // captures stay valid.
    const QString base = state.companyDbName;
    if (!progresso.corre([&](const FrmMovHorarioProgesso::Progresso &andamento,
                             const std::atomic<bool> &cancelar) {
            r = Processing::reenquadra(mainMod().sql->database(base), empregados, dataIni, dataFim,
                                       modo, andamento, &cancelar);
        }))
        return {};
    // The event is logged on a cancel too, with the count actually done; a failure to log is told
    // to the user but does not change the result.
    if (const auto failure = EventLog::record(
            EventLog::ModMovimentosPonto, EventLog::AccAlterar,
            QStringLiteral("Reenquadramento de Marcações (%1) de %2 a %3: %4 empregados")
                .arg(m_modo->currentText(), dataIni, dataFim)
                .arg(r.empregados),
            windowTitle()))
        Ui::tell(this, *failure);
    // For example, a cancel after 3 of 10 employees gives "Processo Cancelado! (3 de 10 empregados
    // reenquadrados)".
    const QString fim = r.cancelado
                            ? QStringLiteral("Processo Cancelado! (%1 de %2 empregados reenquadrados)")
                                  .arg(r.empregados)
                                  .arg(empregados.size())
                            : QStringLiteral("Processo Concluído!");
    state.showMessage(MessageKind::Information, fim);
    return fim;
}

namespace {
// The menu entry creates a new form on each call.
const Ui::MenuRegistration menuItem(QStringLiteral("mnuMovReenquadra"),
                                    [] { return new FrmMovReenquadraMarcacoes; });
} // namespace

} // namespace Zv
