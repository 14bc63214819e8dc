/*
 * Records every text a listing writes as a cell and saves the cells as an XML file that a
 * spreadsheet is built from later; load reads such a file back. ExcelRecording::start names the
 * file and clears the cells. After that, record turns each text into a cell and classifies it as a
 * number or a text. Then save ranks the line and column keys into spreadsheet rows and columns,
 * takes the file name, and writes the file in one go. Number detection and normalisation follow
 * the separators in RegionalFormats, and the compiled pattern is cached per thread.
 */
#include "print/exportexcel.h"

#include "base/ediv.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Zv::Reports {

namespace {

const QString kRoot = QStringLiteral("ExportExcel");
const QString kRow = QStringLiteral("R");

QString alignCode(Align align)
{
    // Left and any other value fall through to "L", which alignFromCode also returns for an
    // unknown code, so a round trip always yields a valid alignment.
    switch (align) {
    case Align::Right:
        return QStringLiteral("R");
    case Align::Center:
        return QStringLiteral("C");
    case Align::Left:
        break;
    }
    return QStringLiteral("L");
}

Align alignFromCode(QStringView code)
{
    if (code == QLatin1String("R"))
        return Align::Right;
    if (code == QLatin1String("C"))
        return Align::Center;
    return Align::Left;
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString mm(double value)
{
    return QString::number(value, 'f', 2);
}

// Returns a reference to a thread-local regex, which stays valid until the next call on the same
// thread with other separators recompiles it.
const QRegularExpression &numberPattern(const RegionalFormats &formats)
{
    // Compiled once per pair of separators (a listing records thousands of texts).
    thread_local QString decimal, thousands;
    thread_local QRegularExpression pattern;
    // An empty pattern means the first call on this thread, so a regex is built even if the
    // separators are equal to the empty cached strings.
    if (pattern.pattern().isEmpty() || decimal != formats.decimalSeparator ||
        thousands != formats.thousandsSeparator) {
        decimal = formats.decimalSeparator;
        thousands = formats.thousandsSeparator;
        const QString d = QRegularExpression::escape(decimal);
        const QString t = QRegularExpression::escape(thousands);
        // Sign, then a single zero or digits without a leading zero (plain or grouped in
        // threes), then an optional fraction.
        pattern = QRegularExpression(
            QStringLiteral("^[+-]?(0|[1-9][0-9]{0,2}(%1[0-9]{3})+|[1-9][0-9]*)(%2[0-9]+)?$")
                .arg(t, d));
        pattern.optimize();
    }
    return pattern;
}

} // namespace

bool isNumberText(const QString &text, const RegionalFormats &formats)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    return numberPattern(formats).match(trimmed).hasMatch();
}

QString normalisedNumber(const QString &text, const RegionalFormats &formats)
{
    // For example, with "." for thousands and "," for decimals, " 1.234,50" becomes "1234,50"; the
    // separator is at index 4, so decimals = 7 - 4 - 1 = 2, and the text becomes "1234.50", which
    // is parsed as 1234.5.
    QString plain = text.trimmed();
    // Guarded because removing an empty string is pointless and could misbehave.
    if (!formats.thousandsSeparator.isEmpty())
        plain.remove(formats.thousandsSeparator);
    const int point = plain.indexOf(formats.decimalSeparator);
    const int decimals =
        point < 0 ? 0 : int(plain.size() - point - formats.decimalSeparator.size());
    plain.replace(formats.decimalSeparator, QStringLiteral("."));
    // The count of decimals kept is capped at 4, so "0,123456" is formatted from 0.123456 with 4
    // decimals.
    return EDiv::FDNum(plain.toDouble(), qMin(decimals, 4), QStringLiteral("SSM"),
                       QStringLiteral("."));
}

void ExcelRecording::start(const QString &reportName, const QTime &time)
{
    const QString base = QDir::tempPath() + QLatin1Char('/') + EDiv::CleanFileName(reportName) +
                         QLatin1Char('_') + time.toString(QStringLiteral("HHmmss"));
    // Only the name is computed here; the file itself is not created until save, so active() turns
    // true at this point.
    m_fileName = base + QStringLiteral(".xml");
    m_base = base;
    // A new start drops any claim on the previous name and any cells recorded before.
    m_claimed = false;
    m_cells.clear();
}

bool ExcelRecording::claimFileName(QString *error)
{
    // Two listings of the same name within one second (in this program or in another one beside
    // it) keep separate recordings: the name is taken by creating the file, which only one can do.
    for (int n = 2; n < 10000; ++n) {
        QFile file(m_fileName);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return m_claimed = true;
        // A failed open of a file that does not exist is a real error, such as a missing or
        // read-only folder, so trying other names would not help.
        if (!file.exists()) {
            if (error)
                *error = file.errorString();
            return false;
        }
        m_fileName = m_base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".xml");
    }
    if (error)
        *error = QStringLiteral("%1: too many recordings of this name").arg(m_fileName);
    return false;
}

void ExcelRecording::record(const TextItem &text, int page, const RegionalFormats &formats)
{
    // Without start there is no file name, so texts are ignored.
    if (!active())
        return;
    ExcelCell cell;
    cell.posX = text.x;
    cell.posY = text.y;
    cell.page = page;
    cell.number = isNumberText(text.text, formats);
    // Numbers are stored normalised (for example "1.234,5" becomes a value with "." as the decimal
    // point), and texts are stored as written.
    cell.value = cell.number ? normalisedNumber(text.text, formats) : text.text;
    cell.font = text.font;
    cell.align = text.align;
    // The line key is page times 100000 plus y in tenths of a millimetre; for example, page 2 at y
    // 35.27 mm gives 200000 + 353 = 200353. Texts whose y rounds to the same tenth share a line,
    // and the page can be recovered as key / 100000, as load does.
    cell.sortL = qint64(page) * 100000 + qRound64(text.y * 10);
    // The column key is the anchor, not the left edge, so right-aligned amounts that share a right
    // edge land in one column; for example, x 120.04 gives 1200.
    cell.sortC = qRound64(text.x * 10);
    m_cells.append(cell);
}

