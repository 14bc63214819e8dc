/*
 * Builds the service roster print screen and turns its fields into a Reports::EscalaPedido. The
 * constructor lays out the period (a processing month and year, or a date range), three code
 * filters for establishment, department and section, each backed by a cPesqTabelas lookup, then
 * the break choice, the repeat-header option and the Imprimir and Fechar buttons. request
 * validates the period and filters and fills the request; print checks the right, calls request,
 * loads the roster with Reports::carregaEscala inside runAction, then asks for the destination and
 * prints. request reads the filters by index, so m_filters must keep the order establishment,
 * department, section.
 */
#include "ui/reports/frmimpescalasservico.h"

#include "db/dberror.h"
#include "schedules/roster.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/tables/cpesqtabelas.h"
#include "ui/widgets/codeedit.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/optionlistbox.h"
#include "users/eventlog.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <tuple>

namespace Zv::Ui {

namespace {

// Title of the refusal shown when no processing month is given.
const QString kTitle = QStringLiteral("Não Pode Continuar!");

// Radio buttons that share a parent widget are auto-exclusive, so the period radios (parent
// period) and the break radios (parent options) form two separate groups.
QRadioButton *radio(QWidget *parent, const char *name, const QString &text, QBoxLayout *layout)
{
    auto *b = new QRadioButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    layout->addWidget(b);
    return b;
}

} // namespace

FrmImpEscalasServico::FrmImpEscalasServico(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmImpEscalasServico"));
    setWindowTitle(QStringLiteral("Escala de Serviço"));
    auto *layout = new QVBoxLayout(this);

    auto *period = new QGroupBox(QStringLiteral("Período"), this);
    period->setObjectName(QStringLiteral("fraPeriodo"));
    auto *periodLayout = new QFormLayout(period);
    auto *monthRow = new QHBoxLayout;
    m_byMonth = radio(period, "optMesProcessamento", QStringLiteral("Mês de Processamento:"), monthRow);
    m_month = new OptionListBox(period);
    m_month->setObjectName(QStringLiteral("eselMes"));
    m_month->setOptionList(mainMod().optMonths);
    m_year = new IntegerEdit(period);
    m_year->setObjectName(QStringLiteral("eintAno"));
    m_year->setFixedWidth(60);
    monthRow->addWidget(m_month);
    monthRow->addWidget(m_year);
    monthRow->addStretch(1);
    periodLayout->addRow(monthRow);
    auto *datesRow = new QHBoxLayout;
    m_byDates = radio(period, "optDatas", QStringLiteral("Datas:"), datesRow);
    m_from = new DateEdit(period);
    m_from->setObjectName(QStringLiteral("edatDataIni"));
    m_to = new DateEdit(period);
    m_to->setObjectName(QStringLiteral("edatDataFim"));
    for (DateEdit *d : {m_from, m_to})
        d->setFixedWidth(100);
    datesRow->addWidget(m_from);
    datesRow->addWidget(new QLabel(QStringLiteral("a"), period));
    datesRow->addWidget(m_to);
    datesRow->addStretch(1);
    periodLayout->addRow(datesRow);
    layout->addWidget(period);
    const QDate today = QDate::currentDate();
    // Starts on the current month and year, with month mode selected.
    m_month->setCurrentKey(QString::number(today.month()));
    m_year->setValue(today.year());
    m_byMonth->setChecked(true);

    auto *filters = new QGroupBox(QStringLiteral("Filtros"), this);
    filters->setObjectName(QStringLiteral("fraFiltros"));
    auto *filtersLayout = new QFormLayout(filters);
    // Each tuple holds the field's object name, the lookup table and the row label; the order here
    // is the order of m_filters, which request indexes 0, 1 and 2.
    for (const auto &[name, table, label] :
         {std::tuple{"txtEstabelecimento", "Estabelecimentos", "Estabelecimento:"},
          std::tuple{"txtDepartamento", "Departamentos", "Departamento:"},
          std::tuple{"txtSeccao", "Seccoes", "Secção:"}}) {
        auto *row = new QHBoxLayout;
        auto *code = new CodeEdit(filters);
        code->setObjectName(QString::fromLatin1(name));
        code->setFixedWidth(90);
        auto *lookup = new cPesqTabelas(code, QString::fromLatin1(table), this);
        auto *description = new QLabel(filters);
        lookup->setDescriptionControl(description);
        row->addWidget(code);
        row->addWidget(description, 1);
        // The labels hold non-ASCII text such as "Secção:", hence fromUtf8; the names and tables
        // are plain ASCII and use fromLatin1.
        filtersLayout->addRow(QString::fromUtf8(label), row);
        m_filters << lookup;
    }
    layout->addWidget(filters);

    auto *options = new QGroupBox(QStringLiteral("Quebras"), this);
    options->setObjectName(QStringLiteral("fraQuebras"));
    auto *optionsLayout = new QVBoxLayout(options);
    auto *breaks = new QHBoxLayout;
    m_noBreak = radio(options, "optSemQuebra", QStringLiteral("Sem Quebra"), breaks);
    m_breakEstablishment = radio(options, "QuebraEstabelec", QStringLiteral("Estabelecimento"), breaks);
    m_breakDepartment = radio(options, "QuebraDepartamento", QStringLiteral("Departamento"), breaks);
    m_breakSection = radio(options, "QuebraSeccao", QStringLiteral("Secção"), breaks);
    breaks->addStretch(1);
    // No break is the default; request falls back to Nenhuma when none of the three break radios
    // is checked.
    m_noBreak->setChecked(true);
    optionsLayout->addLayout(breaks);
    m_repeatHeader = new QCheckBox(QStringLiteral("Imprime o cabeçalho nas páginas seguintes"), options);
    m_repeatHeader->setObjectName(QStringLiteral("chkImpCabPaginasSeg"));
    m_repeatHeader->setChecked(true);
    optionsLayout->addWidget(m_repeatHeader);
    layout->addWidget(options);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *printButton = namedButton(this, QStringLiteral("cmdImprimir"), QStringLiteral("&Imprimir"), buttons);
    QPushButton *close = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("&Fechar"), buttons);
    layout->addLayout(buttons);
    connect(printButton, &QPushButton::clicked, this, [this] { print(); });
    // When hosted in an MDI subwindow, that frame is closed; otherwise the form closes itself.
    connect(close, &QPushButton::clicked, this, [this] {
        if (QWidget *w = parentWidget(); w && w->inherits("QMdiSubWindow"))
            w->close();
        else
            this->close();
    });
    installEnterAsTab(this);
    resize(560, 420);
}

