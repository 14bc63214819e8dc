/*
 * Reads and writes settings whose stored values are enciphered with the program's key. A stored
 * value that fails to decipher reads as an empty string.
 */
#include "users/secretsettings.h"

#include "users/crypgost.h"
#include "users/passwordcipher.h"

namespace Zv::AppSettings {

QString secret(const QString &section, const QString &key)
{
    try {
        return decipher(value(section, key));
    } catch (const CipherError &) {
        return {};
    }
}

void setSecret(const QString &section, const QString &key, const QString &clear)
{
    setValue(section, key, encipher(clear));
}

} // namespace Zv::AppSettings
