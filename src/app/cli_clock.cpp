// zelvoranta-cli clock password
// Keeps the clock command line's password enciphered in this user's settings, so that shortcuts
// need not carry it. The password comes from ZELVORANTA_NEW_PASSWORD or a prompt, never from an
// argument; an empty one removes it.
#include "cli.h"

#include "users/secretsettings.h"


namespace Zv::Cli {

namespace {

QString readPassword(QTextStream &err)
{
    if (qEnvironmentVariableIsSet("ZELVORANTA_NEW_PASSWORD"))
        return qEnvironmentVariable("ZELVORANTA_NEW_PASSWORD");
    return promptPassword(err, QStringLiteral("Password do relógio: "));
}

int run(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    if (invocation.words != QStringList{QStringLiteral("password")})
        return usage(QStringLiteral("clock"), err);
    const QString password = readPassword(err);
    if (password.isEmpty())
        AppSettings::setValue(SettingKeys::Relogio, SettingKeys::ClockPassword, QString());
    else
        AppSettings::setSecret(SettingKeys::Relogio, SettingKeys::ClockPassword, password);
    out << (password.isEmpty() ? "removed" : "stored") << "\n";
    return Done;
}

const Registration registration(QStringLiteral("clock"), {QStringLiteral("clock password"), {}, run});

} // namespace
} // namespace Zv::Cli
