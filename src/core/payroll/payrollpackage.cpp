/*
 * Moves data between the company database and zip packages of XML record sets exchanged with the
 * payroll product. A static table of kind definitions drives everything: for each kind, it gives
 * the member file, the company table and the file-to-column field mapping. load reads each member
 * present in a package, converts and validates every row against the catalog, and records whether
 * its key already exists. import then inserts the chosen rows that are still missing, under a
 * company lock and one transaction. exportMaster writes the same kinds back out, and exportMonth
 * streams one month's totals and punches into a package.
 */
#include "payroll/payrollpackage.h"

#include "base/ediv.h"
#include "base/enginetime.h"
#include "base/periodomes.h"
#include "db/catalog.h"
#include "db/csql.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "exchange/recordsetxml.h"
#include "exchange/zippackage.h"
#include "payroll/heldlock.h"
#include "payroll/textexport.h"
#include "reports/analysischarts.h"
#include "tables/lookups.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QSet>
#include <QSqlQuery>

namespace Zv::PayrollPackage {

using Catalog::ColType;
using Exchange::RecordSetColumn;

namespace {

// The message for any failure to build a package or one of its member files.
const QString kWriteFailed = QStringLiteral("Não foi possível criar o ficheiro comprimido.");

// One column of an import file: its name in the file and the company column it fills.
struct Field
{
    // The column name as it appears in the import file.
    const char *source;
    // The company column the value is written to, and whose catalog type and length it is checked
    // against.
    const char *target;
    bool key = false;
};

struct KindDef
{
    // The kind this definition describes; def and kindOfWord look definitions up by it.
    Kind kind;
    // The member's name inside the package.
    const char *file;
    const char *table;
    // The name kindOfWord matches exactly.
    const char *word;
    // The mapped columns; an empty list marks a kind that is only listed and never imported or
    // exported.
    QList<Field> fields;
    bool alsoExportCode = false; // the code also fills CodigoExport
};

// The attendance settings of an employee: from the file when it carries them, else the defaults.
const QStringList kEmployeeSettings = {
    QStringLiteral("PedePin"),     QStringLiteral("PodeAlterarPin"),      QStringLiteral("RecebeMensagens"),
    QStringLiteral("TipoHorario"), QStringLiteral("PermiteHorasEx"),      QStringLiteral("PodeForcar"),
    QStringLiteral("ControladoPresencas"), QStringLiteral("PedeBio"),    QStringLiteral("Automatico"),
    QStringLiteral("FPObrig")};

// The order here drives loading, importing and exporting: establishments, departments and sections
// come before employees, and districts before municipalities before parishes. Import inserts kinds
// in this order. Source and target names may differ, as with Validade filling ValidadeBi. RelPonto
// has no table and no fields, so it is only listed.
const QList<KindDef> &defs()
{
    static const QList<KindDef> d = {
        {Kind::Estabelecimentos, "EstabDir.xml", "Estabelecimentos", "establishments",
         {{"Codigo", "Codigo", true}, {"Descricao", "Descricao"}, {"Morada", "Morada"}, {"Localidade", "Localidade"},
          {"Distrito", "Distrito"}, {"Concelho", "Concelho"}, {"Freguesia", "Freguesia"}, {"Telefone", "Telefone"},
          {"Fax", "Fax"}, {"Observacoes", "Observacoes"}},
         true},
        {Kind::Departamentos, "Departamento.xml", "Departamentos", "departments",
         {{"Codigo", "Codigo", true}, {"Descricao", "Descricao"}}},
        {Kind::Seccoes, "Seccao.xml", "Seccoes", "sections", {{"Codigo", "Codigo", true}, {"Descricao", "Descricao"}}},
        {Kind::Empregados, "Empregados.xml", "Empregados", "employees",
         {{"Codigo", "Codigo", true},
          {"Nome", "Nome"},
          {"DataNasce", "DataNasce"},
          {"Sexo", "Sexo"},
          {"NumBi", "NumBi"},
          {"EmissaoBi", "EmissaoBi"},
          {"Validade", "ValidadeBi"},
          {"ArquivoBi", "ArquivoBi"},
          {"Morada", "Morada"},
          {"Localidade", "Localidade"},
          {"CodigoPostal", "CodPostal"}, // with CodigoPostalDescricao, see below
          {"Telefone", "Telefone"},
          {"Telemovel", "Telemovel"},
          {"Email", "Email"},
          {"NaturalLocal", "Naturalidade"},
          {"Estabelec", "Estabelecimento"},
          {"Departamento", "Departamento"},
          {"Seccao", "Seccao"},
          {"NIFEmpregado", "NIF"},
          {"CategProfisDesc", "Categoria"},
          {"NumDiasTrabalhoMensal", "NumDiasTrabMes"},
          {"NumHorasSemanais", "NumHorasTrabSemana"},
          {"NumHorasDia", "NumHorasTrabDia"},
          {"ObsCadastro", "Observacoes"},
          {"PedePin", "PedePin"},
          {"PodeAlterarPin", "PodeAlterarPin"},
          {"RecebeMensagens", "RecebeMensagens"},
          {"TipoHorario", "TipoHorario"},
          {"PermiteHorasEx", "PermiteHorasEx"},
          {"PodeForcar", "PodeForcar"},
          {"ControladoPresencas", "ControladoPresencas"},
          {"PedeBio", "PedeBio"},
          {"Automatico", "Automatico"},
          {"FpObrig", "FPObrig"},
          {"Impressao1", "Impressao1"},
          {"NacRF1", "NacRF1"},
          {"NacRF2", "NacRF2"},
          {"NacPrevilege", "NacPrevilege"}}},
        {Kind::Faltas, "Faltas.xml", "Faltas", "absences",
         {{"Codigo", "Codigo", true}, {"Descricao", "Descricao"}, {"Unidade", "Unidade"}, {"Pago", "Pago"},
          {"Justificada", "Justificada"}, {"TipoLancaDias", "TipoDias"}},
         true},
        {Kind::Distritos, "Distrito.xml", "Distritos", "districts", {{"Codigo", "Codigo", true}, {"Descricao", "Descricao"}}},
        {Kind::Concelhos, "Concelhos.xml", "Concelhos", "municipalities",
         {{"Distrito", "Distrito", true}, {"Codigo", "Codigo", true}, {"Descricao", "Descricao"}}},
        {Kind::Freguesias, "Freguesias.xml", "Freguesias", "parishes",
         {{"Distrito", "Distrito", true}, {"Concelho", "Concelho", true}, {"Codigo", "Codigo", true},
          {"Descricao", "Descricao"}}},
        {Kind::Calendario, "Calendario.xml", "Calendario", "calendar",
         {{"Ano", "Ano", true}, {"Mes", "Mes", true}, {"Dia", "Dia", true}, {"Descricao", "Descricao"},
          {"Distrito", "Distrito", true}, {"Concelho", "Concelho", true}}},
        {Kind::RelPonto, "RP_EmpRelPonto.xml", "", "relponto", {}},
    };
    return d;
}

// A kind with no definition falls back to the first entry, establishments.
const KindDef &def(Kind kind)
{
    for (const KindDef &d : defs())
        if (d.kind == kind)
            return d;
    return defs().constFirst();
}

const Catalog::Table &table(const KindDef &d)
{
    return *Catalog::table(Catalog::DbKind::Company, QString::fromLatin1(d.table));
}

// Resolves a target column in the company catalog; fit, existing and exportMaster take its type
// and length from here.
const Catalog::Column &column(const KindDef &d, const char *name)
{
    return *table(d).column(QString::fromLatin1(name));
}

// Columns of the payroll product's files never shown.
const QStringList kHidden = {QStringLiteral("numregisto"), QStringLiteral("datasys"), QStringLiteral("utilizador"),
                             QStringLiteral("codigooficialqp"), QStringLiteral("codigooficialintegracao"),
                             QStringLiteral("maxfaltasano")};

// Null gives empty text, dates use the database text form, and binary values are shown only as "<n
// bytes>", never raw.
QString displayText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return EngineTime::toDb(value.toDateTime());
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("<%1 bytes>").arg(value.toByteArray().size());
    return value.toString();
}

// A file's value in a company column: converted, or the reason it does not fit.
QVariant fit(const Catalog::Column &c, const QVariant &value, bool key, QString *why)
{
    // An absent or null value stays null, so an insert writes NULL for it.
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (c.type) {
    case ColType::Varchar:
    case ColType::Text: {
        QString text = value.typeId() == QMetaType::QDateTime ? EngineTime::toDb(value.toDateTime()) : value.toString();
        // Only key values are trimmed; other text is kept exactly as the file gives it.
        if (key)
            text = text.trimmed();
        // why is set but the text is still returned; the caller rejects the row through require.
        if (c.type == ColType::Varchar && text.size() > c.length)
            *why = QStringLiteral("o valor de %1 tem mais de %2 caracteres: %3").arg(c.name).arg(c.length).arg(text);
        return text;
    }
    case ColType::SmallInt:
    case ColType::Int: {
        bool ok = false;
        // A boolean counts as a valid 0 or 1. Text is parsed after trimming. For SmallInt, the
        // accepted range is -32768 to 32767, so "40000" or "abc" sets why.
        const qint64 n = value.typeId() == QMetaType::Bool ? qint64(value.toBool())
                                                            : value.toString().trimmed().toLongLong(&ok);
        if (value.typeId() == QMetaType::Bool)
            ok = true;
        const qint64 limit = c.type == ColType::SmallInt ? 32767 : 2147483647;
        if (!ok || n > limit || n < -limit - 1)
            *why = QStringLiteral("o valor de %1 não é um número inteiro válido: %2").arg(c.name, value.toString());
        return n;
    }
    case ColType::Numeric:
    case ColType::Money: {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            *why = QStringLiteral("o valor de %1 não é um número: %2").arg(c.name, value.toString());
        // Money keeps the trimmed text as is; Numeric is rounded to a whole number, so "2.5"
        // becomes 3.
        return c.type == ColType::Money ? QVariant(value.toString().trimmed()) : QVariant(qRound64(d));
    }
    case ColType::DateTime: {
        // A value that is not already a date is parsed from the database text form; an invalid
        // result sets why, and the returned text then comes from the invalid value.
        const QDateTime t = value.typeId() == QMetaType::QDateTime ? value.toDateTime()
                                                                     : EngineTime::fromDb(value);
        if (!t.isValid())
            *why = QStringLiteral("o valor de %1 não é uma data: %2").arg(c.name, value.toString());
        return EngineTime::toDb(t);
    }
    case ColType::Image:
        return value.toByteArray();
    }
    // A column type outside the cases above passes the value through unchanged.
    return value;
}

// Row 0 marks a problem with the file as a whole, reported as "file: why"; other rows are 1-based
// and reported as "file, registo N: why".
void require(bool ok, const QString &file, int row, const QString &why)
{
    if (!ok)
        throw Exchange::ExchangeError(kMsgInvalid, row > 0 ? QStringLiteral("%1, registo %2: %3").arg(file).arg(row).arg(why)
                                                           : QStringLiteral("%1: %2").arg(file, why));
}

// The number of company rows with a row's key. A calendar day with an empty district or
// municipality is a national holiday: it matches national rows only.
int existing(const QSqlDatabase &db, const KindDef &d, const QVariantMap &values)
{
    // One condition per key field, joined with AND. A Varchar key is compared through COALESCE, so
    // a stored NULL equals an empty value; other key types are compared directly. Only rows with
    // NumRegisto > 0 are counted.
    QStringList where;
    QVariantList binds;
    for (const Field &f : d.fields) {
        if (!f.key)
            continue;
        const QString target = QString::fromLatin1(f.target);
        const Catalog::Column &c = column(d, f.target);
        if (c.type == ColType::Varchar) {
            // An absent value is bound as an empty text, never as NULL (which would match nothing).
            const QString text = values.value(target).toString();
            where << QStringLiteral("COALESCE(%1, '') = ?").arg(target);
            binds << (text.isEmpty() ? QStringLiteral("") : text);
        } else {
            where << target + QStringLiteral(" = ?");
            binds << values.value(target);
        }
    }
    // Callers only test the count against zero.
    return Sql::scalar(db,
                       QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NumRegisto > 0 AND %2")
                           .arg(QString::fromLatin1(d.table), where.join(QStringLiteral(" AND "))),
                       binds)
        .toInt();
}

LoadedKind loadKind(const QSqlDatabase &db, const KindDef &d, const QByteArray &bytes, const QString &member)
{
    // An unreadable member throws ExchangeError, which load catches.
    const Exchange::RecordSet set = Exchange::readRecordSet(bytes, member);
    LoadedKind k{d.kind, member, {}, {}, {}, {}};
    QList<int> shown;
    // Hidden names are compared lowercased. headers and each row's texts use the same index list,
    // so they line up column for column.
    for (int i = 0; i < set.columns.size(); ++i)
        if (!kHidden.contains(set.columns.at(i).name.toLower())) {
            shown << i;
            k.headers << set.columns.at(i).name;
        }
    // For a kind without fields, only display texts are produced; values and jaExiste stay empty.
    if (d.fields.isEmpty()) { // listed, never imported
        for (const QVariantList &row : set.rows) {
            QStringList texts;
            for (int i : shown)
                texts << displayText(row.value(i));
            k.texts << texts;
        }
        return k;
    }
    // A missing key column rejects the whole file. Non-key columns may be absent: they are left
    // out of values, so an insert never names them.
    for (const Field &f : d.fields)
        if (f.key)
            require(set.columnIndex(QString::fromLatin1(f.source)) >= 0, member, 0,
                    QStringLiteral("falta a coluna %1").arg(QString::fromLatin1(f.source)));
    // When the file has no description column, the index is -1 and CodPostal holds the code alone.
    const int postalDesc = set.columnIndex(QStringLiteral("CodigoPostalDescricao"));
    QSet<QString> keys;
    for (int r = 0; r < set.rows.size(); ++r) {
        const QVariantList &row = set.rows.at(r);
        QVariantMap values;
        QStringList keyParts;
        for (const Field &f : d.fields) {
            const int at = set.columnIndex(QString::fromLatin1(f.source));
            if (at < 0)
                continue;
            QString why;
            const Catalog::Column &c = column(d, f.target);
            QVariant value = fit(c, row.value(at), f.key, &why);
            if (d.kind == Kind::Empregados && c.name == QLatin1String("CodPostal") && postalDesc >= 0) {
                // The postal code and its place: the space only before a place.
                const QString place = row.value(postalDesc).toString().trimmed();
                // A code "X" with the place "Y" becomes "X Y". The joined text is fitted again
                // against the column's length, and why is cleared first so only that second check
                // counts.
                const QString joined = place.isEmpty() ? value.toString() : value.toString() + QLatin1Char(' ') + place;
                why.clear();
                value = fit(c, joined, false, &why);
            }
            require(why.isEmpty(), member, r + 1, why);
            if (f.key) {
                const bool isText = c.type == ColType::Varchar;
                // The district and municipality of a calendar day may be empty (national).
                const bool mayBeEmpty = d.kind == Kind::Calendario && isText;
                // A null key converts to empty text, so it is rejected too, except for a calendar
                // day's text keys.
                require(mayBeEmpty || !value.toString().isEmpty(), member, r + 1,
                        QStringLiteral("a chave %1 está vazia").arg(QString::fromLatin1(f.source)));
                keyParts << value.toString();
            }
            values.insert(c.name, value);
        }
        // The unit separator keeps parts apart, so the keys ("1","23") and ("12","3") stay
        // distinct.
        const QString key = keyParts.join(QChar(0x1f));
        // A key repeated within the file rejects the whole file, naming the row where it repeats.
        require(!keys.contains(key), member, r + 1,
                QStringLiteral("a chave %1 repete-se").arg(keyParts.join(QLatin1Char('/'))));
        keys.insert(key);
        // For establishments and absences, the code also fills CodigoExport.
        if (d.alsoExportCode)
            values.insert(QStringLiteral("CodigoExport"), values.value(QStringLiteral("Codigo")));
        QStringList texts;
        for (int i : shown)
            texts << displayText(row.value(i));
        k.texts << texts;
        k.values << values;
        // texts, values and jaExiste grow together, one entry per row, so a row index in a Choice
        // addresses all three. Each row costs one existence query.
        k.jaExiste << (existing(db, d, values) > 0);
    }
    return k;
}

// A month's rows of a table joined to their employees, every catalog column in order, streamed
// into a file (a big month never sits in memory whole).
qint64 writeMonthFile(const QSqlDatabase &db, const QString &tableName, const QString &period,
                      const QVariantList &periodValues, const ExportSelection &s, const QString &path)
{
    // Every catalog column of the table is selected in catalog order and qualified by the table
    // name, because the joined Empregados table shares column names.
    const Catalog::Table &t = *Catalog::table(Catalog::DbKind::Company, tableName);
    const QList<RecordSetColumn> columns = RecordSetColumn::ofTable(t);
    QStringList select;
    for (const RecordSetColumn &c : columns)
        select << tableName + QLatin1Char('.') + c.name;
    // The join keeps only rows whose employee exists and lets the selection's filter refer to
    // Empregados columns.
    QString sql = QStringLiteral("SELECT %1 FROM %2 INNER JOIN Empregados ON Empregados.Codigo = %2.Empregado "
                                 "WHERE %2.NumRegisto > 0")
                      .arg(select.join(QStringLiteral(", ")), tableName);
    QVariantList binds;
    // The filter's binds are collected first and the period's are appended after them, matching
    // the order of the placeholders in the SQL text. The period text must start with " AND".
    sql += s.filter.conditions(binds);
    sql += period + QStringLiteral(" ORDER BY %1.NumRegisto").arg(tableName);
    binds += periodValues;
    QSqlQuery q = Payroll::runForward(db, {sql, binds});
    QFile file(path);
    // A file that cannot be opened throws, with its path as the detail.
    if (!file.open(QIODevice::WriteOnly))
        throw Exchange::ExchangeError(kWriteFailed, path);
    Exchange::RecordSetXmlWriter writer(&file, columns);
    // The number of rows written is the function's result.
    const qint64 rows = writer.addRows(q);
    writer.finish();
    return rows;
}

} // namespace

