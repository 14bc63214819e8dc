/*
 * Holds the single dark style sheet shared by the clock's screens, plus two helpers that create
 * widgets already tagged for it. Rules select widgets by object name (frmRelogioPonto, lblStatus,
 * txtEmpregado, optEntrada) and by the dynamic properties role and tone. The names and properties
 * set in the forms must therefore match these strings. applyKioskStyle sets the sheet on a
 * top-level widget, and its children pick it up from there.
 */
#include "ui/clock/kioskstyle.h"

#include <QFrame>
#include <QPushButton>
#include <QWidget>

namespace Zv::Clock {

QString kioskStyleSheet()
{
    // The first rule's selector lists each form that gets the gradient background, so a new
    // top-level form needs its object name added there. lblStatus takes its colour from the tone
    // property (ok, warn, error). A change of tone or role takes effect only after the widget is
    // polished again. Radio buttons get a zero-size indicator, so the checked direction shows as a
    // coloured block: green for optEntrada, orange for optSaida.
    return QStringLiteral(R"(
QWidget#frmRelogioPonto, QDialog#frmRelogioPontoForca, QDialog#frmRelogioPontoPin,
QDialog#frmRelogioPontoConfirma, QWidget#frmTouchKeyb, QWidget#frmMensagensProcurar, QWidget#frmMensagensVer {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #0e1a2b, stop:1 #13263d);
    color: #e8eef6;
    font-family: "DejaVu Sans";
    font-size: 16px;
}
QLabel { color: #e8eef6; background: transparent; }
QLabel[role="muted"] { color: #8aa0b8; }
QLabel[role="title"] { font-size: 20px; font-weight: 600; color: #ffffff; }
QLabel#lblData { font-size: 84px; font-weight: 300; color: #ffffff; }
QLabel#lblDataExtenso { font-size: 22px; color: #9fb4cc; }
QLabel#lblEmpregado { font-size: 28px; font-weight: 600; color: #ffffff; }
QFrame[role="card"] {
    background: rgba(255, 255, 255, 0.06);
    border: 1px solid rgba(255, 255, 255, 0.10);
    border-radius: 14px;
}
QFrame#stbarInfo {
    background: rgba(0, 0, 0, 0.35);
    border-top: 1px solid rgba(255, 255, 255, 0.08);
}
QLabel#lblStatus { font-size: 20px; color: #e8eef6; }
QLabel#lblStatus[tone="ok"] { color: #6ee7a8; }
QLabel#lblStatus[tone="warn"] { color: #ffcf5c; }
QLabel#lblStatus[tone="error"] { color: #ff8080; }
QLineEdit {
    background: #0a1422; color: #ffffff; border: 2px solid #2f4a6b; border-radius: 10px;
    padding: 8px 12px; font-size: 22px; selection-background-color: #2f80ed;
}
QLineEdit:focus { border-color: #4da3ff; }
QLineEdit#txtEmpregado { font-size: 44px; font-weight: 600; letter-spacing: 6px; }
QPushButton {
    background: #22384f; color: #e8eef6; border: 1px solid #34506f; border-radius: 12px;
    padding: 8px 12px; font-size: 16px; min-height: 36px;
}
QPushButton:hover { background: #2a4562; }
QPushButton:pressed { background: #1a2c40; }
QPushButton:disabled { background: #18283a; color: #52677f; border-color: #223447; }
QPushButton[role="primary"] { background: #2f80ed; border-color: #4d95f5; font-weight: 600; font-size: 20px; }
QPushButton[role="primary"]:hover { background: #3c8cf5; }
QPushButton[role="primary"]:disabled { background: #1c3557; color: #5f7c9e; }
QPushButton[role="key"] { font-size: 24px; min-width: 56px; min-height: 44px; padding: 4px; }
QPushButton[role="danger"] { background: #5a2330; border-color: #7a3342; }
QRadioButton { font-size: 22px; font-weight: 600; spacing: 10px; padding: 10px 12px;
    border-radius: 12px; border: 2px solid #34506f; background: #18283a; color: #9fb4cc; }
QRadioButton::indicator { width: 0px; height: 0px; }
QRadioButton#optEntrada:checked { background: #1f7a4d; border-color: #34c27c; color: #ffffff; }
QRadioButton#optSaida:checked { background: #a05a16; border-color: #f0923a; color: #ffffff; }
QRadioButton:disabled { color: #8aa0b8; }
QTreeWidget, QTextEdit, QListWidget {
    background: rgba(5, 12, 22, 0.55); color: #e8eef6; border: 1px solid #2a4360;
    border-radius: 10px; font-size: 16px; alternate-background-color: rgba(255,255,255,0.03);
}
/* The messages read as a note: the sender's heading in blue, the text in black, on paper. */
QTextEdit#txtMensagens { background: #f7f9fc; color: #000000; }
QTreeWidget::item { padding: 6px 0px; }
QTreeWidget::item:selected { background: #2f80ed; color: #ffffff; }
QHeaderView::section { background: #1a2c40; color: #9fb4cc; border: none; padding: 6px; font-size: 14px; }
QGroupBox { border: 1px solid rgba(255,255,255,0.10); border-radius: 12px; margin-top: 18px; padding: 10px; }
QGroupBox::title { subcontrol-origin: margin; left: 14px; color: #9fb4cc; }
)");
}

void applyKioskStyle(QWidget *widget)
{
    // Replaces any style sheet the widget had. Child widgets inherit the rules unless they set
    // their own.
    widget->setStyleSheet(kioskStyleSheet());
}

QFrame *kioskCard(QWidget *parent, const char *name)
{
    auto *frame = new QFrame(parent);
    // name may be null, which leaves the object name empty; the card look comes from the role
    // property alone.
    if (name)
        frame->setObjectName(QString::fromLatin1(name));
    frame->setProperty("role", QStringLiteral("card"));
    return frame;
}

QPushButton *kioskButton(QWidget *parent, const char *name, const QString &caption, const char *role)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // A null role leaves the default button look.
    if (role)
        b->setProperty("role", QString::fromLatin1(role));
    // Because the button takes no focus, tapping it leaves keyboard focus in the field being typed
    // into, which is where FrmTouchKeyb::sendKey delivers keys.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace Zv::Clock
