/*
 * Enciphers and deciphers values with a 32-round Feistel block cipher that works on 8-byte blocks,
 * each block on its own. setKey spreads the key text into eight 32-bit subkeys. The constructor
 * folds the substitution rows into four byte-wide tables, and f and cryptBlock use them to run the
 * rounds with one of two subkey orders. EncryptByte lays out two random words, the plain length
 * and the plain bytes, pads with zeros to a multiple of 8 and enciphers; DecryptByte reverses this
 * and checks the length word. The string and file methods wrap those two with ANSI text
 * conversion, hexadecimal text or a rewrite of the whole file.
 */
#include "users/crypgost.h"

#include <QFile>
#include <QRandomGenerator>
#include <cctype>

namespace Zv {

namespace {

constexpr uint8_t kSBox[8][16] = {
    {6, 5, 1, 7, 14, 0, 4, 10, 11, 9, 3, 13, 8, 12, 2, 15},
    {14, 13, 9, 0, 8, 10, 12, 4, 7, 15, 6, 11, 3, 1, 5, 2},
    {6, 5, 1, 7, 2, 4, 10, 0, 11, 13, 14, 3, 8, 12, 15, 9},
    {8, 7, 3, 9, 6, 4, 14, 5, 2, 13, 0, 12, 1, 11, 10, 15},
    {10, 9, 6, 11, 5, 1, 8, 4, 0, 13, 7, 2, 14, 3, 15, 12},
    {5, 3, 0, 6, 11, 13, 4, 14, 10, 7, 1, 12, 2, 8, 15, 9},
    {2, 1, 12, 3, 11, 13, 15, 7, 10, 6, 9, 14, 0, 8, 4, 5},
    {6, 5, 1, 7, 8, 9, 4, 2, 15, 3, 13, 12, 10, 14, 11, 0},
};

// Subkeys 1–8 three times, then 8–1; deciphering runs the same order backwards.
constexpr std::array<int, 32> kEncryptOrder = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7,
                                               0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0};
constexpr std::array<int, 32> kDecryptOrder = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0,
                                               7, 6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0};

// Little-endian: the byte at offset gives the low 8 bits. Callers must keep offset + 4 within the
// array, since nothing here checks the bounds.
uint32_t readWord(const QByteArray &bytes, int offset)
{
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData() + offset);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Windows-1252 ("ANSI"): Latin-1 except 0x80-0x9F, where it places these characters.
constexpr char16_t kAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Characters with no single-byte form become '?', so a round trip through fromAnsi does not bring
// them back.
QByteArray toAnsi(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        char byte = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            byte = char(u);
        } else {
            for (int i = 0; i < 32; ++i)
                if (kAnsiHigh[i] == u && u != 0)
                    byte = char(0x80 + i);
        }
        bytes += byte;
    }
    return bytes;
}

// Inverse of toAnsi; a byte in 0x80–0x9F whose table entry is 0 maps to the code point with the
// same value.
QString fromAnsi(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = uint8_t(b);
        text += (u >= 0x80 && u < 0xA0 && kAnsiHigh[u - 0x80]) ? QChar(kAnsiHigh[u - 0x80]) : QChar(u);
    }
    return text;
}

// Writes the word little-endian, matching readWord; offset + 4 must lie within the array.
void writeWord(QByteArray &bytes, int offset, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((word >> (8 * i)) & 0xFF);
}

} // namespace

clsCrypGost::clsCrypGost()
{
    // Rows paired into byte-wide tables: one lookup per byte of the word.
    for (int i = 0; i < 256; ++i) {
        // Entry i holds the high row's output for its top nibble in the top nibble and the low
        // row's output for its bottom nibble below it, so f substitutes eight nibbles with four
        // lookups.
        m_k87[i] = uint8_t(kSBox[7][i >> 4] << 4 | kSBox[6][i & 15]);
        m_k65[i] = uint8_t(kSBox[5][i >> 4] << 4 | kSBox[4][i & 15]);
        m_k43[i] = uint8_t(kSBox[3][i >> 4] << 4 | kSBox[2][i & 15]);
        m_k21[i] = uint8_t(kSBox[1][i >> 4] << 4 | kSBox[0][i & 15]);
    }
}

// The key text becomes ANSI bytes, repeated cyclically to 32 bytes and read as eight little-endian
// subkeys; a 3-byte key fills the 32 bytes with 10 full repeats plus two bytes, and bytes past the
// 32nd are ignored.
void clsCrypGost::setKey(const QString &key)
{
    m_keyText = key;
    QByteArray bytes = toAnsi(key);
    // An empty key becomes one zero byte so that the modulo below has a non-zero divisor.
    if (bytes.isEmpty())
        bytes = QByteArray(1, '\0');
    QByteArray full(32, '\0');
    for (int i = 0; i < 32; ++i)
        full[i] = bytes[i % bytes.size()];
    for (int i = 0; i < 8; ++i)
        m_key[i] = readWord(full, i * 4);
}

