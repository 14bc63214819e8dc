/*
 * Provides the screens of absence and overtime processing: a progress window and two proposal
 * grids. The progress window runs a job on a worker thread and polls its counters with a timer;
 * Cancelar and closing the window only raise a flag that the job reads. Each grid holds its rows
 * in m_linhas as the source of truth. preenche redraws the table from those rows while
 * m_aPreencher is set, so that celulaMudou ignores the grid's own writes and copies only user
 * edits back. Processar and Eliminar check access rights, run the database work through executa
 * and then redraw the grid.
 */
#include "ui/engine/frmmovhorarioproc.h"

#include "session/mainmod.h"
#include "db/csql.h"
#include "db/dberror.h"
#include "db/sql.h"
#include "base/enginetime.h"
#include "ui/common/catalogue.h"
#include "ui/common/rights.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace Zv {

namespace {

QSqlDatabase companyDb()
{
    // Opens the company's connection by its name through the session's SQL registry.
    return mainMod().sql->database(mainMod().companyDbName);
}

QString dataEcra(const QString &iso)
{
    // Returns the date as dd-MM-yyyy, or an empty string when EngineTime::parseDate cannot read
    // it.
    const QDate d = EngineTime::parseDate(iso);
    return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : QString();
}

// "dd-mm-yyyy" (or "yyyy-mm-dd") typed in a cell; empty when unreadable.
QString dataDigitada(const QString &texto)
{
    // Tries dd-MM-yyyy first and then yyyy-MM-dd; the result is in EngineTime::dateText form.
    const QString t = texto.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd-MM-yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? EngineTime::dateText(d) : QString();
}

QString horaDigitada(const QString &texto)
{
    // HH and mm ask for two digits each, so a time outside 00:00 to 23:59 or a one-digit hour
    // gives an empty string.
    const QTime t = QTime::fromString(texto.trimmed(), QStringLiteral("HH:mm"));
    return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString();
}

QString horasTexto(int minutos)
{
    // For example, 135 minutes gives "02:15". Hours are not wrapped at 24, so 1500 minutes gives
    // "25:00".
    return QStringLiteral("%1:%2").arg(minutos / 60, 2, 10, QLatin1Char('0'))
        .arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

void mostraErro(const DbError &e)
{
    mainMod().showMessage(MessageKind::Critical, e.message());
}

// Runs a grid's write or deletion: a refusal or a failure is shown and returned.
template<typename Accao>
QString executa(Accao accao)
{
    // A DbError is shown as critical, and a Resultado that is not ok is shown as a warning under
    // its title; both return their message. Success returns an empty string.
    Processing::Resultado r;
    try {
        r = accao();
    } catch (const DbError &e) {
        mostraErro(e);
        return e.message();
    }
    if (r.ok)
        return {};
    mainMod().showMessage(MessageKind::Warning, r.mensagem, r.titulo);
    return r.mensagem;
}

QTableWidgetItem *texto(const QString &t, bool editavel)
{
    auto *it = new QTableWidgetItem(t);
    // Every cell is enabled and selectable; only cells asked for as editable accept typing.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editavel)
        f |= Qt::ItemIsEditable;
    it->setFlags(f);
    return it;
}

QTableWidgetItem *marca(bool ligado, bool editavel)
{
    // The check state is always shown; only editable marks can be toggled by the user, so
    // read-only marks still show their value.
    auto *it = new QTableWidgetItem;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editavel)
        f |= Qt::ItemIsUserCheckable;
    it->setFlags(f);
    it->setCheckState(ligado ? Qt::Checked : Qt::Unchecked);
    return it;
}

// Saved rows are green, rows payroll took grey, proposals white.
void pintaLinha(QTableWidget *g, int r, bool gravado, bool processado)
{
    // Processed takes precedence over saved, so a row that is both is painted grey.
    const QColor cor = processado ? QColor(225, 225, 225)
                       : gravado  ? QColor(222, 242, 222)
                                  : QColor(Qt::white);
    for (int c = 0; c < g->columnCount(); ++c)
        if (QTableWidgetItem *it = g->item(r, c))
            it->setBackground(cor);
}

QTableWidget *novaGrelha(QWidget *parent, const char *nome, const QStringList &titulos)
{
    auto *g = new QTableWidget(0, int(titulos.size()), parent);
    g->setObjectName(QString::fromLatin1(nome));
    g->setHorizontalHeaderLabels(titulos);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    // AnyKeyPressed starts editing when a key is typed on a selected cell, without a double click.
    g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                       | QAbstractItemView::AnyKeyPressed);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->horizontalHeader()->setHighlightSections(false);
    g->setAlternatingRowColors(false);
    return g;
}

