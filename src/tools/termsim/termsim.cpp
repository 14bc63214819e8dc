/*
 * Simulates access terminals and their servers through two databases. A command line is split into
 * words and --options, a CSql connection is opened, and the first word picks a Sim method. These
 * methods seed the server row, register or update terminals, take the server down or up, write
 * batches of clocking events with optional duplicate, malformed and other-company rows, or advance
 * queued terminal commands. Each method prints one compact JSON line on success. Usage problems
 * are thrown as UsageError and, like DbError, are turned into an exit code in run.
 */
#include "tools/termsim/termsim.h"

#include "base/ediv.h"
#include "db/catalog.h"
#include "db/csql.h"
#include "db/databasenames.h"
#include "db/dberror.h"
#include "db/schema.h"
#include "db/serverurl.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "terminals/acresults.h"
#include "terminals/terminalpins.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>
#include <QTimeZone>
#include <map>
#include <memory>
#include <optional>

namespace Zv::TermSim {

namespace {

enum Exit { Done = 0, Refused = 1, Usage = 2, DatabaseFailure = 3 };

// One format is used both to parse --start and to write every timestamp, so times are stored as
// text in this form.
const QString kDateTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");

const char *const kUsage =
    "usage: zelvoranta-termsim --server URL COMMAND ...\n"
    "  init am --ip A --port P | init tq\n"
    "  terminal add am|tq [--app A] --node N --name T [--model 3000|5000]\n"
    "  terminal set am --node N --status C\n"
    "  server am down|up\n"
    "  events am|tq [--app A] --node N --count N [--start \"yyyy-mm-dd hh:mm:ss\"|now] [--step-seconds S]\n"
    "         [--duplicates K] [--malformed K] [--other-company K] [--seed S]\n"
    "  tick\n"
    "  run [--seconds N]\n";

// words holds the positional arguments in order, with the command first. options maps names
// without the leading dashes, and a repeated option keeps its last value.
struct Args
{
    QStringList words;
    std::map<QString, QString> options;
    QString option(const QString &name, const QString &fallback = {}) const
    {
        const auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    }
    bool has(const QString &name) const { return options.count(name) > 0; }
};

class UsageError : public std::runtime_error
{
public:
    explicit UsageError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Reads a non-negative integer option. When it is absent, the fallback is used, or UsageError is
// thrown if there is none. A value that is not a number or is negative also throws: "--count -1"
// gives "Valor inválido: --count -1" and exit code 2.
int number(const Args &a, const QString &name, std::optional<int> fallback = std::nullopt)
{
    if (!a.has(name)) {
        if (fallback)
            return *fallback;
        throw UsageError(QStringLiteral("missing --") + name);
    }
    bool ok = false;
    const int value = a.option(name).toInt(&ok);
    if (!ok || value < 0)
        throw UsageError(QStringLiteral("Valor inválido: --%1 %2").arg(name, a.option(name)));
    return value;
}

class Sim
{
public:
    // Only a reference to CSql is kept, so the CSql must outlive the Sim. run keeps both in the
    // same scope.
    explicit Sim(CSql &sql) : m_sql(sql) {}

    QSqlDatabase db(const QString &name) { return m_sql.database(name); }
    // The database clock's date and time fields are relabelled as UTC without any conversion. This
    // lets later arithmetic on them skip offset shifts.
    QDateTime now(const QSqlDatabase &db)
    {
        const QDateTime t = m_sql.now(db);
        return QDateTime(t.date(), t.time(), Qt::UTC);
    }

    // The database is created when missing. The full schema is created only when the first catalog
    // table of that kind is absent.
    void ensure(const QString &name, Catalog::DbKind kind)
    {
        if (!m_sql.CheckDatabase(name))
            m_sql.createDatabase(name);
        const QSqlDatabase connection = db(name);
        const Catalog::Table &first = Catalog::tables(kind).first();
        if (!Schema::hasTable(connection, m_sql.dialect(), first.name))
            Schema::createAll(connection, m_sql.dialect(), kind);
    }

