/*
 * Lists the attendance inconsistencies of the employees matched by establishment, department,
 * section and employee code over a date range, and lets the user justify them or take a
 * justification back. Loading reads the fields, asks Processing::carregaInconsistencias for the
 * lines and keeps them in m_linhas, which preenche copies into the grid row by row; grid row r is
 * always m_linhas[r], so every change to the list is followed by preenche. The range actually
 * loaded is kept apart from the date edits so a printout matches its lines.
 */
#include "ui/engine/frmcheckinconsistencias.h"

#include "base/ediv.h"
#include "base/enginetime.h"
#include "db/csql.h"
#include "db/dberror.h"
#include "reports/inconsistenciasreport.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "ui/app/wmenu.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/formhelpers.h"
#include "users/eventlog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Zv {

namespace {

// Shows an ISO date as dd-MM-yyyy for the grid's date column; an unreadable date gives an empty
// cell.
QString dataEcra(const QString &iso)
{
    const QDate d = EngineTime::parseDate(iso);
    return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : QString();
}

// Shows the text through the session's message box and returns it, so each command can both tell
// the user and report what it said to its caller.
QString aviso(const QString &texto, MessageKind tipo = MessageKind::Warning)
{
    mainMod().showMessage(tipo, texto);
    return texto;
}

} // namespace

DateRange FrmCheckInconsistencias::datasPorOmissao(const QDate &hoje)
{
    DateRange mes = GetPeriodoMes(QString::number(hoje.year()), hoje.month());
    // If today falls before the period's start, it belongs to the previous month's period; if it
    // falls after the end, it belongs to the next one's. Only one step either way is tried.
    if (hoje < mes.first || hoje > mes.last) {
        // A closing day moves the processing month: find the one that holds today.
        const QDate outro = hoje < mes.first ? hoje.addMonths(-1) : hoje.addMonths(1);
        mes = GetPeriodoMes(QString::number(outro.year()), outro.month());
    }
    // On day 15 of a period that starts on day 1, the range runs from day 1 to day 14. On the
    // period's first day, yesterday falls before it, so the whole previous period is returned
    // instead of an empty range.
    const QDate ontem = hoje.addDays(-1);
    if (ontem < mes.first) {
        const QDate anterior = mes.first.addDays(-1);
        return GetPeriodoMes(QString::number(anterior.year()), anterior.month());
    }
    return {mes.first, ontem};
}

