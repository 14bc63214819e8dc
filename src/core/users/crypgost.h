#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace Zv {

// Raised when a stored value does not decipher (for example a value stored in clear).
class CipherError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// GOST 28147-89 block cipher in ECB mode with the stored-value layout of our tables and settings:
// two random words, the plain length, the plain bytes, filler to a multiple of 8 bytes.
class clsCrypGost
{
public:
    clsCrypGost();

    void setKey(const QString &key);
    QString key() const { return m_keyText; }

    QByteArray EncryptByte(const QByteArray &plain);
    QByteArray DecryptByte(const QByteArray &cipher) const;
    // Hexadecimal text, two upper-case digits per byte.
    QString EncryptString(const QString &text);
    QString DecryptString(const QString &hex) const;
    bool EncryptFile(const QString &path);
    bool DecryptFile(const QString &path) const;

private:
    uint32_t f(uint32_t x) const;
    void cryptBlock(uint32_t &n1, uint32_t &n2, const std::array<int, 32> &order) const;

    QString m_keyText;
    std::array<uint32_t, 8> m_key{};
    std::array<uint8_t, 256> m_k87{}, m_k65{}, m_k43{}, m_k21{};
};

} // namespace Zv
