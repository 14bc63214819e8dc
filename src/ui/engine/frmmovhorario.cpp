#include "ui/engine/frmmovhorario.h"

#include "users/eventlog.h"
#include "session/mainmod.h"
#include "base/attendancecodes.h"
#include "base/periodomes.h"
#include "session/session.h"
#include "db/csql.h"
#include "db/dberror.h"
#include "db/sql.h"
#include "base/enginetime.h"
#include "processing/processingpunch.h"

#include "ui/common/menuregistry.h"
#include "ui/engine/frmmovhorarioproc.h"
#include "ui/schedules/frmmarcaexcepcao.h"
#include "ui/common/catalogue.h"
#include "ui/common/rights.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/optionlistbox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv {

namespace {

const QString kMeses = QStringLiteral("1:Janeiro;2:Fevereiro;3:Março;4:Abril;5:Maio;6:Junho;"
                                      "7:Julho;8:Agosto;9:Setembro;10:Outubro;11:Novembro;"
                                      "12:Dezembro;");

QSqlDatabase companyDb()
{
    return mainMod().sql->database(mainMod().companyDbName);
}

QString horas(Decimal4 d)
{
    const qint64 minutos = (d * 60).rounded(0).units() / Decimal4::Scale;
    return QStringLiteral("%1:%2")
        .arg(minutos / 60, 2, 10, QLatin1Char('0'))
        .arg(qAbs(minutos % 60), 2, 10, QLatin1Char('0'));
}

QString dataEcra(const QString &iso)
{
    return EngineTime::parseDate(iso).toString(QStringLiteral("dd-MM-yyyy"));
}

void mostraErro(QWidget *, const DbError &e)
{
    mainMod().showMessage(MessageKind::Critical, e.message());
}

} // namespace

// ---------------------------------------------------------------- icons

QIcon IconesDia::predefinido(const QString &nome)
{
    // Colour and glyph per image: green for fulfilled, red for missed, amber to check.
    struct Estilo
    {
        QColor cor;
        QString sinal;
    };
    static const QHash<QString, Estilo> estilos{
        {"Ok", {QColor(46, 139, 87), QStringLiteral("✓")}},
        {"Stop", {QColor(200, 40, 40), QStringLiteral("✕")}},
        {"Check", {QColor(230, 160, 0), QStringLiteral("!")}},
        {"Invalido", {QColor(140, 40, 160), QStringLiteral("?")}},
        {"Feriado", {QColor(30, 100, 200), QStringLiteral("F")}},
        {"Descanso", {QColor(150, 150, 150), QStringLiteral("D")}},
        {"Ferias", {QColor(0, 150, 170), QStringLiteral("V")}},
        {"Faltas", {QColor(160, 60, 40), QStringLiteral("A")}},
        {"Regularizado", {QColor(90, 120, 200), QStringLiteral("R")}},
        {"Ok_Extra", {QColor(20, 110, 60), QStringLiteral("+")}},
    };
    const Estilo e = estilos.value(nome, {Qt::gray, QStringLiteral("·")});
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(e.cor);
    p.setPen(e.cor.darker(130));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(18);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, e.sinal);
    return QIcon(pm);
}

void IconesDia::carrega(const QSqlDatabase &db)
{
    m_empresa.clear();
    QStringList colunas;
    for (int i = 1; i <= 10; ++i)
        colunas << QStringLiteral("ImgStyleSet%1").arg(i);
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT ") + colunas.join(QStringLiteral(", "))
                                    + QStringLiteral(" FROM Configura"));
    if (!q.next())
        return;
    for (int i = 0; i < 10; ++i) {
        QPixmap pm;
        const QByteArray bytes = q.value(i).toByteArray();
        if (!bytes.isEmpty() && pm.loadFromData(bytes))
            m_empresa.insert(Processing::nomesIcones().at(i), QIcon(pm));
    }
}

QIcon IconesDia::icone(const QString &nome) const
{
    return m_empresa.contains(nome) ? m_empresa.value(nome) : predefinido(nome);
}

