/*
 * Checks the password cipher: encipher and decipher round trips, blank input turning into an empty
 * result, randomised output in whole blocks of hexadecimal, and refusal of clear text with a size
 * error. It also checks fixed stored values that must keep deciphering and a key taken from the
 * application settings. The last test changes a setting the whole test process shares and empties
 * it again at its end.
 */
#include "db/settings.h"
#include "users/crypgost.h"
#include "users/passwordcipher.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Zv;

namespace {

// The exact what() text of the CipherError that decipher throws for a value that cannot be a
// stored one.
const char *kSizeError = "Incorrect size descriptor in Gost decryption";

// Returns the error text, or "no error" when decipher accepts the value, so a mismatch shows up in
// the expectation's message.
std::string errorOf(const QString &stored)
{
    try {
        decipher(stored);
    } catch (const CipherError &error) {
        return error.what();
    }
    return "no error";
}

} // namespace

TEST(PasswordCipher, EmptyStaysEmpty)
{
    EXPECT_TRUE(encipher(QString()).isEmpty());
    // Clear text made only of spaces counts as empty, and so does a blank stored value below.
    EXPECT_TRUE(encipher(QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(decipher(QString()).isEmpty());
    EXPECT_TRUE(decipher(QStringLiteral(" ")).isEmpty());
}

TEST(PasswordCipher, RandomWordsMakeEachStoredValueDifferent)
{
    for (const QString &clear : {QStringLiteral("1234"), QStringLiteral("segredo"),
                                 QStringLiteral("ação € Œ 12345678901234567890")}) {
        const QString first = encipher(clear), second = encipher(clear);
        EXPECT_NE(first, second);
        EXPECT_EQ(decipher(first), clear);
        EXPECT_EQ(decipher(second), clear);
        // Stored values are uppercase hexadecimal in whole groups of 16 digits, that is 8-byte
        // blocks.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{16})+$")).match(first).hasMatch())
            << first.toStdString();
    }
    // A 4-digit PIN: 12 bytes of header and 4 of data, one 16-byte run, 32 hexadecimal digits.
    EXPECT_EQ(encipher(QStringLiteral("1234")).size(), 32);
    // Five digits give 12 + 5 = 17 bytes, rounded up to three 8-byte blocks, which is 24 bytes or
    // 48 hexadecimal digits.
    EXPECT_EQ(encipher(QStringLiteral("12345")).size(), 48);
}

TEST(PasswordCipher, ClearTextValuesAreRefused)
{
    // Even the values that are valid hexadecimal are too short: 8 or 16 digits are 4 or 8 bytes,
    // fewer than the 12-byte header.
    for (const char *stored : {"1234", "segredo", "00112233", "0011223344556677"})
        EXPECT_EQ(errorOf(QString::fromLatin1(stored)), kSizeError) << stored;
}

// A stored value made independently from the layout (random words 0x01020304 and 0x7FFFFFFE,
// length 4, "1234") under the program's fixed key: values written elsewhere keep reading.
TEST(PasswordCipher, KnownStoredValueDeciphers)
{
    EXPECT_EQ(decipher(QStringLiteral("1C7564246B7D514769938088FDC05CFC")).toStdString(), "1234");
    clsCrypGost gost;
    gost.setKey(QStringLiteral("Z"));
    // A clsCrypGost with a key set explicitly must give back the same clear text from a different
    // stored value.
    EXPECT_EQ(gost.DecryptString(QStringLiteral("EB900A6CE892FB61D3441C4DEEC302FF")).toStdString(), "1234");
}

TEST(PasswordCipher, KeyComesFromTheSettings)
{
    // Enciphered under the key in effect before the setting changes.
    const QString stored = encipher(QStringLiteral("segredo"));
    AppSettings::setValue(QStringLiteral("Security"), QStringLiteral("CipherKey"), QStringLiteral("outra"));
    EXPECT_EQ(cipherKey().toStdString(), "outra");
    const QString other = encipher(QStringLiteral("segredo"));
    EXPECT_EQ(decipher(other).toStdString(), "segredo");
    bool readable = true;
    try {
        // Under the other key, the old value may either throw or decipher to different text. Both
        // count as unreadable.
        readable = decipher(stored) == QLatin1String("segredo");
    } catch (const CipherError &) {
        readable = false;
    }
    EXPECT_FALSE(readable);
    // Empties the setting so later tests in the same process do not run with "outra" as the key.
    AppSettings::setValue(QStringLiteral("Security"), QStringLiteral("CipherKey"), QString());
}
