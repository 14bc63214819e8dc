// zelvoranta-cli month: the closed months, closing and reopening one.

#include "cli.h"

#include "db/csql.h"
#include "processing/monthclose.h"
#include "session/mainmod.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace Zv;

// One closed month as a JSON object with its year, month and first and last dates, used by list,
// close and reopen alike.
QJsonObject json(const MonthLock::MesEncerrado &m)
{
    return {{"Ano", m.Ano}, {"Mes", m.Mes}, {"DataIni", m.DataIni}, {"DataFim", m.DataFim}};
}

int month(const Cli::Invocation &inv, QTextStream &out, QTextStream &err)
{
    const QString what = inv.words.value(0);
    MainMod &state = mainMod();
    // "list" is taken only as the sole word; any other word falls through to the close/reopen
    // checks.
    if (what == QLatin1String("list") && inv.words.size() == 1) {
        const QSqlDatabase db = state.sql->database(state.companyDbName);
        for (const MonthLock::MesEncerrado &m : Processing::FechoMes::lista(db))
            out << QJsonDocument(json(m)).toJson(QJsonDocument::Compact) << "\n";
        return Cli::Done;
    }
    // Both options only have to parse as integers here; a value such as --month 13 reaches
    // validaMes, which decides.
    bool okYear = false, okMonth = false;
    const int year = inv.option(QStringLiteral("year")).toInt(&okYear);
    const int mes = inv.option(QStringLiteral("month")).toInt(&okMonth);
    if ((what != QLatin1String("close") && what != QLatin1String("reopen")) || inv.words.size() != 1
        || !okYear || !okMonth)
        return Cli::usage(QStringLiteral("month"), err);
    // A month refused by validaMes is a usage error (status Usage), not a refusal from the
    // database.
    if (const std::optional<Refusal> wrong = Processing::FechoMes::validaMes(QString::number(year), mes)) {
        err << wrong->text << "\n";
        return Cli::Usage;
    }
    // The command's own login, authenticated for this run, is its confirmation.
    const QSqlDatabase db = state.sql->database(state.companyDbName);
    // Closing records the acting login; reopening is passed no login.
    const Processing::FechoMes::Resultado r =
        what == QLatin1String("close")
            ? Processing::FechoMes::encerra(db, QString::number(year), mes, state.actingLogin())
            : Processing::FechoMes::reabre(db, QString::number(year), mes);
    // A refusal from closing or reopening ends with Refused; otherwise the affected month is
    // printed as one JSON line.
    if (r.recusa) {
        err << r.recusa->text << "\n";
        return Cli::Refused;
    }
    out << QJsonDocument(json(r.mes)).toJson(QJsonDocument::Compact) << "\n";
    return Cli::Done;
}

const Cli::Registration registration(
    QStringLiteral("month"),
    {QStringLiteral("month list | month close|reopen --year Y --month M"), {}, month});

} // namespace