// Builds the filter box, the grid and the command buttons, wires each button to its command, and
// presets the dates with datasPorOmissao for today.
FrmCheckInconsistencias::FrmCheckInconsistencias(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCheckInconsistencias"));
    setWindowTitle(QStringLiteral("Inconsistências"));
    resize(900, 560);
    auto *raiz = new QVBoxLayout(this);

    auto *fraFiltro = new QGroupBox(QStringLiteral("Selecção"), this);
    fraFiltro->setObjectName(QStringLiteral("fraFiltro"));
    auto *g = new QGridLayout(fraFiltro);
    // The code fields cut their input at the given length (4, 2, 4 and 5 characters below) and
    // share a narrow maximum width.
    const auto campo = [&](const char *nome, int largura) {
        auto *e = new QLineEdit(fraFiltro);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(largura);
        e->setMaximumWidth(90);
        return e;
    };
    m_estab = campo("txtEstabelecimento", 4);
    m_dep = campo("txtDepartamento", 2);
    m_seccao = campo("txtSeccao", 4);
    m_empregado = campo("txtEmpregado", 5);
    m_dataIni = new DateEdit(fraFiltro);
    m_dataIni->setObjectName(QStringLiteral("dtpDataIni"));
    m_dataFim = new DateEdit(fraFiltro);
    m_dataFim->setObjectName(QStringLiteral("dtpDataFim"));
    g->addWidget(new QLabel(QStringLiteral("Estabelecimento:"), fraFiltro), 0, 0);
    g->addWidget(m_estab, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Departamento:"), fraFiltro), 0, 2);
    g->addWidget(m_dep, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Secção:"), fraFiltro), 0, 4);
    g->addWidget(m_seccao, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("Empregado:"), fraFiltro), 1, 0);
    g->addWidget(m_empregado, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Data Inicial:"), fraFiltro), 1, 2);
    g->addWidget(m_dataIni, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Data Final:"), fraFiltro), 1, 4);
    g->addWidget(m_dataFim, 1, 5);
    m_justificadas = new QCheckBox(QStringLiteral("Mostrar as Justificadas"), fraFiltro);
    m_justificadas->setObjectName(QStringLiteral("chkJustificadas"));
    g->addWidget(m_justificadas, 2, 1, 1, 3);
    auto *cmdCarregar = new QPushButton(QStringLiteral("Carregar"), fraFiltro);
    cmdCarregar->setObjectName(QStringLiteral("cmdCarregar"));
    g->addWidget(cmdCarregar, 2, 5);
    g->setColumnStretch(6, 1);
    raiz->addWidget(fraFiltro);

    // NColunas, the last enumerator of Coluna, sets the column count, so the header labels and the
    // values built in preenche must follow the enum's order.
    m_grelha = new QTableWidget(0, NColunas, this);
    m_grelha->setObjectName(QStringLiteral("grdInconsistencias"));
    m_grelha->setHorizontalHeaderLabels({QStringLiteral("Empregado"), QStringLiteral("Nome"),
                                         QStringLiteral("Data"), QStringLiteral("Hora"),
                                         QStringLiteral("Horário"), QStringLiteral("Inconsistência"),
                                         QStringLiteral("Justificada")});
    m_grelha->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grelha->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grelha->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grelha->verticalHeader()->hide();
    m_grelha->verticalHeader()->setDefaultSectionSize(22);
    m_grelha->horizontalHeader()->setStretchLastSection(false);
    raiz->addWidget(m_grelha, 1);
    m_resumo = new QLabel(this);
    m_resumo->setObjectName(QStringLiteral("lblResumo"));
    raiz->addWidget(m_resumo);

    auto *botoes = new QHBoxLayout;
    const auto botao = [&](const char *nome, const QString &texto) {
        return namedButton(this, QString::fromLatin1(nome), texto, botoes);
    };
    QPushButton *cmdJustificar = botao("cmdJustificar", QStringLiteral("Justificar"));
    QPushButton *cmdRetirar = botao("cmdRetirarJustificacao", QStringLiteral("Retirar Justificação"));
    QPushButton *cmdImprimir = botao("cmdImprimir", QStringLiteral("Imprimir"));
    botoes->addStretch(1);
    QPushButton *cmdFechar = botao("cmdFechar", QStringLiteral("Fechar"));
    raiz->addLayout(botoes);

    connect(cmdCarregar, &QPushButton::clicked, this, [this] { carregar(); });
    connect(cmdJustificar, &QPushButton::clicked, this, [this] { justificar(); });
    connect(cmdRetirar, &QPushButton::clicked, this, [this] { retirarJustificacao(); });
    connect(cmdImprimir, &QPushButton::clicked, this, [this] { imprimir(0); });
    // Inside an MDI sub-window the frame itself is closed so no empty frame stays open; a
    // free-standing screen closes itself.
    connect(cmdFechar, &QPushButton::clicked, this, [this] {
        if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
            parentWidget()->close();
        else
            close();
    });
    const DateRange datas = datasPorOmissao(QDate::currentDate());
    m_dataIni->setDate(datas.first);
    m_dataFim->setDate(datas.last);
}

// Only fills the fields; nothing is read until carrega or carregar runs.
void FrmCheckInconsistencias::setFiltro(const Processing::FiltroEmpregados &filtro)
{
    m_estab->setText(filtro.Estabelecimento);
    m_dep->setText(filtro.Departamento);
    m_seccao->setText(filtro.Seccao);
    m_empregado->setText(filtro.Empregado);
}

void FrmCheckInconsistencias::setDatas(const QString &dataIni, const QString &dataFim)
{
    m_dataIni->setIsoText(dataIni);
    m_dataFim->setIsoText(dataFim);
}

void FrmCheckInconsistencias::setMostraJustificadas(bool mostra)
{
    m_justificadas->setChecked(mostra);
}

// Returns the number of lines loaded for the filter and dates already set; exceptions other than
// DbError pass to the caller.
int FrmCheckInconsistencias::procura()
{
    try {
        carrega();
    } catch (const DbError &) {
        return 0; // a company that cannot be read yet: nothing to say at start
    }
    return int(m_linhas.size());
}

void FrmCheckInconsistencias::carrega()
{
    const QString dataIni = m_dataIni->isoText(), dataFim = m_dataFim->isoText();
    const Processing::FiltroEmpregados filtro{m_estab->text().trimmed(), m_dep->text().trimmed(),
                                              m_seccao->text().trimmed(),
                                              m_empregado->text().trimmed()};
    const MainMod &state = mainMod();
    // The old lines are dropped and the new range is recorded before the query, so a failed load
    // leaves an empty grid rather than old lines under new dates.
    m_linhas.clear();
    // imprimir prints these dates in the report header, so later edits to the date fields do not
    // change what a printout claims to cover.
    m_carregadoIni = dataIni;
    m_carregadoFim = dataFim;
    // The wait cursor is restored on both the failing and the normal path, so it never stays busy.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_linhas = Processing::carregaInconsistencias(*state.sql, state.companyDbName, filtro,
                                                      dataIni, dataFim,
                                                      m_justificadas->isChecked());
    } catch (...) {
        // Any exception empties the grid through preenche and is rethrown: carregar shows a
        // DbError, and procura turns it into zero.
        QApplication::restoreOverrideCursor();
        preenche();
        throw;
    }
    QApplication::restoreOverrideCursor();
    preenche();
}

// A date refusal is shown as a warning and nothing is loaded; a DbError is shown as critical. An
// empty return means the load went through.
QString FrmCheckInconsistencias::carregar()
{
    const QString dataIni = m_dataIni->isoText(), dataFim = m_dataFim->isoText();
    if (const auto recusa = Processing::validaDatasInconsistencias(dataIni, dataFim))
        return aviso(recusa->text);
    try {
        carrega();
    } catch (const DbError &e) {
        return aviso(e.message(), MessageKind::Critical);
    }
    return {};
}

void FrmCheckInconsistencias::preenche()
{
    // Rebuilds every row from m_linhas, and seleccionada and justificar rely on row r matching
    // line r.
    m_grelha->setRowCount(int(m_linhas.size()));
    for (int r = 0; r < int(m_linhas.size()); ++r) {
        const Processing::Inconsistencia &l = m_linhas[std::size_t(r)];
        // The type column reads the number, a dash and the description looked up in
        // kTiposInconsistencia by that number, so type 3 shows as "3 - " followed by its
        // description.
        const QStringList valores{l.Empregado,
                                  l.Nome,
                                  dataEcra(l.Data),
                                  l.Hora,
                                  l.HoraFim,
                                  QString::number(l.Tipo) + QStringLiteral(" - ")
                                      + EDiv::eselChave(Processing::kTiposInconsistencia,
                                                        QString::number(l.Tipo)),
                                  l.Justificada ? QStringLiteral("Sim") : QString()};
        for (int c = 0; c < NColunas; ++c) {
            auto *it = new QTableWidgetItem(valores.at(c));
            // Justified lines are grey, unjustified lines of type 4 or lower are red, and the rest
            // keep the default colour.
            if (l.Justificada)
                it->setForeground(QColor(110, 110, 110));
            else if (l.Tipo <= 4)
                it->setForeground(QColor(160, 30, 30));
            m_grelha->setItem(r, c, it);
        }
    }
    m_grelha->resizeColumnsToContents();
    m_grelha->horizontalHeader()->setSectionResizeMode(ColTipo, QHeaderView::Stretch);
    m_resumo->setText(QStringLiteral("Inconsistências: %1").arg(m_linhas.size()));
}

// Out-of-range rows, including -1 when the grid is empty, are refused with false and change
// nothing.
bool FrmCheckInconsistencias::selecciona(int linha)
{
    if (linha < 0 || linha >= m_grelha->rowCount())
        return false;
    m_grelha->selectRow(linha);
    return true;
}

// Maps the grid's current row to its line; the pointer holds only until m_linhas changes, as on an
// erase or a reload.
Processing::Inconsistencia *FrmCheckInconsistencias::seleccionada()
{
    const int r = m_grelha->currentRow();
    return r >= 0 && r < int(m_linhas.size()) ? &m_linhas[std::size_t(r)] : nullptr;
}

// Needs the cmdJustificar right and a selected line, and an already justified line is a silent
// no-op. A refusal from Processing::justifica is shown and returned; only after success is the
// event logged and the local list updated without a reload.
QString FrmCheckInconsistencias::justificar()
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdJustificar")))
        return Access::kMsgDenied;
    Processing::Inconsistencia *l = seleccionada();
    if (!l)
        return aviso(QStringLiteral("Tem que Seleccionar uma Inconsistência!"));
    if (l->Justificada)
        return {};
    // The row is read before any change, since the line may be erased from m_linhas below.
    const int r = m_grelha->currentRow();
    try {
        if (const auto recusa =
                Processing::justifica(mainMod().sql->database(mainMod().companyDbName), *l))
            return aviso(recusa->text);
    } catch (const DbError &e) {
        return aviso(e.message(), MessageKind::Critical);
    }
    // A failed event log entry is told to the user but does not undo the justification already
    // written.
    if (const auto failure = EventLog::record(
            EventLog::ModMovimentosPonto, EventLog::AccNovo,
            QStringLiteral("Justificação: %1 %2 %3 %4")
                .arg(l->Empregado, l->Data, l->Hora,
                     EDiv::eselChave(Processing::kTiposInconsistencia, QString::number(l->Tipo))),
            windowTitle(), l->Data))
        Ui::tell(this, *failure);
    // A justified line is not listed again, unless the justified ones are shown.
    if (m_justificadas->isChecked())
        l->Justificada = true;
    else
        m_linhas.erase(m_linhas.begin() + r);
    preenche();
    // After an erase the old row may be past the end: with 3 rows and row 2 justified, 2 rows
    // remain and min(2, 1) selects row 1. With no rows left, -1 selects nothing.
    selecciona(std::min(r, m_grelha->rowCount() - 1));
    return {};
}

