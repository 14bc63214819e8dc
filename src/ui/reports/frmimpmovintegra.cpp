/*
 * Builds the selection screen for the listing of movements handed to payroll and produces that
 * listing. The constructor lays out the employee filter, the movement type, integration state,
 * month and year, and the hour-format and page-orientation options, then restores those toggles
 * from AppSettings under the screen's object name. imprimir checks the rights and the filter and
 * writes the five toggles back to settings. It then fills a MovIntegraSelection and, inside
 * runAction, reads the lines from the company database and either prints them or reports that
 * there are none. The MenuRegistration at namespace scope ties the screen to "mnuImpMovIntegra".
 */
#include "ui/reports/frmimpmovintegra.h"

#include "base/ediv.h"
#include "db/settings.h"
#include "reports/movintegralisting.h"
#include "session/mainmod.h"
#include "ui/common/menuregistry.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/reports/employeefilterbox.h"
#include "ui/reports/listingscreen.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/optionlistbox.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Zv {

FrmImpMovIntegra::FrmImpMovIntegra(QWidget *parent) : QWidget(parent)
{
    // The object name is also the settings section that the options are read from at the end of
    // the constructor and written to in imprimir, so it must be set before those reads.
    setObjectName(QStringLiteral("frmImpMovIntegra"));
    setWindowTitle(QStringLiteral("Movimentos para Vencimentos"));
    auto *raiz = new QVBoxLayout(this);
    m_filtro = new Ui::EmployeeFilterBox(true, this);
    raiz->addWidget(m_filtro);

    auto *fraMov = new QGroupBox(QStringLiteral("Movimentos"), this);
    fraMov->setObjectName(QStringLiteral("fraMovimentos"));
    auto *g = new QGridLayout(fraMov);
    // Each list gets an object name and its option string; imprimir reads each list's current key
    // back with toInt.
    const auto lista = [&](const char *nome, const QString &opcoes) {
        auto *e = new OptionListBox(fraMov);
        e->setObjectName(QString::fromLatin1(nome));
        e->setOptionList(opcoes);
        return e;
    };
    m_tipo = lista("eselTipo", Reports::kMovIntegraTiposSel);
    m_integracao = lista("eselIntegracao", Reports::kMovIntegraEstados);
    m_mes = lista("eselMes", Ui::monthOptions());
    m_ano = new IntegerEdit(fraMov);
    m_ano->setObjectName(QStringLiteral("eintAno"));
    // value() can come back empty, and imprimir then sends an empty year string rather than a
    // number.
    m_ano->setRange(1900, 9999);
    m_ano->setMaximumWidth(80);
    g->addWidget(new QLabel(QStringLiteral("Tipo:"), fraMov), 0, 0);
    g->addWidget(m_tipo, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Integração:"), fraMov), 1, 0);
    g->addWidget(m_integracao, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Mês:"), fraMov), 2, 0);
    auto *periodo = new QHBoxLayout;
    periodo->addWidget(m_mes);
    periodo->addWidget(new QLabel(QStringLiteral("Ano:"), fraMov));
    periodo->addWidget(m_ano);
    periodo->addStretch(1);
    g->addLayout(periodo, 2, 1);
    g->setColumnStretch(2, 1);
    raiz->addWidget(fraMov);

    auto *fraOpcoes = new QGroupBox(QStringLiteral("Opções"), this);
    fraOpcoes->setObjectName(QStringLiteral("fraOpcoes"));
    auto *o = new QGridLayout(fraOpcoes);
    auto *grupoHoras = new QWidget(fraOpcoes);
    auto *h = new QHBoxLayout(grupoHoras);
    h->setContentsMargins(0, 0, 0, 0);
    m_fraccao = new QRadioButton(QStringLiteral("Horas em Fracção"), grupoHoras);
    m_fraccao->setObjectName(QStringLiteral("optFraccao"));
    m_horas = new QRadioButton(QStringLiteral("Horas e Minutos"), grupoHoras);
    m_horas->setObjectName(QStringLiteral("optHoras"));
    h->addWidget(m_fraccao);
    h->addWidget(m_horas);
    auto *grupoPagina = new QWidget(fraOpcoes);
    auto *p = new QHBoxLayout(grupoPagina);
    p->setContentsMargins(0, 0, 0, 0);
    m_portrait = new QRadioButton(QStringLiteral("Vertical"), grupoPagina);
    m_portrait->setObjectName(QStringLiteral("optPortrait"));
    m_landscape = new QRadioButton(QStringLiteral("Horizontal"), grupoPagina);
    m_landscape->setObjectName(QStringLiteral("optLandscape"));
    p->addWidget(m_portrait);
    p->addWidget(m_landscape);
    m_codigoExport = new QCheckBox(QStringLiteral("Usar Código de Exportação"), fraOpcoes);
    m_codigoExport->setObjectName(QStringLiteral("chkUsaCodigoExport"));
    o->addWidget(grupoHoras, 0, 0);
    o->addWidget(grupoPagina, 0, 1);
    o->addWidget(m_codigoExport, 1, 0);
    o->setColumnStretch(2, 1);
    raiz->addWidget(fraOpcoes);
    raiz->addStretch(1);

    QPushButton *cmdImprimir =
        Ui::listingButtons(this, raiz, {{QStringLiteral("cmdImprimir"), QStringLiteral("Imprimir")}}).first();
    connect(cmdImprimir, &QPushButton::clicked, this, [this] { imprimir(0); });

    const QDate hoje = QDate::currentDate();
    // The month keys are the plain numbers from monthOptions, so March selects key "3".
    m_mes->setCurrentKey(QString::number(hoje.month()));
    m_ano->setValue(hoje.year());
    // The options as the user left them.
    const auto opcao = [this](QRadioButton *b, const char *omissao) {
        b->setChecked(AppSettings::value(objectName(), b->objectName(), QString::fromLatin1(omissao))
                      == QLatin1String("True"));
    };
    // imprimir derives its flags from m_horas and m_landscape alone. If neither button of a pair
    // ends up checked, the listing therefore uses fractions and portrait.
    opcao(m_fraccao, "True");
    opcao(m_horas, "False");
    opcao(m_portrait, "True");
    opcao(m_landscape, "False");
    m_codigoExport->setChecked(AppSettings::value(objectName(), m_codigoExport->objectName(),
                                                  QStringLiteral("False"))
                               == QLatin1String("True"));
}

QString FrmImpMovIntegra::imprimir(int onde)
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdImprimir")))
        return Access::kMsgDenied;
    // An invalid filter ends here with an empty result, before anything is saved or printed.
    if (!m_filtro->check())
        return {};
    // The toggles are saved before the database is read, so they persist even when nothing is
    // printed. All five widgets are QAbstractButtons, so the cast below succeeds for each of them.
    for (const QWidget *w : std::initializer_list<const QWidget *>{m_fraccao, m_horas, m_portrait, m_landscape,
                                                                    m_codigoExport}) {
        const auto *b = qobject_cast<const QAbstractButton *>(w);
        AppSettings::setValue(objectName(), w->objectName(),
                              b->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    }
    Reports::MovIntegraSelection s;
    s.filter = m_filtro->filter();
    s.tipo = m_tipo->currentKey().toInt();
    s.integracao = m_integracao->currentKey().toInt();
    s.mes = m_mes->currentKey().toInt();
    s.ano = m_ano->value() ? QString::number(*m_ano->value()) : QString();
    // The fraction flag is the negation of "Horas e Minutos", not the state of the fraction button
    // itself.
    s.fraccao = !m_horas->isChecked();
    s.codigoExport = m_codigoExport->isChecked();
    s.landscape = m_landscape->isChecked();
    MainMod &state = mainMod();
    QString mensagem;
    // mensagem is set inside the action only when no lines come back; the printing path leaves it
    // empty.
    Ui::runAction(this, [&] {
        const QVector<Reports::MovIntegraLine> linhas =
            Reports::readMovIntegra(state.sql->database(state.companyDbName), s);
        if (linhas.isEmpty()) {
            mensagem = Ui::listingMessage(QStringLiteral("Não Existem Registos a Imprimir!"), MessageKind::Information);
            return;
        }
        cPrinter printer;
        // The destination is asked for only here, after lines were found, so the user is never
        // asked where to send an empty listing.
        Reports::printMovIntegra(printer, s, m_filtro->descriptions(), linhas, Ui::listingOutput(onde));
    });
    return mensagem;
}

namespace {

// Registered at static initialisation; each activation of the menu item creates a new screen with
// no parent.
const Ui::MenuRegistration menuItem(QStringLiteral("mnuImpMovIntegra"), [] { return new FrmImpMovIntegra; });

} // namespace

} // namespace Zv
