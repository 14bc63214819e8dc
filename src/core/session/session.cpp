/*
 * Opens the configuration and company databases through one shared path. On failure it records the
 * error and asks the user whether to keep trying or end the program. readCompanySetting and the
 * one-argument GetPeriodoMes read the company's Configura row through that opener. serverNow asks
 * the server for its clock and shows any error instead of throwing.
 */
#include "session/session.h"

#include "db/sql.h"
#include "session/mainmod.h"

namespace Zv {

namespace {

std::optional<QSqlDatabase> openWithDialog(const QString &database, const QString &which)
{
    MainMod &state = mainMod();
    // Without a server object no connection is attempted; the error is recorded and the dialog
    // still appears.
    if (!state.sql) {
        state.setLastError(DbErrors::ServerUnavailable, QStringLiteral("Sem ligação ao servidor."));
    } else {
        QSqlDatabase db;
        int number = 0;
        QString description;
        // On success the database is returned and no dialog is shown.
        if (state.sql->CreateDBConnection(db, database, 120, &number, &description))
            return db;
        state.setLastError(number, description);
    }
    const int choice = state.showAlert(
        QStringLiteral("Ocorreu um erro ao tentar abrir uma conecção (%1)").arg(which),
        {QStringLiteral("Continuar a tentar"), QStringLiteral("Terminar o Programa")});
    // Choice 2 is "Terminar o Programa". The default showAlert returns 1, and a missing terminate
    // hook ends nothing, so in either case the caller gets nullopt.
    if (choice == 2 && state.terminate)
        state.terminate();
    return std::nullopt;
}

} // namespace

std::optional<QSqlDatabase> openConfigConnection()
{
    return openWithDialog(kConfigDatabase, QStringLiteral("Config"));
}

std::optional<QSqlDatabase> openCompanyConnection()
{
    return openWithDialog(mainMod().companyDbName, QStringLiteral("Geral"));
}

QVariant readCompanySetting(const QString &column)
{
    const auto db = openCompanyConnection();
    if (!db) {
        mainMod().showMessage(MessageKind::Critical, mainMod().lastErrorMessage());
        return {};
    }
    try {
        // The column name is checked before being placed in the SQL text, and the dialect's limit
        // keeps the result to the first row.
        return Sql::scalar(
            *db, QStringLiteral("SELECT %1 FROM Configura").arg(Sql::checkedIdentifier(column)) +
                     mainMod().sql->dialect().limit(1));
    } catch (const DbError &error) {
        mainMod().showMessage(MessageKind::Critical, error.message());
        return {};
    }
}

DateRange GetPeriodoMes(const QString &year, int month)
{
    MonthClosing closing;
    // Each setting opens the company connection on its own. A failed read gives an invalid
    // QVariant, which toInt turns into 0.
    closing.type = readCompanySetting(QStringLiteral("TipoEncerramentoMes")).toInt();
    closing.closingDay = readCompanySetting(QStringLiteral("DiaEncerraMes")).toInt();
    return GetPeriodoMes(year, month, closing);
}

QDateTime serverNow()
{
    MainMod &state = mainMod();
    try {
        // A missing server object is raised as a DbError so it takes the same record-and-show path
        // as a server failure.
        if (!state.sql)
            throw DbError(DbErrors::ServerUnavailable, QStringLiteral("Sem ligação ao servidor."));
        return state.sql->now();
    } catch (const DbError &error) {
        state.setLastError(error.number(), error.description());
        state.showMessage(MessageKind::Critical, error.message());
        return {};
    }
}

} // namespace Zv
