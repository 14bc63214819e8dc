#pragma once

#include <QWidget>

namespace Zv::Clock {

// The on-screen keyboard for touch screens: its keys never take the focus and type into the
// field that has it (a password field keeps showing "*"). Full: letters A–Z, digits, space,
// backspace, Enter and Esc; Numeric: digits, backspace, Esc and Enter.
class FrmTouchKeyb : public QWidget
{
    Q_OBJECT
public:
    enum Layout { Full, Numeric };
    explicit FrmTouchKeyb(Layout layout = Full, QWidget *parent = nullptr);

    // Sends one key to the focused field, as the keyboard's buttons do.
    static void sendKey(int key, const QString &text);
};

} // namespace Zv::Clock