    // "init tq" only ensures the terminal-server database. "init am" also needs --ip and --port,
    // and replaces all of AM_Servidor with a single online row that has session 1.
    int init(const Args &a, QTextStream &out)
    {
        const QString family = a.words.value(1);
        if (family == QLatin1String("tq")) {
            ensure(kTerminalServerDatabase, Catalog::DbKind::TerminalServer);
            out << "{\"iniciado\":\"tq\"}\n";
            return Done;
        }
        if (family != QLatin1String("am") || !a.has(QStringLiteral("ip")))
            throw UsageError(QStringLiteral("init am --ip A --port P | init tq"));
        // The port is validated before any database work, so a bad --port leaves nothing created.
        const int port = number(a, QStringLiteral("port"));
        ensure(kAccessManagerDatabase, Catalog::DbKind::AccessManager);
        const QSqlDatabase d = db(kAccessManagerDatabase);
        TransactionGuard guard(d);
        Sql::exec(d, QStringLiteral("DELETE FROM AM_Servidor"));
        Sql::exec(d, QStringLiteral("INSERT INTO AM_Servidor (IPAddr, Port, Online, Ligacoes, Sessao, ServerNew) "
                                    "VALUES (?, ?, 1, 0, 1, 0)"),
                  {a.option(QStringLiteral("ip")), port});
        // The administrator the server starts with, when one is given.
        const QString pin = qEnvironmentVariable("ZELVORANTA_TERMINAL_ADMIN_PIN");
        // An empty or unset PIN leaves the administrators alone. Otherwise the old row is deleted
        // first, so running init again replaces the PIN hash rather than adding a second
        // administrator.
        if (!pin.isEmpty()) {
            Sql::exec(d, QStringLiteral("DELETE FROM AM_Administradores WHERE UserID = ?"), {Terminals::kAdministradorId});
            Sql::exec(d, QStringLiteral("INSERT INTO AM_Administradores (UserID, Nome, PinHash) VALUES (?, ?, ?)"),
                      {Terminals::kAdministradorId, Terminals::kAdministradorNome, Terminals::hashTerminalPin(pin)});
        }
        // The server row and the administrator are committed together here.
        guard.commit();
        out << "{\"iniciado\":\"am\"}\n";
        return Done;
    }

    int terminal(const Args &a, QTextStream &out, QTextStream &err)
    {
        const QString action = a.words.value(1), family = a.words.value(2);
        // --node is required by every terminal action, so it is read before the action is chosen.
        const int node = number(a, QStringLiteral("node"));
        if (action == QLatin1String("add") && family == QLatin1String("am")) {
            // The model defaults to 3000, and only 3000 or 5000 is accepted.
            const int model = number(a, QStringLiteral("model"), 3000);
            if (model != 3000 && model != 5000)
                throw UsageError(QStringLiteral("Valor inválido: --model %1").arg(model));
            const QSqlDatabase d = db(kAccessManagerDatabase);
            // Adding an AM terminal that already exists is refused with exit code 1. The tq branch
            // replaces instead.
            if (Sql::scalar(d, QStringLiteral("SELECT 1 FROM AM_Terminais WHERE TerminalID = ?"), {node}).isValid()) {
                err << "Terminal já Registado!\n";
                return Refused;
            }
            // The last two octets are the node's high and low bytes in lowercase two-digit hex.
            // Node 300 gives "00:1B:44:11:01:2c".
            const QString mac = QStringLiteral("00:1B:44:11:%1:%2").arg(node / 256 % 256, 2, 16, QLatin1Char('0')).arg(node % 256, 2, 16, QLatin1Char('0'));
            Sql::exec(d, QStringLiteral("INSERT INTO AM_Terminais (TerminalID, Nome, Descricao, Estado, IPAddr, MacAddr, "
                                        "HardwareID, FWVersion, FWMinorVersion, Modelo, DesvioHora) "
                                        "VALUES (?, ?, '', 0, ?, ?, ?, '2.10', '3', ?, 0)"),
                      {node, a.option(QStringLiteral("name"), QStringLiteral("Terminal %1").arg(node)),
                       QStringLiteral("10.0.0.%1").arg(node % 250 + 1), mac, QStringLiteral("NAC%1-%2").arg(model).arg(node),
                       model});
            out << QJsonDocument(QJsonObject{{QStringLiteral("terminal"), node}}).toJson(QJsonDocument::Compact) << "\n";
            return Done;
        }
        if (action == QLatin1String("add") && family == QLatin1String("tq")) {
            // The app defaults to 1, and 0 is rejected.
            const int app = number(a, QStringLiteral("app"), 1);
            if (app == 0)
                throw UsageError(QStringLiteral("Valor inválido: --app 0"));
            const QSqlDatabase d = db(kTerminalServerDatabase);
            // The delete followed by the insert makes re-adding the same app and node replace its
            // description and IP. For app 1 and node 300 the IP is 10.1.1.51.
            Sql::exec(d, QStringLiteral("DELETE FROM Terminais WHERE AppID = ? AND NodeID = ?"), {app, node});
            Sql::exec(d, QStringLiteral("INSERT INTO Terminais (AppID, NodeID, NodeDescription, MacAddr, IpAddr) "
                                        "VALUES (?, ?, ?, '', ?)"),
                      {app, node, a.option(QStringLiteral("name"), QStringLiteral("Terminal %1").arg(node)),
                       QStringLiteral("10.1.%1.%2").arg(app % 250).arg(node % 250 + 1)});
            out << QJsonDocument(QJsonObject{{QStringLiteral("terminal"), node}, {QStringLiteral("app"), app}})
                       .toJson(QJsonDocument::Compact)
                << "\n";
            return Done;
        }
        if (action == QLatin1String("set") && family == QLatin1String("am")) {
            // Any non-negative status is written. An unknown terminal shows up as zero affected
            // rows and gives exit code 1.
            const int status = number(a, QStringLiteral("status"));
            QSqlQuery q = Sql::exec(db(kAccessManagerDatabase),
                                    QStringLiteral("UPDATE AM_Terminais SET Estado = ? WHERE TerminalID = ?"), {status, node});
            if (q.numRowsAffected() == 0) {
                err << "Terminal inexistente: " << node << "\n";
                return Refused;
            }
            return Done;
        }
        throw UsageError(QStringLiteral("terminal add am|tq … | terminal set am --node N --status C"));
    }