QPushButton *botao(QWidget *parent, QHBoxLayout *l, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(QString::fromLatin1(nome));
    l->addWidget(b);
    return b;
}

// The summary line and the Processar / Eliminar / Fechar bar under a proposals grid.
template<class Ecra>
QLabel *rodapeGrelha(Ecra *ecra, QVBoxLayout *raiz)
{
    // Works for either grid because it needs only processar and eliminar(bool). The button path
    // always passes true, so any confirmation asked for is asked from here.
    auto *resumo = new QLabel(ecra);
    resumo->setObjectName(QStringLiteral("lblResumo"));
    raiz->addWidget(resumo);
    auto *botoes = new QHBoxLayout;
    QPushButton *cmdProcessar = botao(ecra, botoes, "cmdProcessar", QStringLiteral("Processar"));
    QPushButton *cmdEliminar = botao(ecra, botoes, "cmdEliminar", QStringLiteral("Eliminar"));
    botoes->addStretch(1);
    QPushButton *cmdFechar = botao(ecra, botoes, "cmdFechar", QStringLiteral("Fechar"));
    raiz->addLayout(botoes);
    QObject::connect(cmdProcessar, &QPushButton::clicked, ecra, [ecra] { ecra->processar(); });
    QObject::connect(cmdEliminar, &QPushButton::clicked, ecra, [ecra] { ecra->eliminar(true); });
    QObject::connect(cmdFechar, &QPushButton::clicked, ecra, &QDialog::accept);
    return resumo;
}

bool confirma(const QString &pergunta)
{
    return mainMod().showAlert(pergunta, {QStringLiteral("Sim"), QStringLiteral("Não")}) == 1;
}

// The absence code column: a list of the company's absence types.
class DelegadoFalta : public QStyledItemDelegate
{
public:
    DelegadoFalta(const QStringList &codigos, QObject *parent)
        : QStyledItemDelegate(parent), m_codigos(codigos)
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        // The empty first entry lets the user clear the code.
        auto *c = new QComboBox(parent);
        c->addItem(QString());
        c->addItems(m_codigos);
        return c;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Entries read "code - description", and a stored code is matched against the text before
        // " - ". With no match the combo stays on the empty first entry.
        auto *c = static_cast<QComboBox *>(editor);
        const QString codigo = index.data().toString();
        for (int i = 0; i < c->count(); ++i)
            if (c->itemText(i).section(QStringLiteral(" - "), 0, 0) == codigo)
                c->setCurrentIndex(i);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        auto *c = static_cast<QComboBox *>(editor);
        // Writes back only the code. The cellChanged this causes lets celulaMudou fill in the
        // description.
        model->setData(index, c->currentText().section(QStringLiteral(" - "), 0, 0));
    }

private:
    QStringList m_codigos;
};

} // namespace

// ---------------------------------------------------------------- progress

frmMovHorarioProgesso::frmMovHorarioProgesso(const QString &texto, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMovHorarioProgesso"));
    setWindowTitle(QStringLiteral("Processamento"));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    m_texto = new QLabel(texto, this);
    m_texto->setObjectName(QStringLiteral("lblTexto"));
    raiz->addWidget(m_texto);
    m_barra = new QProgressBar(this);
    m_barra->setObjectName(QStringLiteral("pbProgresso"));
    m_barra->setMinimumWidth(360);
    // A 0..0 range shows a busy bar until the job reports a total.
    m_barra->setRange(0, 0);
    raiz->addWidget(m_barra);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    m_cmdCancelar = botao(this, botoes, "cmdCancelar", QStringLiteral("Cancelar"));
    raiz->addLayout(botoes);
    connect(m_cmdCancelar, &QPushButton::clicked, this, &frmMovHorarioProgesso::cancela);
}

void frmMovHorarioProgesso::cancela()
{
    // exchange makes a second request a no-op. The worker reads the same atomic flag through the
    // reference passed in corre.
    if (m_cancelar.exchange(true))
        return;
    m_texto->setText(QStringLiteral("A cancelar..."));
    m_cmdCancelar->setEnabled(false);
}