// Fills pedido only as far as validation gets; on false it may be partly filled and must not be
// used.
bool FrmImpEscalasServico::request(Reports::EscalaPedido &pedido)
{
    if (m_byMonth->isChecked()) {
        // The year must pass its own check and hold a value, and a month must be chosen.
        if (!m_year->check() || !m_year->value() || m_month->currentKey().isEmpty()) {
            tell(this, Refusal{kTitle, QStringLiteral("Não Pode Continuar Sem Indicar o Mês de Processamento!")});
            selectField(m_year);
            return false;
        }
        // The chosen month and year are turned into a date range, and the request takes its first
        // and last dates as text.
        const DateRange range = GetPeriodoMes(QString::number(*m_year->value()), m_month->currentKey().toInt());
        pedido.dataIni = range.firstText();
        pedido.dataFim = range.lastText();
    } else {
        if (!m_from->check() || !m_to->check())
            return false;
        // On a refusal the focus goes to the start date when it is invalid, otherwise to the end
        // date.
        if (const auto refusal = Schedules::dateRangeRefusal(m_from->date(), m_to->date())) {
            tell(this, *refusal);
            selectField(m_from->date().isValid() ? m_to : m_from);
            return false;
        }
        pedido.dataIni = m_from->isoText();
        pedido.dataFim = m_to->isoText();
    }
    // Every lookup must accept its field before any code is read.
    for (cPesqTabelas *filter : m_filters)
        if (!filter->check())
            return false;
    // A blank code field gives an empty filter, so the lookup's code is used only when something
    // was typed.
    pedido.estabelecimento = m_filters[0]->field()->code().isEmpty() ? QString() : m_filters[0]->code();
    pedido.departamento = m_filters[1]->field()->code().isEmpty() ? QString() : m_filters[1]->code();
    pedido.seccao = m_filters[2]->field()->code().isEmpty() ? QString() : m_filters[2]->code();
    // The checks run in order establishment, department, section; m_noBreak and m_byDates are
    // never read, being the fallbacks.
    pedido.quebra = m_breakEstablishment->isChecked() ? Reports::QuebraEscala::Estabelecimento
                    : m_breakDepartment->isChecked()  ? Reports::QuebraEscala::Departamento
                    : m_breakSection->isChecked()     ? Reports::QuebraEscala::Seccao
                                                      : Reports::QuebraEscala::Nenhuma;
    pedido.cabecalhoPaginasSeg = m_repeatHeader->isChecked();
    return true;
}

// where: 0 asks, 1 previews on screen, 2 prints.
void FrmImpEscalasServico::print(int where)
{
    if (!Rights::check(this, QStringLiteral("cmdImprimir")))
        return;
    Reports::EscalaPedido pedido;
    if (!request(pedido))
        return;
    MainMod &state = mainMod();
    runAction(this, [&] {
        Reports::CES_QuebrasCOL quebras = Reports::carregaEscala(*state.sql, state.companyDbName, pedido);
        // An empty result ends here, before any destination is asked.
        if (quebras.isEmpty()) {
            tell(this, MessageKind::Information, QStringLiteral("Informação :"),
                 QStringLiteral("Não Existem Registos a Imprimir!"));
            return;
        }
        // The answer to the prompt reuses the same numbering; 0 leaves without printing.
        if (where == 0)
            where = state.showAlert(QStringLiteral("Para Onde Pretende Tirar a Listagem?"),
                                    {QStringLiteral("Ecrã"), QStringLiteral("Impressora")});
        if (where == 0)
            return;
        // The listing header takes the application login and the company's code and name.
        const Reports::EscalaListing listing{EventLog::applicationLogin(), state.companyCode, state.companyName};
        cPrinter printer;
        // Anything other than 2 goes to the on-screen preview.
        Reports::printEscala(printer, listing, pedido, quebras,
                             where == 2 ? cPrinter::Output::Printer : cPrinter::Output::Preview);
    });
}

namespace {

// Registers the menu entry that opens a new roster form.
const MenuRegistration menuItem(QStringLiteral("mnuImpEscalasServico"), [] { return new FrmImpEscalasServico; });

} // namespace

} // namespace Zv::Ui
