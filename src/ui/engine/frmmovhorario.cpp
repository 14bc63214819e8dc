/*
 * Shows one employee's schedule for a processing month as a calendar and starts the absence and
 * overtime processing. The employee list, filtered by establishment, department and section,
 * drives carregaMes. It loads the selected employee's CHorarioEmpregado for the period of the
 * chosen month and year and lays its days out in weekly rows, each with a status icon. A single
 * click shows a day's summary and a double click opens its properties. Processing checks the month
 * lock, synchronises the terminals, then builds the grid for one employee or, on a worker thread,
 * for all listed ones.
 */
#include "ui/engine/frmmovhorario.h"

#include "base/enginetime.h"
#include "base/periodomes.h"
#include "db/csql.h"
#include "db/dberror.h"
#include "db/monthlock.h"
#include "db/sql.h"
#include "session/mainmod.h"
#include "session/session.h"

#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/terminalsync.h"
#include "ui/engine/enginescreens.h"
#include "ui/engine/frmmovhorariofiltros.h"
#include "ui/engine/frmmovhorarioprocfaltas.h"
#include "ui/engine/frmmovhorarioprochorasextra.h"
#include "ui/engine/frmmovhorarioprogesso.h"
#include "ui/engine/frmmovhorariopropriedadesdia.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/optionlistbox.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Zv {

using namespace EngineScreens;

namespace {

// Option text for the month picker: key and label pairs joined by a colon, each ended by a
// semicolon; the key is the month number carregaMes reads.
const QString kMeses = QStringLiteral("1:Janeiro;2:Fevereiro;3:Março;4:Abril;5:Maio;6:Junho;"
                                      "7:Julho;8:Agosto;9:Setembro;10:Outubro;11:Novembro;"
                                      "12:Dezembro;");


} // namespace

