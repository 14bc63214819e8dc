/*
 * Turns one layout into export text for a whole run. The constructor resolves each layout field
 * once against the query's column names and reads the layout's date and time patterns into part
 * lists. appendRecord then walks the compiled fields for each row, writing dates, times and
 * numbers through their formatters and padding fixed-width fields. The formatter keeps its own
 * copy of the layout and reads its separators, fill and number settings on every call. Callers
 * fill the row positions listed by usedColumns before calling appendRecord.
 */
#include "payroll/textformatter.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace Zv::Payroll {

QString separatorText(int code, const QString &other)
{
    switch (code) {
    case 0:
        return QStringLiteral("\n");
    case 1:
        return QStringLiteral("\r");
    case 2:
        return QStringLiteral("\r\n");
    case 3:
        return QStringLiteral("\t");
    // Code 100 returns the layout's own text as it is, so an empty other text also gives no
    // separator.
    case 100:
        return other;
    default:
        return {};
    }
}

TextFormatter::TextFormatter(const ExportLayout &layout, const QStringList &columns)
    : m_layout(layout)
{
    m_recSep = separatorText(layout.recSep, layout.recSepOutro);
    m_fieldSep = separatorText(layout.fieldSep, layout.fieldSepOutro);
    m_fixed = layout.fixedWidth();
    m_delimited = layout.tipoFicheiro == int(FileKind::Delimited);
    // An empty fill character pads with spaces, so fixed widths hold.
    m_fill = layout.charVazio.isEmpty() ? QChar(u' ') : layout.charVazio.at(0);

    // Names are keyed in lower case; if two columns share a name, ignoring case, the later
    // position wins because insert replaces the earlier entry.
    QHash<QString, int> byName;
    for (int i = 0; i < columns.size(); ++i)
        byName.insert(columns.at(i).toLower(), i);
    for (const LayoutField &f : layout.campos) {
        Compiled c;
        c.width = f.comprimento;
        c.text = f.texto;
        const QString name = f.campo.trimmed().toLower();
        const QString type = f.tipo.trimmed().toUpper();
        // An untyped field is a literal text or a separator, chosen by its name; any other name
        // keeps Source::Nothing and writes no value.
        if (type.isEmpty()) {
            if (name == QLatin1String("text")) {
                c.source = Source::Text;
                c.type = u'T';
            } else if (name == QLatin1String("fieldsep")) {
                c.source = Source::FieldSep;
            } else if (name == QLatin1String("recsep")) {
                c.source = Source::RecSep;
            }
        } else if (type.size() == 1 && QStringLiteral("DHTV").contains(type)) {
            c.type = type.at(0);
            if (name == QLatin1String("horaentrada")) {
                c.source = Source::Entry;
            } else if (name == QLatin1String("horasaida")) {
                c.source = Source::Exit;
            } else if (const auto it = byName.constFind(name); it != byName.constEnd()) {
                c.source = Source::Column;
                c.column = *it;
                if (!m_usedColumns.contains(*it))
                    m_usedColumns << *it;
            }
        }
        m_fields << c;
    }
    // Sorting makes the list ascending, as usedColumns promises; the check above keeps each column
    // in it only once.
    std::sort(m_usedColumns.begin(), m_usedColumns.end());

    // Date pattern: the parts in the order their letters first appear, each letter's count.
    QChar previous;
    for (const QChar ch : layout.dataFormato) {
        const QChar letter = ch.toUpper();
        if (letter == u'A' || letter == u'M' || letter == u'D') {
            auto it = std::find_if(m_dateParts.begin(), m_dateParts.end(),
                                   [&](const DatePart &p) { return p.letter == letter; });
            if (it == m_dateParts.end())
                m_dateParts.push_back({letter, 1, false});
            else
                ++it->count;
            previous = letter;
        } else if (!previous.isNull()) {
            for (DatePart &p : m_dateParts)
                if (p.letter == previous)
                    p.separated = true;
            previous = QChar();
        }
    }
    // Only the first hour letter decides the clock: "HH:mm" is 24-hour, "hh:mm" 12-hour. Any colon
    // puts horaSeparador between all parts; other characters are ignored.
    bool firstHour = true;
    for (const QChar ch : layout.horaFormato) {
        QChar letter;
        if (ch == u'H' || ch == u'h') {
            letter = u'H';
            if (firstHour)
                m_clock24 = ch == u'H';
            firstHour = false;
        } else if (ch == u'm' || ch == u'M') {
            letter = u'M';
        } else if (ch == u':') {
            m_timeSeparated = true;
            continue;
        } else {
            continue;
        }
        auto it = std::find_if(m_timeParts.begin(), m_timeParts.end(),
                               [&](const TimePart &p) { return p.letter == letter; });
        if (it == m_timeParts.end())
            m_timeParts.push_back({letter, 1});
        else
            ++it->count;
    }
}

