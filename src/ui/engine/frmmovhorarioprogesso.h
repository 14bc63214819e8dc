#pragma once

#include <QDialog>
#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Zv {

// The progress of a long run over many employees, with a cancel button. The work runs on a
// worker thread (with connections of its own, closed when it ends) while this window stays
// responsive; closing the window asks for the cancel as the button does.
class FrmMovHorarioProgesso : public QDialog
{
public:
    using Progresso = std::function<void(int feitos, int total)>;
    using Trabalho = std::function<void(const Progresso &progresso,
                                        const std::atomic<bool> &cancelar)>;

    explicit FrmMovHorarioProgesso(const QString &texto, QWidget *parent = nullptr);
    // Runs the work until it ends; false when it failed (the error has been shown).
    bool corre(const Trabalho &trabalho);
    // What the cancel button does: the work is asked to stop and the window waits for it.
    void cancela();
    bool cancelado() const { return m_cancelar.load(); }
    int feitos() const { return m_feitos.load(); }

protected:
    void reject() override;

private:
    void mostra();

    QLabel *m_texto;
    QProgressBar *m_barra;
    QPushButton *m_cmdCancelar;
    std::atomic<int> m_feitos{0}, m_total{0};
    std::atomic<bool> m_cancelar{false};
    bool m_aCorrer = false;
};

} // namespace Zv
