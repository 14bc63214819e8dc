#include "users/passwordcipher.h"

#include "app/settings.h"
#include "users/crypgost.h"

namespace Zv {

namespace {
const QString kFixedKey = QStringLiteral("Z");
}

QString cipherKey()
{
    return AppSettings::value(QStringLiteral("Security"), QStringLiteral("CipherKey"), kFixedKey);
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
