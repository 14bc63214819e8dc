/*
 * Runs a long job on a QThread while this modal dialog shows its progress and offers a cancel. The
 * job reports through a callback that only writes atomic counters, and a 100 ms timer on the GUI
 * thread copies them into the bar. Cancelling sets an atomic flag that the job reads, and the
 * dialog closes only when the thread's finished signal arrives. An exception from the job is
 * caught on the worker and shown on the GUI thread once the thread has been joined.
 */
#include "ui/engine/frmmovhorarioprogesso.h"

#include "db/csql.h"
#include "db/dberror.h"
#include "session/mainmod.h"
#include "ui/engine/enginescreens.h"
#include "ui/engine/procgrelha.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace Zv {

using EngineScreens::mostraErro;
using ProcGrelha::botao;

FrmMovHorarioProgesso::FrmMovHorarioProgesso(const QString &texto, QWidget *parent)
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
    // A (0, 0) range makes the bar a busy indicator until the job reports a positive total.
    m_barra->setRange(0, 0);
    raiz->addWidget(m_barra);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    m_cmdCancelar = botao(this, botoes, "cmdCancelar", QStringLiteral("Cancelar"));
    raiz->addLayout(botoes);
    connect(m_cmdCancelar, &QPushButton::clicked, this, &FrmMovHorarioProgesso::cancela);
}

void FrmMovHorarioProgesso::cancela()
{
    // exchange returns the previous value, so a second click or close while already cancelling
    // changes nothing.
    if (m_cancelar.exchange(true))
        return;
    m_texto->setText(QStringLiteral("A cancelar..."));
    m_cmdCancelar->setEnabled(false);
}

void FrmMovHorarioProgesso::reject()
{
    // The window goes when the work has stopped, never before.
    if (m_aCorrer)
        cancela();
    else
        QDialog::reject();
}

void FrmMovHorarioProgesso::mostra()
{
    const int total = m_total.load();
    // With no total reported yet, the bar stays a busy indicator.
    if (total <= 0)
        return;
    m_barra->setRange(0, total);
    m_barra->setValue(m_feitos.load());
    m_barra->setFormat(QStringLiteral("%v de %m empregados"));
}

bool FrmMovHorarioProgesso::corre(const Trabalho &trabalho)
{
    m_cancelar = false;
    m_feitos = 0;
    m_total = 0;
    m_cmdCancelar->setEnabled(true);
    std::exception_ptr erro;
    // Called on the worker thread, so it writes only the atomics; mostra reads them on the GUI
    // thread.
    const Progresso progresso = [this](int feitos, int total) {
        m_total = total;
        m_feitos = feitos;
    };
    // The lambda captures erro, progresso and trabalho by reference, which holds because corre
    // waits for the thread before these locals end.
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
    connect(&relogio, &QTimer::timeout, this, &FrmMovHorarioProgesso::mostra);
    // finished is emitted from the worker thread, and with this as context the slot runs on the
    // GUI thread; done(Accepted) ends the exec loop below.
    connect(worker, &QThread::finished, this, [this] {
        m_aCorrer = false;
        done(QDialog::Accepted);
    });
    // Set before the thread starts, so a close during the run only cancels (see reject).
    m_aCorrer = true;
    relogio.start();
    worker->start();
    // Blocks in a local event loop, keeping the window responsive, until the finished slot calls
    // done.
    exec();
    worker->wait();
    delete worker;
    relogio.stop();
    // A last refresh, so the bar shows the final counts that the timer may have missed.
    mostra();
    // A DbError goes to mostraErro and any other std::exception to a critical message; either way
    // the result is false. An exception of neither kind leaves corre from the rethrow.
    if (erro) {
        try {
            std::rethrow_exception(erro);
        } catch (const DbError &e) {
            mostraErro(e);
        } catch (const std::exception &e) {
            mainMod().showMessage(MessageKind::Critical, QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
    return true;
}

} // namespace Zv
