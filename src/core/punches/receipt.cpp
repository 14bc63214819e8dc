/*
 * Converts the punch receipt layout between its stored text and a list of fields, keeps that text
 * in the lowest-numbered ConfiguraTaloes row, and prints a receipt from a layout.
 * parseReceiptLayout and serializeReceiptLayout read and write the same ten-value record order,
 * and loadReceiptLayout and saveReceiptLayout wrap them around the database. printReceipt reads
 * one employee row and fills each field's text from it or from the punch, chosen by CampoKey. It
 * then places the text on a cPrinter job with the field's font, size, style and alignment, in list
 * order.
 */
#include "punches/receipt.h"

#include "base/ediv.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "print/cprinter.h"
#include "print/presentation.h"
#include "punches/punchservice.h"

#include <QSqlQuery>

namespace Zv::Clock {

namespace {

// Separates the ten values inside a record. The record mark below ends every record, the last one
// included.
const QString kValue = QStringLiteral("<V>");
const QString kRecord = QStringLiteral("<F>");

// Booleans are stored as "1" or "0". The parser takes only "1" as true, so any other text reads
// back as false.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString number(double value)
{
    return QString::number(value, 'g', 10);
}

} // namespace

// A label's index equals its CampoKey. 0 is free text and 1–8 are the employee columns, in the
// order printReceipt selects them. 9–13 are the punch's date, time, type, forced flag and remarks.
QStringList receiptFieldCatalogue()
{
    return {QStringLiteral("Texto Livre"),
            QStringLiteral("Empregado (Código)"),
            QStringLiteral("Empregado (Nome)"),
            QStringLiteral("Empregado (Estabelecimento - Código)"),
            QStringLiteral("Empregado (Estabelecimento - Descrição)"),
            QStringLiteral("Empregado (Departamento - Código)"),
            QStringLiteral("Empregado (Departamento  - Descrição)"),
            QStringLiteral("Empregado (Secção - Código)"),
            QStringLiteral("Empregado (Secção - Descrição)"),
            QStringLiteral("Data Registo"),
            QStringLiteral("Hora Registo"),
            QStringLiteral("Tipo Registo"),
            QStringLiteral("Forçado"),
            QStringLiteral("Observações Registo")};
}

std::optional<Refusal> receiptFieldRefusal(const ReceiptField &field)
{
    // Only free text (key 0) needs text of its own, and a blank or whitespace-only description
    // refuses it. The other keys take their text from the punch or the employee, so their
    // description may stay empty.
    if (field.CampoKey == 0 && field.CampoDesc.trimmed().isEmpty())
        return Refusal{QStringLiteral("Atenção:"),
                       QStringLiteral("Não Poder Continuar Sem Indicar o Texto a Imprimir!")};
    return std::nullopt;
}

QList<ReceiptField> parseReceiptLayout(const QString &campos)
{
    QList<ReceiptField> fields;
    // SkipEmptyParts drops the empty piece after the final "<F>", and any empty record between
    // doubled marks.
    for (const QString &record : campos.split(kRecord, Qt::SkipEmptyParts)) {
        // Empty values are kept here so each value stays at its position, e.g. an empty CampoDesc
        // is still value 0.
        const QStringList v = record.split(kValue);
        // A record with fewer than ten values is dropped without notice. Values past the tenth are
        // ignored.
        if (v.size() < 10)
            continue;
        ReceiptField f;
        f.CampoDesc = v.at(0);
        f.Fonte = v.at(1);
        // Text that is not a number gives 0 here and at the positions below.
        f.Tamanho = v.at(2).toDouble();
        f.Bold = v.at(3) == QLatin1String("1");
        f.Italic = v.at(4) == QLatin1String("1");
        f.Underline = v.at(5) == QLatin1String("1");
        f.PosX = v.at(6).toDouble();
        f.PosY = v.at(7).toDouble();
        f.Align = v.at(8);
        // A key that does not parse becomes 0, so the field turns into free text.
        f.CampoKey = v.at(9).toInt();
        fields << f;
    }
    return fields;
}

QString serializeReceiptLayout(const QList<ReceiptField> &fields)
{
    QString out;
    // Values go out in the order the parser reads them, and each record ends with "<F>". An empty
    // list gives an empty string.
    for (const ReceiptField &f : fields)
        out += QStringList{f.CampoDesc,       f.Fonte,
                           number(f.Tamanho), flag(f.Bold),
                           flag(f.Italic),    flag(f.Underline),
                           number(f.PosX),    number(f.PosY),
                           f.Align,           QString::number(f.CampoKey)}
                   .join(kValue) +
               kRecord;
    return out;
}

QList<ReceiptField> loadReceiptLayout(const QSqlDatabase &db)
{
    // The lowest NumRegisto row is the one read, the same row saveReceiptLayout updates.
    const QVariant campos = Sql::scalar(
        db, QStringLiteral("SELECT Campos FROM ConfiguraTaloes ORDER BY NumRegisto LIMIT 1"));
    return campos.isValid() ? parseReceiptLayout(campos.toString()) : QList<ReceiptField>();
}

void saveReceiptLayout(const QSqlDatabase &db, const QList<ReceiptField> &fields)
{
    const QString campos = serializeReceiptLayout(fields);
    // Finding the row and writing to it happen inside one guarded transaction. commit is reached
    // only after the write returns.
    TransactionGuard guard(db);
    const QVariant first =
        Sql::scalar(db, QStringLiteral("SELECT MIN(NumRegisto) FROM ConfiguraTaloes"));
    // MIN over an empty table is NULL, so the first layout is inserted. Otherwise the lowest row
    // is overwritten, and any other rows are left as they are.
    if (first.isNull() || !first.isValid())
        Sql::exec(db, QStringLiteral("INSERT INTO ConfiguraTaloes (Campos) VALUES (?)"), {campos});
    else
        Sql::exec(db, QStringLiteral("UPDATE ConfiguraTaloes SET Campos = ? WHERE NumRegisto = ?"),
                  {campos, first});
    guard.commit();
}

bool printReceipt(const QSqlDatabase &db, const ReceiptPunch &punch, Reports::ReportOutput output)
{
    // Reads the stored layout again on every call, so a layout saved in between is the one
    // printed.
    return printReceipt(db, punch, loadReceiptLayout(db), output);
}

bool printReceipt(const QSqlDatabase &db, const ReceiptPunch &punch,
                  const QList<ReceiptField> &layout, Reports::ReportOutput output)
{
    // Eight empty strings, so fields 1–8 print empty when no employee row matches.
    QStringList employee(8);
    QString sql = QStringLiteral(
        "SELECT e.Codigo, e.Nome, COALESCE(e.Estabelecimento, ''), COALESCE(s.Descricao, ''), "
        "COALESCE(e.Departamento, ''), COALESCE(d.Descricao, ''), COALESCE(e.Seccao, ''), "
        "COALESCE(c.Descricao, '') FROM Empregados e "
        "LEFT OUTER JOIN Estabelecimentos s ON s.Codigo = e.Estabelecimento "
        "LEFT OUTER JOIN Departamentos d ON d.Codigo = e.Departamento "
        "LEFT OUTER JOIN Seccoes c ON c.Codigo = e.Seccao "
        "WHERE e.NumRegisto > 0");
    QVariantList values;
    // An empty code leaves out the filter. The employee with the lowest NumRegisto then fills the
    // receipt.
    if (!punch.empregado.isEmpty()) {
        sql += QStringLiteral(" AND e.Codigo = ?");
        values << punch.empregado;
    }
    QSqlQuery q = Sql::exec(db, sql + QStringLiteral(" ORDER BY e.NumRegisto LIMIT 1"), values);
    if (q.next())
        for (int i = 0; i < 8; ++i)
            employee[i] = q.value(i).toString();

    // Field 9 turns the stored yyyy-MM-dd date into this regional short format. A date that does
    // not parse prints as an empty string.
    const QString shortDate = presentation().regional.shortDateFormat;
    cPrinter printer;
    printer.Init(QStringLiteral("Impressão de Talões"), QStringLiteral("P"), 9, 0, 0, false);
    for (const ReceiptField &f : layout) {
        QString text;
        // Keys outside 0–13 match no branch and print an empty text at their position.
        if (f.CampoKey == 0)
            text = f.CampoDesc;
        else if (f.CampoKey >= 1 && f.CampoKey <= 8)
            text = employee.at(f.CampoKey - 1);
        else if (f.CampoKey == 9)
            text = QDate::fromString(punch.data, QStringLiteral("yyyy-MM-dd")).toString(shortDate);
        else if (f.CampoKey == 10)
            text = punch.hora;
        else if (f.CampoKey == 11)
            text = movimentoLabel(punch.entraSai);
        else if (f.CampoKey == 12)
            text = EDiv::eselChave(QStringLiteral("1:Sim;0:Não;"),
                                   punch.forcado ? QStringLiteral("1") : QStringLiteral("0"));
        else if (f.CampoKey == 13)
            text = punch.observacoes;
        TextOptions options;
        options.font = f.Fonte;
        options.size = f.Tamanho;
        options.bold = f.Bold;
        options.italic = f.Italic;
        options.underline = f.Underline;
        // Any Align other than exactly "R" or "C", lowercase or empty included, is drawn
        // left-aligned.
        if (f.Align == QLatin1String("R"))
            printer.r(text, f.PosX, f.PosY, options);
        else if (f.Align == QLatin1String("C"))
            printer.c(text, f.PosX, f.PosY, options);
        else
            printer.L(text, f.PosX, f.PosY, options);
    }
    return printer.Show(output);
}

} // namespace Zv::Clock