    // "down" only clears Online. "up" sets Online and raises Sessao by one, with a null session
    // counting as 0, so session 1 becomes 2.
    int server(const Args &a, QTextStream &out)
    {
        const QString state = a.words.value(2);
        if (a.words.value(1) != QLatin1String("am") || (state != QLatin1String("down") && state != QLatin1String("up")))
            throw UsageError(QStringLiteral("server am down|up"));
        // A restart drops every connection: the session number changes when it comes up.
        Sql::exec(db(kAccessManagerDatabase),
                  state == QLatin1String("down") ? QStringLiteral("UPDATE AM_Servidor SET Online = 0")
                                                 : QStringLiteral("UPDATE AM_Servidor SET Online = 1, "
                                                                  "Sessao = COALESCE(Sessao, 0) + 1"));
        out << "{\"servidor\":\"" << state << "\"}\n";
        return Done;
    }

    // All rows are built in memory first and then written in a single transaction.
    int events(const Args &a, QTextStream &out)
    {
        const QString family = a.words.value(1);
        if (family != QLatin1String("am") && family != QLatin1String("tq"))
            throw UsageError(QStringLiteral("events am|tq …"));
        const bool am = family == QLatin1String("am");
        const int node = number(a, QStringLiteral("node"));
        // Only tq events use an app, defaulting to 1. AM events ignore it.
        const int app = am ? 0 : number(a, QStringLiteral("app"), 1);
        const int count = number(a, QStringLiteral("count"));
        const int step = number(a, QStringLiteral("step-seconds"), 60);
        const int duplicates = number(a, QStringLiteral("duplicates"), 0);
        const int malformed = number(a, QStringLiteral("malformed"), 0);
        const int other = number(a, QStringLiteral("other-company"), 0);
        // The seed defaults to 1, so the same arguments always pick the same users, auth types and
        // modes.
        QRandomGenerator random(quint32(number(a, QStringLiteral("seed"), 1)));
        const QSqlDatabase d = db(am ? kAccessManagerDatabase : kTerminalServerDatabase);
        QDateTime start;
        // The start defaults to the database's current time. An explicit --start is parsed and
        // taken as UTC wall time.
        const QString startText = a.option(QStringLiteral("start"), QStringLiteral("now"));
        if (startText == QLatin1String("now")) {
            start = now(d);
        } else {
            start = QDateTime::fromString(startText, kDateTime);
            if (!start.isValid())
                throw UsageError(QStringLiteral("Data inválida: ") + startText);
            start = QDateTime(start.date(), start.time(), Qt::UTC);
        }
        QStringList users;
        {
            // The terminal's users are read in sorted order. For AM the administrator is excluded,
            // so generated events never name it.
            QSqlQuery q = am ? Sql::exec(d, QStringLiteral("SELECT UserID FROM AM_TerminalUtilizadores WHERE TerminalID = ? "
                                                           "AND UserID <> ? ORDER BY UserID"),
                                         {node, Terminals::kAdministradorId})
                             : Sql::exec(d, QStringLiteral("SELECT UtilizadorID FROM UtilizadoresTerm WHERE TermAppID = ? "
                                                           "AND TermNodeID = ? ORDER BY UtilizadorID"),
                                         {app, node});
            while (q.next())
                users << q.value(0).toString();
        }
        // Asking for events on a terminal with no users is a usage error unless count is 0. In
        // that case sample below is an empty string.
        if (users.isEmpty() && count > 0)
            throw UsageError(QStringLiteral("O terminal %1 não tem utilizadores.").arg(node));
        struct Row
        {
            QString user;
            QVariant time;
            QString guid;
        };
        QList<Row> rows;
        // Each regular row gets a random user and the time start + i × step. With start 08:00:00,
        // step 60 and i = 2, the time is 08:02:00.
        for (int i = 0; i < count; ++i)
            rows << Row{users.at(int(random.bounded(qint64(users.size())))),
                        start.addSecs(qint64(i) * step).toString(kDateTime), EDiv::GetGUID()};
        // Each duplicate copies a random row from the first count rows, GUID and time included.
        // When no rows exist, no duplicates are made.
        for (int i = 0; i < duplicates && !rows.isEmpty(); ++i) {
            Row copy = rows.at(int(random.bounded(qint64(std::min<qsizetype>(count, rows.size())))));
            rows << copy; // the same event sent again (the TQ server keeps its GUID)
        }
        const QString sample = users.value(0);
        // Malformed rows alternate. Even i gets the AM user cut to 6 characters (an empty user for
        // tq) and a time after the regular rows. Odd i gets a valid user and a null time.
        for (int i = 0; i < malformed; ++i) {
            if (i % 2 == 0)
                rows << Row{am ? sample.left(6) : QString(), start.addSecs(qint64(count + i) * step).toString(kDateTime),
                            EDiv::GetGUID()};
            else
                rows << Row{sample, QVariant(), EDiv::GetGUID()};
        }
        for (int i = 0; i < other; ++i) {
            // The key differs from characters 1..4 of the sample user. For sample "1000112345" the
            // key is 9999 and the AM user is "1999912345". For tq the users are OUTRA0, OUTRA1 and
            // so on.
            const QString key = sample.mid(1, 4) == QLatin1String("9999") ? QStringLiteral("9998") : QStringLiteral("9999");
            const QString user = am ? QStringLiteral("1") + key + sample.right(5) : QStringLiteral("OUTRA") + QString::number(i);
            // These times are one second past the matching regular slot.
            rows << Row{user, start.addSecs(qint64(i) * step + 1).toString(kDateTime), EDiv::GetGUID()};
        }
        TransactionGuard guard(d);
        if (am) {
            // AM index keys continue from the current maximum. Each row gets the next key, and the
            // same key and auth type go to both log tables.
            qint64 index = Sql::scalar(d, QStringLiteral("SELECT COALESCE(MAX(IndexKey), 0) FROM AM_LoginLog")).toLongLong();
            static const int authTypes[] = {1, 2, 4, 128};
            for (const Row &r : std::as_const(rows)) {
                ++index;
                const int auth = authTypes[random.bounded(4)];
                Sql::exec(d, QStringLiteral("INSERT INTO AM_LoginLog (IndexKey, TerminalID, EventType, AuthType, "
                                            "SystemLogType, FunctionKey, UserID, TransactionTime) VALUES (?, ?, 0, ?, 0, 0, ?, ?)"),
                          {index, node, auth, r.user, r.time});
                Sql::exec(d, QStringLiteral("INSERT INTO Korvo_AuthLog (IndexKey, TerminalID, AuthType, FunctionKey, "
                                            "UserID, TransactionTime) VALUES (?, ?, ?, 0, ?, ?)"),
                          {index, node, auth, r.user, r.time});
            }
            // DataEvento is set to the start time, not to the last event's time.
            Sql::exec(d, QStringLiteral("UPDATE AM_Terminais SET DataEvento = ? WHERE TerminalID = ?"),
                      {start.toString(kDateTime), node});
        } else {
            for (const Row &r : std::as_const(rows)) {
                // The mode is a random 0..7 whose bit 1 gives Pin, bit 2 gives RF and bit 0 gives
                // FP. Mode 6 writes Pin 1, RF 1 and FP 0.
                const int mode = int(random.bounded(8));
                Sql::exec(d, QStringLiteral("INSERT INTO Registos (GUID, AppID, NodeID, Data, UtilizadorID, Evento, Pin, RF, FP) "
                                            "VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?)"),
                          {r.guid, app, node, r.time, r.user, (mode >> 1) & 1, (mode >> 2) & 1, mode & 1});
            }
        }
        guard.commit();
        // The count covers every row written. With count 10, 2 duplicates, 3 malformed and 1
        // other-company row it reports 16.
        out << QJsonDocument(QJsonObject{{QStringLiteral("escritos"), int(rows.size())}}).toJson(QJsonDocument::Compact)
            << "\n";
        return Done;
    }

