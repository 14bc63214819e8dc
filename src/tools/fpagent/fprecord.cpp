/*
 * Packs serialized prints into one container and reads it back. The count byte and every length
 * are checked, and the input must end exactly after the last print, so a wrong magic or version, a
 * count outside 1..kMaxPrints, a zero or overlong length, or trailing bytes all give nothing.
 * unpackText runs the same check after a strict base64 decode.
 */
#include "fprecord.h"

#include <QString>
#include <QtEndian>

namespace FpRecord {

namespace {
const QByteArray kMagic = QByteArrayLiteral("ZVFP");
constexpr char kVersion = 1;
} // namespace

// Nothing is validated here, and the count byte is just the list size cast to char. Example:
// prints of 3 and 5 bytes give 6 + (4 + 3) + (4 + 5) = 22 bytes.
QByteArray pack(const QList<QByteArray> &prints)
{
    QByteArray out = kMagic;
    out.append(kVersion);
    out.append(char(prints.size()));
    for (const QByteArray &print : prints) {
        char length[4];
        qToBigEndian<quint32>(quint32(print.size()), length);
        out.append(length, 4);
        out.append(print);
    }
    return out;
}

std::optional<QList<QByteArray>> unpack(const QByteArray &record)
{
    if (record.size() < 6 || !record.startsWith(kMagic) || record.at(4) != kVersion)
        return std::nullopt;
    const int count = record.at(5);
    if (count < 1 || count > kMaxPrints)
        return std::nullopt;
    QList<QByteArray> prints;
    // The cursor starts after the 4 magic bytes, the version byte and the count byte. Each print
    // must have 4 length bytes and then a nonzero length that fits in what remains.
    qsizetype at = 6;
    for (int i = 0; i < count; ++i) {
        if (record.size() - at < 4)
            return std::nullopt;
        const quint32 length = qFromBigEndian<quint32>(record.constData() + at);
        at += 4;
        if (length == 0 || quint64(record.size() - at) < length)
            return std::nullopt;
        prints << record.mid(at, qsizetype(length));
        at += qsizetype(length);
    }
    // Any bytes left over after the counted prints reject the whole record.
    if (at != record.size())
        return std::nullopt;
    return prints;
}

std::optional<QList<QByteArray>> unpackText(const QString &text)
{
    // Any character outside the base64 alphabet fails the decode instead of being skipped. Only
    // surrounding whitespace is trimmed first.
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return unpack(*decoded);
}

} // namespace FpRecord
