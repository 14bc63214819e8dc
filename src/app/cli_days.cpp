// zelvoranta-cli days: the attendance engine's results as JSON, one object per employee.

#include "cli.h"

#include "base/ediv.h"
#include "session/mainmod.h"
#include "db/sql.h"
#include "engine/chorarioempregado.h"
#include "base/enginetime.h"
#include "engine/horarioempresa.h"
#include "engine/horariojson.h"

namespace {

using namespace Zv;

// This message is used when the code matches no employee row.
const QString kInexistente = QStringLiteral("Empregado Inexistente ou não Configurado !!!");
// This message is used when the employee row exists but LoadHorario still fails.
const QString kSemHorario = QStringLiteral("Empregado sem Horário Definido!!!");

int days(const Cli::Invocation &inv, QTextStream &out, QTextStream &err)
{
    QDate fromDate, toDate;
    // A malformed date already wrote its message to err, so only the exit code is returned here.
    if (!Cli::dateOption(inv, QStringLiteral("from"), &fromDate, err)
        || !Cli::dateOption(inv, QStringLiteral("to"), &toDate, err))
        return Cli::Usage;
    const bool all = inv.has(QStringLiteral("all"));
    const QString employee = inv.option(QStringLiteral("employee")).trimmed();
    // Both dates are required and from must not be after to. Exactly one of --all and --employee
    // must be given.
    if (!fromDate.isValid() || !toDate.isValid() || fromDate > toDate || all == !employee.isEmpty())
        return Cli::usage(QStringLiteral("days"), err);
    const QString from = fromDate.toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = toDate.toString(QStringLiteral("yyyy-MM-dd"));
    MainMod &state = mainMod();
    const QSqlDatabase db = state.sql->database(state.companyDbName);

    if (all) {
        const CHorarioEmpregadoCOL empregados =
            LoadHorarioEmpresa(*state.sql, state.companyDbName, from, to);
        // Each employee is written as one JSON line, in the order LoadHorarioEmpresa returns them.
        for (const CHorarioEmpregado &e : empregados)
            out << QString::fromUtf8(HorarioJson::toJson(e)) << "\n";
        return Cli::Done;
    }

    // Codes are stored with five characters; a shorter number is taken zero-padded.
    QString codigo = employee;
    const auto exists = [&db](const QString &code) {
        return Sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Empregados WHERE Codigo = ?"),
                           {code})
                   .toInt()
               > 0;
    };
    // The code is taken as given when it exists. "12" is tried as the padded five-character form
    // only if that form exists. A non-numeric code such as "A1" is never padded.
    if (!exists(codigo) && codigo.size() < 5) {
        bool numeric = false;
        codigo.toLongLong(&numeric);
        if (numeric && exists(EDiv::Zerar(codigo, 5)))
            codigo = EDiv::Zerar(codigo, 5);
    }
    CHorarioEmpregado empregado;
    // When loading fails, an existing row means there is no schedule, and otherwise the employee
    // does not exist.
    if (!empregado.LoadHorario(db, codigo, from, to)) {
        err << (exists(codigo) ? kSemHorario : kInexistente) << "\n";
        return Cli::Refused;
    }
    out << QString::fromUtf8(HorarioJson::toJson(empregado)) << "\n";
    return Cli::Done;
}

const Cli::Registration registration(
    QStringLiteral("days"),
    {QStringLiteral("days (--employee E | --all) --from yyyy-mm-dd --to yyyy-mm-dd"),
     {QStringLiteral("all")},
     days});

} // namespace