    // The terminals' own work: each queued command moves on by half, and takes effect when done.
    int tick(QTextStream &out)
    {
        // Only AM commands are simulated, and each tick runs in one transaction against the
        // database clock.
        const QSqlDatabase d = db(kAccessManagerDatabase);
        const QDateTime t = now(d);
        TransactionGuard guard(d);
        struct Command
        {
            qint64 id;
            int terminal;
            QString command, parameter;
            int progress;
            QDateTime asked;
        };
        QList<Command> commands;
        {
            // Unfinished commands (Estado below 2) are taken in queue order.
            QSqlQuery q = Sql::exec(d, QStringLiteral("SELECT NumRegisto, TerminalID, Comando, Parametro, Progresso, "
                                                      "DataPedido FROM AM_Comandos WHERE Estado < 2 ORDER BY NumRegisto"));
            while (q.next()) {
                // DataPedido may come back as ISO text, possibly with a T and fractions, or as a
                // QDateTime, which wins when present. Either way the result is relabelled UTC like
                // now().
                QDateTime asked = QDateTime::fromString(q.value(5).toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' ')), kDateTime);
                if (q.value(5).typeId() == QMetaType::QDateTime)
                    asked = q.value(5).toDateTime();
                asked = QDateTime(asked.date(), asked.time(), Qt::UTC);
                commands << Command{q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toString(),
                                    q.value(3).toString(), q.value(4).toInt(), asked};
            }
        }
        int finished = 0;
        for (const Command &c : std::as_const(commands)) {
            // Progress grows by 50 per tick, capped at 100. A new command goes 0 → 50 (Estado 1,
            // DataFim null) → 100 (Estado 2, DataFim now), and one at 70 finishes on its next
            // tick.
            const int progress = std::min(100, c.progress + 50);
            const bool done = progress >= 100;
            Sql::exec(d, QStringLiteral("UPDATE AM_Comandos SET Progresso = ?, Estado = ?, DataFim = ? WHERE NumRegisto = ?"),
                      {progress, done ? 2 : 1, done ? QVariant(t.toString(kDateTime)) : QVariant(QMetaType(QMetaType::QString)), c.id});
            if (!done)
                continue;
            ++finished;
            // A finished command takes effect according to its name, and unknown names complete
            // without any effect. reset removes every user except the administrator.
            if (c.command == QLatin1String("reset"))
                Sql::exec(d, QStringLiteral("DELETE FROM AM_TerminalUtilizadores WHERE TerminalID = ? AND UserID <> ?"),
                          {c.terminal, Terminals::kAdministradorId});
            else if (c.command == QLatin1String("clock")) {
                // The clock offset is the number of seconds from the request time to the requested
                // time. Asked at 10:00:00 for 10:05:00, DesvioHora becomes 300, or 0 if the
                // request time could not be read.
                const QDateTime wanted = QDateTime(QDateTime::fromString(c.parameter, kDateTime).date(),
                                                   QDateTime::fromString(c.parameter, kDateTime).time(), Qt::UTC);
                Sql::exec(d, QStringLiteral("UPDATE AM_Terminais SET DesvioHora = ? WHERE TerminalID = ?"),
                          {c.asked.isValid() ? c.asked.secsTo(wanted) : 0, c.terminal});
            } else if (c.command == QLatin1String("logo"))
                Sql::exec(d, QStringLiteral("UPDATE AM_Terminais SET Logo = ? WHERE TerminalID = ?"), {c.parameter, c.terminal});
            else if (c.command == QLatin1String("notice"))
                Sql::exec(d, QStringLiteral("UPDATE AM_Terminais SET Aviso = ? WHERE TerminalID = ?"), {c.parameter, c.terminal});
            else if (c.command == QLatin1String("firmware"))
                Sql::exec(d, QStringLiteral("UPDATE AM_Terminais SET Firmware = ? WHERE TerminalID = ?"), {c.parameter, c.terminal});
            else if (c.command == QLatin1String("sync"))
                Sql::exec(d, QStringLiteral("UPDATE AM_Terminais SET DataEvento = ? WHERE TerminalID = ?"),
                          {t.toString(kDateTime), c.terminal});
        }
        guard.commit();
        // comandos counts the unfinished commands seen by this tick, and concluidos those it
        // completed.
        out << QJsonDocument(QJsonObject{{QStringLiteral("comandos"), int(commands.size())},
                                         {QStringLiteral("concluidos"), finished}})
                   .toJson(QJsonDocument::Compact)
            << "\n";
        return Done;
    }

