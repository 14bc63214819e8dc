#pragma once

#include "clirun.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace ZvTest {

// Runs the built zelvoranta-termsim (the terminal servers' simulator) against the test's server:
// on PostgreSQL the login goes in the server's address, the password always through
// ZELVORANTA_PASSWORD; `extra` is added to the environment. The exit code is -1 when the program
// is missing (err says so), did not finish or crashed.
CliRun runTermsim(const QString &server, bool postgres, const QString &login, const QString &password,
                  const QStringList &arguments, const QProcessEnvironment &extra = {});

} // namespace ZvTest
