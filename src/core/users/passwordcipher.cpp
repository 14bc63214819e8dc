#include "users/passwordcipher.h"

#include "db/settings.h"
#include "users/crypgost.h"

namespace Zv {

namespace {
// 32 characters: eight distinct key words (a one-character key repeats one word eight times,
// which makes enciphering and deciphering the same operation).
const QString kFixedKey = QStringLiteral("Zelvoranta:chave-fixa/2026#Kq7w!");
}

QString cipherKey()
{
    const QString key = AppSettings::value(QStringLiteral("Security"), QStringLiteral("CipherKey"));
    return key.isEmpty() ? kFixedKey : key;
}

QString encipher(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    clsCrypGost gost;
    gost.setKey(cipherKey());
    return gost.EncryptString(text);
}

QString decipher(const QString &stored)
{
    if (stored.trimmed().isEmpty())
        return {};
    clsCrypGost gost;
    gost.setKey(cipherKey());
    return gost.DecryptString(stored);
}

} // namespace Zv
