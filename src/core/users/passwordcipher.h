#pragma once

#include <QString>

namespace Zv {

// The key of stored secrets: the setting Security/CipherKey, by default the program's fixed key
// (values written by existing installations decipher only with it).
QString cipherKey();

// Enciphers a secret for storage; an empty (or blank) text stays empty.
QString encipher(const QString &text);
// Deciphers a stored secret; empty stays empty. Throws CipherError when the value is not ours.
QString decipher(const QString &stored);

} // namespace Zv