bool ExcelRecording::save(QString *error)
{
    if (!active())
        return true;
    // Rows and columns are the ranks of the distinct line and column keys.
    QMap<qint64, int> lines, columns;
    // QMap keeps its keys sorted, so numbering them in order gives ranks: column keys {200, 1200,
    // 1850} become columns 1, 2 and 3, with no empty columns between them.
    for (const ExcelCell &cell : std::as_const(m_cells)) {
        lines.insert(cell.sortL, 0);
        columns.insert(cell.sortC, 0);
    }
    int n = 0;
    for (auto it = lines.begin(); it != lines.end(); ++it)
        it.value() = ++n;
    n = 0;
    for (auto it = columns.begin(); it != columns.end(); ++it)
        it.value() = ++n;
    for (ExcelCell &cell : m_cells) {
        cell.finalLine = lines.value(cell.sortL);
        cell.finalColumn = columns.value(cell.sortC);
    }

    // The name is claimed only at save time, so a second save of the same recording reuses the
    // claimed file.
    if (!m_claimed && !claimFileName(error))
        return false;
    // QSaveFile writes to a temporary file and renames it on commit, so a reader never sees a
    // half-written recording.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    for (const ExcelCell &cell : std::as_const(m_cells)) {
        xml.writeStartElement(kRow);
        xml.writeAttribute(QStringLiteral("PosX"), mm(cell.posX));
        xml.writeAttribute(QStringLiteral("PosY"), mm(cell.posY));
        xml.writeAttribute(QStringLiteral("datatype"),
                           cell.number ? QStringLiteral("number") : QStringLiteral("text"));
        xml.writeAttribute(QStringLiteral("value"), cell.value);
        xml.writeAttribute(QStringLiteral("FontName"), cell.font.name);
        xml.writeAttribute(QStringLiteral("FontSize"), QString::number(cell.font.size));
        xml.writeAttribute(QStringLiteral("FontUnderline"), flag(cell.font.underline));
        xml.writeAttribute(QStringLiteral("FontBold"), flag(cell.font.bold));
        xml.writeAttribute(QStringLiteral("FontItalic"), flag(cell.font.italic));
        xml.writeAttribute(QStringLiteral("Final_Line"), QString::number(cell.finalLine));
        xml.writeAttribute(QStringLiteral("Final_Column"), QString::number(cell.finalColumn));
        xml.writeAttribute(QStringLiteral("Alignment"), alignCode(cell.align));
        xml.writeAttribute(QStringLiteral("SortL"), QString::number(cell.sortL));
        xml.writeAttribute(QStringLiteral("SortC"), QString::number(cell.sortC));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // A writer error or a failed commit leaves no file; errorString comes from the save file.
    if (xml.hasError() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool ExcelRecording::load(const QString &fileName, QVector<ExcelCell> &cells, QString *error)
{
    // The output vector is emptied first, so on failure it holds only the cells read before the
    // error.
    cells.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QXmlStreamReader xml(&file);
    bool rootSeen = false;
    // readNextStartElement descends into the root after it is accepted, so each later call returns
    // the root's next child element.
    while (xml.readNextStartElement()) {
        if (!rootSeen) {
            if (xml.name() != kRoot) {
                xml.raiseError(QStringLiteral("O ficheiro não é uma listagem gravada."));
                break;
            }
            rootSeen = true;
            continue; // descend into the root
        }
        if (xml.name() != kRow) {
            xml.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes a = xml.attributes();
        ExcelCell cell;
        // A missing attribute reads as an empty string, so numbers become 0 and flags become
        // false.
        cell.posX = a.value(QStringLiteral("PosX")).toDouble();
        cell.posY = a.value(QStringLiteral("PosY")).toDouble();
        cell.number = a.value(QStringLiteral("datatype")) == QLatin1String("number");
        cell.value = a.value(QStringLiteral("value")).toString();
        cell.font.name = a.value(QStringLiteral("FontName")).toString();
        cell.font.size = a.value(QStringLiteral("FontSize")).toDouble();
        cell.font.underline = a.value(QStringLiteral("FontUnderline")) == QLatin1String("1");
        cell.font.bold = a.value(QStringLiteral("FontBold")) == QLatin1String("1");
        cell.font.italic = a.value(QStringLiteral("FontItalic")) == QLatin1String("1");
        cell.finalLine = a.value(QStringLiteral("Final_Line")).toInt();
        cell.finalColumn = a.value(QStringLiteral("Final_Column")).toInt();
        cell.align = alignFromCode(a.value(QStringLiteral("Alignment")));
        cell.sortL = a.value(QStringLiteral("SortL")).toLongLong();
        cell.sortC = a.value(QStringLiteral("SortC")).toLongLong();
        // This reverses the line key built in record: 200353 / 100000 gives page 2.
        cell.page = int(cell.sortL / 100000);
        cells.append(cell);
        // This moves past the end of the "R" element, so the next read returns its sibling.
        xml.skipCurrentElement();
    }
    // A file with no start element at all never sets rootSeen and is rejected with the same
    // message as one that has the wrong root.
    if (xml.hasError() || !rootSeen) {
        if (error)
            *error = rootSeen ? xml.errorString()
                              : QStringLiteral("O ficheiro não é uma listagem gravada.");
        return false;
    }
    return true;
}

} // namespace Zv::Reports
