#pragma once

#include "payroll/exportlayout.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace Zv::Payroll {

// The separator a code stands for: 0 LF, 1 CR, 2 CR LF, 3 tab, 100 the other text; any other
// code none.
QString separatorText(int code, const QString &other);

// A layout compiled once for a run against the columns of its query: each field entry knows
// where its value comes from and how it is written, so a record is only lookups and appends.
class TextFormatter
{
public:
    // columns: the names of the query's columns in order (compared without case).
    TextFormatter(const ExportLayout &layout, const QStringList &columns);

    // The query columns the records read (each once), in ascending order.
    const QVector<int> &usedColumns() const { return m_usedColumns; }
    // Appends one record: row holds the query's values by column position (only the used ones
    // need be filled); entry and exit are the times of a grouped punch record.
    void appendRecord(QString &out, const QVector<QString> &row, const QString &entry = {},
                      const QString &exit = {}) const;
    // Header and its record separator; the closing record separator and the trailer (no line
    // end after it).
    QString fileStart() const { return m_layout.header + m_recSep; }
    QString fileEnd() const { return m_recSep + m_layout.trailer; }

    QString formatDate(const QString &value) const;
    QString formatTime(const QString &value) const;
    QString formatNumber(const QString &value) const;

private:
    enum class Source { Column, Entry, Exit, Text, FieldSep, RecSep, Nothing };
    struct Compiled
    {
        Source source = Source::Nothing;
        int column = -1;
        QChar type; // 'D', 'H', 'T', 'V' or null
        int width = 0;
        QString text;
    };
    void appendValue(QString &out, const Compiled &field, const QString &value) const;
    void pad(QString &out, qsizetype start, int width, bool right) const;

    ExportLayout m_layout;
    QVector<Compiled> m_fields;
    QVector<int> m_usedColumns;
    QString m_recSep, m_fieldSep;
    QChar m_fill;
    bool m_fixed = false;
    bool m_delimited = false;
    // Date pattern: parts in order ('A', 'M', 'D'), their letter counts and whether the separator
    // follows each.
    struct DatePart
    {
        QChar letter;
        int count = 0;
        bool separated = false;
    };
    QVector<DatePart> m_dateParts;
    // Time pattern.
    struct TimePart
    {
        QChar letter; // 'H' or 'M'
        int count = 0;
    };
    QVector<TimePart> m_timeParts;
    bool m_timeSeparated = false;
    bool m_clock24 = true;
};

} // namespace Zv::Payroll
