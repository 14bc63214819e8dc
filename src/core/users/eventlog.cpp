/*
 * Writes and queries the event log in the configuration database. record opens the configuration
 * connection through the shared Identity, inserts one entry through ConfigProcs::InsertLog and
 * turns any failure into a critical Refusal. write shows such a refusal, and the named writers
 * (company opened, window closed, clock changes) fill in write's arguments. For the viewer,
 * whereFor builds a parameterized WHERE clause from a Filter; search lists matching entries oldest
 * first, and remove deletes chosen entries in one transaction that also logs the deletion. Option
 * strings in the "code:label;" form and their labels feed the viewer's filters.
 */
#include "users/eventlog.h"

#include "base/ediv.h"
#include "db/databasenames.h"
#include "print/presentation.h"
#include "users/identity.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "db/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Zv::EventLog {

namespace {

// Each option is code:label followed by ';'. The codes match the header's Acc constants, and "T"
// stands for all.
const QString kActions = QStringLiteral("T:Todas;N:Novo;E:Eliminar;A:Alterar;I:Log In;O:Log Off;");
// The time clock's own entries (PIN changes, message inhibition) are listed and filtered too.
const QString kModules = QStringLiteral("T:Todos;TB:Tabelas;MP:Movimentos Ponto;"
                                        "I:Entrada no Programa;O:Saída do Programa;"
                                        "RP:Relógio de Ponto;");
const QString kAll = QStringLiteral("T");
// The user filter's code for all users; userOptions also puts it first.
const QString kAllUsers = QStringLiteral("NULL");

// "h:mm", "hh:mm" or "hh:mm:ss" as "hh:mm"; anything else is passed on as given.
QString movementTime(const QString &hora)
{
    // The not-given marker passes through untouched, so it reaches InsertLog as it is.
    if (hora == ConfigProcs::kNotGiven)
        return hora;
    // Formats are tried in order and the first valid parse wins: "7:30" gives "07:30", and
    // "14:30:15" gives "14:30".
    for (const char *format : {"H:mm", "HH:mm", "HH:mm:ss"}) {
        const QTime time = QTime::fromString(hora.trimmed(), QLatin1String(format));
        if (time.isValid())
            return time.toString(QStringLiteral("HH:mm"));
    }
    return hora;
}

// An SQL fragment and its bound values, kept in placeholder order.
struct Where
{
    QString sql;
    QVariantList values;
};

Where whereFor(const QString &company, const Filter &filter)
{
    // The company is always bound first, and NumRegisto > 0 applies to every search.
    Where where{QStringLiteral(" WHERE NumRegisto > 0 AND CodEmpresa = ?"), {company}};
    auto add = [&where](const char *condition, const QVariant &value) {
        where.sql += QLatin1String(condition);
        where.values << value;
    };
    // Empty or all-codes values add no condition. For example, accao "N" with every other field at
    // its default gives " WHERE NumRegisto > 0 AND CodEmpresa = ? AND Accao = ?" with the values
    // {company, "N"}.
    if (!filter.accao.isEmpty() && filter.accao != kAll)
        add(" AND Accao = ?", filter.accao);
    if (!filter.modulo.isEmpty() && filter.modulo != kAll)
        add(" AND Modulo = ?", filter.modulo);
    // Both bounds are inclusive. Dates are bound as yyyy-MM-dd text and times as HH:mm, with
    // seconds dropped.
    if (filter.dateFrom.isValid())
        add(" AND Data >= ?", filter.dateFrom.toString(QStringLiteral("yyyy-MM-dd")));
    if (filter.dateTo.isValid())
        add(" AND Data <= ?", filter.dateTo.toString(QStringLiteral("yyyy-MM-dd")));
    if (filter.timeFrom.isValid())
        add(" AND Hora >= ?", filter.timeFrom.toString(QStringLiteral("HH:mm")));
    if (filter.timeTo.isValid())
        add(" AND Hora <= ?", filter.timeTo.toString(QStringLiteral("HH:mm")));
    if (!filter.utilizador.isEmpty() && filter.utilizador != kAllUsers)
        add(" AND Utilizador = ?", filter.utilizador);
    return where;
}

} // namespace

