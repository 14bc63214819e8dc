#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;

namespace Zv::Clock {

// The numeric PIN pad of the clock: digits append, cmdClear empties, cmdFechar cancels, cmdOk
// accepts a PIN of at least four digits.
class FrmRelogioPontoPin : public QDialog
{
    Q_OBJECT
public:
    explicit FrmRelogioPontoPin(const QString &prompt, QWidget *parent = nullptr);

    QString pin() const;

    // Shows the pad; the PIN typed, or nothing when cancelled.
    static std::optional<QString> ask(QWidget *parent, const QString &prompt);

private:
    void accept() override;

    QLabel *m_prompt = nullptr;
    QLabel *m_message = nullptr;
    QLineEdit *m_pin = nullptr;
};

} // namespace Zv::Clock
