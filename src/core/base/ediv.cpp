/*
 * Provides general text, number and date helpers. pData reads a typed date in the day-month-year
 * order of a short-date format and returns ISO text, which FormataData re-renders. ArredondaVal
 * rounds numbers, with Arredonda checking the decimal count and FDNum grouping digits after
 * rounding. optionEntries parses "key:label;" lists that eselChave searches. The other helpers are
 * independent conversions.
 */
#include "base/ediv.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>
#include <cmath>

namespace Zv::EDiv {

QString ZerarWidth(const QString &value, int &width, const QString &fill)
{
    const QString trimmed = value.trimmed();
    if (trimmed.size() >= width) {
        width = trimmed.size();
        return trimmed;
    }
    // Only the first character of fill pads, so " 7 " with width 3 gives "007".
    const QChar pad = fill.isEmpty() ? QLatin1Char('0') : fill.at(0);
    return trimmed.rightJustified(width, pad);
}

QString Zerar(const QString &value, int width, const QString &fill)
{
    // The copy keeps ZerarWidth's width update from reaching the caller.
    int w = width;
    return ZerarWidth(value, w, fill);
}

namespace {

// Positions of day, month and year in a short-date format, e.g. "dd-MM-yyyy" → "DMY".
QString dateOrder(const QString &format)
{
    QString order;
    for (QChar c : format.toUpper()) {
        // Each letter counts only at its first appearance and A is taken as Y, so "yyyy/MM/dd"
        // gives "YMD".
        const QChar k = (c == QLatin1Char('A')) ? QLatin1Char('Y') : c;
        if ((k == QLatin1Char('D') || k == QLatin1Char('M') || k == QLatin1Char('Y')) &&
            !order.contains(k))
            order += k;
    }
    // A format naming fewer than three of the letters, an empty one included, falls back to DMY.
    return order.size() == 3 ? order : QStringLiteral("DMY");
}

int fullYear(int year, int digits)
{
    if (digits > 2)
        return year;
    // The digit count is the length of the typed year: "23" gives 2023, "45" gives 1945, while
    // "0045" stays year 45.
    return year < 30 ? 2000 + year : 1900 + year; // the usual two-digit-year window
}

} // namespace

QString pData(const QString &text, const QString &shortDateFormat, QString *error)
{
    const QString order = dateOrder(shortDateFormat);
    const QString input = text.trimmed();
    QStringList parts;
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]+"));
    // Separated input is split on runs of non-digits; unseparated input must have 8 or 6 digits,
    // sliced in format order, so "311223" with DMY gives "31", "12", "23". Other shapes do not
    // yield three parts and the date stays invalid.
    if (input.contains(nonDigits)) {
        parts = input.split(nonDigits, Qt::SkipEmptyParts);
    } else if (input.size() == 8 || input.size() == 6) {
        const int yearLength = input.size() - 4;
        int pos = 0;
        for (QChar k : order) {
            const int len = k == QLatin1Char('Y') ? yearLength : 2;
            parts << input.mid(pos, len);
            pos += len;
        }
    }
    QDate date;
    if (parts.size() == 3) {
        int d = 0, m = 0, y = 0, yDigits = 4;
        for (int i = 0; i < 3; ++i) {
            const int v = parts[i].toInt();
            switch (order.at(i).toLatin1()) {
            case 'D':
                d = v;
                break;
            case 'M':
                m = v;
                break;
            default:
                y = v;
                yDigits = parts[i].size();
                break;
            }
        }
        // QDate rejects impossible days such as 31/02, which then take the error path below.
        date = QDate(fullYear(y, yDigits), m, d);
    }
    if (!date.isValid()) {
        if (error) {
            *error =
                shortDateFormat.isEmpty()
                    ? QStringLiteral("Data Invalida")
                    : QStringLiteral("Data Inválida de Acordo com o formato de data existente no  "
                                     "Painel de Control (") +
                          shortDateFormat + QLatin1Char(')');
        }
        return {};
    }
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString FormataData(const QString &text, const QString &shortDateFormat, const QString &format)
{
    // Going through the ISO text means both functions accept exactly the same input; an invalid
    // date gives empty text.
    const QString iso = pData(text, shortDateFormat);
    if (iso.isEmpty())
        return {};
    return QDate::fromString(iso, QStringLiteral("yyyy-MM-dd")).toString(format);
}

int DataToMinutes(const QString &time)
{
    const QStringList parts = time.trimmed().split(QLatin1Char(':'));
    // Seconds are ignored and non-numeric parts count as 0: "08:30" gives 510, "8" gives 0.
    if (parts.size() < 2)
        return 0;
    return parts[0].toInt() * 60 + parts[1].toInt();
}

double ArredondaVal(double value, int decimals)
{
    const double factor = std::pow(10.0, decimals);
    // A tiny nudge keeps values like 2.675 (stored as 2.67499…) rounding the way people expect.
    const double scaled = value * factor;
    return std::round(scaled + (scaled >= 0 ? 1e-9 : -1e-9)) / factor;
}

double Arredonda(double value, int decimals, QString *error)
{
    if (decimals < 0 || decimals > 4) {
        if (error)
            *error = QStringLiteral("O Número de casas Decimais tem que ser  entre (0 e 4)");
        return value;
    }
    return ArredondaVal(value, decimals);
}

QString FDNum(double value, int decimals, const QString &thousands, const QString &decimal)
{
    // Unlike Arredonda, an out-of-range decimal count is clamped to 0–4 rather than reported.
    decimals = qBound(0, decimals, 4);
    const double rounded = ArredondaVal(value, decimals);
    QString digits = QString::number(std::fabs(rounded), 'f', decimals);
    QString whole = digits.section(QLatin1Char('.'), 0, 0);
    const QString fraction = decimals > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    const QString groupSep = (thousands == QLatin1String("SSM")) ? QString() : thousands;
    if (!groupSep.isEmpty())
        for (int i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, groupSep);
    QString result = whole;
    if (decimals > 0)
        result += (decimal.isEmpty() ? QStringLiteral(".") : decimal) + fraction;
    // The sign is taken from the rounded value, so -0.001 with 2 decimals prints "0.00" without a
    // minus.
    return (rounded < 0 ? QStringLiteral("-") : QString()) + result;
}

QStringList StripString(const QString &text, const QString &separator)
{
    return text.split(separator);
}

QList<QPair<QString, QString>> optionEntries(const QString &list)
{
    QList<QPair<QString, QString>> entries;
    const QStringList items = list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const int colon = item.indexOf(QLatin1Char(':'));
        // Items are split at their first colon, so a label may itself contain colons; an item
        // without a colon is dropped.
        if (colon < 0)
            continue;
        entries.append({item.left(colon), item.mid(colon + 1)});
    }
    return entries;
}

