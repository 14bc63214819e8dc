#pragma once

#include "terminals/fingerprintagent.h"

#include <QDialog>

class QLabel;

namespace Zv::Ui {

// frmGetFingerPrint: the prompt shown while the agent waits for a finger ("Ponha o dedo no
// sensor!"); closing it cancels the wait.
class FrmGetFingerPrint : public QDialog
{
    Q_OBJECT
public:
    explicit FrmGetFingerPrint(QWidget *parent = nullptr, const QString &text = QStringLiteral("Ponha o dedo no sensor!"));
    bool cancelled() const { return m_cancelled; }
    // The pause of an agent's wait: the window stays responsive and closing it cancels.
    Terminals::FingerprintAgent::Pause pause();

    // Runs an operation of the agent with this prompt shown.
    static Terminals::FingerprintResult run(QWidget *parent,
                                            const std::function<Terminals::FingerprintResult(
                                                const Terminals::FingerprintAgent::Pause &)> &operation);

protected:
    void reject() override;

private:
    bool m_cancelled = false;
};

} // namespace Zv::Ui
