#pragma once

#include <QString>

namespace Zv {

// Per-user settings (organisation and application "Zelvoranta"), addressed by section and key.
namespace AppSettings {

QString value(const QString &section, const QString &key, const QString &fallback = {});
void setValue(const QString &section, const QString &key, const QString &value);
bool contains(const QString &section, const QString &key);

} // namespace AppSettings

// Keys used in several places.
namespace SettingKeys {
inline const QString Email = QStringLiteral("Email");
inline const QString Ftp = QStringLiteral("FTP");
inline const QString Servers = QStringLiteral("Servers");
inline const QString PathManual = QStringLiteral("PathManual");
// The clock command line's password, kept enciphered (section, key).
inline const QString Relogio = QStringLiteral("Relogio");
inline const QString ClockPassword = QStringLiteral("Password");
} // namespace SettingKeys

} // namespace Zv
