// zelvoranta-cli terminals status | sync | watch | configure am|tq | use | users add|remove|list | clock-sync
// The company's terminals: both servers' state, the synchronisation of punches, the real-time
// path, the servers' configuration, each terminal's use and users, and the terminals' clocks.
#include "cli.h"

#include "base/ediv.h"
#include "db/dberror.h"
#include "db/sql.h"
#include "punches/clockscreen.h"
#include "punches/punchservice.h"
#include "session/mainmod.h"
#include "terminals/clocksync.h"
#include "terminals/punchsync.h"
#include "terminals/terminalusers.h"
#include "users/eventlog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTimer>

namespace Zv::Cli {

namespace {

using namespace Zv::Terminals;

// Event time format, such as 2024-05-06 08:30:00.
const QString kDateTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Every record these commands print is one compact JSON object on its own line.
void line(QTextStream &out, const QJsonObject &object)
{
    out << QJsonDocument(object).toJson(QJsonDocument::Compact) << "\n";
}

// Reads an integer option. When the option is absent, it returns true if the option is optional
// and false if it is required, leaving *value as the caller's default. A value that is not an
// integer prints, for example, "Valor inválido: --port abc" and returns false.
bool intOption(const Invocation &i, const QString &name, int *value, QTextStream &err, bool required = true)
{
    if (!i.has(name))
        return !required;
    bool ok = false;
    *value = i.option(name).toInt(&ok);
    if (!ok) {
        err << "Valor inválido: --" << name << " " << i.option(name) << "\n";
        return false;
    }
    return true;
}

// The company's access-manager client, connected and logged in; null with *message set when
// the configured server does not answer, null with an empty message when none is configured.
std::shared_ptr<AccessManagerClient> connectedAm(QString *message)
{
    return connectedAccessManager(companyDatabase(), mainMod().companyCode, message);
}

// The connected client, or null with the reason on err.
std::shared_ptr<AccessManagerClient> requireAm(QTextStream &err)
{
    // An empty message means no access-manager server is configured, so a fixed text is shown.
    // Otherwise the connection's own message is shown.
    QString message;
    std::shared_ptr<AccessManagerClient> am = connectedAm(&message);
    if (!am)
        err << (message.isEmpty() ? QStringLiteral("O Access Manager não está configurado.") : message) << "\n";
    return am;
}

// For each configured server it prints a server line and then one line per terminal. Failures are
// collected, written to err at the end, and make the result Refused; the lines already printed
// stay on out.
int status(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    if (!invocation.words.isEmpty())
        return usage(QStringLiteral("terminals status"), err);
    const QSqlDatabase db = companyDatabase();
    const TerminalUses uses = TerminalUses::read(db);
    QStringList failures;
    const AcSettings settings = readAcSettings(db);
    if (settings.configured()) {
        QString message;
        const std::shared_ptr<AccessManagerClient> am = connectedAm(&message);
        // Loading the terminal list is what marks the server as ligado. A client that connected
        // but cannot load gets its message from its error code.
        const bool loaded = am && am->Terminal_LoadTerminais();
        if (am && !loaded)
            message = connectionErrorMessage(am->ErrorCode());
        line(out, {{QStringLiteral("servidor"), QStringLiteral("am")},
                   {QStringLiteral("ligado"), loaded},
                   {QStringLiteral("mensagem"), message}});
        if (!loaded)
            failures << message;
        // When the list did not load, the loop runs over an empty list, so am is not touched when
        // it is null.
        for (const cAcServerTerm &t : loaded ? am->Terminais() : QList<cAcServerTerm>()) {
            QStringList codes;
            // The terminal's Utilizadores count is the number of codes the server lists for its
            // ID.
            am->Terminal_GetTerminalUserList(t.ID, &codes);
            // Access-manager terminals are reported with AppID 0. The use and users commands also
            // address this server with app 0, and TerminalUses is read with app 0.
            line(out, {{QStringLiteral("AppID"), 0},
                       {QStringLiteral("NodeID"), t.ID},
                       {QStringLiteral("Nome"), t.TermName},
                       {QStringLiteral("Estado"), t.Status},
                       {QStringLiteral("EstadoTexto"), terminalStatusText(t.Status)},
                       {QStringLiteral("IP"), t.IpAddr},
                       {QStringLiteral("Uso"), int(uses.use(0, t.ID))},
                       {QStringLiteral("Utilizadores"), int(codes.size())}});
        }
    }
    const TQServerConfig tq = readTQConfig(db);
    if (tq.configured()) {
        TQClient client(tq);
        QList<TQTerminal> terminals;
        QString message;
        // The TQ client reports failure by throwing DbError. A non-empty message marks the server
        // as not ligado, and terminals stays empty, so no terminal lines follow.
        try {
            terminals = client.terminais();
        } catch (const DbError &error) {
            message = error.message();
            failures << message;
        }
        line(out, {{QStringLiteral("servidor"), QStringLiteral("tq")},
                   {QStringLiteral("ligado"), message.isEmpty()},
                   {QStringLiteral("mensagem"), message}});
        for (const TQTerminal &t : std::as_const(terminals)) {
            const int users = int(client.utilizadoresTerm(t.AppID, t.NodeID).size());
            // TQ terminals have no status here, so Estado is null and EstadoTexto is empty. Their
            // lines keep the same keys as access-manager lines.
            line(out, {{QStringLiteral("AppID"), t.AppID},
                       {QStringLiteral("NodeID"), t.NodeID},
                       {QStringLiteral("Nome"), t.NodeDescription},
                       {QStringLiteral("Estado"), QJsonValue()},
                       {QStringLiteral("EstadoTexto"), QString()},
                       {QStringLiteral("IP"), t.IpAddr},
                       {QStringLiteral("Uso"), int(uses.use(t.AppID, t.NodeID))},
                       {QStringLiteral("Utilizadores"), users}});
        }
    }
    for (const QString &failure : std::as_const(failures))
        err << failure << "\n";
    return failures.isEmpty() ? Done : Refused;
}

// FabTerminal 2 marks an event from the TQ server, which is reported with its TQ AppID. Any other
// value is reported as access manager with AppID 0. An invalid event time becomes an empty string.
QJsonObject eventLine(const ImportedEvent &e)
{
    return {{QStringLiteral("DataHora"), e.event.EventTime.isValid() ? e.event.EventTime.toString(kDateTime) : QString()},
            {QStringLiteral("Servidor"), e.event.FabTerminal == 2 ? QStringLiteral("tq") : QStringLiteral("am")},
            {QStringLiteral("AppID"), e.event.FabTerminal == 2 ? e.event.TQ_TerminalAppID : 0},
            {QStringLiteral("NodeID"), e.event.TerminalID},
            {QStringLiteral("UserID"), e.event.UserID},
            {QStringLiteral("Empregado"), e.empregado},
            {QStringLiteral("EntraSai"), e.entraSai},
            {QStringLiteral("resultado"), outcomeText(e.outcome)}};
}

QJsonObject summaryObject(const ImportSummary &s)
{
    return {{QStringLiteral("eventos"), s.eventos},           {QStringLiteral("marcacoes"), s.marcacoes},
            {QStringLiteral("invalidas"), s.invalidas},       {QStringLiteral("acessos"), s.acessos},
            {QStringLiteral("repetidos"), s.repetidos},       {QStringLiteral("recusados"), s.recusados},
            {QStringLiteral("semEmpregado"), s.semEmpregado}, {QStringLiteral("diaEncerrado"), s.diaEncerrado}};
}

// Imports punches between two dates, optionally for one employee. It prints each imported event,
// then a summary line. Errors still allow all of that output but make the result Refused.
int sync(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    QDate from, to;
    if (!dateOption(invocation, QStringLiteral("from"), &from, err) || !dateOption(invocation, QStringLiteral("to"), &to, err))
        return Usage;
    if (!from.isValid() || !to.isValid() || !invocation.words.isEmpty())
        return usage(QStringLiteral("terminals sync"), err);
    // The same date counts as a valid one-day range; only a to before from is rejected.
    if (to < from) {
        err << "A data final não pode ser anterior à inicial.\n";
        return Usage;
    }
    MainMod &state = mainMod();
    SyncRequest request{from, to, Clock::padEmployeeCode(invocation.option(QStringLiteral("employee"))),
                        invocation.has(QStringLiteral("events"))};
    // The employee filter is checked only when the padded code is non-empty. It must exist in
    // Empregados, or the command stops before any import.
    if (!request.empregado.isEmpty()
        && !Sql::scalar(companyDatabase(), QStringLiteral("SELECT 1 FROM Empregados WHERE Codigo = ?"), {request.empregado}).isValid()) {
        err << Clock::Msg::Inexistente << "\n";
        return Refused;
    }
    const SyncResult result = PunchSync(*state.sql, state.companyCode, state.companyDbName).run(request);
    for (const ImportedEvent &e : result.events)
        line(out, eventLine(e));
    line(out, summaryObject(result.summary));
    for (const QString &error : result.errors)
        err << error << "\n";
    return result.errors.isEmpty() ? Done : Refused;
}

// Listens for real-time events from the access-manager server for --seconds, which defaults to 60.
// --interval-seconds 0 keeps the client's own poll interval, and negative values are usage errors.
int watch(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    int seconds = 60, interval = 0;
    if (!intOption(invocation, QStringLiteral("seconds"), &seconds, err, false)
        || !intOption(invocation, QStringLiteral("interval-seconds"), &interval, err, false) || !invocation.words.isEmpty()
        || seconds < 0 || interval < 0)
        return usage(QStringLiteral("terminals watch"), err);
    MainMod &state = mainMod();
    const std::shared_ptr<AccessManagerClient> am = requireAm(err);
    if (!am)
        return Refused;
    Clock::PunchService service(*state.sql, state.companyDbName);
    EventImporter importer(service, state.companyCode);
    int failures = 0;
    // Each imported event is printed and flushed at once so a reader sees it while the loop runs.
    // Import errors go to err and are counted.
    importRealTimeEvents(
        *am, importer, am.get(),
        [&](const ImportedEvent &e) {
            line(out, eventLine(e));
            out.flush();
        },
        [&](const QString &message) {
            ++failures;
            err << message << "\n"; // raised again by a later poll
        });
    // The lambdas capture out and err by reference. That holds because they run only inside
    // loop.exec() and the final poll, both within this call.
    QObject::connect(am.get(), &AccessManagerClient::RealTimeError, am.get(),
                     [&](const QString &text) { err << text << "\n"; });
    // For example, --interval-seconds 5 sets a 5000 ms poll interval.
    if (interval > 0)
        am->setPollIntervalMs(interval * 1000);
    am->StartRealTimeEvent();
    QEventLoop loop;
    // The single-shot timer quits the loop after seconds*1000 ms. With --seconds 0 the loop ends
    // on its first pass.
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    am->StopRealTimeEvent();
    // What was raised and confirmed in the last second is deleted before leaving.
    am->pollNow();
    am->StopRealTimeEvent();
    // The command returns Done whatever import errors were reported on the way.
    return Done;
}

// Saves the configuration of the access-manager server (am) or the TQ server (tq). The choice
// comes from the single positional word.
int configure(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const QString which = invocation.words.value(0);
    const QSqlDatabase db = companyDatabase();
    MainMod &state = mainMod();
    if (which == QLatin1String("am") && invocation.words.size() == 1) {
        AcConfiguration c;
        c.IPAddr = invocation.option(QStringLiteral("ip"));
        // --port is required and must be an integer, and --db-server must be present. --ip and
        // --db-login may be empty.
        if (!intOption(invocation, QStringLiteral("port"), &c.port, err) || !invocation.has(QStringLiteral("db-server")))
            return usage(QStringLiteral("terminals configure"), err);
        c.NitSQL = invocation.option(QStringLiteral("db-server"));
        c.NitSQLLogin = invocation.option(QStringLiteral("db-login"));
        // The database password and admin PIN come from environment variables, not options. The
        // same PIN fills password and confirmation, so the two always match.
        c.NitSQLPassword = qEnvironmentVariable("ZELVORANTA_TERMINAL_DB_PASSWORD");
        c.password = c.confirmation = qEnvironmentVariable("ZELVORANTA_TERMINAL_ADMIN_PIN");
        // The authentication type defaults to "2". It is rejected when eselChave finds no entry
        // for it in kTiposAutenticacao.
        c.NacAdminTipoAut = invocation.option(QStringLiteral("auth-type"), QStringLiteral("2"));
        if (EDiv::eselChave(kTiposAutenticacao, c.NacAdminTipoAut).isEmpty()) {
            err << "Tipo de autenticação inválido: " << c.NacAdminTipoAut << "\n";
            return Usage;
        }
        // The query interval and the name-display setting have no options here, so they are
        // carried over from the saved settings.
        const AcSettings before = readAcSettings(db);
        c.IntervaloConsulta = before.IntervaloConsulta;
        c.MostraNomeNac = before.MostraNomeNac;
        if (const std::optional<Refusal> refusal = configureAccessManager(db, state.companyCode, c)) {
            err << refusal->text << "\n";
            return Refused;
        }
        line(out, {{QStringLiteral("servidor"), QStringLiteral("am")}, {QStringLiteral("mensagem"), QStringLiteral("Configurações gravadas !")}});
        return Done;
    }
    if (which == QLatin1String("tq") && invocation.words.size() == 1) {
        TQServerConfig c;
        c.SQLServer = invocation.option(QStringLiteral("db-server"));
        c.SQLLogin = invocation.option(QStringLiteral("db-login"));
        c.SQLPassword = qEnvironmentVariable("ZELVORANTA_TERMINAL_DB_PASSWORD");
        // --db-server is required. --timeout and --retries are optional, but whatever value ends
        // up in the config, given or default, must be at least 1.
        if (c.SQLServer.isEmpty() || !intOption(invocation, QStringLiteral("timeout"), &c.SQLTimeout, err, false)
            || !intOption(invocation, QStringLiteral("retries"), &c.TcpRetry, err, false) || c.SQLTimeout < 1
            || c.TcpRetry < 1)
            return usage(QStringLiteral("terminals configure"), err);
        // The configuration is written and logged before connecting. If pushing the key texts then
        // fails, the saved configuration stays and the command returns Refused.
        writeTQConfig(db, c);
        EventLog::write(EventLog::ModRelogio, EventLog::AccAlterar, QStringLiteral("Configuração do Servidor TQ"));
        try {
            TQClient client(c);
            client.gravaTextosTeclas(tqKeyTexts());
        } catch (const DbError &error) {
            err << error.message() << "\n";
            return Refused;
        }
        line(out, {{QStringLiteral("servidor"), QStringLiteral("tq")}, {QStringLiteral("mensagem"), QStringLiteral("Configurações gravadas !")}});
        return Done;
    }
    return usage(QStringLiteral("terminals configure"), err);
}

// Sets the use type of one terminal. --app defaults to 0, the access-manager server, while --node
// and --type are required. Type must be 0..2, app 0 or more and node above 0.
int use(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    int app = 0, node = 0, type = 0;
    if (!intOption(invocation, QStringLiteral("app"), &app, err, false) || !intOption(invocation, QStringLiteral("node"), &node, err)
        || !intOption(invocation, QStringLiteral("type"), &type, err) || !invocation.words.isEmpty())
        return usage(QStringLiteral("terminals use"), err);
    if (type < 0 || type > 2 || app < 0 || node <= 0) {
        err << "Valor inválido: --type " << type << "\n";
        return Usage;
    }
    TerminalUses::write(companyDatabase(), app, node, TerminalUse(type));
    // The event log records app/node and the kTiposTerminal description of the type.
    EventLog::write(EventLog::ModRelogio, EventLog::AccAlterar,
                    QStringLiteral("Tipo do Terminal %1/%2: %3").arg(app).arg(node).arg(EDiv::eselChave(kTiposTerminal, QString::number(type))));
    line(out, {{QStringLiteral("AppID"), app}, {QStringLiteral("NodeID"), node}, {QStringLiteral("Uso"), type}});
    return Done;
}

// Lists a terminal's stored users, or adds or removes one employee or all employees on it. Each
// user handled gives one JSON line.
int users(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const QString action = invocation.words.value(0);
    int app = 0, node = 0;
    const bool all = invocation.has(QStringLiteral("all"));
    const QString employee = Clock::padEmployeeCode(invocation.option(QStringLiteral("employee")));
    const bool list = action == QLatin1String("list");
    // The action must be list, add or remove, with no other word, and --node is required. For add
    // and remove, all == !employee.isEmpty() is true when both or neither of --all and --employee
    // are given, so exactly one is needed.
    if ((!list && action != QLatin1String("add") && action != QLatin1String("remove")) || invocation.words.size() != 1
        || !intOption(invocation, QStringLiteral("app"), &app, err, false)
        || !intOption(invocation, QStringLiteral("node"), &node, err)
        || (!list && all == !employee.isEmpty()))
        return usage(QStringLiteral("terminals users"), err);
    MainMod &state = mainMod();
    const QSqlDatabase db = companyDatabase();
    QStringList employees;
    if (!list) {
        // Only employees with NumRegisto > 0 are candidates. A single code that is missing or has
        // NumRegisto 0 is refused, while --all with no rows just leaves the list empty.
        QSqlQuery q = Sql::exec(db, all ? QStringLiteral("SELECT Codigo FROM Empregados WHERE NumRegisto > 0 ORDER BY Codigo")
                                        : QStringLiteral("SELECT Codigo FROM Empregados WHERE NumRegisto > 0 AND Codigo = ?"),
                                all ? QVariantList() : QVariantList{employee});
        while (q.next())
            employees << q.value(0).toString();
        if (!all && employees.isEmpty()) {
            err << Clock::Msg::Inexistente << "\n";
            return Refused;
        }
    }

    // The terminal, from its own server; the explorer's add and remove do the rest.
    std::shared_ptr<AccessManagerClient> am;
    std::optional<TQClient> tq;
    // App 0 is the access-manager server, which must be reachable. Any other app means the TQ
    // server, which must only be configured here.
    if (app == 0) {
        if (!(am = requireAm(err)))
            return Refused;
    } else {
        const TQServerConfig config = readTQConfig(db);
        if (!config.configured()) {
            err << "O servidor TQ não está configurado.\n";
            return Refused;
        }
        tq.emplace(config);
    }
    ExplorerTerminal terminal;
    terminal.AppID = app;
    terminal.NodeID = node;
    // For add and remove on the access manager, the node must be in the loaded terminal list. Add
    // also requires the terminal to be in Normal status, and the found status and model are copied
    // into the terminal description.
    if (app == 0 && !list) {
        if (!am->Terminal_LoadTerminais()) {
            err << connectionErrorMessage(am->ErrorCode()) << "\n";
            return Refused;
        }
        const auto found = std::find_if(am->Terminais().cbegin(), am->Terminais().cend(),
                                        [&](const cAcServerTerm &t) { return t.ID == node; });
        if (found == am->Terminais().cend()) {
            err << "Terminal inexistente: " << node << "\n";
            return Refused;
        }
        if (action == QLatin1String("add") && found->Status != kTerminalNormal) {
            err << "Este Terminal não está em modo Normal." << "\n" << "Não pode fazer alterações!" << "\n";
            return Refused;
        }
        terminal.Status = found->Status;
        terminal.Modelo = found->Modelo;
    }
    // On failure, a live access-manager client's error-code message is shown in place of the
    // refusal text.
    const auto failed = [&](const Refusal &r) {
        err << (am ? connectionErrorMessage(am->ErrorCode()) : r.text) << "\n";
        return Refused;
    };
    // One line per user: the employee, the id the terminal knows it by, the terminal.
    const auto report = [&](const QString &code, const QString &userId) {
        if (app == 0)
            line(out, {{QStringLiteral("Codigo"), code}, {QStringLiteral("UserID"), userId}, {QStringLiteral("NodeID"), node}});
        else
            line(out, {{QStringLiteral("Codigo"), code}, {QStringLiteral("UtilizadorID"), userId},
                       {QStringLiteral("AppID"), app}, {QStringLiteral("NodeID"), node}});
    };
    QList<StoredTerminalUser> stored;
    // Only list and remove need the users the terminal already holds.
    if (list || action == QLatin1String("remove")) {
        if (const std::optional<Refusal> r =
                storedTerminalUsers(db, state.companyCode, am.get(), tq ? &*tq : nullptr, terminal, &stored))
            return failed(*r);
    }
    if (list) {
        for (const StoredTerminalUser &u : std::as_const(stored))
            report(u.Codigo, u.UserID);
        return Done;
    }
    if (action == QLatin1String("add")) {
        for (const QString &code : std::as_const(employees)) {
            if (const std::optional<Refusal> r =
                    addEmployeeToTerminal(db, state.companyCode, am.get(), tq ? &*tq : nullptr, terminal, code))
                return failed(*r);
            // The reported ID on the access manager is derived from the company key and the code.
            // On TQ it is the employee's TQ_UserID, read after the add.
            report(code, app == 0 ? terminalUserId(companyKey(state.companyCode), code)
                                  : Sql::scalar(db, QStringLiteral("SELECT TQ_UserID FROM Empregados WHERE Codigo = ?"),
                                                {code}).toString());
        }
        return Done;
    }
    // Remove: the chosen employees that the terminal holds.
    for (const StoredTerminalUser &u : std::as_const(stored)) {
        if (u.Codigo.isEmpty() || !employees.contains(u.Codigo))
            continue;
        bool removed = false;
        if (const std::optional<Refusal> r = removeTerminalUser(am.get(), tq ? &*tq : nullptr, terminal, u, &removed))
            return failed(*r);
        if (removed)
            report(u.Codigo, u.UserID);
    }
    // Done holds even when no stored user matched.
    return Done;
}

// Sets the access-manager terminals' clocks through syncTerminalClocks. An error code in the
// result is shown as its connection message; otherwise the count of terminals is printed.
int clockSync(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    if (!invocation.words.isEmpty())
        return usage(QStringLiteral("terminals clock-sync"), err);
    MainMod &state = mainMod();
    const std::shared_ptr<AccessManagerClient> am = requireAm(err);
    if (!am)
        return Refused;
    const ClockSyncResult result = syncTerminalClocks(*state.sql, state.companyDbName, *am, false);
    if (result.erro) {
        err << connectionErrorMessage(*result.erro) << "\n";
        return Refused;
    }
    line(out, {{QStringLiteral("terminais"), result.terminais}});
    return Done;
}

// Each terminals subcommand registers separately under its two-word name, with its own usage line.
const Registration statusRegistration(QStringLiteral("terminals status"),
                                      {QStringLiteral("terminals status"), {}, status});
const Registration syncRegistration(
    QStringLiteral("terminals sync"),
    {QStringLiteral("terminals sync --from yyyy-mm-dd --to yyyy-mm-dd [--employee E] [--events]"),
     {QStringLiteral("events")},
     sync});
// The watch registration's usage line matches the defaults and checks in watch: --seconds defaults
// to 60 and --interval-seconds 0 keeps the client's interval.
const Registration watchRegistration(
    QStringLiteral("terminals watch"),
    {QStringLiteral("terminals watch [--seconds N] [--interval-seconds S]"), {}, watch});
// The usage text names the two environment variables that supply the admin PIN and the database
// password.
const Registration configureRegistration(
    QStringLiteral("terminals configure"),
    {QStringLiteral("terminals configure am --ip A --port P --db-server URL [--db-login L] [--auth-type T] | "
                    "configure tq --db-server URL [--db-login L] [--timeout S] [--retries N] "
                    "(ZELVORANTA_TERMINAL_ADMIN_PIN, ZELVORANTA_TERMINAL_DB_PASSWORD)"),
     {},
     configure});
const Registration useRegistration(QStringLiteral("terminals use"),
                                   {QStringLiteral("terminals use [--app A] --node N --type 0|1|2"), {}, use});
// The users registration lists all in its second element.
const Registration usersRegistration(
    QStringLiteral("terminals users"),
    {QStringLiteral("terminals users add|remove|list [--app A] --node N (--employee E|--all)"),
     {QStringLiteral("all")},
     users});
const Registration clockRegistration(QStringLiteral("terminals clock-sync"),
                                     {QStringLiteral("terminals clock-sync"), {}, clockSync});

} // namespace
} // namespace Zv::Cli