QString packageName(const QString &company, int ano, int mes)
{
    // The year is zero-padded to four digits and the month to two, so month 3 becomes "03".
    return QStringLiteral("EXP_ZV_%1_%2%3.zip").arg(company).arg(ano, 4, 10, QLatin1Char('0')).arg(mes, 2, 10, QLatin1Char('0'));
}

QString mailSubject(int ano, int mes)
{
    // Unlike packageName, the month here is not padded.
    return QStringLiteral("Exportação Zelvoranta de %1 de %2").arg(mes).arg(ano);
}

ExportResult exportMonth(const QSqlDatabase &db, const ExportSelection &s, const QString &target)
{
    ExportResult result;
    // The members are written in a folder of this run only, then packed; the package itself
    // appears under its name only once complete.
    const QTemporaryDir work;
    // The temporary folder and its member files are removed when the function returns, after
    // commit.
    if (!work.isValid())
        throw Exchange::ExchangeError(kWriteFailed, work.errorString());
    Exchange::ZipPackageWriter zip(target);
    // Each part is written only when selected; with neither flag set, commit still runs on a
    // writer with no members.
    if (s.totais) {
        const QString path = work.filePath(kTotais);
        // The year is bound as four-digit text and the month as a number.
        result.totais = writeMonthFile(db, QStringLiteral("MovIntegra"),
                                       QStringLiteral(" AND MovIntegra.Ano = ? AND MovIntegra.Mes = ?"),
                                       {QStringLiteral("%1").arg(s.ano, 4, 10, QLatin1Char('0')), s.mes}, s, path);
        zip.addFile(kTotais, path);
    }
    if (s.movs) {
        // The month's date range takes the company's month closing setting into account, so the
        // punches follow the same period as the reports.
        const DateRange period = GetPeriodoMes(QString::number(s.ano), s.mes, Reports::readMonthClosing(db));
        const QString path = work.filePath(kMovs);
        result.movs = writeMonthFile(db, QStringLiteral("MovHorario"),
                                     QStringLiteral(" AND MovHorario.Data >= ? AND MovHorario.Data <= ?"),
                                     {period.firstText(), period.lastText()}, s, path);
        zip.addFile(kMovs, path);
    }
    zip.commit();
    return result;
}