uint32_t clsCrypGost::f(uint32_t x) const
{
    x = uint32_t(m_k87[x >> 24 & 255]) << 24 | uint32_t(m_k65[x >> 16 & 255]) << 16
        | uint32_t(m_k43[x >> 8 & 255]) << 8 | m_k21[x & 255];
    // After substitution the word is rotated left by 11 bits: the low 21 bits move up and the top
    // 11 wrap to the bottom.
    return x << 11 | x >> 21;
}

void clsCrypGost::cryptBlock(uint32_t &n1, uint32_t &n2, const std::array<int, 32> &order) const
{
    uint32_t a = n1, b = n2;
    // Each round sets the new left half to the right half XOR f(left + subkey), with addition
    // modulo 2^32; order picks the subkey for each of the 32 rounds.
    for (int round = 0; round < 32; ++round) {
        const uint32_t t = a;
        a = b ^ f(a + m_key[order[round]]);
        b = t;
    }
    n1 = b; // the last round does not swap
    n2 = a;
}

QByteArray clsCrypGost::EncryptByte(const QByteArray &plain)
{
    // Header of 12 bytes plus the plain, rounded up to a multiple of 8. For example, 5 plain bytes
    // give (5 + 19) / 8 * 8 = 24, and an empty plain gives 16, the smallest size DecryptByte
    // accepts.
    const int length = (plain.size() + 12 + 7) / 8 * 8;
    QByteArray bytes(length, '\0');
    auto randomWord = [] {
        // generateDouble lies in [0, 1), so each random word falls between 0 and 2147483646; the
        // two words vary the first block between calls that encipher the same plain.
        return uint32_t(int32_t(QRandomGenerator::global()->generateDouble() * 2147483647.0));
    };
    writeWord(bytes, 0, randomWord());
    writeWord(bytes, 4, randomWord());
    writeWord(bytes, 8, uint32_t(plain.size()));
    std::copy(plain.begin(), plain.end(), bytes.begin() + 12);
    // Blocks are enciphered independently; the filler bytes are still zero when they are
    // enciphered.
    for (int offset = 0; offset < length; offset += 8) {
        uint32_t n1 = readWord(bytes, offset), n2 = readWord(bytes, offset + 4);
        cryptBlock(n1, n2, kEncryptOrder);
        writeWord(bytes, offset, n1);
        writeWord(bytes, offset + 4, n2);
    }
    return bytes;
}

QByteArray clsCrypGost::DecryptByte(const QByteArray &cipher) const
{
    static const char *kSizeError = "Incorrect size descriptor in Gost decryption";
    // A cipher shorter than two blocks, or one not on an 8-byte boundary, cannot have come from
    // EncryptByte.
    if (cipher.size() < 16 || cipher.size() % 8 != 0)
        throw CipherError(kSizeError);
    QByteArray bytes = cipher;
    for (int offset = 0; offset < bytes.size(); offset += 8) {
        uint32_t n1 = readWord(bytes, offset), n2 = readWord(bytes, offset + 4);
        cryptBlock(n1, n2, kDecryptOrder);
        writeWord(bytes, offset, n1);
        writeWord(bytes, offset + 4, n2);
    }
    // The length word sits at bytes 8–11 of the deciphered data. A length larger than the bytes
    // after the header is refused with the same message; otherwise mid drops the filler that
    // follows the plain.
    const uint32_t length = readWord(bytes, 8);
    if (length > uint32_t(bytes.size() - 12))
        throw CipherError(kSizeError);
    return bytes.mid(12, int(length));
}

QString clsCrypGost::EncryptString(const QString &text)
{
    // The text passes through ANSI bytes, so characters that toAnsi cannot map come back as '?'.
    return QString::fromLatin1(EncryptByte(toAnsi(text)).toHex().toUpper());
}

QString clsCrypGost::DecryptString(const QString &hex) const
{
    // Surrounding whitespace is trimmed, and any other character that is not a hex digit throws
    // before decoding starts.
    const QByteArray digits = hex.trimmed().toLatin1();
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw CipherError("Incorrect size descriptor in Gost decryption");
    return fromAnsi(DecryptByte(QByteArray::fromHex(digits)));
}

bool clsCrypGost::EncryptFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // The whole file is read into memory, and the enciphered bytes then replace its content from
    // the start.
    const QByteArray out = EncryptByte(file.readAll());
    file.resize(0);
    file.seek(0);
    return file.write(out) == out.size();
}

bool clsCrypGost::DecryptFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // A CipherError from DecryptByte propagates before resize runs, so the file is left unchanged.
    const QByteArray out = DecryptByte(file.readAll());
    file.resize(0);
    file.seek(0);
    // Returns false when the file cannot be opened or when fewer bytes are written than were
    // produced.
    return file.write(out) == out.size();
}

} // namespace Zv