QString TextFormatter::formatDate(const QString &value) const
{
    // Only values starting "yyyy-mm-dd" are rewritten; anything shorter or shaped otherwise passes
    // through unchanged.
    if (value.isEmpty() || m_layout.dataFormato.isEmpty())
        return value;
    const QStringView v(value);
    if (v.size() < 10 || v.at(4) != u'-' || v.at(7) != u'-')
        return value;
    const QString year = value.left(4);
    const int month = v.mid(5, 2).toInt();
    const int day = v.mid(8, 2).toInt();
    QString out;
    for (const DatePart &p : m_dateParts) {
        // A year with fewer than four letters keeps that many trailing digits ("aa" keeps two);
        // one M or D letter writes no leading zero.
        if (p.letter == u'A')
            out += p.count >= 4 ? year : year.right(p.count);
        else {
            const int n = p.letter == u'M' ? month : day;
            out += p.count >= 2 ? QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) : QString::number(n);
        }
        if (p.separated)
            out += m_layout.dataSeparador;
    }
    return out;
}

QString TextFormatter::formatTime(const QString &value) const
{
    if (value.isEmpty() || m_layout.horaFormato.isEmpty())
        return value;
    const qsizetype colon = value.indexOf(u':');
    // The colon must come after at least one character; the minute is read from the two characters
    // after it.
    if (colon < 1)
        return value;
    int hour = QStringView(value).left(colon).toInt();
    const int minute = QStringView(value).mid(colon + 1, 2).toInt();
    QString suffix;
    if (!m_clock24) {
        // The 12-hour clock: noon and after are PM, midnight's hour is 12 AM.
        suffix = hour >= 12 ? m_layout.horaSimPM : m_layout.horaSimAM;
        // Examples: hour 0 becomes 12 with horaSimAM, 12 stays 12 with horaSimPM, 13 becomes 1
        // with horaSimPM. The suffix is added after the last part with no space.
        if (hour > 12)
            hour -= 12;
        else if (hour == 0)
            hour = 12;
    }
    QString out;
    for (int i = 0; i < m_timeParts.size(); ++i) {
        const TimePart &p = m_timeParts.at(i);
        const int n = p.letter == u'H' ? hour : minute;
        if (i > 0 && m_timeSeparated)
            out += m_layout.horaSeparador;
        out += p.count >= 2 ? QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) : QString::number(n);
    }
    return out + suffix;
}

QString TextFormatter::formatNumber(const QString &value) const
{
    bool ok = false;
    // Text that does not parse as a number is written unchanged.
    const double number = value.trimmed().toDouble(&ok);
    if (!ok)
        return value;
    const int decimals = std::max(0, m_layout.valNumDec);
    // A value that rounds to zero is written without its sign.
    const double rounded = std::abs(number) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : number;
    const QString text = QString::number(rounded, 'f', decimals);
    const qsizetype point = text.indexOf(u'.');
    QString integer = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    QString sign;
    // The sign is taken off before grouping so no thousands separator lands after it.
    if (integer.startsWith(u'-')) {
        sign = QStringLiteral("-");
        integer.remove(0, 1);
    }
    // A group size of 0 groups nothing.
    const int group = m_layout.valNumMil;
    if (group > 0 && !m_layout.valMilSep.isEmpty())
        for (qsizetype at = integer.size() - group; at > 0; at -= group)
            integer.insert(at, m_layout.valMilSep);
    QString out = sign + integer;
    if (!fraction.isEmpty())
        out += m_layout.valDecSep + fraction;
    return out;
}

void TextFormatter::pad(QString &out, qsizetype start, int width, bool right) const
{
    const qsizetype length = out.size() - start;
    // Padding happens only in fixed-width layouts and never shortens a value longer than its
    // width; start marks where this field's text begins.
    if (!m_fixed || width < 1 || length >= width)
        return;
    const QString fill(width - length, m_fill);
    if (right)
        out.insert(start, fill);
    else
        out += fill;
}

void TextFormatter::appendValue(QString &out, const Compiled &field, const QString &value) const
{
    const qsizetype start = out.size();
    // Numbers are right-aligned, with the fill placed before them; every other type, including
    // text and untyped fields, is left-aligned.
    switch (field.type.unicode()) {
    case u'D':
        out += formatDate(value);
        break;
    case u'H':
        out += formatTime(value);
        break;
    case u'V':
        out += formatNumber(value);
        pad(out, start, field.width, true);
        return;
    default:
        out += value;
        break;
    }
    pad(out, start, field.width, false);
}

void TextFormatter::appendRecord(QString &out, const QVector<QString> &row, const QString &entry,
                                 const QString &exit) const
{
    for (const Compiled &f : m_fields) {
        switch (f.source) {
        case Source::Column:
            // row must hold at least column + 1 entries, since at() does not check the position.
            appendValue(out, f, row.at(f.column));
            break;
        case Source::Entry:
            appendValue(out, f, entry);
            break;
        case Source::Exit:
            appendValue(out, f, exit);
            break;
        case Source::Text:
            appendValue(out, f, f.text);
            break;
        case Source::FieldSep:
            out += m_fieldSep;
            break;
        case Source::RecSep:
            out += m_recSep;
            break;
        case Source::Nothing:
            break;
        }
        // In delimited layouts every field entry, even a separator or an empty one, is followed by
        // the field separator, so each record ends with one before its record separator.
        if (m_delimited)
            out += m_fieldSep;
    }
    out += m_recSep;
}

} // namespace Zv::Payroll