QMap<QString, qint64> exportMaster(const QSqlDatabase &db, const QString &target)
{
    QMap<QString, qint64> written;
    // Each member is built in a memory buffer and added whole.
    Exchange::ZipPackageWriter zip(target);
    for (const KindDef &d : defs()) {
        // RelPonto has no fields and is never exported.
        if (d.fields.isEmpty())
            continue;
        QList<RecordSetColumn> columns;
        QStringList select;
        for (const Field &f : d.fields) {
            const Catalog::Column &c = column(d, f.target);
            // Each file column takes the source name and the target column's type; a length is
            // given only for Varchar.
            columns.append({QString::fromLatin1(f.source), c.type, c.type == ColType::Varchar ? c.length : 0, true});
            select << c.name;
        }
        // Empregados also gets a CodigoPostalDescricao column of NULLs, because CodPostal already
        // holds the code and place joined, and a reimport then keeps CodPostal as it is.
        if (d.kind == Kind::Empregados) {
            columns.append({QStringLiteral("CodigoPostalDescricao"), ColType::Varchar, 50, true});
            select << QStringLiteral("NULL");
        }
        QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT %1 FROM %2 WHERE NumRegisto > 0 ORDER BY NumRegisto")
                                        .arg(select.join(QStringLiteral(", ")), QString::fromLatin1(d.table)));
        QByteArray xml;
        QBuffer buffer(&xml);
        buffer.open(QIODevice::WriteOnly);
        Exchange::RecordSetXmlWriter writer(&buffer, columns);
        // The row counts are keyed by member file name.
        written.insert(QString::fromLatin1(d.file), writer.addRows(q));
        writer.finish();
        zip.addData(QString::fromLatin1(d.file), xml);
    }
    zip.commit();
    return written;
}

