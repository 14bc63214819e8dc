/*
 * Shows a modal "finger on the sensor" prompt while a fingerprint operation runs, and hands that
 * operation a pause callback. run() shows the dialog, calls the operation with pause(), then hides
 * it. Each pause runs a local event loop for the given milliseconds so the window stays
 * responsive, then reports whether the wait may go on. Cancelling sets a flag that the next pause
 * returns as false.
 */
#include "ui/terminals/frmgetfingerprint.h"

#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace Zv::Ui {

FrmGetFingerPrint::FrmGetFingerPrint(QWidget *parent, const QString &text) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGetFingerPrint"));
    setWindowTitle(QStringLiteral("Impressão Digital"));
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("lblMensagem"));
    QFont font = label->font();
    font.setPointSize(font.pointSize() + 6);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label, 1);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("cmdCancelar"));
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    connect(cancel, &QPushButton::clicked, this, &FrmGetFingerPrint::reject);
    resize(380, 160);
}

void FrmGetFingerPrint::reject()
{
    // The flag is set so the pause callback, which reads cancelled() after its event loop ends,
    // returns false and the operation stops waiting.
    m_cancelled = true;
    QDialog::reject();
}

Terminals::FingerprintAgent::Pause FrmGetFingerPrint::pause()
{
    // A QPointer becomes null if the dialog is destroyed, so a pause that returns after that
    // yields false instead of touching a deleted object.
    QPointer<FrmGetFingerPrint> self(this);
    return [self](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        return self && !self->cancelled();
    };
}

Terminals::FingerprintResult FrmGetFingerPrint::run(
    QWidget *parent,
    const std::function<Terminals::FingerprintResult(const Terminals::FingerprintAgent::Pause &)> &operation)
{
    FrmGetFingerPrint prompt(parent);
    prompt.show();
    Terminals::FingerprintResult result = operation(prompt.pause());
    prompt.hide();
    return result;
}

} // namespace Zv::Ui