// Needs the cmdRetirarJustificacao right, and an unjustified line is a silent no-op. The line
// stays listed with its flag cleared, so after preenche it takes the unjustified colours again.
QString FrmCheckInconsistencias::retirarJustificacao()
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdRetirarJustificacao")))
        return Access::kMsgDenied;
    Processing::Inconsistencia *l = seleccionada();
    if (!l)
        return aviso(QStringLiteral("Tem que Seleccionar uma Inconsistência!"));
    if (!l->Justificada)
        return {};
    try {
        Processing::retiraJustificacao(mainMod().sql->database(mainMod().companyDbName), *l);
    } catch (const DbError &e) {
        return aviso(e.message(), MessageKind::Critical);
    }
    if (const auto failure = EventLog::record(
            EventLog::ModMovimentosPonto, EventLog::AccEliminar,
            QStringLiteral("Justificação: %1 %2 %3").arg(l->Empregado, l->Data, l->Hora),
            windowTitle(), l->Data))
        Ui::tell(this, *failure);
    l->Justificada = false;
    // The current row is kept so the same line can be selected again once the rows are rebuilt.
    const int r = m_grelha->currentRow();
    preenche();
    selecciona(r);
    return {};
}

// Needs the cmdImprimir right and loaded lines. With onde 0 the user picks the output; 2 means
// printer and any other answer gives a preview. The header carries the company, the login and the
// range actually loaded.
QString FrmCheckInconsistencias::imprimir(int onde)
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdImprimir")))
        return Access::kMsgDenied;
    MainMod &state = mainMod();
    if (m_linhas.empty())
        return aviso(QStringLiteral("Não Existem Registos a Imprimir!"),
                     MessageKind::Information);
    if (onde == 0)
        onde = state.showAlert(QStringLiteral("Para Onde Pretende Tirar a Listagem?"),
                               {QStringLiteral("Ecrã"), QStringLiteral("Impressora")});
    Reports::InconsistenciasListing listing;
    listing.login = EventLog::applicationLogin();
    listing.companyCode = state.companyCode;
    listing.companyName = state.companyName;
    listing.dataIni = m_carregadoIni;
    listing.dataFim = m_carregadoFim;
    cPrinter printer;
    Reports::printInconsistencias(printer, listing, m_linhas,
                                  onde == 2 ? cPrinter::Output::Printer : cPrinter::Output::Preview);
    return {};
}

namespace {

const Ui::MenuRegistration menuItem(QStringLiteral("mnuCheckInconsiste"),
                                    [] { return new FrmCheckInconsistencias; });

// At start the screen looks at the processing month and shows itself only when it found some.
const Ui::MainWindowHookRegistration aoArrancar(
    QStringLiteral("inconsistencias"),
    {[](Ui::WMenu &janela) {
         // Skipped in clock mode, when there is no company database or connection, or when the
         // user lacks the screen's right.
         const MainMod &state = mainMod();
         if (state.clockMode || state.companyDbName.isEmpty() || !state.sql
             || !Ui::Rights::allowed(QStringLiteral("frmCheckInconsistencias")))
             return;
         // The screen is built and loaded unseen. With no lines the unique_ptr deletes it;
         // otherwise release hands it to openScreen.
         auto ecra = std::make_unique<FrmCheckInconsistencias>();
         if (ecra->procura() > 0)
             janela.openScreen(ecra.release());
     },
     {}});

} // namespace

} // namespace Zv
