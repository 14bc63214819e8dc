#pragma once

class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QPushButton;
class QString;
class QWidget;

namespace Zv {

// Shows the tab page (and the pages of tabs around it) that holds the field.
void revealField(QWidget *field);
// Shows the field's tab, focuses the field and selects all its text (line edits and the edit of
// a combo or code field).
void selectField(QWidget *field);
// Enter moves the focus to the next control, as Tab does, in every field of the form (buttons,
// lists and multi-line texts keep their own Enter).
void installEnterAsTab(QWidget *form);
// Centres a top-level window on its screen.
void centerForm(QWidget *form);
// Enables or disables every control inside a container; controls named "cmdFechar" or
// "cmdCancelar" (any case) stay usable so the user can always leave.
void enableFrame(QWidget *container, bool enabled);
// A push button known by its name (access rights and tests find it by it), added to the layout
// when one is given.
QPushButton *namedButton(QWidget *parent, const QString &name, const QString &text,
                         QBoxLayout *layout = nullptr);
// "OK" (the default, cmdOk) and "Cancelar" (cmdCancelar) calling the dialog's accept() and
// reject(), so a dialog that checks its input in accept() keeps doing so.
QDialogButtonBox *okCancelButtons(QDialog *dialog);

} // namespace Zv