// ---------------------------------------------------------------- filter

frmMovHorarioFiltros::frmMovHorarioFiltros(const Processing::FiltroEmpregados &filtro,
                                           QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMovHorarioFiltros"));
    setWindowTitle(QStringLiteral("Filtro de Empregados"));
    auto *form = new QFormLayout(this);
    const auto campo = [&](const char *nome, const QString &valor, int largura) {
        auto *e = new QLineEdit(valor, this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(largura);
        return e;
    };
    m_estab = campo("txtEstabelecimento", filtro.Estabelecimento, 4);
    m_dep = campo("txtDepartamento", filtro.Departamento, 2);
    m_seccao = campo("txtSeccao", filtro.Seccao, 4);
    form->addRow(QStringLiteral("Estabelecimento:"), m_estab);
    form->addRow(QStringLiteral("Departamento:"), m_dep);
    form->addRow(QStringLiteral("Secção:"), m_seccao);
    form->addRow(okCancelButtons(this));
}

Processing::FiltroEmpregados frmMovHorarioFiltros::filtro() const
{
    return {m_estab->text().trimmed(), m_dep->text().trimmed(), m_seccao->text().trimmed(), {}};
}

// ---------------------------------------------------------------- month view

frmMovHorario::frmMovHorario(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMovHorario"));
    setWindowTitle(QStringLiteral("Processamento de Horários"));
    auto *raiz = new QHBoxLayout(this);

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
    // What the icons say, under the calendar.
    auto *legenda = new QHBoxLayout;
    m_legenda = new QWidget(this);
    m_legenda->setObjectName(QStringLiteral("fraLegenda"));
    m_legenda->setLayout(legenda);
    legenda->setContentsMargins(0, 0, 0, 0);
    for (const auto &[nome, texto] : Processing::legendaIcones()) {
        auto *img = new QLabel(m_legenda);
        img->setObjectName(QStringLiteral("imgLegenda") + nome);
        img->setProperty("icone", nome);
        legenda->addWidget(img);
        legenda->addWidget(new QLabel(texto, m_legenda));
        legenda->addSpacing(8);
    }
    legenda->addStretch(1);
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

    connect(m_empregados, &QTableWidget::itemSelectionChanged, this, &frmMovHorario::carregaMes);
    connect(m_mes, &OptionListBox::currentKeyChanged, this, [this] { carregaMes(); });
    connect(m_ano, &QSpinBox::valueChanged, this, [this] { carregaMes(); });
    connect(actualizar, &QPushButton::clicked, this, [this] { carregaMes(); });
    connect(filtro, &QPushButton::clicked, this, [this] {
        frmMovHorarioFiltros f(m_filtro, this);
        if (f.exec() == QDialog::Accepted)
            setFiltro(f.filtro());
    });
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
        const QSignalBlocker b1(m_mes), b2(m_ano);
        m_mes->setCurrentKey(QString::number(hoje.month()));
        m_ano->setValue(hoje.year());
    }
    try {
        m_icones.carrega(companyDb());
    } catch (const DbError &) {
        // No Configura row readable: the built-in icons serve.
    }
    for (QLabel *img : m_legenda->findChildren<QLabel *>())
        if (img->property("icone").isValid())
            img->setPixmap(m_icones.icone(img->property("icone").toString()).pixmap(16, 16));
    carregaEmpregados();
}

void frmMovHorario::setFiltro(const Processing::FiltroEmpregados &filtro)
{
    m_filtro = filtro;
    carregaEmpregados();
}

void frmMovHorario::setMes(int ano, int mes)
{
    {
        const QSignalBlocker b1(m_mes), b2(m_ano);
        m_mes->setCurrentKey(QString::number(mes));
        m_ano->setValue(ano);
    }
    carregaMes();
}

