/*
 * Hashes terminal PINs with SHA-256 over a random salt, and checks a PIN against what was stored.
 * The stored form is "salt$hexdigest", and the salt is hex digits, so it never holds '$'.
 */
#include "terminals/terminalpins.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace Zv::Terminals {

namespace {

QString digest(const QString &salt, const QString &pin)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + QLatin1Char('$') + pin).toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

QString hashTerminalPin(const QString &pin)
{
    const QString salt = QString::number(QRandomGenerator::system()->generate64(), 16);
    return salt + QLatin1Char('$') + digest(salt, pin);
}

bool terminalPinMatches(const QString &stored, const QString &pin)
{
    const qsizetype at = stored.indexOf(QLatin1Char('$'));
    // Splits at the first '$'. A value without '$', or with an empty salt, never matches.
    return at > 0 && stored.mid(at + 1) == digest(stored.left(at), pin);
}

} // namespace Zv::Terminals