QString applicationLogin()
{
    return identity().applicationLogin();
}

std::optional<Refusal> record(const QString &modulo, const QString &accao, const QString &conteudo,
                              const QString &formCaption, const QString &dataMov,
                              const QString &hora, const QString &codEmpresa)
{
    // Identity holds the shared CSql; when it is missing, the last recorded connection error is
    // returned.
    Identity &state = identity();
    if (!state.sql)
        return Refusal::critical(state.lastErrorMessage());
    QSqlDatabase db;
    int number = 0;
    QString description;
    // On failure the error number and description are stored in Identity, so lastErrorMessage
    // reports this failure.
    if (!state.sql->CreateDBConnection(db, kConfigDatabase, 120, &number, &description)) {
        state.setLastError(number, description);
        return Refusal::critical(state.lastErrorMessage());
    }
    try {
        // An empty company code falls back to the session's company; the form caption is cut to
        // 100 characters and the time is normalized by movementTime.
        ConfigProcs::InsertLog(*state.sql, codEmpresa.isEmpty() ? state.companyCode : codEmpresa,
                               modulo, accao, conteudo, formCaption.left(100), applicationLogin(),
                               dataMov, movementTime(hora));
    } catch (const DbError &error) {
        // Database errors are returned rather than thrown, so the caller's action continues.
        return Refusal::critical(error.message());
    }
    return std::nullopt;
}

bool write(const QString &modulo, const QString &accao, const QString &conteudo,
           const QString &formCaption, const QString &dataMov, const QString &hora,
           const QString &codEmpresa)
{
    const std::optional<Refusal> failure =
        record(modulo, accao, conteudo, formCaption, dataMov, hora, codEmpresa);
    // Only a failure reaches the user; success shows nothing.
    if (failure)
        presentation().showMessage(failure->kind, failure->text, failure->title);
    return !failure;
}

bool companyOpened(const QString &code)
{
    // The opened code is passed as the company, so the entry is filed under that company and not
    // under the session's stored one.
    return write(ModEntrada, AccLogIn, QStringLiteral("Entrou na Empresa ") + code,
                 QStringLiteral("Log In"), ConfigProcs::kNotGiven, ConfigProcs::kNotGiven, code);
}

bool mainWindowClosed(const QString &code)
{
    // Log-off entries carry no form caption.
    return write(ModSaida, AccLogOff, QStringLiteral("Saída da Empresa ") + code, QString(),
                 ConfigProcs::kNotGiven, ConfigProcs::kNotGiven, code);
}

bool pinChanged(const QString &employee)
{
    // Movement date, time and company are left at their defaults, so the entry goes to the
    // session's company.
    return write(ModRelogio, AccAlterar, QStringLiteral("Alteração de Pin para empregado ") + employee,
                 kClockCaption);
}

bool messagesInhibited(const QString &employee, int messageNumber)
{
    return write(ModRelogio, AccAlterar,
                 QStringLiteral("Inibição de Mensagens para Empregado ") + employee
                     + QStringLiteral(" Mensagem - ") + QString::number(messageNumber),
                 kClockCaption);
}

QString actionOptions()
{
    return kActions;
}

QString moduleOptions()
{
    return kModules;
}

QString actionLabel(const QString &code)
{
    // The all code "T" has no label; every other code is looked up in the option string.
    return code == kAll ? QString() : EDiv::eselChave(kActions, code);
}

QString actionReportLabel(const QString &code)
{
    // Deletions and changes get noun labels for the listing; every other code keeps the viewer's
    // label.
    if (code == AccEliminar)
        return QStringLiteral("Eliminação");
    if (code == AccAlterar)
        return QStringLiteral("Alteração");
    return actionLabel(code);
}

QString moduleLabel(const QString &code)
{
    return code == kAll ? QString() : EDiv::eselChave(kModules, code);
}

