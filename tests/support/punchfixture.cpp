/*
 * Fills a company database with punch-clock test data. addEmployee and addPeriod start from a full
 * row of default column values, let `fields` override or add columns, and insert the row through
 * insertRow. at builds UTC instants from text. movHorario reads one MovHorario row back as a map
 * keyed by lowercase column name. Punch::CompanyTest extends the company fixture with one
 * Configura row and keeps the company connection in `db`, which TearDown releases before the base
 * fixture runs.
 */
#include "punchfixture.h"

#include "session/mainmod.h"
#include "session/session.h"
#include "db/csql.h"
#include "db/databases.h"
#include "db/sql.h"

#include <QSqlQuery>
#include <QTimeZone>
#include <QSqlRecord>

namespace ZvTest::Punch {

using namespace Zv;

namespace {

// QVariantMap iterates in key order, so columns and values stay paired by index.
void insertRow(const QSqlDatabase &db, const QString &table, QVariantMap values)
{
    QStringList columns;
    QVariantList list;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << it.key();
        list << it.value();
    }
    Sql::exec(db, Sql::insertSql(table, columns, list));
}

} // namespace

void addEmployee(const QSqlDatabase &db, const QString &code, const QString &tipoHorario,
                 const QVariantMap &fields)
{
    // Default employee: name "Empregado <code>", with establishment, department and section all
    // "01".
    QVariantMap values{{QStringLiteral("Codigo"), code},
                       {QStringLiteral("Nome"), QStringLiteral("Empregado ") + code},
                       {QStringLiteral("Estabelecimento"), QStringLiteral("01")},
                       {QStringLiteral("Departamento"), QStringLiteral("01")},
                       {QStringLiteral("Seccao"), QStringLiteral("01")},
                       {QStringLiteral("TipoHorario"), tipoHorario},
                       {QStringLiteral("Bloqueado"), 0},
                       {QStringLiteral("PodeAlterarEntraSai"), 1},
                       {QStringLiteral("PodePedirRecibo"), 1},
                       {QStringLiteral("MostraTotaisHoras"), 1}};
    // A key already present replaces the default; a new key adds a column.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        values[it.key()] = it.value();
    insertRow(db, QStringLiteral("Empregados"), values);
}

void addPeriod(const QSqlDatabase &db, const QString &tipo, int diaSemana, int ordem,
               const QString &horaIni, const QString &horaFim, const QVariantMap &fields)
{
    // One row per schedule type, weekday and order. DescPeriodo is derived from the hours, so
    // "08:00" to "12:00" gives "08:00-12:00".
    QVariantMap values{{QStringLiteral("Codigo"), tipo},
                       {QStringLiteral("Descricao"), QStringLiteral("Horário ") + tipo},
                       {QStringLiteral("Excepcao"), 0},
                       {QStringLiteral("DiaSemana"), diaSemana},
                       {QStringLiteral("Ordem"), ordem},
                       {QStringLiteral("HoraIni"), horaIni},
                       {QStringLiteral("HoraFim"), horaFim},
                       {QStringLiteral("DataIni"), QString()},
                       {QStringLiteral("DataFim"), QString()},
                       {QStringLiteral("DescPeriodo"), horaIni + QLatin1Char('-') + horaFim},
                       {QStringLiteral("AtrasoPermitido"), 5},
                       {QStringLiteral("IntervaloPermitido"), 10},
                       {QStringLiteral("TempoMinMarca"), 0},
                       {QStringLiteral("AccaoInvalido"), 0},
                       {QStringLiteral("IntervaloMinPeriodos"), 0}};
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        values[it.key()] = it.value();
    insertRow(db, QStringLiteral("TiposHorarios"), values);
}

void addWeekly(const QSqlDatabase &db, const QString &tipo, const QList<int> &days,
               const QString &horaIni, const QString &horaFim, int ordem, const QVariantMap &fields)
{
    // Each day gets its own row with the same hours and fields, so five days give five rows.
    for (int day : days)
        addPeriod(db, tipo, day, ordem, horaIni, horaFim, fields);
}

QDateTime at(const QString &text)
{
    // "yyyy-MM-dd hh:mm" is exactly 16 characters, so any longer text is read as carrying seconds.
    const QString format = text.size() > 16 ? QStringLiteral("yyyy-MM-dd hh:mm:ss")
                                            : QStringLiteral("yyyy-MM-dd hh:mm");
    QDateTime value = QDateTime::fromString(text, format);
    // The date and time are kept as written and only marked UTC, so no local offset moves them;
    // unparseable text gives an invalid date and time.
    return QDateTime(value.date(), value.time(), Qt::UTC);
}

QVariantMap movHorario(const QSqlDatabase &db, qint64 numRegisto)
{
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT * FROM MovHorario WHERE NumRegisto = ?"), {numRegisto});
    QVariantMap row;
    if (q.next()) {
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i)
            row[record.fieldName(i).toLower()] = q.value(i);
    }
    // If no row has that NumRegisto, the map is empty.
    return row;
}

void CompanyTest::SetUp()
{
    ZvTest::CompanyTest::SetUp();
    // Same early exit as the base fixture: without a company database there is nothing to insert
    // into.
    if (IsSkipped() || HasFatalFailure())
        return;
    // A copy of the company connection, so tests can pass db directly to the builders.
    db = ZvTest::CompanyTest::db();
    // LoginCount starts at 0.
    Sql::exec(db, QStringLiteral("INSERT INTO Configura (LoginCount) VALUES (?)"), {0});
}

void CompanyTest::TearDown()
{
    // Releasing this handle first means no QSqlDatabase copy is still held when the base TearDown
    // resets the server object.
    db = QSqlDatabase(); // the connection is closed by the fixture
    ZvTest::CompanyTest::TearDown();
}

} // namespace ZvTest::Punch