FrmMovHorario::FrmMovHorario(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMovHorario"));
    setWindowTitle(QStringLiteral("Processamento de Horários"));
    auto *raiz = new QHBoxLayout(this);

    // There are three columns: code, name and schedule type description. Column 0 holds the code
    // that every lookup reads.
    m_empregados = new QTableWidget(0, 3, this);
    m_empregados->setObjectName(QStringLiteral("grdEmpregados"));
    m_empregados->setHorizontalHeaderLabels(
        {QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Horário")});
    m_empregados->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_empregados->setSelectionMode(QAbstractItemView::SingleSelection);
    m_empregados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_empregados->verticalHeader()->hide();
    m_empregados->horizontalHeader()->setStretchLastSection(true);
    m_empregados->setMinimumWidth(330);
    raiz->addWidget(m_empregados);

    auto *direita = new QVBoxLayout;
    raiz->addLayout(direita, 1);
    auto *topo = new QHBoxLayout;
    m_mes = new OptionListBox(this);
    m_mes->setObjectName(QStringLiteral("eselMes"));
    m_mes->setOptionList(kMeses);
    m_ano = new QSpinBox(this);
    m_ano->setObjectName(QStringLiteral("eintAno"));
    m_ano->setRange(1990, 2030);
    m_periodo = new QLabel(this);
    m_periodo->setObjectName(QStringLiteral("lblPeriodo"));
    topo->addWidget(new QLabel(QStringLiteral("Mês:"), this));
    topo->addWidget(m_mes);
    topo->addWidget(new QLabel(QStringLiteral("Ano:"), this));
    topo->addWidget(m_ano);
    topo->addWidget(m_periodo, 1);
    direita->addLayout(topo);

    // Starts with six Monday-first week rows; carregaMes resets the row count to what the period
    // needs.
    m_calendario = new QTableWidget(6, 7, this);
    m_calendario->setObjectName(QStringLiteral("grdCalendario"));
    m_calendario->setHorizontalHeaderLabels({"Segunda", "Terça", "Quarta", "Quinta", "Sexta",
                                             "Sábado", "Domingo"});
    m_calendario->verticalHeader()->hide();
    m_calendario->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_calendario->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_calendario->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_calendario->setSelectionMode(QAbstractItemView::SingleSelection);
    m_calendario->setIconSize(QSize(24, 24));
    direita->addWidget(m_calendario, 1);
    // What the icons say, under the calendar, in rows of four so the screen fits a 1024-pixel display.
    auto *legenda = new QGridLayout;
    m_legenda = new QWidget(this);
    m_legenda->setObjectName(QStringLiteral("fraLegenda"));
    m_legenda->setLayout(legenda);
    legenda->setContentsMargins(0, 0, 0, 0);
    legenda->setHorizontalSpacing(6);
    constexpr int kPorLinha = 4;
    int n = 0;
    // Each legend entry takes an icon cell and a text cell: the sixth entry (n = 5) goes to row 5
    // / 4 = 1, columns 2 and 3. The icon labels carry their name in the icone property so their
    // pixmaps can be set once the icons are loaded.
    for (const auto &[nome, texto] : Processing::legendaIcones()) {
        auto *img = new QLabel(m_legenda);
        img->setObjectName(QStringLiteral("imgLegenda") + nome);
        img->setProperty("icone", nome);
        legenda->addWidget(img, n / kPorLinha, 2 * (n % kPorLinha));
        legenda->addWidget(new QLabel(texto, m_legenda), n / kPorLinha, 2 * (n % kPorLinha) + 1);
        ++n;
    }
    // The column after the last pair stretches, which keeps the pairs packed to the left.
    legenda->setColumnStretch(2 * kPorLinha, 1);
    direita->addWidget(m_legenda);

    m_totais = new QLabel(this);
    m_totais->setObjectName(QStringLiteral("lblTotais"));
    m_resumo = new QLabel(this);
    m_resumo->setObjectName(QStringLiteral("lblResumoDia"));
    m_resumo->setWordWrap(true);
    m_resumo->setFrameShape(QFrame::StyledPanel);
    m_resumo->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto *baixo = new QHBoxLayout;
    baixo->addWidget(m_totais, 1);
    baixo->addWidget(m_resumo, 1);
    direita->addLayout(baixo);

    auto *botoes = new QHBoxLayout;
    const auto botao = [&](const char *nome, const QString &texto) {
        return namedButton(this, QString::fromLatin1(nome), texto, botoes);
    };
    QPushButton *filtro = botao("cmdFiltro", QStringLiteral("Filtro..."));
    QPushButton *actualizar = botao("cmdActualizar", QStringLiteral("Actualizar"));
    QPushButton *abrir = botao("cmdPropriedadesDia", QStringLiteral("Abrir Dia..."));
    botoes->addStretch(1);
    QPushButton *faltas = botao("cmdProcFaltas", QStringLiteral("Processar Faltas..."));
    QPushButton *extra = botao("cmdProcHorasExtra", QStringLiteral("Processar Horas Extra..."));
    direita->addLayout(botoes);

    // A change of employee, month or year, or the refresh button, reloads the calendar from the
    // database.
    connect(m_empregados, &QTableWidget::itemSelectionChanged, this, &FrmMovHorario::carregaMes);
    connect(m_mes, &OptionListBox::currentKeyChanged, this, [this] { carregaMes(); });
    connect(m_ano, &QSpinBox::valueChanged, this, [this] { carregaMes(); });
    connect(actualizar, &QPushButton::clicked, this, [this] { carregaMes(); });
    connect(filtro, &QPushButton::clicked, this, [this] {
        FrmMovHorarioFiltros f(m_filtro, this);
        if (f.exec() == QDialog::Accepted)
            setFiltro(f.filtro());
    });
    // Calendar cells carry the ISO date in their user data; cells outside the period have no item
    // and are ignored.
    connect(m_calendario, &QTableWidget::cellClicked, this, [this](int r, int c) {
        if (QTableWidgetItem *it = m_calendario->item(r, c))
            mostraDia(it->data(Qt::UserRole).toString());
    });
    connect(m_calendario, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        if (QTableWidgetItem *it = m_calendario->item(r, c))
            abreDia(it->data(Qt::UserRole).toString());
    });
    connect(faltas, &QPushButton::clicked, this, [this] { processa(false); });
    connect(extra, &QPushButton::clicked, this, [this] { processa(true); });
    connect(abrir, &QPushButton::clicked, this, [this] {
        if (QTableWidgetItem *it = m_calendario->currentItem())
            abreDia(it->data(Qt::UserRole).toString());
    });

    const QDate hoje = QDate::currentDate();
    {
        // Signals are blocked so setting today's month and year does not load the calendar before
        // the employee list exists; carregaEmpregados loads it once at the end.
        const QSignalBlocker b1(m_mes), b2(m_ano);
        m_mes->setCurrentKey(QString::number(hoje.month()));
        m_ano->setValue(hoje.year());
    }
    try {
        m_icones.carrega(companyDb());
    } catch (const DbError &) {
        // No Configura row readable: the built-in icons serve.
    }
    // Only the icon labels have the icone property, so the text labels are skipped.
    for (QLabel *img : m_legenda->findChildren<QLabel *>())
        if (img->property("icone").isValid())
            img->setPixmap(m_icones.icone(img->property("icone").toString()).pixmap(16, 16));
    carregaEmpregados();
}

// A new filter reloads the employee list, which in turn reloads the calendar.
void FrmMovHorario::setFiltro(const Processing::FiltroEmpregados &filtro)
{
    m_filtro = filtro;
    carregaEmpregados();
}

void FrmMovHorario::setMes(int ano, int mes)
{
    {
        // Blocking both pickers turns two reloads into the single carregaMes below.
        const QSignalBlocker b1(m_mes), b2(m_ano);
        m_mes->setCurrentKey(QString::number(mes));
        m_ano->setValue(ano);
    }
    carregaMes();
}

void FrmMovHorario::carregaEmpregados()
{
    // Only employees with a registration number above zero, a schedule type, and no ignored mark
    // are listed.
    QString sql = QStringLiteral(
        "SELECT DISTINCT Empregados.Codigo, Empregados.Nome, Empregados.NumRegisto, "
        "Empregados.TipoHorario, TiposHorarios.Descricao AS TipoHorarioDesc FROM Empregados "
        "INNER JOIN TiposHorarios ON TiposHorarios.Codigo = Empregados.TipoHorario "
        "WHERE Empregados.NumRegisto > 0 AND Empregados.TipoHorario <> '' "
        "AND COALESCE(Empregados.Ignorado, 0) = 0");
    QVariantList values;
    // Each non-empty filter value adds an equality test with a bound parameter; empty ones add
    // nothing, so an empty filter lists every eligible employee.
    const auto cond = [&](const char *coluna, const QString &valor) {
        if (valor.isEmpty())
            return;
        sql += QStringLiteral(" AND Empregados.") + QString::fromLatin1(coluna)
               + QStringLiteral(" = ?");
        values << valor;
    };
    cond("Estabelecimento", m_filtro.Estabelecimento);
    cond("Departamento", m_filtro.Departamento);
    cond("Seccao", m_filtro.Seccao);
    // The blocker stops row removal, row insertion and the first-row selection from each calling
    // carregaMes; it is called once, explicitly, at the end.
    const QSignalBlocker bloqueio(m_empregados);
    m_empregados->setRowCount(0);
    try {
        QSqlQuery q = Sql::exec(companyDb(), sql + QStringLiteral(" ORDER BY Empregados.Codigo"),
                                values);
        while (q.next()) {
            const int r = m_empregados->rowCount();
            m_empregados->insertRow(r);
            m_empregados->setItem(r, 0, new QTableWidgetItem(q.value(0).toString()));
            m_empregados->setItem(r, 1, new QTableWidgetItem(q.value(1).toString()));
            // Column 4 of the query is TipoHorarioDesc, the schedule type's description.
            m_empregados->setItem(r, 2, new QTableWidgetItem(q.value(4).toString()));
        }
    } catch (const DbError &e) {
        // A database error is shown, and whatever rows were read before it stay listed.
        mostraErro(e);
    }
    m_empregados->resizeColumnToContents(0);
    m_empregados->resizeColumnToContents(1);
    if (m_empregados->rowCount() > 0)
        m_empregados->selectRow(0);
    carregaMes();
}

// Selecting the row fires itemSelectionChanged, which reloads the calendar for that employee; an
// unknown code returns false.
bool FrmMovHorario::seleccionaEmpregado(const QString &codigo)
{
    for (int r = 0; r < m_empregados->rowCount(); ++r)
        if (m_empregados->item(r, 0)->text() == codigo) {
            m_empregados->selectRow(r);
            return true;
        }
    return false;
}

QString FrmMovHorario::empregadoSeleccionado() const
{
    const int r = m_empregados->currentRow();
    return r >= 0 && m_empregados->item(r, 0) ? m_empregados->item(r, 0)->text() : QString();
}

// Everything shown is cleared before loading, so with no employee selected, a failed load or
// LoadHorario returning false, the calendar stays blank and m_empregado stays empty.
void FrmMovHorario::carregaMes()
{
    const DateRange range = GetPeriodoMes(QString::number(m_ano->value()),
                                          m_mes->currentKey().toInt());
    m_dataIni = range.firstText();
    m_dataFim = range.lastText();
    m_periodo->setText(QStringLiteral("Período: %1 a %2")
                           .arg(dataEcra(m_dataIni), dataEcra(m_dataFim)));
    m_calendario->clearContents();
    m_iconePorData.clear();
    m_empregado.reset();
    m_totais->clear();
    m_resumo->clear();
    const QString codigo = empregadoSeleccionado();
    if (codigo.isEmpty())
        return;
    auto e = std::make_unique<CHorarioEmpregado>();
    try {
        if (!e->LoadHorario(companyDb(), codigo, m_dataIni, m_dataFim))
            return;
    } catch (const DbError &err) {
        mostraErro(err);
        return;
    }
    // The employee is kept only once its schedule has loaded, so totais, mostraDia and abreDia see
    // either a full load or none.
    m_empregado = std::move(e);

    // Rows are weeks from Monday; the range may span two calendar months.
    const QDate ini = range.first;
    // A period starting on a Wednesday (dayOfWeek 3) has desvio 2. Over 30 days daysTo is 29, so
    // (2 + 29 + 1 + 6) / 7 = 5 weekly rows, and the first day sits at position 2: row 0, column 2.
    const int desvio = ini.dayOfWeek() - 1;
    const int semanas = (desvio + int(ini.daysTo(range.last)) + 1 + 6) / 7;
    m_calendario->setRowCount(semanas);
    // Each day's icon is chosen against the server's date, not the workstation's.
    const QDate hoje = Processing::hojeNoServidor(companyDb());
    for (const CHorarioData &d : m_empregado->Horario) {
        const QDate data = EngineTime::parseDate(d.Data);
        const int pos = desvio + int(ini.daysTo(data));
        const QString nome = Processing::iconeDia(d, hoje);
        // The icon name of each ISO date is kept for iconeDe; an empty name means no icon.
        m_iconePorData.insert(d.Data, nome);
        auto *it = new QTableWidgetItem(nome.isEmpty() ? QIcon() : m_icones.icone(nome),
                                        data.toString(QStringLiteral("dd")));
        it->setData(Qt::UserRole, d.Data);
        // A day still to come shows its periods only.
        QStringList periodos;
        for (const CHorarioPeriodos &p : d.Periodos)
            periodos << p.HoraIni + QStringLiteral(" - ") + p.HoraFim;
        it->setToolTip(nome.isEmpty() ? periodos.join(QLatin1Char('\n'))
                                      : Processing::textoIcone(nome));
        it->setTextAlignment(Qt::AlignCenter);
        m_calendario->setItem(pos / 7, pos % 7, it);
    }
    m_totais->setText(totais());
}

QString FrmMovHorario::totais() const
{
    // Gives four totals of the loaded employee in hh:mm, or empty when nothing is loaded.
    if (!m_empregado)
        return {};
    return QStringLiteral("Total de Horas Trabalháveis: ") + horas(m_empregado->TotalHorasTrabalhaveis)
           + QStringLiteral("\nTotal de Horas Trabalhadas: ") + horas(m_empregado->TotalHorasTrabalhadas)
           + QStringLiteral("\nTotal de Horas Ex. Trabalhadas: ")
           + horas(m_empregado->TotalHorasTrabalhadasEx) + QStringLiteral("\nTotal de Bónus: ")
           + horas(m_empregado->TotalBonus);
}

QString FrmMovHorario::iconeDe(const QString &data) const
{
    return m_iconePorData.value(data);
}

QString FrmMovHorario::resumoDia() const
{
    return m_resumo->text();
}

QString FrmMovHorario::mostraDia(const QString &data)
{
    // Writes the day's summary into the side panel. An unknown day, or no employee loaded, puts
    // the message there and returns it; a found day returns empty, which abreDia uses to decide
    // whether to open the day.
    const CHorarioData *d = m_empregado ? m_empregado->Horario.FindData(data) : nullptr;
    if (!d) {
        const QString msg = QStringLiteral("O Dia não existe no empregado!");
        m_resumo->setText(msg);
        return msg;
    }
    QStringList linhas{dataEcra(data)};
    for (const CHorarioPeriodos &p : d->Periodos)
        linhas << QStringLiteral("Período: ") + p.HoraIni + QStringLiteral(" - ") + p.HoraFim
                      + QLatin1Char(' ') + p.DescPeriodo;
    linhas << QStringLiteral("Total Horas Trabalháveis: ") + horas(d->TotalHorasDia)
           << QStringLiteral("Total Horas Trabalhadas: ") + horas(d->HorasTrabDia);
    m_resumo->setText(linhas.join(QLatin1Char('\n')));
    return {};
}

QStringList FrmMovHorario::empregadosListados() const
{
    QStringList codigos;
    // Codes come in the list's order, as filtered; processing for all employees uses them.
    for (int r = 0; r < m_empregados->rowCount(); ++r)
        codigos << m_empregados->item(r, 0)->text();
    return codigos;
}

void FrmMovHorario::processa(bool horasExtra)
{
    if (!Ui::Rights::check(this, horasExtra ? QStringLiteral("cmdProcHorasExtra")
                                            : QStringLiteral("cmdProcFaltas")))
        return;
    // showAlert answers 1 or 2 for the two choices; Cancelar or any other answer stops.
    const int escolha = mainMod().showAlert(QStringLiteral("Pretende Processar:"),
                                            {QStringLiteral("Para o Empregado Seleccionado"),
                                             QStringLiteral("Para Todos os Empregados"),
                                             QStringLiteral("Cancelar")});
    if (escolha != 1 && escolha != 2)
        return;
    // A null dialog means there is nothing to process; once a dialog closes, the month is reloaded
    // to show what it changed.
    if (std::unique_ptr<QDialog> grelha = preparaProcessamento(horasExtra, escolha == 2)) {
        grelha->exec();
        carregaMes();
    }
}

std::unique_ptr<QDialog> FrmMovHorario::preparaProcessamento(bool horasExtra, bool todos)
{
    // The dates come from the last carregaMes, and the year and month from the pickers. The steps
    // run in order (month lock, terminal sync, grid load), and any of them can stop with a null
    // result.
    Processing::Pedido pedido{m_dataIni, m_dataFim, QString::number(m_ano->value()),
                              m_mes->currentKey().toInt(), {}};
    // A closed month is not processed at all.
    try {
        if (const auto fechado = MonthLock::check(companyDb(), pedido.DataIni, pedido.DataFim)) {
            Ui::tell(this, *fechado);
            return nullptr;
        }
    } catch (const DbError &e) {
        mostraErro(e);
        return nullptr;
    }
    // The terminals' punches of the period come in first; a cancel processes nothing.
    const QDate de = QDate::fromString(pedido.DataIni, QStringLiteral("yyyy-MM-dd"));
    const QDate ate = QDate::fromString(pedido.DataFim, QStringLiteral("yyyy-MM-dd"));
    if (!Ui::syncTerminals(this, de, ate, todos ? QString() : empregadoSeleccionado()))
        return nullptr;
    std::vector<Processing::LinhaFalta> faltas;
    std::vector<Processing::LinhaHorasExtra> extra;
    if (!todos) {
        const QString codigo = empregadoSeleccionado();
        if (codigo.isEmpty())
            return nullptr;
        // For one employee, only the grid that the chosen dialog needs is built.
        pedido.empregados = {codigo};
        try {
            if (horasExtra)
                extra = Processing::grelhaHorasExtra(companyDb(), codigo, pedido);
            else
                faltas = Processing::grelhaFaltas(companyDb(), codigo, pedido);
        } catch (const DbError &e) {
            mostraErro(e);
            return nullptr;
        }
    } else {
        pedido.empregados = empregadosListados();
        if (pedido.empregados.isEmpty())
            return nullptr;
        // The company-wide load on a worker thread; a cancel leaves every employee untouched.
        FrmMovHorarioProgesso progresso(horasExtra ? QStringLiteral("A processar as horas extra...")
                                                   : QStringLiteral("A processar as faltas..."),
                                        this);
        Processing::GrelhasEmpresa g;
        // The database name is read on this thread; the worker gets it by reference, together with
        // the request, the progress callback and the cancel flag.
        const QString base = mainMod().companyDbName;
        const bool ok = progresso.corre([&](const FrmMovHorarioProgesso::Progresso &andamento,
                                            const std::atomic<bool> &cancelar) {
            g = Processing::grelhasEmpresa(*mainMod().sql, base, pedido, andamento, &cancelar);
        });
        // A failed run or a cancel returns nothing, so no dialog opens and no employee's grid is
        // used.
        if (!ok || g.cancelado)
            return nullptr;
        faltas = std::move(g.faltas);
        extra = std::move(g.horasExtra);
    }
    // Only the vector that matches the chosen processing goes to its dialog.
    if (horasExtra)
        return std::make_unique<FrmMovHorarioProcHorasExtra>(pedido, std::move(extra), this);
    return std::make_unique<FrmMovHorarioProcFaltas>(pedido, std::move(faltas), this);
}

void FrmMovHorario::abreDia(const QString &data)
{
    // Needs the cmdPropriedadesDia right. mostraDia both fills the summary and tells whether the
    // day exists; a missing day shows its message instead of opening a dialog.
    if (!Ui::Rights::check(this, QStringLiteral("cmdPropriedadesDia")))
        return;
    const QString msg = mostraDia(data);
    if (!msg.isEmpty()) {
        mainMod().showMessage(MessageKind::Information, msg);
        return;
    }
    FrmMovHorarioPropriedadesDia dia(m_empregado->Empregado, data, this);
    dia.exec();
    // The dialog may change the day, so the month is reloaded; carregaMes clears the summary, so
    // mostraDia runs again.
    carregaMes();
    mostraDia(data);
}

namespace {
// The mnuMovHorario menu entry builds a new screen each time it is used.
const Ui::MenuRegistration menuItem(QStringLiteral("mnuMovHorario"), [] { return new FrmMovHorario; });
} // namespace

} // namespace Zv