std::optional<Refusal> checkFilter(const Filter &filter)
{
    // Checked only when both bounds are valid; equal dates pass.
    if (filter.dateFrom.isValid() && filter.dateTo.isValid() && filter.dateTo < filter.dateFrom)
        return Refusal{QStringLiteral("Atenção : Verifique a sua Selecção !"),
                       QStringLiteral("A Data Final é anterior à Data Inicial !")};
    return std::nullopt;
}

QVector<Entry> search(CSql &sql, const QString &company, const Filter &filter)
{
    const Where where = whereFor(company, filter);
    // The values are bound to the placeholders in order, and NumRegisto orders entries that share
    // a date and time.
    QSqlQuery query = Sql::exec(
        sql.database(kConfigDatabase),
        QStringLiteral("SELECT NumRegisto, Data, Hora, Utilizador, CodEmpresa, DescEmpresa, Modulo, "
                       "Accao, FormCaption, Conteudo, DataMov FROM LogGeral")
            + where.sql + QStringLiteral(" ORDER BY Data, Hora, NumRegisto"),
        where.values);
    QVector<Entry> entries;
    // Column positions are looked up by name once, before the row loop.
    const Sql::Columns c(query);
    const int numRegisto = c("NumRegisto"), data = c("Data"), hora = c("Hora"),
              utilizador = c("Utilizador"), codEmpresa = c("CodEmpresa"),
              descEmpresa = c("DescEmpresa"), modulo = c("Modulo"), accao = c("Accao"),
              formCaption = c("FormCaption"), conteudo = c("Conteudo"), dataMov = c("DataMov");
    while (query.next()) {
        Entry e;
        e.numRegisto = query.value(numRegisto).toLongLong();
        e.data = query.value(data).toString();
        e.hora = query.value(hora).toString();
        e.utilizador = query.value(utilizador).toString();
        e.codEmpresa = query.value(codEmpresa).toString();
        e.descEmpresa = query.value(descEmpresa).toString();
        e.modulo = query.value(modulo).toString();
        e.accao = query.value(accao).toString();
        e.formCaption = query.value(formCaption).toString();
        e.conteudo = query.value(conteudo).toString();
        e.dataMov = query.value(dataMov).toString();
        entries.append(e);
    }
    return entries;
}

int remove(CSql &sql, const QString &company, const QVector<qint64> &numRegistos)
{
    const QSqlDatabase db = sql.database(kConfigDatabase);
    TransactionGuard transaction(db);
    QSqlQuery query(db);
    // One prepared statement is reused; each iteration binds the company and the number in
    // placeholder order before executing.
    query.prepare(QStringLiteral("DELETE FROM LogGeral WHERE CodEmpresa = ? AND NumRegisto = ?"));
    int deleted = 0;
    for (const qint64 number : numRegistos) {
        query.addBindValue(company);
        query.addBindValue(number);
        // The first failing delete raises, so the commit below is never reached.
        if (!query.exec())
            Sql::raise(query.lastError(), query.lastQuery());
        // A number that belongs to another company, or is already gone, matches no row and adds
        // nothing to the count.
        deleted += query.numRowsAffected();
    }
    // The deletion leaves its own trace.
    if (deleted > 0)
        ConfigProcs::InsertLog(sql, company, ModTabelas, AccEliminar,
                               QStringLiteral("Eliminação de ") + QString::number(deleted)
                                   + QStringLiteral(" registos do Log Geral"),
                               QStringLiteral("Log Geral"), applicationLogin());
    // The commit comes after the log entry, so the deletions and their trace are committed
    // together.
    transaction.commit();
    return deleted;
}

QString userOptions(CSql &sql)
{
    QStringList logins = sql.engine().logins(sql.credentials());
    logins.sort(Qt::CaseInsensitive);
    QString options = QStringLiteral("NULL:Todos;");
    for (const QString &login : std::as_const(logins)) {
        const QString lower = login.toLower();
        // Both names of the built-in administrators group are compared in lower case and skipped.
        if (lower == QLatin1String("builtin\\administrators")
            || lower == QLatin1String("builtin\\administradores"))
            continue;
        options += login + QLatin1Char(':') + login + QLatin1Char(';');
    }
    return options;
}

} // namespace Zv::EventLog
