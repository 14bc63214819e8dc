#pragma once

#include <QStringList>

class QWidget;

namespace Zv::Ui {

// Verification of databases from the company list (one company, or every database of the
// installation for the repair): confirmation, then each database under its lock with the
// progress per table. Refusals and failures are shown; returns how many were verified.
int verifyDatabases(QWidget *parent, const QStringList &databases);

} // namespace Zv::Ui
