/*
 * Builds an on-screen keyboard whose buttons synthesise key presses for whichever widget has the
 * application focus. Each button comes from one helper that maps it to a Qt key code and text.
 * sendKey then delivers a press and a release to the focused widget.
 */
#include "ui/clock/frmtouchkeyb.h"

#include "ui/clock/kioskstyle.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace Zv::Clock {

FrmTouchKeyb::FrmTouchKeyb(Layout layout, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmTouchKeyb"));
    // Lets the style sheet paint the background of this plain QWidget.
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::NoFocus);
    // A keyboard with a parent takes its look from the parent's style sheet; only a standalone one
    // styles itself.
    if (!parent)
        applyKioskStyle(this);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);

    auto key = [&](const QString &caption, int code, const QString &text, int row, int column,
                   int span = 1, const char *name = "cmdTecla") {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setProperty("role", QStringLiteral("key"));
        b->setFocusPolicy(Qt::NoFocus);
        // Only backspace repeats while held.
        b->setAutoRepeat(code == Qt::Key_Backspace);
        connect(b, &QPushButton::clicked, this, [code, text] { sendKey(code, text); });
        grid->addWidget(b, row, column, 1, span);
    };
    auto character = [&](QChar c, int row, int column) {
        // Digits map onto Key_0..Key_9 and capitals onto Key_A..Key_Z; for example, 'Q' gives
        // Key_A + 16, which is Key_Q. Only digits and capitals reach this helper.
        const int code = c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.unicode() - 'A');
        key(QString(c), code, QString(c), row, column);
    };

    if (layout == Numeric) {
        // Calculator order: 7 8 9 on the top row and 1 2 3 on the third.
        const QString digits = QStringLiteral("789456123");
        for (int i = 0; i < 9; ++i)
            character(digits.at(i), i / 3, i % 3);
        key(QStringLiteral("⌫"), Qt::Key_Backspace, QString(), 3, 0, 1, "cmdApagar");
        character(QLatin1Char('0'), 3, 1);
        key(QStringLiteral("Esc"), Qt::Key_Escape, QString(), 3, 2, 1, "cmdEsc");
        // Enter spans the whole fourth row and carries "\r" as its text.
        key(QStringLiteral("Enter ⏎"), Qt::Key_Return, QStringLiteral("\r"), 4, 0, 3, "cmdEnter");
        return;
    }
    const QString rows[] = {QStringLiteral("1234567890"), QStringLiteral("QWERTYUIOP"),
                            QStringLiteral("ASDFGHJKL"), QStringLiteral("ZXCVBNM")};
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < rows[r].size(); ++i)
            character(rows[r].at(i), r, i);
    key(QStringLiteral("⌫"), Qt::Key_Backspace, QString(), 2, 9, 1, "cmdApagar");
    key(QStringLiteral("Esc"), Qt::Key_Escape, QString(), 3, 7, 1, "cmdEsc");
    key(QStringLiteral("Enter ⏎"), Qt::Key_Return, QStringLiteral("\r"), 3, 8, 2, "cmdEnter");
    key(QStringLiteral("Espaço"), Qt::Key_Space, QStringLiteral(" "), 4, 2, 6, "cmdEspaco");
}

void FrmTouchKeyb::sendKey(int key, const QString &text)
{
    QWidget *target = QApplication::focusWidget();
    // With nothing focused, the key is dropped.
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

} // namespace Zv::Clock