void frmMovHorario::carregaEmpregados()
{
    QString sql = QStringLiteral(
        "SELECT DISTINCT Empregados.Codigo, Empregados.Nome, Empregados.NumRegisto, "
        "Empregados.TipoHorario, TiposHorarios.Descricao AS TipoHorarioDesc FROM Empregados "
        "INNER JOIN TiposHorarios ON TiposHorarios.Codigo = Empregados.TipoHorario "
        "WHERE Empregados.NumRegisto > 0 AND Empregados.TipoHorario <> '' "
        "AND COALESCE(Empregados.Ignorado, 0) = 0");
    QVariantList values;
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
            m_empregados->setItem(r, 2, new QTableWidgetItem(q.value(4).toString()));
        }
    } catch (const DbError &e) {
        mostraErro(this, e);
    }
    m_empregados->resizeColumnToContents(0);
    m_empregados->resizeColumnToContents(1);
    if (m_empregados->rowCount() > 0)
        m_empregados->selectRow(0);
    carregaMes();
}

bool frmMovHorario::seleccionaEmpregado(const QString &codigo)
{
    for (int r = 0; r < m_empregados->rowCount(); ++r)
        if (m_empregados->item(r, 0)->text() == codigo) {
            m_empregados->selectRow(r);
            return true;
        }
    return false;
}

QString frmMovHorario::empregadoSeleccionado() const
{
    const int r = m_empregados->currentRow();
    return r >= 0 && m_empregados->item(r, 0) ? m_empregados->item(r, 0)->text() : QString();
}