    // Ticks every second until --seconds have passed, or forever when it is 0, with at least one
    // tick. Each tick's JSON goes to a buffer that is cleared, so only the final line is printed.
    int run(const Args &a, QTextStream &out)
    {
        const int seconds = number(a, QStringLiteral("seconds"), 0);
        QElapsedTimer timer;
        timer.start();
        QString sink;
        QTextStream quiet(&sink);
        do {
            tick(quiet);
            sink.clear();
            QThread::msleep(1000);
        } while (seconds == 0 || timer.elapsed() < qint64(seconds) * 1000);
        out << "{\"parado\":true}\n";
        return Done;
    }

private:
    CSql &m_sql;
};

// Arguments not starting with -- are words. "--name=value" splits at the first '=', and a bare
// "--name" always takes the next argument as its value, even one beginning with --. A trailing
// "--name" with nothing after it fails.
std::optional<Args> parse(const QStringList &arguments, QTextStream &err)
{
    Args a;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments.at(i);
        if (!arg.startsWith(QLatin1String("--"))) {
            a.words << arg;
            continue;
        }
        QString name = arg.mid(2);
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            a.options[name.left(equals)] = name.mid(equals + 1);
            continue;
        }
        if (i + 1 >= arguments.size()) {
            err << "missing value for " << arg << "\n";
            return std::nullopt;
        }
        a.options[name] = arguments.at(++i);
    }
    return a;
}

} // namespace

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const std::optional<Args> a = parse(arguments, err);
    // A command word and --server are both required. Otherwise the usage text is printed and the
    // exit code is 2.
    if (!a || a->words.isEmpty() || !a->has(QStringLiteral("server"))) {
        err << kUsage;
        return Usage;
    }
    QString error;
    const std::optional<ServerUrl> url = ServerUrl::parse(a->option(QStringLiteral("server")), &error);
    if (!url) {
        err << error << "\n";
        return Usage;
    }
    try {
        // A login named in the URL without its password takes it from ZELVORANTA_PASSWORD.
        const bool integrated = url->user.isEmpty();
        const QString password = url->password.isEmpty() ? qEnvironmentVariable("ZELVORANTA_PASSWORD") : url->password;
        CSql sql(*url, Credentials{url->user, password, integrated});
        Sim sim(sql);
        // The first word picks the command, and an unknown word prints the usage text with exit
        // code 2.
        const QString command = a->words.first();
        if (command == QLatin1String("init"))
            return sim.init(*a, out);
        if (command == QLatin1String("terminal"))
            return sim.terminal(*a, out, err);
        if (command == QLatin1String("server"))
            return sim.server(*a, out);
        if (command == QLatin1String("events"))
            return sim.events(*a, out);
        if (command == QLatin1String("tick"))
            return sim.tick(out);
        if (command == QLatin1String("run"))
            return sim.run(*a, out);
        err << kUsage;
        return Usage;
    } catch (const UsageError &e) {
        err << QString::fromStdString(e.what()) << "\n";
        return Usage;
    } catch (const DbError &e) {
        err << e.message() << "\n";
        return DatabaseFailure;
    }
}

} // namespace Zv::TermSim
