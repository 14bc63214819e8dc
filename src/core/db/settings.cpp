/*
 * Reads and writes per-user string settings through QSettings under organisation and application
 * "Zelvoranta". Section "Email" and key "Server" become the path "Email/Server". Each call opens
 * its own QSettings object.
 */
#include "db/settings.h"

#include <QSettings>

namespace Zv::AppSettings {

namespace {
QString path(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}
} // namespace

QString value(const QString &section, const QString &key, const QString &fallback)
{
    QSettings settings(QStringLiteral("Zelvoranta"), QStringLiteral("Zelvoranta"));
    return settings.value(path(section, key), fallback).toString();
}

void setValue(const QString &section, const QString &key, const QString &value)
{
    QSettings settings(QStringLiteral("Zelvoranta"), QStringLiteral("Zelvoranta"));
    settings.setValue(path(section, key), value);
}

bool contains(const QString &section, const QString &key)
{
    QSettings settings(QStringLiteral("Zelvoranta"), QStringLiteral("Zelvoranta"));
    return settings.contains(path(section, key));
}

} // namespace Zv::AppSettings
