#pragma once

#include "db/dberror.h"

#include <QString>
#include <utility>

class QWidget;

namespace Zv::Ui {

// How a database failure reads. Everywhere "number\ndescription"; the administration of the
// server (logins, rights, backups) says "description - number", as its screens always have.
enum class ErrorForm { Database, Server };
QString errorText(const DbError &error, ErrorForm form = ErrorForm::Database);

// The one display of a database failure: a critical message without a title.
void showDbError(QWidget *parent, const DbError &error, ErrorForm form = ErrorForm::Database);

// Runs a user's action at a screen's boundary: a DbError it throws is shown (showDbError) and
// the answer is false; true when the action ran through.
template <typename Action>
bool runAction(QWidget *parent, Action &&action, ErrorForm form = ErrorForm::Database)
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (const DbError &error) {
        showDbError(parent, error, form);
        return false;
    }
}

} // namespace Zv::Ui
