/*
 * Builds the selection screen of the graphical analysis and starts the analysis from it. The
 * constructor lays out three check-box lists of reference codes, an employee list and a month
 * range, then fills the lists with carrega(). Each item change in a reference list reruns
 * filtra(), which rebuilds the employee list from m_todos and keeps the ticks already made.
 * mostrar() reads the ticked employees and the months, lets Reports::checkAnalysis refuse the
 * choice, loads the analysis under a cancellable progress dialog and opens FrmAnaliseGraficoShow.
 */
#include "ui/reports/frmanalisegrafico.h"

#include "base/ediv.h"
#include "db/dberror.h"
#include "session/mainmod.h"
#include "ui/app/wmenu.h"
#include "ui/common/menuregistry.h"
#include "ui/common/servererror.h"
#include "ui/reports/frmanalisegraficoshow.h"
#include "ui/reports/listingscreen.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/optionlistbox.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QSet>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zv {

namespace {

// The table names follow the order of m_listas, so indexes 0, 1 and 2 mean establishments,
// departments and sections in both carrega() and filtra().
const char *const kTabelas[3] = {"Estabelecimentos", "Departamentos", "Seccoes"};

// Reads the code kept in Qt::UserRole, not the displayed "code - text", so a change to how items
// are displayed leaves the filtering as it is.
QSet<QString> marcados(const QListWidget *lista)
{
    QSet<QString> codigos;
    for (int i = 0; i < lista->count(); ++i)
        if (lista->item(i)->checkState() == Qt::Checked)
            codigos << lista->item(i)->data(Qt::UserRole).toString();
    return codigos;
}

// The item shows the code and text joined by " - ", for example code 03 with text Porto shows as
// "03 - Porto". It starts unticked and can be ticked by the user.
QListWidgetItem *itemMarcavel(QListWidget *lista, const QString &codigo, const QString &texto)
{
    auto *item = new QListWidgetItem(codigo + QStringLiteral(" - ") + texto, lista);
    item->setData(Qt::UserRole, codigo);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

} // namespace

FrmAnaliseGrafico::FrmAnaliseGrafico(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAnaliseGrafico"));
    setWindowTitle(QStringLiteral("Análise Gráfica"));
    auto *raiz = new QVBoxLayout(this);
    auto *listas = new QHBoxLayout;
    const char *nomes[3] = {"lstEstabelecimentos", "lstDepartamentos", "lstSeccoes"};
    const QString titulos[3] = {QStringLiteral("Estabelecimentos"), QStringLiteral("Departamentos"),
                                QStringLiteral("Secções")};
    for (int i = 0; i < 3; ++i) {
        auto *caixa = new QGroupBox(titulos[i], this);
        auto *l = new QVBoxLayout(caixa);
        m_listas[i] = new QListWidget(caixa);
        m_listas[i]->setObjectName(QString::fromLatin1(nomes[i]));
        l->addWidget(m_listas[i]);
        listas->addWidget(caixa);
        // itemChanged is emitted whenever a tick changes, so each tick in a reference list
        // refilters the employees at once.
        connect(m_listas[i], &QListWidget::itemChanged, this, [this] { filtra(); });
    }
    raiz->addLayout(listas, 2);

    auto *fraEmp = new QGroupBox(QStringLiteral("Empregados"), this);
    auto *e = new QVBoxLayout(fraEmp);
    m_empregados = new QListWidget(fraEmp);
    m_empregados->setObjectName(QStringLiteral("lstEmpregados"));
    e->addWidget(m_empregados);
    auto *marcar = new QHBoxLayout;
    QPushButton *cmdTodos = namedButton(fraEmp, QStringLiteral("cmdTodos"), QStringLiteral("Todos"), marcar);
    QPushButton *cmdNenhum = namedButton(fraEmp, QStringLiteral("cmdNenhum"), QStringLiteral("Nenhum"), marcar);
    marcar->addStretch(1);
    e->addLayout(marcar);
    raiz->addWidget(fraEmp, 3);
    connect(cmdTodos, &QPushButton::clicked, this, [this] { checkEmployees(true); });
    connect(cmdNenhum, &QPushButton::clicked, this, [this] { checkEmployees(false); });

    auto *fraPeriodo = new QGroupBox(QStringLiteral("Período"), this);
    auto *g = new QGridLayout(fraPeriodo);
    const auto mes = [&](const char *nome) {
        auto *m = new OptionListBox(fraPeriodo);
        m->setObjectName(QString::fromLatin1(nome));
        m->setOptionList(Ui::monthOptions());
        return m;
    };
    const auto ano = [&](const char *nome) {
        auto *a = new IntegerEdit(fraPeriodo);
        a->setObjectName(QString::fromLatin1(nome));
        a->setRange(1900, 9999);
        a->setMaximumWidth(80);
        return a;
    };
    m_mesIni = mes("eselMesIni");
    m_anoIni = ano("eintAnoIni");
    m_mesFim = mes("eselMesFim");
    m_anoFim = ano("eintAnoFim");
    g->addWidget(new QLabel(QStringLiteral("De:"), fraPeriodo), 0, 0);
    g->addWidget(m_mesIni, 0, 1);
    g->addWidget(m_anoIni, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Até:"), fraPeriodo), 0, 3);
    g->addWidget(m_mesFim, 0, 4);
    g->addWidget(m_anoFim, 0, 5);
    g->setColumnStretch(6, 1);
    raiz->addWidget(fraPeriodo);

    QPushButton *cmdMostrar =
        Ui::listingButtons(this, raiz, {{QStringLiteral("cmdMostrar"), QStringLiteral("Mostrar")}}).first();
    connect(cmdMostrar, &QPushButton::clicked, this, [this] { mostrar(); });

    // The default range runs from January of the current year to the current month. For example,
    // in month 5 the range is month 1 to month 5 of that year.
    const QDate hoje = QDate::currentDate();
    setRange(QDate(hoje.year(), 1, 1), QDate(hoje.year(), hoje.month(), 1));
    // Loading comes last because filtra() writes into m_empregados, which must already exist.
    Ui::runAction(this, [this] { carrega(); });
}

void FrmAnaliseGrafico::carrega()
{
    const MainMod &state = mainMod();
    // Without a connection or a company database name, the lists stay empty.
    if (!state.sql || state.companyDbName.isEmpty())
        return;
    const QSqlDatabase db = state.sql->database(state.companyDbName);
    for (int i = 0; i < 3; ++i) {
        // The blocker stops clear() and each added item from emitting itemChanged, which would
        // otherwise run filtra() over a list that is only partly filled.
        QSignalBlocker bloqueio(m_listas[i]);
        m_listas[i]->clear();
        for (const auto &[codigo, descricao] : Reports::analysisReferences(db, QString::fromLatin1(kTabelas[i])))
            itemMarcavel(m_listas[i], codigo, descricao);
    }
    // m_todos holds every employee read, while m_empregados only ever shows the subset that passes
    // the filters.
    m_todos = Reports::analysisEmployees(db);
    // A single refilter runs once all three lists are filled, since the blocked signals never
    // triggered one.
    filtra();
}

// An empty list lets every value through; checked values narrow the employees to theirs.
void FrmAnaliseGrafico::filtra()
{
    // The ticks are read before clear(), so an employee who stays visible keeps its tick. One who
    // is filtered out loses it and comes back unticked.
    const QSet<QString> escolhidos = marcados(m_empregados);
    const QSet<QString> filtros[3] = {marcados(m_listas[0]), marcados(m_listas[1]), marcados(m_listas[2])};
    m_empregados->clear();
    for (const Reports::AnalysisEmployee &e : std::as_const(m_todos)) {
        // An employee is skipped when any non-empty filter lacks its code. For example, with only
        // establishment 01 ticked, every employee of establishment 01 stays, whatever their
        // department or section.
        if ((!filtros[0].isEmpty() && !filtros[0].contains(e.estabelecimento))
            || (!filtros[1].isEmpty() && !filtros[1].contains(e.departamento))
            || (!filtros[2].isEmpty() && !filtros[2].contains(e.seccao)))
            continue;
        itemMarcavel(m_empregados, e.codigo, e.nome)
            ->setCheckState(escolhidos.contains(e.codigo) ? Qt::Checked : Qt::Unchecked);
    }
}

void FrmAnaliseGrafico::checkReference(int list, const QString &code, bool checked)
{
    // Every item with this code is set, and a code that is not in the list changes nothing. Each
    // change emits itemChanged and so refilters the employees.
    for (int i = 0; i < m_listas[list]->count(); ++i)
        if (m_listas[list]->item(i)->data(Qt::UserRole).toString() == code)
            m_listas[list]->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void FrmAnaliseGrafico::checkEmployees(bool checked)
{
    for (int i = 0; i < m_empregados->count(); ++i)
        m_empregados->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void FrmAnaliseGrafico::setRange(const QDate &fromMonth, const QDate &toMonth)
{
    // The month is chosen by its number as text, for example "3" for month 3; mostrar() turns the
    // key back into a number with toInt().
    m_mesIni->setCurrentKey(QString::number(fromMonth.month()));
    m_anoIni->setValue(fromMonth.year());
    m_mesFim->setCurrentKey(QString::number(toMonth.month()));
    m_anoFim->setValue(toMonth.year());
}

FrmAnaliseGraficoShow *FrmAnaliseGrafico::mostrar()
{
    MainMod &state = mainMod();
    // Only employees that are both visible and ticked count; a ticked employee hidden by a
    // reference filter has already lost its tick in filtra().
    const QStringList escolhidos = [this] {
        QStringList codigos;
        for (int i = 0; i < m_empregados->count(); ++i)
            if (m_empregados->item(i)->checkState() == Qt::Checked)
                codigos << m_empregados->item(i)->data(Qt::UserRole).toString();
        return codigos;
    }();
    // An empty year becomes 0 and a key that is not a number becomes 0 through toInt(). Either way
    // the QDate is invalid, and judging it is left to checkAnalysis.
    const QDate ini(int(m_anoIni->value().value_or(0)), m_mesIni->currentKey().toInt(), 1);
    const QDate fim(int(m_anoFim->value().value_or(0)), m_mesFim->currentKey().toInt(), 1);
    if (const auto recusa = Reports::checkAnalysis(int(escolhidos.size()), ini, fim)) {
        state.showMessage(MessageKind::Warning, recusa->text);
        return nullptr;
    }
    FrmAnaliseGraficoShow *janela = nullptr;
    Ui::runAction(this, [&] {
        const QSqlDatabase db = state.sql->database(state.companyDbName);
        // The callback replaces the maximum of 1 with the real total. A minimum duration of 300 ms
        // keeps the dialog hidden for short loads.
        QProgressDialog progresso(QStringLiteral("A calcular..."), QStringLiteral("Cancelar"), 0, 1, this);
        progresso.setWindowModality(Qt::WindowModal);
        progresso.setMinimumDuration(300);
        bool cancelado = false;
        CAnalAnoCOL arvore = Reports::loadAnalysis(
            *state.sql, state.companyDbName, escolhidos, ini, fim, Reports::readMonthClosing(db),
            [&](int feitos, int total) {
                progresso.setMaximum(total);
                progresso.setValue(feitos);
                QApplication::processEvents();
                cancelado = progresso.wasCanceled();
                return !cancelado;
            });
        progresso.close();
        // A cancelled load shows no message and opens nothing, so mostrar() returns nullptr.
        if (cancelado)
            return;
        // An empty tree is reported as a selection with no employees, while a tree that has no
        // figures is reported as having nothing to print.
        if (arvore.isEmpty()) {
            state.showMessage(MessageKind::Warning, QStringLiteral("A Sua Selecção Não Contempla Empregados!"));
            return;
        }
        if (!Reports::hasFigures(arvore)) {
            state.showMessage(MessageKind::Information, QStringLiteral("Não Existem Resultado a Imprimir!"));
            return;
        }
        // The tree is moved into the window. janela is set only here, so every earlier return
        // leaves the result as nullptr.
        janela = new FrmAnaliseGraficoShow(std::move(arvore), Reports::analysisRangeText(ini, fim));
        // Inside the main menu window the chart opens as one of its screens; anywhere else it is
        // shown as a window of its own.
        if (auto *menu = qobject_cast<Ui::WMenu *>(window()))
            menu->openScreen(janela);
        else
            janela->show();
    });
    return janela;
}

namespace {

const Ui::MenuRegistration menuItem(QStringLiteral("mnuImpAnalPonto"), [] { return new FrmAnaliseGrafico; });

} // namespace

} // namespace Zv
