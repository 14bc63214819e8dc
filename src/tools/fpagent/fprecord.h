#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// An employee's fingerprint record as the agent stores it: a versioned container of up to two
// serialized prints (libfprint's own serialization), one per enrolled finger.
//   "ZVFP", version 1 (one byte), count (one byte), then per print its length (four bytes, big
//   endian) and its bytes.
// Employees.byteImpressao1 holds the container, Impressao1 its base64 text.
namespace FpRecord {

inline constexpr int kMaxPrints = 2;

QByteArray pack(const QList<QByteArray> &prints);
// The prints of a record; nothing when the record is not one of ours or is damaged.
std::optional<QList<QByteArray>> unpack(const QByteArray &record);
// The same from the base64 text form.
std::optional<QList<QByteArray>> unpackText(const QString &text);

} // namespace FpRecord