QString eselChave(const QString &list, const QString &key)
{
    // On duplicate keys the first entry's label wins.
    for (const auto &[k, label] : optionEntries(list))
        if (k == key)
            return label;
    return {};
}

int ContaCHR(const QString &text, const QString &character)
{
    // An empty search text counts as zero occurrences.
    return character.isEmpty() ? 0 : text.count(character);
}

QString Meses(int month, bool abbreviated)
{
    static const char *names[] = {"Janeiro",  "Fevereiro", "Março",    "Abril",
                                  "Maio",     "Junho",     "Julho",    "Agosto",
                                  "Setembro", "Outubro",   "Novembro", "Dezembro"};
    static const char *shortNames[] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                       "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
    // Numbers outside 1–12 give the placeholder text instead of indexing past the table; names are
    // decoded as UTF-8 for their accents.
    if (month < 1 || month > 12)
        return QStringLiteral(" - Não Definido");
    return QString::fromUtf8(abbreviated ? shortNames[month - 1] : names[month - 1]);
}

QString Dias(int weekday, bool abbreviated)
{
    static const char *names[] = {"Domingo",      "Segunda Feira", "Terça Feira", "Quarta Feira",
                                  "Quinta Feira", "Sexta Feira",   "Sábado"};
    static const char *shortNames[] = {"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sáb"};
    // Weekday 1 is Sunday, the numbering weekdayNumber produces.
    if (weekday < 1 || weekday > 7)
        return QStringLiteral(" - Não Defenido");
    return QString::fromUtf8(abbreviated ? shortNames[weekday - 1] : names[weekday - 1]);
}

bool IntToBool(int value, QString *error)
{
    if (value == 0 || value == 1)
        return value == 1;
    if (error)
        *error = QStringLiteral("Esta Função só deve ser utilizada com valores de 1 e 0");
    return false;
}

int BoolToInt(bool value)
{
    return value ? 1 : 0;
}

QString GetMachineName()
{
    return QSysInfo::machineHostName();
}

bool Is64bit()
{
    // Matches architecture names such as "x86_64" or "arm64".
    return QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
}

QString GetGUID()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString HorasToHHMM(double hours)
{
    const bool negative = hours < 0;
    const double value = std::fabs(hours);
    int whole = int(value);
    // Minutes round to the nearest whole minute; 7.9999 hours round to 60 minutes, carried into
    // the hour to give "08:00".
    int minutes = int(std::lround((value - whole) * 60.0));
    if (minutes == 60) {
        ++whole;
        minutes = 0;
    }
    // Two digits is only a minimum width, so 123.5 hours prints "123:30".
    return (negative ? QStringLiteral("-") : QString()) +
           QStringLiteral("%1:%2")
               .arg(whole, 2, 10, QLatin1Char('0'))
               .arg(minutes, 2, 10, QLatin1Char('0'));
}

QString CleanFileName(const QString &name)
{
    QString result = name;
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|]"));
    return result.remove(forbidden);
}

int weekdayNumber(const QDate &date)
{
    // Qt's 7 for Sunday wraps to 0 and gives 1; Monday 1 gives 2 and Saturday 6 gives 7.
    return date.dayOfWeek() % 7 + 1; // Qt: Monday = 1 … Sunday = 7
}

} // namespace Zv::EDiv
