#pragma once

#include "db/settings.h"

namespace Zv::AppSettings {

// Secrets are stored enciphered; an unreadable stored value reads as empty.
QString secret(const QString &section, const QString &key);
void setSecret(const QString &section, const QString &key, const QString &clear);

} // namespace Zv::AppSettings