QList<Kind> kinds()
{
    QList<Kind> out;
    // Kinds come in definition order, RelPonto included.
    for (const KindDef &d : defs())
        out << d.kind;
    return out;
}

QString fileOf(Kind kind)
{
    return QString::fromLatin1(def(kind).file);
}

QString tableOf(Kind kind)
{
    return QString::fromLatin1(def(kind).table);
}

QString wordOf(Kind kind)
{
    return QString::fromLatin1(def(kind).word);
}

std::optional<Kind> kindOfWord(const QString &word)
{
    // The word must match exactly, case included.
    for (const KindDef &d : defs())
        if (word == QLatin1String(d.word))
            return d.kind;
    return std::nullopt;
}

const LoadedKind *Package::find(Kind kind) const
{
    // The pointer points into kinds and stays valid only while that list is left unchanged.
    for (const LoadedKind &k : kinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

QStringList defaultFlags()
{
    // TipoHorario is left out because it takes a schedule code, not a yes or no.
    QStringList flags = kEmployeeSettings;
    flags.removeAll(QStringLiteral("TipoHorario"));
    return flags;
}

Loaded load(const QSqlDatabase &db, const QString &path)
{
    Loaded loaded;
    // A blank path is refused before any file is opened.
    if (path.trimmed().isEmpty()) {
        loaded.refusal = Refusal{kMsgNoFileTitle, kMsgNoFile};
        return loaded;
    }
    try {
        const Exchange::ZipPackageReader zip(path);
        for (const KindDef &d : defs()) {
            const QString member = QString::fromLatin1(d.file);
            // Absent members are skipped; the package counts as invalid only when none of the
            // defined members is present.
            if (!zip.contains(member))
                continue;
            loaded.package.kinds << loadKind(db, d, zip.read(member), member);
        }
        if (loaded.package.kinds.isEmpty())
            loaded.refusal = Refusal{{}, kMsgInvalid};
    } catch (const Exchange::ExchangeError &error) {
        // Any error discards the kinds already loaded. The message is prefixed with kMsgInvalid
        // unless the error already carries it as its title, as every require failure does, so it
        // is never repeated.
        loaded.package = {};
        loaded.refusal = Refusal{{}, error.text() == kMsgInvalid ? error.message() : kMsgInvalid + QLatin1Char('\n') + error.message()};
    }
    return loaded;
}

ImportResult import(CSql &sql, const QString &companyDb, const Package &package, const Choice &choice,
                    const EmployeeDefaults &defaults, const QString &login, const QDateTime &now,
                    const Progress &progress)
{
    ImportResult result;
    int chosen = 0;
    // Counts the chosen row indices of kinds present in the package, RelPonto excluded since it is
    // never imported. Out-of-range indices are counted here but skipped later.
    for (auto it = choice.cbegin(); it != choice.cend(); ++it)
        if (it.key() != Kind::RelPonto && package.find(it.key()))
            chosen += int(it.value().size());
    if (chosen == 0) {
        result.refusal = Refusal{{}, kMsgNothing};
        return result;
    }
    // A default schedule is demanded only when employees are both chosen and present in the
    // package.
    if (!choice.value(Kind::Empregados).isEmpty() && package.find(Kind::Empregados)
        && defaults.tipoHorario.trimmed().isEmpty()) {
        result.refusal = Refusal{{}, kMsgNoSchedule};
        return result;
    }
    // The default schedule type must be one of this company's: an employee given an unknown one
    // could never be processed. A code typed short ("1") takes the form it is stored in.
    QString tipoHorario = defaults.tipoHorario.trimmed();
    if (!tipoHorario.isEmpty()) {
        QVariantList binds;
        const QString condition = Tables::storedFormsCondition(QStringLiteral("Codigo"), tipoHorario, 4, binds);
        // The first match in Codigo order is taken. No match gives an invalid value and a refusal;
        // otherwise the typed code is replaced by its stored form.
        const QVariant stored = Sql::scalar(sql.database(companyDb),
                                            QStringLiteral("SELECT Codigo FROM TiposHorarios WHERE ") + condition
                                                + QStringLiteral(" ORDER BY Codigo"),
                                            binds);
        if (!stored.isValid()) {
            result.refusal = Refusal{{}, kMsgUnknownSchedule};
            return result;
        }
        tipoHorario = stored.toString();
    }
    // Codes have no unique index: one import at a time for the company.
    const QString lock = QStringLiteral("ImportaBrintax_") + companyDb;
    const Payroll::HeldLock held(sql, lock);
    if (!held.held()) {
        result.refusal = Refusal{{}, kMsgBusy};
        return result;
    }

    const QSqlDatabase db = sql.database(companyDb);
    // All inserts of the run share one transaction, committed only after every kind is done; an
    // exception from an insert leaves the commit unreached.
    TransactionGuard transaction(db);
    // Kinds are inserted in definition order, so parent rows from the same package go in before
    // the rows that refer to them.
    for (const KindDef &d : defs()) {
        const LoadedKind *k = package.find(d.kind);
        if (!k || d.fields.isEmpty())
            continue;
        const QList<int> rows = choice.value(d.kind);
        const QString caption = QString::fromLatin1(d.table) + QStringLiteral(": ");
        int done = 0, added = 0;
        for (const int r : rows) {
            // An index outside the loaded rows is ignored and reports no progress.
            if (r < 0 || r >= k->values.size())
                continue;
            QVariantMap values = k->values.at(r);
            // The key is checked again at insert time, since the company may have gained the row
            // after load. An existing row is left untouched, never updated.
            if (existing(db, d, values) == 0) {
                if (d.kind == Kind::Empregados) {
                    // A setting the row leaves empty (NULL) counts as not carried: the default fills it.
                    for (const QString &setting : kEmployeeSettings)
                        if (values.value(setting).isNull())
                            values.insert(setting, setting == QLatin1String("TipoHorario")
                                                       ? QVariant(tipoHorario)
                                                       : QVariant(defaults.flags.value(setting) ? 1 : 0));
                }
                values.insert(QStringLiteral("DataSys"), EngineTime::toDb(now));
                values.insert(QStringLiteral("Utilizador"), login);
                values.insert(QStringLiteral("GUID"), EDiv::GetGUID());
                // The inserted columns are exactly the keys of values: those the file carried,
                // plus the stamps and any defaults filled in.
                Sql::exec(db, Sql::insertSql(QString::fromLatin1(d.table), values.keys(), values.values()));
                ++added;
            }
            // Progress counts every chosen row, existing ones included: 5 rows with 2 already
            // present report done 1 to 5 and add 3.
            if (progress)
                progress(caption, ++done, int(rows.size()));
        }
        // Each imported kind gets an entry, 0 when every chosen row already existed.
        result.added.insert(d.kind, added);
    }
    transaction.commit();
    return result;
}

} // namespace Zv::PayrollPackage
