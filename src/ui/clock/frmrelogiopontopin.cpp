/*
 * Implements the numeric PIN pad: a masked field of up to ten characters, an on-screen keypad that
 * types into it, and an OK that refuses PINs shorter than four before closing. The static ask runs
 * the dialog modally and returns the text typed, or no value when it is cancelled.
 */
#include "ui/clock/frmrelogiopontopin.h"

#include "punches/punchservice.h"
#include "ui/clock/kioskstyle.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace Zv::Clock {

FrmRelogioPontoPin::FrmRelogioPontoPin(const QString &prompt, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRelogioPontoPin"));
    setWindowTitle(QStringLiteral("PIN"));
    setModal(true);
    applyKioskStyle(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(14);
    m_prompt = new QLabel(prompt, this);
    m_prompt->setObjectName(QStringLiteral("lblPrompt"));
    m_prompt->setProperty("role", QStringLiteral("title"));
    m_prompt->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_prompt);

    m_pin = new QLineEdit(this);
    m_pin->setObjectName(QStringLiteral("txtPin"));
    m_pin->setEchoMode(QLineEdit::Password);
    m_pin->setAlignment(Qt::AlignCenter);
    m_pin->setMaxLength(10);
    // The validator lets only digits be typed into the field.
    m_pin->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pin));
    layout->addWidget(m_pin);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lblMensagem"));
    m_message->setStyleSheet(QStringLiteral("color: #ff8080;"));
    m_message->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_message);

    auto *keys = new QGridLayout;
    keys->setSpacing(10);
    const QString order = QStringLiteral("123456789");
    // Keys 1–9 fill a three-by-three grid in reading order at row i/3 and column i%3; for example,
    // i=4 gives "5" at row 1, column 1. The tenth key is 0, placed in row 3 between Limpar and OK.
    for (int i = 0; i < 10; ++i) {
        const QString digit = i < 9 ? QString(order.at(i)) : QStringLiteral("0");
        auto *key = new QPushButton(digit, this);
        key->setObjectName(QStringLiteral("cmdTecla"));
        key->setProperty("Index", digit.toInt());
        key->setProperty("role", QStringLiteral("key"));
        // Keys never take focus, so the PIN field keeps it and insert appends at its cursor.
        key->setFocusPolicy(Qt::NoFocus);
        connect(key, &QPushButton::clicked, this, [this, digit] {
            // A key press clears any earlier refusal message.
            m_message->clear();
            m_pin->insert(digit);
        });
        if (i < 9)
            keys->addWidget(key, i / 3, i % 3);
        else
            keys->addWidget(key, 3, 1);
    }
    auto *clear = new QPushButton(QStringLiteral("Limpar"), this);
    clear->setObjectName(QStringLiteral("cmdClear"));
    clear->setProperty("role", QStringLiteral("key"));
    clear->setFocusPolicy(Qt::NoFocus);
    connect(clear, &QPushButton::clicked, m_pin, &QLineEdit::clear);
    keys->addWidget(clear, 3, 0);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    ok->setProperty("role", QStringLiteral("primary"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &FrmRelogioPontoPin::accept);
    keys->addWidget(ok, 3, 2);
    layout->addLayout(keys);

    auto *close = new QPushButton(QStringLiteral("Cancelar"), this);
    close->setObjectName(QStringLiteral("cmdFechar"));
    close->setProperty("role", QStringLiteral("danger"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close);
    // Focus starts in the field, so a physical keyboard can type the PIN as well.
    m_pin->setFocus();
}

QString FrmRelogioPontoPin::pin() const
{
    return m_pin->text();
}

void FrmRelogioPontoPin::accept()
{
    // Refused here, before any database access.
    if (m_pin->text().size() < 4) {
        // A PIN of zero to three characters shows the refusal, empties the field and keeps the
        // dialog open. Four or more close it as accepted.
        m_message->setText(Msg::PinCurto);
        m_pin->clear();
        m_pin->setFocus();
        return;
    }
    QDialog::accept();
}

std::optional<QString> FrmRelogioPontoPin::ask(QWidget *parent, const QString &prompt)
{
    FrmRelogioPontoPin dialog(prompt, parent);
    // Any close other than an accepted OK, including Cancelar and Esc, yields no value.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.pin();
}

} // namespace Zv::Clock