void frmMovHorario::carregaMes()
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
        mostraErro(this, err);
        return;
    }
    m_empregado = std::move(e);

    // Rows are weeks from Monday; the range may span two calendar months.
    const QDate ini = range.first;
    const int desvio = ini.dayOfWeek() - 1;
    const int semanas = (desvio + int(ini.daysTo(range.last)) + 1 + 6) / 7;
    m_calendario->setRowCount(semanas);
    const QDate hoje = Processing::hojeNoServidor(companyDb());
    for (const CHorarioData &d : m_empregado->Horario) {
        const QDate data = EngineTime::parseDate(d.Data);
        const int pos = desvio + int(ini.daysTo(data));
        const QString nome = Processing::iconeDia(d, hoje);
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

QString frmMovHorario::totais() const
{
    if (!m_empregado)
        return {};
    return QStringLiteral("Total de Horas Trabalháveis: ") + horas(m_empregado->TotalHorasTrabalhaveis)
           + QStringLiteral("\nTotal de Horas Trabalhadas: ") + horas(m_empregado->TotalHorasTrabalhadas)
           + QStringLiteral("\nTotal de Horas Ex. Trabalhadas: ")
           + horas(m_empregado->TotalHorasTrabalhadasEx) + QStringLiteral("\nTotal de Bónus: ")
           + horas(m_empregado->TotalBonus);
}

QString frmMovHorario::iconeDe(const QString &data) const
{
    return m_iconePorData.value(data);
}

QString frmMovHorario::resumoDia() const
{
    return m_resumo->text();
}

QString frmMovHorario::mostraDia(const QString &data)
{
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

QStringList frmMovHorario::empregadosListados() const
{
    QStringList codigos;
    for (int r = 0; r < m_empregados->rowCount(); ++r)
        codigos << m_empregados->item(r, 0)->text();
    return codigos;
}

void frmMovHorario::processa(bool horasExtra)
{
    if (!Ui::Rights::check(this, horasExtra ? QStringLiteral("cmdProcHorasExtra")
                                            : QStringLiteral("cmdProcFaltas")))
        return;
    const int escolha = mainMod().showAlert(QStringLiteral("Pretende Processar:"),
                                            {QStringLiteral("Para o Empregado Seleccionado"),
                                             QStringLiteral("Para Todos os Empregados"),
                                             QStringLiteral("Cancelar")});
    if (escolha != 1 && escolha != 2)
        return;
    if (std::unique_ptr<QDialog> grelha = preparaProcessamento(horasExtra, escolha == 2)) {
        grelha->exec();
        carregaMes();
    }
}

std::unique_ptr<QDialog> frmMovHorario::preparaProcessamento(bool horasExtra, bool todos)
{
    Processing::Pedido pedido{m_dataIni, m_dataFim, QString::number(m_ano->value()),
                              m_mes->currentKey().toInt(), {}};
    std::vector<Processing::LinhaFalta> faltas;
    std::vector<Processing::LinhaHorasExtra> extra;
    if (!todos) {
        const QString codigo = empregadoSeleccionado();
        if (codigo.isEmpty())
            return nullptr;
        pedido.empregados = {codigo};
        try {
            if (horasExtra)
                extra = Processing::grelhaHorasExtra(companyDb(), codigo, pedido);
            else
                faltas = Processing::grelhaFaltas(companyDb(), codigo, pedido);
        } catch (const DbError &e) {
            mostraErro(this, e);
            return nullptr;
        }
    } else {
        pedido.empregados = empregadosListados();
        if (pedido.empregados.isEmpty())
            return nullptr;
        // The company-wide load on a worker thread; a cancel leaves every employee untouched.
        frmMovHorarioProgesso progresso(horasExtra ? QStringLiteral("A processar as horas extra...")
                                                   : QStringLiteral("A processar as faltas..."),
                                        this);
        Processing::GrelhasEmpresa g;
        const QString base = mainMod().companyDbName;
        const bool ok = progresso.corre([&](const frmMovHorarioProgesso::Progresso &andamento,
                                            const std::atomic<bool> &cancelar) {
            g = Processing::grelhasEmpresa(*mainMod().sql, base, pedido, andamento, &cancelar);
        });
        if (!ok || g.cancelado)
            return nullptr;
        faltas = std::move(g.faltas);
        extra = std::move(g.horasExtra);
    }
    if (horasExtra)
        return std::make_unique<frmMovHorarioProcHorasExtra>(pedido, std::move(extra), this);
    return std::make_unique<frmMovHorarioProcFaltas>(pedido, std::move(faltas), this);
}

void frmMovHorario::abreDia(const QString &data)
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdPropriedadesDia")))
        return;
    const QString msg = mostraDia(data);
    if (!msg.isEmpty()) {
        mainMod().showMessage(MessageKind::Information, msg);
        return;
    }
    frmMovHorarioPropriedadesDia dia(m_empregado->Empregado, data, this);
    dia.exec();
    carregaMes();
    mostraDia(data);
}

// ---------------------------------------------------------------- day detail

frmMovHorarioPropriedadesDia::frmMovHorarioPropriedadesDia(const QString &empregado,
                                                           const QString &data, QWidget *parent)
    : QDialog(parent), m_empregado(empregado), m_data(data)
{
    setObjectName(QStringLiteral("frmMovHorarioPropriedadesDia"));
    setWindowTitle(QStringLiteral("Propriedades do Dia"));
    resize(560, 440);
    auto *raiz = new QVBoxLayout(this);
    m_cabecalho = new QLabel(this);
    m_cabecalho->setObjectName(QStringLiteral("lblDia"));
    QFont negrito = m_cabecalho->font();
    negrito.setBold(true);
    m_cabecalho->setFont(negrito);
    raiz->addWidget(m_cabecalho);
    m_arvore = new QTreeWidget(this);
    m_arvore->setObjectName(QStringLiteral("tvwPeriodos"));
    m_arvore->setHeaderLabels({QStringLiteral("Período / Marcação"), QStringLiteral("Resultado"),
                               QStringLiteral("Descrição")});
    raiz->addWidget(m_arvore, 1);
    m_resumo = new QLabel(this);
    m_resumo->setObjectName(QStringLiteral("lblResumo"));
    raiz->addWidget(m_resumo);
    m_reenquadra = new QCheckBox(QStringLiteral("Reenquadrar as Marcações"), this);
    m_reenquadra->setObjectName(QStringLiteral("chkReenquadraMarcacoes"));
    raiz->addWidget(m_reenquadra);
    auto *botoes = new QHBoxLayout;
    auto *cmdAdicionar = new QPushButton(QStringLiteral("Adicionar"), this);
    cmdAdicionar->setObjectName(QStringLiteral("cmdAdicionar"));
    auto *cmdAlterar = new QPushButton(QStringLiteral("Alterar"), this);
    cmdAlterar->setObjectName(QStringLiteral("cmdAlterar"));
    auto *cmdEliminar = new QPushButton(QStringLiteral("Eliminar"), this);
    cmdEliminar->setObjectName(QStringLiteral("cmdEliminar"));
    botoes->addWidget(cmdAdicionar);
    botoes->addWidget(cmdAlterar);
    auto *fechar = new QPushButton(QStringLiteral("Fechar"), this);
    fechar->setObjectName(QStringLiteral("cmdFechar"));
    botoes->addWidget(cmdEliminar);
    // An exception (an authorised absence window) for this employee and day.
    auto *cmdExcepcao = new QPushButton(QStringLiteral("Marcar Excepção..."), this);
    cmdExcepcao->setObjectName(QStringLiteral("cmdMarcaExcepcao"));
    botoes->addWidget(cmdExcepcao);
    connect(cmdExcepcao, &QPushButton::clicked, this, [this] {
        auto *excepcao = new Ui::FrmMarcaExcepcao(m_empregado, EngineTime::parseDate(m_data), this);
        connect(excepcao, &QDialog::accepted, this, &frmMovHorarioPropriedadesDia::carrega);
        excepcao->open();
    });
    botoes->addStretch(1);
    botoes->addWidget(fechar);
    raiz->addLayout(botoes);
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
    using Processing::Accao;
    connect(cmdAdicionar, &QPushButton::clicked, this, [this] {
        // The kind proposed follows the day's punches: an exit after an open entry.
        const CHorarioData *d = dia();
        const QString proposto =
            d ? Processing::proximoMovimento(*d) : QString(punchKindText(PunchKind::Entry));
        QString hora, entraSai = proposto, descricao;
        if (podeFazer(Accao::Adicionar)
            && editaMarcacao(QStringLiteral("Adicionar Marcação"), hora, entraSai, descricao))
            mostraRecusa(adicionar(hora, entraSai, descricao));
    });
    connect(cmdAlterar, &QPushButton::clicked, this, [this] {
        if (!podeFazer(Accao::Alterar))
            return;
        const CMovsPonto *m = seleccionada();
        QString hora = m->Hora, entraSai = m->Tipo, descricao = m->Descricao;
        if (editaMarcacao(QStringLiteral("Alterar Marcação"), hora, entraSai, descricao))
            mostraRecusa(alterar(hora, entraSai, descricao));
    });
    connect(cmdEliminar, &QPushButton::clicked, this, [this] { mostraRecusa(eliminar(true)); });
    carrega();
}

void frmMovHorarioPropriedadesDia::carrega()
{
    m_horario = std::make_unique<CHorarioEmpregado>();
    m_arvore->clear();
    try {
        // The day alone, without rewriting the month's rows.
        if (!m_horario->LoadHorario(companyDb(), m_empregado, m_data, m_data, false, false,
                                    OpcoesMapa::Normal, false))
            return;
    } catch (const DbError &e) {
        mostraErro(this, e);
        return;
    }
    const CHorarioData *d = dia();
    if (!d)
        return;
    const QDate data = EngineTime::parseDate(m_data);
    m_cabecalho->setText(QStringLiteral("%1 - %2    %3, %4    Horário: %5")
                             .arg(m_horario->Empregado, m_horario->Nome,
                                  QLocale(QLocale::Portuguese).dayName(data.dayOfWeek()),
                                  dataEcra(m_data),
                                  d->TipoHorarioDesc.isEmpty() ? m_horario->TipoHorarioDesc
                                                               : d->TipoHorarioDesc));
    // A day still to come has no result yet.
    const bool porVir = Processing::diaPorVir(*d, Processing::hojeNoServidor(companyDb()));
    const auto folha = [](QTreeWidgetItem *pai, const CMovsPonto &m) {
        auto *it = new QTreeWidgetItem(pai);
        const QString tipo = m.is(PunchKind::Entry)  ? QStringLiteral("Entrada")
                             : m.is(PunchKind::Exit) ? QStringLiteral("Saída")
                                                     : QStringLiteral("Falta");
        it->setText(0, m.Hora + QStringLiteral("  ") + tipo + (m.Forcado ? QStringLiteral(" (F)") : QString()));
        it->setText(2, m.isPunch() ? m.Descricao : m.Falta_Codigo + QStringLiteral(" - ") + m.Falta_Descricao);
        it->setData(0, Qt::UserRole, m.NumRegisto);
        it->setData(0, Qt::UserRole + 1, m.Tipo);
    };
    for (const CHorarioPeriodos &p : d->Periodos) {
        auto *pai = new QTreeWidgetItem(m_arvore);
        pai->setText(0, p.HoraIni + QStringLiteral(" - ") + p.HoraFim + QLatin1Char(' ') + p.DescPeriodo);
        pai->setText(1, porVir ? QString() : Processing::textoResultado(p.Resultado));
        pai->setText(2, QStringLiteral("Trabalhadas: ") + horas(p.HorasTrabPeriodo) + QStringLiteral(" / ")
                            + horas(p.TotalHorasPeriodo));
        for (const CMovsPonto &m : p.Marcacoes)
            folha(pai, m);
    }
    auto *extra = new QTreeWidgetItem(m_arvore);
    extra->setText(0, QStringLiteral("Marcações Extra"));
    for (const CMovsPonto &m : d->MarcacoesExtra)
        folha(extra, m);
    m_arvore->expandAll();
    m_arvore->resizeColumnToContents(0);
    m_resumo->setText(QStringLiteral("Total Horas Trabalháveis: ") + horas(d->TotalHorasDia)
                      + QStringLiteral("    Total Horas Trabalhadas: ") + horas(d->HorasTrabDia)
                      + QStringLiteral("    Horas Extra: ") + horas(d->HorasExDia));
}

const CHorarioData *frmMovHorarioPropriedadesDia::dia() const
{
    return m_horario ? m_horario->Horario.FindData(m_data) : nullptr;
}

bool frmMovHorarioPropriedadesDia::selecciona(qint64 numRegisto)
{
    for (QTreeWidgetItemIterator it(m_arvore); *it; ++it)
        if ((*it)->parent() && (*it)->data(0, Qt::UserRole).toLongLong() == numRegisto) {
            m_arvore->setCurrentItem(*it);
            return true;
        }
    return false;
}

const CMovsPonto *frmMovHorarioPropriedadesDia::seleccionada() const
{
    const QTreeWidgetItem *it = m_arvore->currentItem();
    const CHorarioData *d = dia();
    if (!it || !it->parent() || !d)
        return nullptr;
    const qint64 num = it->data(0, Qt::UserRole).toLongLong();
    const QString tipo = it->data(0, Qt::UserRole + 1).toString();
    // Absence boundaries carry MovIntegra numbers: match the kind too.
    for (const CHorarioPeriodos &p : d->Periodos)
        for (const CMovsPonto &m : p.Marcacoes)
            if (m.NumRegisto == num && m.Tipo == tipo)
                return &m;
    for (const CMovsPonto &m : d->MarcacoesExtra)
        if (m.NumRegisto == num && m.Tipo == tipo)
            return &m;
    return nullptr;
}

QString frmMovHorarioPropriedadesDia::recusa(Processing::Accao accao) const
{
    using namespace Processing;
    static const QString botoes[] = {QStringLiteral("cmdAdicionar"), QStringLiteral("cmdAlterar"),
                                     QStringLiteral("cmdEliminar")};
    if (!Ui::Rights::allowed(objectName(), botoes[static_cast<int>(accao)]))
        return Access::kMsgDenied;
    QString msg = accao == Accao::Adicionar ? QString() : recusaSeleccao(seleccionada(), accao);
    if (msg.isEmpty())
        msg = recusaCorreccao(companyDb(), m_empregado, m_data, accao);
    return msg;
}

bool frmMovHorarioPropriedadesDia::podeFazer(Processing::Accao accao)
{
    try {
        const QString msg = recusa(accao);
        mostraRecusa(msg);
        return msg.isEmpty();
    } catch (const DbError &e) {
        mostraErro(this, e);
        return false;
    }
}

void frmMovHorarioPropriedadesDia::mostraRecusa(const QString &msg)
{
    if (!msg.isEmpty())
        mainMod().showMessage(MessageKind::Warning, msg,
                              msg == Access::kMsgDenied ? QString() : Processing::kTituloRecusa);
}

QString frmMovHorarioPropriedadesDia::eliminar(bool confirmar)
{
    using namespace Processing;
    try {
        if (const QString msg = recusa(Accao::Eliminar); !msg.isEmpty())
            return msg;
        if (confirmar
            && mainMod().showAlert(QStringLiteral("Pretende Eliminar a Marcação Seleccionada?"),
                                   {QStringLiteral("Sim"), QStringLiteral("Não")})
                   != 1)
            return {};
        const CMovsPonto *m = seleccionada();
        const QString hora = m->Hora;
        eliminaMarcacao(companyDb(), m->NumRegisto);
        EventLog::write(EventLog::ModMovimentosPonto, EventLog::AccEliminar,
                        QStringLiteral("Empregado: %1 Data: %2 Hora: %3").arg(m_empregado, m_data, hora),
                        windowTitle(), m_data);
        depoisDeMudar();
    } catch (const DbError &e) {
        mostraErro(this, e);
    }
    return {};
}

void frmMovHorarioPropriedadesDia::setReenquadra(bool ligado)
{
    m_reenquadra->setChecked(ligado);
}

void frmMovHorarioPropriedadesDia::depoisDeMudar()
{
    if (m_reenquadra->isChecked())
        if (CHorarioData *d = m_horario->Horario.FindData(m_data))
            d->ReenquadraMarcacoes(companyDb(), m_empregado);
    carrega();
}

QString frmMovHorarioPropriedadesDia::adicionar(const QString &hora, const QString &entraSai,
                                                const QString &descricao)
{
    using namespace Processing;
    try {
        QString msg = recusa(Accao::Adicionar);
        if (msg.isEmpty())
            msg = recusaHora(hora);
        if (!msg.isEmpty())
            return msg;
        adicionaMarcacao(companyDb(), m_empregado, m_data, horaValida(hora), entraSai, descricao);
        EventLog::write(EventLog::ModMovimentosPonto, EventLog::AccNovo,
                        QStringLiteral("Empregado: %1 Data: %2 Hora: %3 %4")
                            .arg(m_empregado, m_data, horaValida(hora), entraSai),
                        windowTitle(), m_data);
        depoisDeMudar();
    } catch (const DbError &e) {
        mostraErro(this, e);
    }
    return {};
}

QString frmMovHorarioPropriedadesDia::alterar(const QString &hora, const QString &entraSai,
                                              const QString &descricao)
{
    using namespace Processing;
    const CMovsPonto *m = seleccionada();
    try {
        QString msg = recusa(Accao::Alterar);
        if (msg.isEmpty())
            msg = recusaHora(hora);
        if (!msg.isEmpty())
            return msg;
        const QString antes = m->Hora;
        alteraMarcacao(companyDb(), m->NumRegisto, horaValida(hora), entraSai, descricao);
        EventLog::write(EventLog::ModMovimentosPonto, EventLog::AccAlterar,
                        QStringLiteral("Empregado: %1 Data: %2 Hora: %3 -> %4 %5")
                            .arg(m_empregado, m_data, antes, horaValida(hora), entraSai),
                        windowTitle(), m_data);
        depoisDeMudar();
    } catch (const DbError &e) {
        mostraErro(this, e);
    }
    return {};
}

frmMovHorarioMarcacao::frmMovHorarioMarcacao(const QString &titulo, const QString &data,
                                             const QString &hora, const QString &entraSai,
                                             const QString &descricao, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMovHorarioMarcacao"));
    setWindowTitle(titulo);
    auto *form = new QFormLayout(this);
    m_hora = new QLineEdit(hora, this);
    m_hora->setObjectName(QStringLiteral("txtHora"));
    m_hora->setInputMask(QStringLiteral("99:99"));
    m_tipo = new OptionListBox(this);
    m_tipo->setObjectName(QStringLiteral("eselEntraSai"));
    m_tipo->setOptionList(kPunchDirectionOptions);
    m_tipo->setCurrentKey(punchKindText(
        entraSai == punchKindText(PunchKind::Exit) ? PunchKind::Exit : PunchKind::Entry));
    m_descricao = new QLineEdit(descricao, this);
    m_descricao->setObjectName(QStringLiteral("txtDescricao"));
    form->addRow(QStringLiteral("Data:"), new QLabel(dataEcra(data), this));
    form->addRow(QStringLiteral("Hora:"), m_hora);
    form->addRow(QStringLiteral("Movimento:"), m_tipo);
    form->addRow(QStringLiteral("Descrição:"), m_descricao);
    QDialogButtonBox *botoes = okCancelButtons(this);
    form->addRow(botoes);
    // A time typed in full that is no time of day is refused at once.
    connect(m_hora, &QLineEdit::textEdited, this, [this] {
        if (m_hora->hasAcceptableInput()
            && Processing::recusaHora(m_hora->text()) == Processing::kHoraInvalida) {
            mainMod().showMessage(MessageKind::Warning, Processing::kHoraInvalida);
            m_hora->setFocus();
            m_hora->selectAll();
        }
    });
    // The editor stays open until a valid time is given.
    disconnect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::accepted, this, [this] { grava(); });
}

