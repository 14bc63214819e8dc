#pragma once

#include "users/accessrights.h"

#include <QList>
#include <QSet>
#include <QString>

class QWidget;

namespace Zv {
class CSql;
}

namespace Zv::Ui {

// Access rights as every screen applies them, for the login of this session and the open
// company. The screen's objectName() is its form name; its buttons and frames are known by
// their objectName() ("cmdEliminar", "fraDados", "cmdOpcao:2" for an element of an array).
namespace Rights {

// Whether the screen (control empty) or one of its controls may be used. A database failure
// is shown and denies.
bool allowed(const QString &form, const QString &control = {});
// As allowed(), telling the user "Acesso Negado!" when not.
bool check(const QString &form, const QString &control);
bool check(const QWidget *screen, const QString &control);

// The item a main-window menu entry is guarded by: the form of the screen it opens (the key of
// that screen), or, for an entry that opens none, its own name.
QString menuForm(const QString &menuItem);
// Which of the menu items the login may use (by item name), read in one go.
QSet<QString> deniedMenuItems(const QStringList &menuItems);

// Applies the rights to an opened screen: its denied frames are disabled with everything in
// them. Buttons are checked when pressed (check()).
void apply(QWidget *screen);

// The protectable controls of a screen (push and tool buttons, group boxes and frames whose
// names start with "cmd" or "fra").
QList<EDiv::AccControl> controlsOf(const QWidget *screen);
// Registers a screen (and its controls) in the base set.
void registerScreen(CSql &sql, const QWidget *screen);

} // namespace Rights
} // namespace Zv::Ui
