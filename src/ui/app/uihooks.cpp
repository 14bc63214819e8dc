#include "ui/app/uihooks.h"

#include "session/mainmod.h"
#include "session/startup.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <cstdlib>

namespace Zv::Ui {

namespace {

QString programTitle()
{
    return QStringLiteral("Zelvoranta");
}

// A visible window for a box to stand on: the one asked for, the modal dialog in front, the
// active window, else (no window manager gives focus) the newest visible window, modal ones
// first. A box without a parent window may be drawn black under some X servers.
QWidget *dialogParent(QWidget *parent)
{
    if (parent && parent->window()->isVisible())
        return parent->window();
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    QWidget *visible = nullptr;
    QWidget *modal = nullptr;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip
            || w->windowType() == Qt::SplashScreen)
            continue;
        visible = w;
        if (w->isModal())
            modal = w;
    }
    return modal ? modal : visible;
}

void showMessageBox(MessageKind kind, const QString &title, const QString &text)
{
    QMessageBox box(dialogParent(nullptr));
    box.setWindowTitle(title.isEmpty() ? programTitle() : title);
    box.setText(text);
    switch (kind) {
    case MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageKind::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    QApplication::setOverrideCursor(Qt::ArrowCursor); // a message during work is still readable
    box.exec();
    QApplication::restoreOverrideCursor();
}

} // namespace

int alertDialog(const QString &text, const QStringList &buttons, QWidget *parent)
{
    QMessageBox box(dialogParent(parent));
    box.setObjectName(QStringLiteral("frmAlert"));
    box.setWindowTitle(programTitle());
    box.setIcon(QMessageBox::Question);
    box.setText(text);
    const QStringList labels = buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
    QList<QAbstractButton *> added;
    for (const QString &label : labels)
        added << box.addButton(label, QMessageBox::ActionRole);
    box.setDefaultButton(static_cast<QPushButton *>(added.first()));
    // With several buttons and no escape button, neither Esc nor the close box dismisses it.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
    const int index = int(added.indexOf(box.clickedButton()));
    return index < 0 ? 1 : index + 1;
}

void installGuiHooks()
{
    MainMod &state = mainMod();
    state.alert = [](const QString &text, const QStringList &buttons) {
        return alertDialog(text, buttons);
    };
    state.message = showMessageBox;
    state.terminate = [] { std::_Exit(EXIT_FAILURE); };
}

bool openHelpManual()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString path = helpManualPath(program.absolutePath(), program.completeBaseName());
    if (!QFileInfo::exists(path)) {
        mainMod().showMessage(MessageKind::Warning,
                              QStringLiteral("O manual não foi encontrado em \"%1\".")
                                  .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace Zv::Ui
