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
#include "users/eventlog.h"
#include "users/crypgost.h"
#include "users/passwordcipher.h"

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

const QString kDateTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");

void line(QTextStream &out, const QJsonObject &object)
{
    out << QJsonDocument(object).toJson(QJsonDocument::Compact) << "\n";
}

QSqlDatabase companyDb()
{
    MainMod &state = mainMod();
    return state.sql->database(state.companyDbName);
}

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
    return connectedAccessManager(companyDb(), mainMod().companyCode, message);
}

// The connected client, or null with the reason on err.
std::shared_ptr<AccessManagerClient> requireAm(QTextStream &err)
{
    QString message;
    std::shared_ptr<AccessManagerClient> am = connectedAm(&message);
    if (!am)
        err << (message.isEmpty() ? QStringLiteral("O Access Manager não está configurado.") : message) << "\n";
    return am;
}

int status(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    if (!invocation.words.isEmpty())
        return usage(QStringLiteral("terminals status"), err);
    const QSqlDatabase db = companyDb();
    const TerminalUses uses = TerminalUses::read(db);
    QStringList failures;
    const AcSettings settings = readAcSettings(db);
    if (settings.configured()) {
        QString message;
        const std::shared_ptr<AccessManagerClient> am = connectedAm(&message);
        const bool loaded = am && am->Terminal_LoadTerminais();
        if (am && !loaded)
            message = connectionErrorMessage(am->ErrorCode());
        line(out, {{QStringLiteral("servidor"), QStringLiteral("am")},
                   {QStringLiteral("ligado"), loaded},
                   {QStringLiteral("mensagem"), message}});
        if (!loaded)
            failures << message;
        for (const cAcServerTerm &t : loaded ? am->Terminais() : QList<cAcServerTerm>()) {
            QStringList codes;
            am->Terminal_GetTerminalUserList(t.ID, &codes);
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

int sync(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    QDate from, to;
    if (!dateOption(invocation, QStringLiteral("from"), &from, err) || !dateOption(invocation, QStringLiteral("to"), &to, err))
        return Usage;
    if (!from.isValid() || !to.isValid() || !invocation.words.isEmpty())
        return usage(QStringLiteral("terminals sync"), err);
    if (to < from) {
        err << "A data final não pode ser anterior à inicial.\n";
        return Usage;
    }
    MainMod &state = mainMod();
    SyncRequest request{from, to, Clock::padEmployeeCode(invocation.option(QStringLiteral("employee"))),
                        invocation.has(QStringLiteral("events"))};
    if (!request.empregado.isEmpty()
        && !Sql::scalar(companyDb(), QStringLiteral("SELECT 1 FROM Empregados WHERE Codigo = ?"), {request.empregado}).isValid()) {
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
    QObject::connect(am.get(), &AccessManagerClient::TerminalRealTimeEvent, am.get(),
                     [&](const QDateTime &time, qint64 index, int terminal, const QString &name, int eventType,
                         int authType, int systemLogType, int functionKey, const QString &userId) {
                         cAcServerLoginLog row;
                         row.EventTime = time;
                         row.LogIndex = index;
                         row.TerminalID = terminal;
                         row.TerminalName = name;
                         row.EventType = eventType;
                         row.AuthType = authType;
                         row.SystemLogType = systemLogType;
                         row.FunctionKey = functionKey;
                         row.UserID = userId;
                         try {
                             const ImportedEvent e = importer.importEvent(fromAccessManager(row));
                             am->confirmRealTimeEvent(index);
                             line(out, eventLine(e));
                             out.flush();
                         } catch (const DbError &error) {
                             ++failures;
                             err << error.message() << "\n"; // raised again by a later poll
                         }
                     });
    QObject::connect(am.get(), &AccessManagerClient::RealTimeError, am.get(),
                     [&](const QString &text) { err << text << "\n"; });
    if (interval > 0)
        am->setPollIntervalMs(interval * 1000);
    am->StartRealTimeEvent();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    am->StopRealTimeEvent();
    // What was raised and confirmed in the last second is deleted before leaving.
    am->pollNow();
    am->StopRealTimeEvent();
    return Done;
}

int configure(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const QString which = invocation.words.value(0);
    const QSqlDatabase db = companyDb();
    MainMod &state = mainMod();
    if (which == QLatin1String("am") && invocation.words.size() == 1) {
        AcConfiguration c;
        c.IPAddr = invocation.option(QStringLiteral("ip"));
        if (!intOption(invocation, QStringLiteral("port"), &c.port, err) || !invocation.has(QStringLiteral("db-server")))
            return usage(QStringLiteral("terminals configure"), err);
        c.NitSQL = invocation.option(QStringLiteral("db-server"));
        c.NitSQLLogin = invocation.option(QStringLiteral("db-login"));
        c.NitSQLPassword = qEnvironmentVariable("ZELVORANTA_TERMINAL_DB_PASSWORD");
        c.password = c.confirmation = qEnvironmentVariable("ZELVORANTA_TERMINAL_ADMIN_PIN");
        c.NacAdminTipoAut = invocation.option(QStringLiteral("auth-type"), QStringLiteral("2"));
        if (EDiv::eselChave(kTiposAutenticacao, c.NacAdminTipoAut).isEmpty()) {
            err << "Tipo de autenticação inválido: " << c.NacAdminTipoAut << "\n";
            return Usage;
        }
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
        if (c.SQLServer.isEmpty() || !intOption(invocation, QStringLiteral("timeout"), &c.SQLTimeout, err, false)
            || !intOption(invocation, QStringLiteral("retries"), &c.TcpRetry, err, false) || c.SQLTimeout < 1
            || c.TcpRetry < 1)
            return usage(QStringLiteral("terminals configure"), err);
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
    TerminalUses::write(companyDb(), app, node, TerminalUse(type));
    EventLog::write(EventLog::ModRelogio, EventLog::AccAlterar,
                    QStringLiteral("Tipo do Terminal %1/%2: %3").arg(app).arg(node).arg(EDiv::eselChave(kTiposTerminal, QString::number(type))));
    line(out, {{QStringLiteral("AppID"), app}, {QStringLiteral("NodeID"), node}, {QStringLiteral("Uso"), type}});
    return Done;
}

struct EmployeeTerminalData
{
    QString codigo, nome, pin, impressao, rf1, rf2, tqUserId, modoAut, activeRfid, mifare, dataNasce;
    int tipoAut = 1, privilegio = 3;
};

QList<EmployeeTerminalData> employeesFor(const QSqlDatabase &db, const QString &code)
{
    QString sql = QStringLiteral("SELECT Codigo, COALESCE(Nome, ''), COALESCE(Pin, ''), COALESCE(Impressao1, ''), "
                                 "COALESCE(NacRF1, ''), COALESCE(NacRF2, ''), COALESCE(TQ_UserID, ''), "
                                 "COALESCE(TQ_ModoAut, 0), COALESCE(ActiveRFID, ''), COALESCE(MifareRFID, ''), "
                                 "COALESCE(DataNasce, ''), COALESCE(NacTipoAut, '1'), COALESCE(NacPrevilege, 3) "
                                 "FROM Empregados WHERE NumRegisto > 0");
    QVariantList values;
    if (!code.isEmpty()) {
        sql += QStringLiteral(" AND Codigo = ?");
        values << code;
    }
    sql += QStringLiteral(" ORDER BY Codigo");
    QList<EmployeeTerminalData> list;
    QSqlQuery q = Sql::exec(db, sql, values);
    while (q.next()) {
        EmployeeTerminalData e;
        e.codigo = q.value(0).toString();
        e.nome = q.value(1).toString();
        e.pin = q.value(2).toString();
        if (!e.pin.isEmpty()) {
            try {
                e.pin = decipher(e.pin);
            } catch (const CipherError &) {
                e.pin.clear();
            }
        }
        e.impressao = q.value(3).toString();
        e.rf1 = q.value(4).toString();
        e.rf2 = q.value(5).toString();
        e.tqUserId = q.value(6).toString().trimmed();
        e.modoAut = tqModoAutText(q.value(7).toInt());
        e.activeRfid = q.value(8).toString();
        e.mifare = q.value(9).toString();
        e.dataNasce = q.value(10).toString();
        e.tipoAut = std::max(1, q.value(11).toInt());
        e.privilegio = q.value(12).toInt();
        list << e;
    }
    return list;
}

int users(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const QString action = invocation.words.value(0);
    int app = 0, node = 0;
    const bool all = invocation.has(QStringLiteral("all"));
    const QString employee = Clock::padEmployeeCode(invocation.option(QStringLiteral("employee")));
    const bool list = action == QLatin1String("list");
    if ((!list && action != QLatin1String("add") && action != QLatin1String("remove")) || invocation.words.size() != 1
        || !intOption(invocation, QStringLiteral("app"), &app, err, false)
        || !intOption(invocation, QStringLiteral("node"), &node, err)
        || (!list && all == !employee.isEmpty()))
        return usage(QStringLiteral("terminals users"), err);
    MainMod &state = mainMod();
    const QSqlDatabase db = companyDb();
    QList<EmployeeTerminalData> employees;
    if (!list) {
        employees = employeesFor(db, all ? QString() : employee);
        if (!all && employees.isEmpty()) {
            err << Clock::Msg::Inexistente << "\n";
            return Refused;
        }
    }
    if (app == 0) {
        const std::shared_ptr<AccessManagerClient> am = requireAm(err);
        if (!am)
            return Refused;
        if (list) {
            QStringList codes;
            if (!am->Terminal_GetTerminalUserList(node, &codes)) {
                err << connectionErrorMessage(am->ErrorCode()) << "\n";
                return Refused;
            }
            for (const QString &code : std::as_const(codes))
                line(out, {{QStringLiteral("Codigo"), code}, {QStringLiteral("NodeID"), node}});
            return Done;
        }
        if (!am->Terminal_LoadTerminais()) {
            err << connectionErrorMessage(am->ErrorCode()) << "\n";
            return Refused;
        }
        const auto terminal = std::find_if(am->Terminais().cbegin(), am->Terminais().cend(),
                                           [&](const cAcServerTerm &t) { return t.ID == node; });
        if (terminal == am->Terminais().cend()) {
            err << "Terminal inexistente: " << node << "\n";
            return Refused;
        }
        if (action == QLatin1String("add") && terminal->Status != kTerminalNormal) {
            err << "Este Terminal não está em modo Normal." << "\n" << "Não pode fazer alterações!" << "\n";
            return Refused;
        }
        const QString key = companyKey(state.companyCode);
        for (const EmployeeTerminalData &e : std::as_const(employees)) {
            const QString userId = terminalUserId(key, e.codigo);
            bool ok = false;
            if (action == QLatin1String("add")) {
                AcUser u;
                u.UserID = userId;
                u.Name = e.nome;
                u.AuthType = e.tipoAut;
                u.Privilege = e.privilegio;
                u.Pin = e.pin;
                u.Fir = e.impressao;
                u.RF1 = e.rf1;
                u.RF2 = e.rf2;
                u.ValidTo = QDate(9999, 1, 1);
                bool exists = false;
                ok = am->User_CheckUserInDB(userId, &exists) && (exists ? am->User_UpdateUser(u) : am->User_AddUser(u))
                     && am->User_AddUserToTerminal(userId, node);
                if (ok)
                    EventLog::write(EventLog::ModRelogio, EventLog::AccNovo,
                                    QStringLiteral("Adicionou o Empregado %1 ao Terminal %2").arg(e.codigo).arg(node));
            } else {
                bool present = false;
                ok = am->User_CheckUserInTerminal(userId, node, &present);
                if (ok && !present)
                    continue;
                ok = ok && am->User_RemoveTerminalUser(userId, node);
                if (ok)
                    EventLog::write(EventLog::ModRelogio, EventLog::AccEliminar,
                                    QStringLiteral("Eliminou o Empregado %1 do Terminal %2").arg(e.codigo).arg(node));
            }
            if (!ok) {
                err << connectionErrorMessage(am->ErrorCode()) << "\n";
                return Refused;
            }
            line(out, {{QStringLiteral("Codigo"), e.codigo}, {QStringLiteral("UserID"), userId}, {QStringLiteral("NodeID"), node}});
        }
        return Done;
    }
    // TQ terminal.
    const TQServerConfig config = readTQConfig(db);
    if (!config.configured()) {
        err << "O servidor TQ não está configurado.\n";
        return Refused;
    }
    TQClient client(config);
    if (list) {
        QHash<QString, QString> byUser;
        QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Codigo, COALESCE(TQ_UserID, '') FROM Empregados WHERE NumRegisto > 0"));
        while (q.next())
            byUser.insert(q.value(1).toString().trimmed(), q.value(0).toString());
        for (const QString &user : client.utilizadoresTerm(app, node))
            line(out, {{QStringLiteral("Codigo"), byUser.value(user)},
                       {QStringLiteral("UtilizadorID"), user},
                       {QStringLiteral("AppID"), app},
                       {QStringLiteral("NodeID"), node}});
        return Done;
    }
    for (EmployeeTerminalData e : std::as_const(employees)) {
        if (action == QLatin1String("add")) {
            // An empty terminal id becomes the employee's code.
            if (e.tqUserId.isEmpty())
                e.tqUserId = e.codigo;
            TQUser u{e.tqUserId, e.nome, e.modoAut, e.impressao, e.rf1, e.activeRfid, e.mifare, e.pin, e.dataNasce};
            const qint64 number = client.gravaUtilizador(u);
            Sql::exec(db, QStringLiteral("UPDATE Empregados SET TQ_UserID = ?, TQ_Codigo = ? WHERE Codigo = ?"),
                      {e.tqUserId, number, e.codigo});
            TQTerminalUser t;
            t.TermAppID = app;
            t.TermNodeID = node;
            t.UtilizadorID = e.tqUserId;
            client.gravaUtilizadorTerm(t);
            EventLog::write(EventLog::ModRelogio, EventLog::AccNovo,
                            QStringLiteral("Adicionou o Empregado %1 ao Terminal %2").arg(e.codigo).arg(node));
        } else {
            if (e.tqUserId.isEmpty())
                continue;
            client.removeUtilizadorTerm(app, node, e.tqUserId);
            EventLog::write(EventLog::ModRelogio, EventLog::AccEliminar,
                            QStringLiteral("Eliminou o Empregado %1 do Terminal %2").arg(e.codigo).arg(node));
        }
        line(out, {{QStringLiteral("Codigo"), e.codigo}, {QStringLiteral("UtilizadorID"), e.tqUserId},
                   {QStringLiteral("AppID"), app}, {QStringLiteral("NodeID"), node}});
    }
    return Done;
}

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

const Registration statusRegistration(QStringLiteral("terminals status"),
                                      {QStringLiteral("terminals status"), {}, status});
const Registration syncRegistration(
    QStringLiteral("terminals sync"),
    {QStringLiteral("terminals sync --from yyyy-mm-dd --to yyyy-mm-dd [--employee E] [--events]"),
     {QStringLiteral("events")},
     sync});
const Registration watchRegistration(
    QStringLiteral("terminals watch"),
    {QStringLiteral("terminals watch [--seconds N] [--interval-seconds S]"), {}, watch});
const Registration configureRegistration(
    QStringLiteral("terminals configure"),
    {QStringLiteral("terminals configure am --ip A --port P --db-server URL [--db-login L] [--auth-type T] | "
                    "configure tq --db-server URL [--db-login L] [--timeout S] [--retries N] "
                    "(ZELVORANTA_TERMINAL_ADMIN_PIN, ZELVORANTA_TERMINAL_DB_PASSWORD)"),
     {},
     configure});
const Registration useRegistration(QStringLiteral("terminals use"),
                                   {QStringLiteral("terminals use [--app A] --node N --type 0|1|2"), {}, use});
const Registration usersRegistration(
    QStringLiteral("terminals users"),
    {QStringLiteral("terminals users add|remove|list [--app A] --node N (--employee E|--all)"),
     {QStringLiteral("all")},
     users});
const Registration clockRegistration(QStringLiteral("terminals clock-sync"),
                                     {QStringLiteral("terminals clock-sync"), {}, clockSync});

} // namespace
} // namespace Zv::Cli