QString frmMovHorarioMarcacao::hora() const
{
    return Processing::horaValida(m_hora->text());
}

QString frmMovHorarioMarcacao::entraSai() const
{
    return m_tipo->currentKey();
}

QString frmMovHorarioMarcacao::descricao() const
{
    return m_descricao->text();
}

QString frmMovHorarioMarcacao::grava()
{
    const QString msg = Processing::recusaHora(m_hora->text());
    if (!msg.isEmpty()) {
        mainMod().showMessage(MessageKind::Warning, msg);
        m_hora->setFocus();
        return msg;
    }
    accept();
    return {};
}

bool frmMovHorarioPropriedadesDia::editaMarcacao(const QString &titulo, QString &hora,
                                                 QString &entraSai, QString &descricao)
{
    frmMovHorarioMarcacao d(titulo, m_data, hora, entraSai, descricao, this);
    if (d.exec() != QDialog::Accepted)
        return false;
    hora = d.hora();
    entraSai = d.entraSai();
    descricao = d.descricao();
    return true;
}

QStringList frmMovHorarioPropriedadesDia::linhas() const
{
    QStringList r;
    for (QTreeWidgetItemIterator it(m_arvore); *it; ++it)
        r << ((*it)->parent() ? QStringLiteral("  ") : QString()) + (*it)->text(0)
                 + ((*it)->parent() ? QString() : QStringLiteral(" [") + (*it)->text(1) + QLatin1Char(']'));
    return r;
}

namespace {
const Ui::MenuRegistration menuItem(QStringLiteral("mnuMovHorario"), [] { return new frmMovHorario; });
// Screens opened from the month view, for the access-rights catalogue.
const Ui::CatalogueRegistration diaNoCatalogo(QStringLiteral("frmMovHorarioPropriedadesDia"), [] {
    return new frmMovHorarioPropriedadesDia(QString(), QString());
});
} // namespace

} // namespace Zv