void frmMovHorarioProgesso::reject()
{
    // The window goes when the work has stopped, never before.
    if (m_aCorrer)
        cancela();
    else
        QDialog::reject();
}

void frmMovHorarioProgesso::mostra()
{
    // Runs on the GUI thread from the timer and reads the atomics the worker writes. A total of
    // zero keeps the busy bar; 3 done of 12 shows "3 de 12 empregados".
    const int total = m_total.load();
    if (total <= 0)
        return;
    m_barra->setRange(0, total);
    m_barra->setValue(m_feitos.load());
    m_barra->setFormat(QStringLiteral("%v de %m empregados"));
}

bool frmMovHorarioProgesso::corre(const Trabalho &trabalho)
{
    // Resets the flag and counters so the same window can run another job.
    m_cancelar = false;
    m_feitos = 0;
    m_total = 0;
    m_cmdCancelar->setEnabled(true);
    std::exception_ptr erro;
    // Called on the worker thread, this only stores the counts; the bar is updated by mostra on
    // the timer.
    const Progresso progresso = [this](int feitos, int total) {
        m_total = total;
        m_feitos = feitos;
    };
    // The lambda captures trabalho, progresso and erro by reference. That holds because corre
    // waits for the thread before returning. Any exception is kept in erro and raised again on the
    // GUI thread.
    QThread *worker = QThread::create([&] {
        try {
            trabalho(progresso, m_cancelar);
        } catch (...) {
            erro = std::current_exception();
        }
        // The worker's connections end with it.
        mainMod().sql->closeAll();
    });
    QTimer relogio;
    relogio.setInterval(100);
    connect(&relogio, &QTimer::timeout, this, &frmMovHorarioProgesso::mostra);
    // Clearing m_aCorrer before done lets reject close the window normally afterwards.
    connect(worker, &QThread::finished, this, [this] {
        m_aCorrer = false;
        done(QDialog::Accepted);
    });
    m_aCorrer = true;
    relogio.start();
    worker->start();
    // Blocks in the dialog's event loop until the thread finishes. A cancel request leaves the
    // window open until the job returns.
    exec();
    // The thread has ended before it is deleted and before erro is read.
    worker->wait();
    delete worker;
    relogio.stop();
    // A last poll shows the final counts.
    mostra();
    if (erro) {
        try {
            std::rethrow_exception(erro);
        } catch (const DbError &e) {
            mostraErro(e);
        } catch (const std::exception &e) {
            mainMod().showMessage(MessageKind::Critical, QString::fromLocal8Bit(e.what()));
        }
        // An error has already been shown here. True means the job returned without throwing,
        // whether or not it was cancelled.
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- absences

frmMovHorarioProcFaltas::frmMovHorarioProcFaltas(const Processing::Pedido &pedido,
                                                 std::vector<Processing::LinhaFalta> linhas,
                                                 QWidget *parent)
    : QDialog(parent), m_pedido(pedido), m_linhas(std::move(linhas))
{
    setObjectName(QStringLiteral("frmMovHorarioProcFaltas"));
    setWindowTitle(QStringLiteral("Processamento de Faltas"));
    resize(1280, 560);
    // validaEdicaoFalta compares each edit with the row as first received, not with its last
    // edited state.
    m_originais = m_linhas;
    try {
        // These codes feed both the combo editor and the description lookup. On failure the error
        // is shown and the grid opens with an empty list.
        QSqlQuery q = Sql::exec(companyDb(),
                                QStringLiteral("SELECT Codigo, Descricao FROM Faltas "
                                               "WHERE Codigo <> '' ORDER BY Codigo"));
        while (q.next())
            m_codigos << q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString();
    } catch (const DbError &e) {
        mostraErro(e);
    }

    auto *raiz = new QVBoxLayout(this);
    auto *cabeca = new QLabel(QStringLiteral("Período: %1 a %2")
                                  .arg(dataEcra(pedido.DataIni), dataEcra(pedido.DataFim)),
                              this);
    cabeca->setObjectName(QStringLiteral("lblPeriodo"));
    raiz->addWidget(cabeca);
    m_grelha = novaGrelha(this, "grdFaltas",
                          {QStringLiteral("Empregado"), QStringLiteral("Nome"),
                           QStringLiteral("Dt. Inicial"), QStringLiteral("Dt. Final"),
                           QStringLiteral("Hora Inicial"), QStringLiteral("Hora Final"),
                           QStringLiteral("Falta"), QStringLiteral("Descrição"),
                           QStringLiteral("Observações"), QStringLiteral("Observações (Nota Assid.)"),
                           QStringLiteral("Gravada"), QStringLiteral("Proc."),
                           QStringLiteral("Desg. Bónus"), QStringLiteral("Eliminar")});
    m_grelha->horizontalHeaderItem(ColProcessado)->setToolTip(QStringLiteral("Processada pelos Vencimentos"));
    m_grelha->setItemDelegateForColumn(ColFalta, new DelegadoFalta(m_codigos, m_grelha));
    raiz->addWidget(m_grelha, 1);
    m_resumo = rodapeGrelha(this, raiz);
    connect(m_grelha, &QTableWidget::cellChanged, this, &frmMovHorarioProcFaltas::celulaMudou);
    preenche();
}

void frmMovHorarioProcFaltas::preenche()
{
    // Makes celulaMudou ignore the cell writes made while the grid is refilled.
    m_aPreencher = true;
    m_grelha->setRowCount(int(m_linhas.size()));
    int propostas = 0, gravadas = 0;
    for (int r = 0; r < int(m_linhas.size()); ++r) {
        const Processing::LinhaFalta &l = m_linhas[std::size_t(r)];
        const bool proposta = !l.Gravado;
        // Hour cells are editable only on a proposal that already has an hour. A proposal with
        // neither hour cannot gain hours here.
        const bool comHoras = !l.HoraIni.isEmpty() || !l.HoraFim.isEmpty();
        (proposta ? propostas : gravadas)++;
        m_grelha->setItem(r, ColEmpregado, texto(l.Empregado, false));
        m_grelha->setItem(r, ColNome, texto(l.Nome, false));
        m_grelha->setItem(r, ColDataIni, texto(dataEcra(l.DataIni), proposta));
        m_grelha->setItem(r, ColDataFim, texto(dataEcra(l.DataFim), proposta));
        m_grelha->setItem(r, ColHoraIni, texto(l.HoraIni, proposta && comHoras));
        m_grelha->setItem(r, ColHoraFim, texto(l.HoraFim, proposta && comHoras));
        m_grelha->setItem(r, ColFalta, texto(l.Falta_Codigo, proposta));
        m_grelha->setItem(r, ColDescricao, texto(l.Falta_Descricao, false));
        m_grelha->setItem(r, ColObs, texto(l.Observacoes, proposta));
        m_grelha->setItem(r, ColObs2, texto(l.Observacoes2, proposta));
        m_grelha->setItem(r, ColGravado, marca(l.Gravado, false));
        m_grelha->setItem(r, ColProcessado, marca(l.Processado, false));
        m_grelha->setItem(r, ColDesgaste, marca(l.DesgasteBonus, proposta));
        // Deletion can be marked only on saved rows that payroll has not processed.
        m_grelha->setItem(r, ColEliminar, marca(l.Eliminar, l.Gravado && !l.Processado));
        if (proposta)
            m_grelha->item(r, ColFalta)->setToolTip(Processing::origemTexto(l.origem));
        pintaLinha(m_grelha, r, l.Gravado, l.Processado);
    }
    m_grelha->resizeColumnsToContents();
    // Caps the name column at 220 px and widens both observation columns to at least 130 px.
    m_grelha->setColumnWidth(ColNome, std::min(m_grelha->columnWidth(ColNome), 220));
    m_grelha->setColumnWidth(ColObs, std::max(m_grelha->columnWidth(ColObs), 130));
    m_grelha->setColumnWidth(ColObs2, std::max(m_grelha->columnWidth(ColObs2), 130));
    m_resumo->setText(QStringLiteral("Faltas propostas: %1    Faltas gravadas: %2")
                          .arg(propostas)
                          .arg(gravadas));
    m_aPreencher = false;
}

QString frmMovHorarioProcFaltas::edita(int linha, Coluna coluna, const QString &valor)
{
    // Applies a value as an edit would. A row or column without an item does nothing and returns
    // empty.
    QTableWidgetItem *it = m_grelha->item(linha, coluna);
    if (!it)
        return {};
    if (coluna == ColDesgaste || coluna == ColEliminar) {
        // Check columns take "1" as checked and any other value as unchecked.
        it->setCheckState(valor == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
        return {};
    }
    // The change runs through the grid's handler, as a user's edit does.
    m_ultimaRecusa.clear();
    // setText raises cellChanged at once, so celulaMudou has run by the next line. Only the date
    // and hour columns set a refusal; other columns return empty.
    it->setText(valor);
    return m_ultimaRecusa;
}

void frmMovHorarioProcFaltas::marcaEliminar(int linha, bool marcar)
{
    edita(linha, ColEliminar, marcar ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmMovHorarioProcFaltas::celulaMudou(int linha, int coluna)
{
    // Ignores the grid's own writes and rows outside m_linhas.
    if (m_aPreencher || linha < 0 || linha >= int(m_linhas.size()))
        return;
    Processing::LinhaFalta &l = m_linhas[std::size_t(linha)];
    QTableWidgetItem *it = m_grelha->item(linha, coluna);
    switch (coluna) {
    case ColEliminar:
        l.Eliminar = it->checkState() == Qt::Checked;
        return;
    case ColDesgaste:
        l.DesgasteBonus = it->checkState() == Qt::Checked;
        return;
    case ColObs:
        l.Observacoes = it->text();
        return;
    case ColObs2:
        l.Observacoes2 = it->text();
        return;
    case ColFalta: {
        // An unknown code leaves the description empty. The description cell is written with the
        // guard set so the handler does not run again.
        l.Falta_Codigo = it->text().trimmed();
        l.Falta_Descricao.clear();
        for (const QString &c : std::as_const(m_codigos))
            if (c.section(QStringLiteral(" - "), 0, 0) == l.Falta_Codigo)
                l.Falta_Descricao = c.section(QStringLiteral(" - "), 1);
        m_aPreencher = true;
        m_grelha->item(linha, ColDescricao)->setText(l.Falta_Descricao);
        m_aPreencher = false;
        return;
    }
    case ColDataIni:
    case ColDataFim:
    case ColHoraIni:
    case ColHoraFim: {
        // The edit goes to a copy first; a refused edit leaves the row as it was. Unreadable text
        // becomes an empty value before validation.
        Processing::LinhaFalta editada = l;
        if (coluna == ColDataIni)
            editada.DataIni = dataDigitada(it->text());
        else if (coluna == ColDataFim)
            editada.DataFim = dataDigitada(it->text());
        else if (coluna == ColHoraIni)
            editada.HoraIni = horaDigitada(it->text());
        else
            editada.HoraFim = horaDigitada(it->text());
        m_ultimaRecusa = Processing::validaEdicaoFalta(m_originais[std::size_t(linha)], editada);
        if (m_ultimaRecusa.isEmpty())
            l = editada;
        else
            mainMod().showMessage(MessageKind::Warning, m_ultimaRecusa);
        // All four cells are rewritten from the row, so refused text is replaced by the stored
        // value and accepted text appears in display form.
        m_aPreencher = true;
        m_grelha->item(linha, ColDataIni)->setText(dataEcra(l.DataIni));
        m_grelha->item(linha, ColDataFim)->setText(dataEcra(l.DataFim));
        m_grelha->item(linha, ColHoraIni)->setText(l.HoraIni);
        m_grelha->item(linha, ColHoraFim)->setText(l.HoraFim);
        m_aPreencher = false;
        return;
    }
    default:
        return;
    }
}

QString frmMovHorarioProcFaltas::processar()
{
    // A denied right returns its message without touching the database.
    if (!Ui::Rights::check(this, QStringLiteral("cmdProcessar")))
        return Access::kMsgDenied;
    // preenche then redraws whatever state the save left in m_linhas.
    const QString msg = executa(
        [&] { return Processing::gravaFaltas(companyDb(), m_linhas, m_pedido.Ano, m_pedido.Mes); });
    preenche();
    return msg;
}

QString frmMovHorarioProcFaltas::eliminar(bool confirmar)
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdEliminar")))
        return Access::kMsgDenied;
    // The question is asked only when at least one saved row is marked; otherwise the deletion
    // runs without asking.
    const bool marcadas = std::any_of(m_linhas.begin(), m_linhas.end(),
                                      [](const auto &l) { return l.Gravado && l.Eliminar; });
    if (confirmar && marcadas
        && !confirma(QStringLiteral("Pretende Eliminar as Faltas Seleccionadas?")))
        return {};
    // The rows before deletion are kept so the originals can be realigned with the rows that
    // remain.
    const std::vector<Processing::LinhaFalta> antes = m_linhas;
    const QString msg = executa([&] { return Processing::eliminaFaltas(companyDb(), m_linhas); });
    // The originals of the rows that stay, in the same order.
    std::vector<Processing::LinhaFalta> originais;
    // Walks both lists in order and matches rows by record number, employee and start date. For
    // example, before A, B, C and after A, C keeps the originals of A and C. This keeps
    // m_originais index-aligned with m_linhas, as celulaMudou needs.
    std::size_t j = 0;
    for (std::size_t i = 0; i < antes.size() && j < m_linhas.size(); ++i)
        if (antes[i].NumRegisto == m_linhas[j].NumRegisto
            && antes[i].Empregado == m_linhas[j].Empregado
            && antes[i].DataIni == m_linhas[j].DataIni) {
            originais.push_back(m_originais[i]);
            ++j;
        }
    m_originais = std::move(originais);
    preenche();
    return msg;
}

// ---------------------------------------------------------------- overtime

frmMovHorarioProcHorasExtra::frmMovHorarioProcHorasExtra(
    const Processing::Pedido &pedido, std::vector<Processing::LinhaHorasExtra> linhas,
    QWidget *parent)
    : QDialog(parent), m_pedido(pedido), m_linhas(std::move(linhas))
{
    setObjectName(QStringLiteral("frmMovHorarioProcHorasExtra"));
    setWindowTitle(QStringLiteral("Processamento de Horas Extra"));
    resize(980, 520);
    auto *raiz = new QVBoxLayout(this);
    auto *cabeca = new QLabel(QStringLiteral("Período: %1 a %2")
                                  .arg(dataEcra(pedido.DataIni), dataEcra(pedido.DataFim)),
                              this);
    cabeca->setObjectName(QStringLiteral("lblPeriodo"));
    raiz->addWidget(cabeca);
    m_grelha = novaGrelha(this, "grdHorasExtra",
                          {QStringLiteral("Empregado"), QStringLiteral("Nome"),
                           QStringLiteral("Data"), QStringLiteral("Hora Inicial"),
                           QStringLiteral("Hora Final"), QStringLiteral("Horas"),
                           QStringLiteral("Sub. Trab. Noc."), QStringLiteral("Observações"),
                           QStringLiteral("Gravada"), QStringLiteral("Processada"),
                           QStringLiteral("Eliminar")});
    raiz->addWidget(m_grelha, 1);
    m_resumo = rodapeGrelha(this, raiz);
    connect(m_grelha, &QTableWidget::cellChanged, this,
            &frmMovHorarioProcHorasExtra::celulaMudou);
    preenche();
}

void frmMovHorarioProcHorasExtra::preenche()
{
    m_aPreencher = true;
    m_grelha->setRowCount(int(m_linhas.size()));
    // The total counts the minutes of every row, saved or proposed.
    int propostas = 0, gravadas = 0, minutos = 0;
    for (int r = 0; r < int(m_linhas.size()); ++r) {
        const Processing::LinhaHorasExtra &l = m_linhas[std::size_t(r)];
        const bool proposta = !l.Gravado;
        (proposta ? propostas : gravadas)++;
        minutos += l.minutos();
        m_grelha->setItem(r, ColEmpregado, texto(l.Empregado, false));
        m_grelha->setItem(r, ColNome, texto(l.Nome, false));
        m_grelha->setItem(r, ColData, texto(dataEcra(l.DataIni), false));
        // Date and hours are read-only in this grid. Proposals can change only the night-work mark
        // and the observations.
        m_grelha->setItem(r, ColHoraIni, texto(l.HoraIni, false));
        m_grelha->setItem(r, ColHoraFim, texto(l.HoraFim, false));
        m_grelha->setItem(r, ColHoras, texto(horasTexto(l.minutos()), false));
        m_grelha->item(r, ColHoras)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // "Sub. Trab. Noc." 0:Não;1:Sim;
        QTableWidgetItem *noc = marca(l.SubTraNoc == 1, proposta);
        // The check box also shows its value as text.
        noc->setText(l.SubTraNoc == 1 ? QStringLiteral("Sim") : QStringLiteral("Não"));
        m_grelha->setItem(r, ColSubTraNoc, noc);
        m_grelha->setItem(r, ColObs, texto(l.Observacoes, proposta));
        m_grelha->setItem(r, ColGravado, marca(l.Gravado, false));
        m_grelha->setItem(r, ColProcessado, marca(l.Processado, false));
        m_grelha->setItem(r, ColEliminar, marca(l.Eliminar, l.Gravado && !l.Processado));
        pintaLinha(m_grelha, r, l.Gravado, l.Processado);
    }
    m_grelha->resizeColumnsToContents();
    m_grelha->setColumnWidth(ColNome, std::min(m_grelha->columnWidth(ColNome), 220));
    m_grelha->setColumnWidth(ColObs, std::max(m_grelha->columnWidth(ColObs), 160));
    m_resumo->setText(QStringLiteral("Propostas: %1    Gravadas: %2    Total de horas: %3")
                          .arg(propostas)
                          .arg(gravadas)
                          .arg(horasTexto(minutos)));
    m_aPreencher = false;
}

void frmMovHorarioProcHorasExtra::celulaMudou(int linha, int coluna)
{
    if (m_aPreencher || linha < 0 || linha >= int(m_linhas.size()))
        return;
    Processing::LinhaHorasExtra &l = m_linhas[std::size_t(linha)];
    QTableWidgetItem *it = m_grelha->item(linha, coluna);
    if (coluna == ColEliminar) {
        l.Eliminar = it->checkState() == Qt::Checked;
    } else if (coluna == ColObs) {
        l.Observacoes = it->text();
    } else if (coluna == ColSubTraNoc) {
        l.SubTraNoc = it->checkState() == Qt::Checked ? 1 : 0;
        // Setting the text emits cellChanged again, so the guard keeps the handler from running on
        // its own write.
        m_aPreencher = true;
        it->setText(l.SubTraNoc == 1 ? QStringLiteral("Sim") : QStringLiteral("Não"));
        m_aPreencher = false;
    }
}

void frmMovHorarioProcHorasExtra::setSubTraNoc(int linha, bool sim)
{
    // Goes through celulaMudou as a click would; a missing row does nothing.
    if (QTableWidgetItem *it = m_grelha->item(linha, ColSubTraNoc))
        it->setCheckState(sim ? Qt::Checked : Qt::Unchecked);
}

void frmMovHorarioProcHorasExtra::marcaEliminar(int linha, bool marcar)
{
    // Marks through the item, so the row's flag is updated by celulaMudou.
    if (QTableWidgetItem *it = m_grelha->item(linha, ColEliminar))
        it->setCheckState(marcar ? Qt::Checked : Qt::Unchecked);
}

QString frmMovHorarioProcHorasExtra::processar()
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdProcessar")))
        return Access::kMsgDenied;
    const QString msg = executa([&] {
        // preenche then redraws whatever state the save left in m_linhas.
        return Processing::gravaHorasExtra(companyDb(), m_linhas, m_pedido.Ano, m_pedido.Mes);
    });
    preenche();
    return msg;
}

QString frmMovHorarioProcHorasExtra::eliminar(bool confirmar)
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdEliminar")))
        return Access::kMsgDenied;
    // Asks only when a saved row is marked. Unlike absences, no originals are kept, since these
    // rows have no edits to validate.
    const bool marcadas = std::any_of(m_linhas.begin(), m_linhas.end(),
                                      [](const auto &l) { return l.Gravado && l.Eliminar; });
    if (confirmar && marcadas
        && !confirma(QStringLiteral("Pretende Eliminar as Horas Extra Seleccionadas?")))
        return {};
    const QString msg =
        executa([&] { return Processing::eliminaHorasExtra(companyDb(), m_linhas); });
    preenche();
    return msg;
}

namespace {
// The grids open from the month view: registered for the access-rights catalogue.
const Ui::CatalogueRegistration faltasNoCatalogo(QStringLiteral("frmMovHorarioProcFaltas"), [] {
    // The catalogue gets grids built with an empty request and no rows.
    return new frmMovHorarioProcFaltas({}, {});
});
const Ui::CatalogueRegistration extraNoCatalogo(QStringLiteral("frmMovHorarioProcHorasExtra"), [] {
    return new frmMovHorarioProcHorasExtra({}, {});
});
} // namespace

} // namespace Zv
