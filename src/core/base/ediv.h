#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Zv::EDiv {

// Trimmed value left-padded with fill ("0" when empty) to width; a longer value is returned
// unchanged and width is raised to its length.
QString ZerarWidth(const QString &value, int &width, const QString &fill = QStringLiteral("0"));
QString Zerar(const QString &value, int width, const QString &fill = QStringLiteral("0"));

// A date typed in the order of the short-date format (with or without separators) as
// "yyyy-mm-dd"; empty and the message in *error when it is not a valid date.
QString pData(const QString &text, const QString &shortDateFormat, QString *error = nullptr);
// A date text in the short-date order rewritten in another format (default "yyyy-MM-dd").
QString FormataData(const QString &text, const QString &shortDateFormat,
                    const QString &format = QStringLiteral("yyyy-MM-dd"));

// "hh:mm" → hour × 60 + minute.
int DataToMinutes(const QString &time);
// Rounding half away from zero to 0–4 decimals; more shows the message and returns the value.
double Arredonda(double value, int decimals, QString *error = nullptr);
double ArredondaVal(double value, int decimals);
// Number text with a thousands separator ("SSM" for none) and a decimal separator.
QString FDNum(double value, int decimals, const QString &thousands = QStringLiteral(","),
              const QString &decimal = QStringLiteral("."));
QStringList StripString(const QString &text, const QString &separator);
// Label of a key in an option list "key:label;…" (empty when the key is missing).
QString eselChave(const QString &list, const QString &key);
// Keys and labels of an option list, in order.
QList<QPair<QString, QString>> optionEntries(const QString &list);
int ContaCHR(const QString &text, const QString &character);
QString Meses(int month, bool abbreviated = false);
QString Dias(int weekday, bool abbreviated = false); // 1 = Sunday
// 0 → false, 1 → true; anything else sets *error and gives false.
bool IntToBool(int value, QString *error = nullptr);
int BoolToInt(bool value);
QString GetMachineName();
bool Is64bit();
QString GetGUID();
// Decimal hours as "hh:mm" (whole hours padded to two digits, the fraction in whole minutes).
QString HorasToHHMM(double hours);
// File name without the characters \ / : * ? " < > |.
QString CleanFileName(const QString &name);
// Weekday number with Sunday = 1.
int weekdayNumber(const QDate &date);

} // namespace Zv::EDiv

namespace Zv {

// Windows colour values (red in the low byte).
namespace Colors {
inline constexpr int VERDE_ESCURO = 32768;
inline constexpr int MAGNENTA = 16711935;
inline constexpr int CINZENTO = 12632256;
inline constexpr int BRANCO = 16777215;
inline constexpr int PRETO = 0;
inline constexpr int AMARELO = 65535;
inline constexpr int VERMELHO = 255;
inline constexpr int VERDE = 65280;
inline constexpr int AZUL = 12582912;
} // namespace Colors

} // namespace Zv
