/*
 * Keeps a workstation's punches in a local SQLite file while the server cannot be reached,
 * together with a copy of the employees list, and sends those punches to the server later. The
 * file is chosen by server and company; its tables are Registos (the punches and their state),
 * Empregados (the cached employees) and Origem (key-value settings such as the server, the company
 * and the clock offset). At the clock, admitOffline checks an employee against the cache and
 * capturePunch stores a pending row and notes its direction. replaySpool first refreshes the cache
 * from the server, then sends the pending rows in capture order, settles each as registered,
 * duplicate or refused, and purges settled rows after kKeepSettledDays. An OfflineSpool must be
 * constructed, which opens its own named connection, before any of its methods or these functions
 * use it.
 */
#include "punches/offlinespool.h"
#include "db/placeholders.h"

#include "base/attendancecodes.h"
#include "base/ediv.h"
#include "db/csql.h"
#include "db/dbengine.h"
#include "db/serverurl.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "users/eventlog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSqlError>

#include <atomic>

namespace Zv::Clock {

namespace {

// Event, capture and settlement times are stored in this form, which sorts chronologically as
// text, as purgeSettled needs.
const QString kDateTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kDate = QStringLiteral("yyyy-MM-dd");
// Settled rows are deleted once their Resolvido is older than this many days; pending rows are
// never purged.
constexpr int kKeepSettledDays = 30;

// Reads a SQLite failure as the rest of the program reports database failures.
[[noreturn]] void fail(const QString &path, const QString &what)
{
    // Every failure opening, setting up or committing the local file becomes a DbError of the kind
    // used for an unavailable database, with the file's path prepended.
    throw DbError(DbErrors::DatabaseUnavailable, path + QStringLiteral(": ") + what);
}

// Estado holds a SpoolState value, Motivo a refusal's text, NumRegisto the server row found or
// made, and Resolvido when the row was settled; Escolhida marks a direction the employee chose
// over the proposed one, and EmCache that he was admitted from the cache.
const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS Origem (Chave TEXT PRIMARY KEY, Valor TEXT)",
    // Spool: the capture order. AUTOINCREMENT never hands out a number twice, even after the
    // newest rows were purged.
    "CREATE TABLE IF NOT EXISTS Registos (Spool INTEGER PRIMARY KEY AUTOINCREMENT, "
    "GUID TEXT NOT NULL UNIQUE, Empregado TEXT NOT NULL, Nome TEXT, NacEventTime TEXT NOT NULL, "
    "EntraSai TEXT NOT NULL, Escolhida INTEGER NOT NULL DEFAULT 0, "
    "EmCache INTEGER NOT NULL DEFAULT 1, Posto TEXT, Utilizador TEXT, Capturado TEXT, "
    "Estado TEXT NOT NULL DEFAULT 'pendente', Motivo TEXT, NumRegisto INTEGER, Resolvido TEXT)",
    "CREATE INDEX IF NOT EXISTS Registos_Estado ON Registos (Estado, Spool)",
    "CREATE TABLE IF NOT EXISTS Empregados (Codigo TEXT PRIMARY KEY, Nome TEXT, TipoHorario TEXT, "
    "ListaPcs TEXT, Pin TEXT, Bloqueado INTEGER, ControlaPcs INTEGER, PedePin INTEGER, "
    "PedeBio INTEGER, FPObrig INTEGER, PodeAlterarEntraSai INTEGER, Automatico INTEGER, "
    "UltimoEntraSai TEXT, UltimaData TEXT)",
};

// Matches the columns that rowFrom reads by name.
const QString kRowColumns = QStringLiteral(
    "Spool, GUID, Empregado, Nome, NacEventTime, EntraSai, Escolhida, EmCache, Posto, Utilizador, "
    "Capturado, Estado, Motivo, NumRegisto, Resolvido");

SpooledPunch rowFrom(const QSqlQuery &q, const Sql::Columns &c)
{
    SpooledPunch p;
    p.spool = q.value(c("Spool")).toLongLong();
    p.guid = q.value(c("GUID")).toString();
    p.empregado = q.value(c("Empregado")).toString();
    p.nome = q.value(c("Nome")).toString();
    p.eventTime = q.value(c("NacEventTime")).toString();
    p.entraSai = q.value(c("EntraSai")).toString();
    p.chosen = q.value(c("Escolhida")).toInt() != 0;
    p.cached = q.value(c("EmCache")).toInt() != 0;
    p.workstation = q.value(c("Posto")).toString();
    p.utilizador = q.value(c("Utilizador")).toString();
    p.captured = q.value(c("Capturado")).toString();
    p.estado = q.value(c("Estado")).toString();
    p.motivo = q.value(c("Motivo")).toString();
    // A NULL NumRegisto, as settle writes for no server row, reads as 0.
    p.numRegisto = q.value(c("NumRegisto")).toLongLong();
    p.settled = q.value(c("Resolvido")).toString();
    return p;
}

} // namespace

// Motivo, NumRegisto and Resolvido appear only when set; EmCache is not included.
QJsonObject spooledJson(const SpooledPunch &p)
{
    QJsonObject row{{QStringLiteral("Spool"), p.spool},
                    {QStringLiteral("GUID"), p.guid},
                    {QStringLiteral("Empregado"), p.empregado},
                    {QStringLiteral("Nome"), p.nome},
                    {QStringLiteral("NacEventTime"), p.eventTime},
                    {QStringLiteral("EntraSai"), p.entraSai},
                    {QStringLiteral("Escolhida"), p.chosen ? 1 : 0},
                    {QStringLiteral("Posto"), p.workstation},
                    {QStringLiteral("Utilizador"), p.utilizador},
                    {QStringLiteral("Capturado"), p.captured},
                    {QStringLiteral("Estado"), p.estado}};
    if (!p.motivo.isEmpty())
        row.insert(QStringLiteral("Motivo"), p.motivo);
    if (p.numRegisto > 0)
        row.insert(QStringLiteral("NumRegisto"), p.numRegisto);
    if (!p.settled.isEmpty())
        row.insert(QStringLiteral("Resolvido"), p.settled);
    return row;
}

QJsonObject replayJson(const ReplayOutcome &o)
{
    return {{QStringLiteral("replayed"), o.replayed},
            {QStringLiteral("duplicates"), o.duplicates},
            {QStringLiteral("refused"), o.refused},
            {QStringLiteral("pending"), o.pending}};
}

// Shared by every spool file of this user, whatever the server or company.
QString OfflineSpool::directory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Zelvoranta/spool");
}

QString OfflineSpool::serverKey(const QString &server)
{
    const std::optional<ServerUrl> url = ServerUrl::parse(server);
    return url ? url->display() : server.trimmed();
}

// The key is the normalised server and the trimmed company joined by a newline; the first 16 hex
// digits of its SHA-1 name the file, so spellings of the same server that ServerUrl normalises
// alike share one file.
QString OfflineSpool::fileFor(const QString &server, const QString &company)
{
    const QByteArray key = (serverKey(server) + QLatin1Char('\n') + company.trimmed()).toUtf8();
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
    return directory() + QStringLiteral("/spool-") + digest + QStringLiteral(".db");
}

OfflineSpool::OfflineSpool(const QString &server, const QString &company)
    : m_path(fileFor(server, company))
{
    // Each instance opens its own named connection, as Qt requires distinct names, so two spools
    // on the same file never share a handle.
    static std::atomic<int> counter{0};
    m_connection = QStringLiteral("zv-spool-%1").arg(++counter);
    // Only this user reads the punches and the employees' enciphered PINs kept here.
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        fail(folder, QStringLiteral("a pasta não pode ser criada"));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // An empty file is created first so that its owner-only permissions hold before SQLite writes
    // anything.
    if (!QFileInfo::exists(m_path)) {
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly))
            fail(m_path, file.errorString());
        file.close();
    }
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    // Another connection holding the file's lock is waited for up to 5000 ms before a statement
    // fails.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QString error = db.lastError().text();
        // The handle is dropped before removeDatabase so that no copy of the connection is still
        // in use when it is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        fail(m_path, error);
    }
    try {
        // A kept punch must survive a power cut: every commit reaches the disk.
        Sql::exec(db, QStringLiteral("PRAGMA journal_mode=WAL")).finish();
        Sql::execDirect(db, QStringLiteral("PRAGMA synchronous=FULL"));
        for (const char *statement : kSchema)
            Sql::execDirect(db, QString::fromLatin1(statement));
        // Servidor and Empresa are recorded on the first opening only; later openings keep them.
        const QVariant known = value(QStringLiteral("Servidor"));
        if (!known.isValid()) {
            setValue(QStringLiteral("Servidor"), serverKey(server));
            setValue(QStringLiteral("Empresa"), company.trimmed());
        }
    } catch (const DbError &) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw;
    }
}

OfflineSpool::~OfflineSpool()
{
    {
        // The handle is scoped so that it is released before removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase OfflineSpool::db() const
{
    // Never opens the connection: it was opened by the constructor and stays open until the
    // destructor.
    return QSqlDatabase::database(m_connection, false);
}

void OfflineSpool::setValue(const QString &key, const QVariant &value)
{
    // Values are stored as text: a key that is set again is replaced, and value() hands back its
    // text.
    Sql::exec(db(), QStringLiteral("INSERT INTO Origem (Chave, Valor) VALUES (?, ?) "
                                   "ON CONFLICT (Chave) DO UPDATE SET Valor = excluded.Valor"),
              {key, value.toString()});
}

QVariant OfflineSpool::value(const QString &key, const QVariant &fallback) const
{
    // No row gives an invalid answer and so the fallback.
    const QVariant found = Sql::scalar(db(), QStringLiteral("SELECT Valor FROM Origem WHERE Chave = ?"), {key});
    return found.isValid() ? found : fallback;
}

SpooledPunch OfflineSpool::add(SpooledPunch p)
{
    // A punch that comes without a GUID gets one here; that GUID is what later finds it already
    // stored on the server.
    if (p.guid.isEmpty())
        p.guid = EDiv::GetGUID();
    // Whatever the caller set, a new row is always pending.
    p.estado = SpoolState::Pending;
    QSqlQuery q = Sql::exec(
        db(),
        QStringLiteral("INSERT INTO Registos (GUID, Empregado, Nome, NacEventTime, EntraSai, Escolhida, "
                       "EmCache, Posto, Utilizador, Capturado, Estado) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {p.guid, p.empregado, p.nome, p.eventTime, p.entraSai, p.chosen ? 1 : 0, p.cached ? 1 : 0,
         p.workstation, p.utilizador, p.captured, p.estado});
    // The AUTOINCREMENT number given by SQLite, kept as the capture order.
    p.spool = q.lastInsertId().toLongLong();
    return p;
}

QList<SpooledPunch> OfflineSpool::rows(bool all) const
{
    // By default only pending rows, in capture order; all = true lists every row.
    QSqlQuery q = all ? Sql::exec(db(), QStringLiteral("SELECT %1 FROM Registos ORDER BY Spool").arg(kRowColumns))
                      : Sql::exec(db(), QStringLiteral("SELECT %1 FROM Registos WHERE Estado = ? ORDER BY Spool")
                                            .arg(kRowColumns),
                                  {SpoolState::Pending});
    const Sql::Columns c(q);
    QList<SpooledPunch> list;
    while (q.next())
        list << rowFrom(q, c);
    return list;
}

int OfflineSpool::pendingCount() const
{
    return Sql::scalar(db(), QStringLiteral("SELECT count(*) FROM Registos WHERE Estado = ?"),
                       {SpoolState::Pending})
        .toInt();
}

void OfflineSpool::settle(qint64 spool, const QString &estado, qint64 numRegisto, const QString &motivo,
                          const QDateTime &when)
{
    // A zero NumRegisto and an empty motivo are stored as NULL; every call stamps Resolvido.
    Sql::exec(db(),
              QStringLiteral("UPDATE Registos SET Estado = ?, NumRegisto = ?, Motivo = ?, Resolvido = ? "
                             "WHERE Spool = ?"),
              {estado, numRegisto > 0 ? QVariant(numRegisto) : QVariant(), motivo.isEmpty() ? QVariant() : motivo,
               when.toString(kDateTime), spool});
}

void OfflineSpool::purgeSettled(const QDateTime &now)
{
    // Example: with a settlement 31 days before now the row is deleted, with one 29 days before it
    // is kept.
    Sql::exec(db(), QStringLiteral("DELETE FROM Registos WHERE Estado <> ? AND Resolvido < ?"),
              {SpoolState::Pending, now.addDays(-kKeepSettledDays).toString(kDateTime)});
}

void OfflineSpool::replaceEmployees(const QList<CachedEmployee> &employees)
{
    QSqlDatabase connection = db();
    // The delete and the inserts commit together, so an interrupted refresh leaves the previous
    // list in place.
    if (!connection.transaction())
        fail(m_path, connection.lastError().text());
    try {
        Sql::execDirect(connection, QStringLiteral("DELETE FROM Empregados"));
        // One list per column, in the order of the INSERT's 14 columns, as execBatch binds them.
        QList<QVariantList> columns(14);
        for (const CachedEmployee &e : employees) {
            const QVariantList values{e.codigo, e.nome, e.tipoHorario, e.listaPcs, e.pin, e.bloqueado,
                                      e.controlaPcs, e.pedePin, e.pedeBio, e.fpObrig,
                                      e.podeAlterarEntraSai, e.automatico, e.ultimoEntraSai, e.ultimaData};
            for (int i = 0; i < values.size(); ++i)
                columns[i] << values.at(i);
        }
        // An empty list leaves the cache empty, and mayStartOffline then refuses to start without
        // the server.
        if (!employees.isEmpty())
            Sql::execBatch(connection,
                           QStringLiteral("INSERT INTO Empregados (Codigo, Nome, TipoHorario, ListaPcs, Pin, "
                                          "Bloqueado, ControlaPcs, PedePin, PedeBio, FPObrig, "
                                          "PodeAlterarEntraSai, Automatico, UltimoEntraSai, UltimaData) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           columns);
        if (!connection.commit())
            fail(m_path, connection.lastError().text());
    } catch (...) {
        // Any exception, this file's own DbError included, undoes the partial replacement before
        // it is rethrown.
        connection.rollback();
        throw;
    }
}

std::optional<CachedEmployee> OfflineSpool::employee(const QString &codigo) const
{
    // Codigo is the primary key here, so at most one row matches.
    QSqlQuery q = Sql::exec(db(), QStringLiteral("SELECT * FROM Empregados WHERE Codigo = ?"), {codigo});
    if (!q.next())
        return std::nullopt;
    const Sql::Columns c(q);
    CachedEmployee e;
    e.codigo = q.value(c("Codigo")).toString();
    e.nome = q.value(c("Nome")).toString();
    e.tipoHorario = q.value(c("TipoHorario")).toString();
    e.listaPcs = q.value(c("ListaPcs")).toString();
    e.pin = q.value(c("Pin")).toString();
    e.bloqueado = q.value(c("Bloqueado")).toInt();
    e.controlaPcs = q.value(c("ControlaPcs")).toInt();
    e.pedePin = q.value(c("PedePin")).toInt();
    e.pedeBio = q.value(c("PedeBio")).toInt();
    e.fpObrig = q.value(c("FPObrig")).toInt();
    e.podeAlterarEntraSai = q.value(c("PodeAlterarEntraSai")).toInt();
    e.automatico = q.value(c("Automatico")).toInt();
    e.ultimoEntraSai = q.value(c("UltimoEntraSai")).toString();
    e.ultimaData = q.value(c("UltimaData")).toString();
    return e;
}

void OfflineSpool::noteDirection(const QString &codigo, const QString &entraSai, const QString &data)
{
    // A code not in the cache updates no row.
    Sql::exec(db(), QStringLiteral("UPDATE Empregados SET UltimoEntraSai = ?, UltimaData = ? WHERE Codigo = ?"),
              {entraSai, data, codigo});
}

bool mayStartOffline(const QString &server, const QString &company)
{
    // Checked before constructing, so asking never creates a spool file.
    if (!QFileInfo::exists(OfflineSpool::fileFor(server, company)))
        return false;
    try {
        // Construction opens the file; any DbError from it or from the read below means no offline
        // start.
        const OfflineSpool spool(server, company);
        // What the workstation was last told; an employee list is what the clock admits by.
        return spool.value(QStringLiteral("RegistoOffline"), 1).toInt() != 0
               && Sql::scalar(spool.db(), QStringLiteral("SELECT COUNT(*) FROM Empregados")).toInt() > 0;
    } catch (const DbError &) {
        return false;
    }
}

// Reads every employee, with what the offline clock checks, and his latest direction of the
// previous and the current day.
QList<CachedEmployee> readEmployeesForCache(const QSqlDatabase &db, const QDate &today)
{
    QList<CachedEmployee> list;
    QHash<QString, qsizetype> byCode;
    QSqlQuery q = Sql::exec(
        db, QStringLiteral("SELECT Codigo, COALESCE(Nome, '') AS Nome, COALESCE(TipoHorario, '') AS Tipo, "
                           "COALESCE(ListaPCs, '') AS Pcs, COALESCE(Pin, '') AS Pin, "
                           "COALESCE(Bloqueado, 0) AS Bloq, COALESCE(ControlaPcs, 0) AS CPcs, "
                           "COALESCE(PedePin, 0) AS PPin, COALESCE(PedeBio, 0) AS Bio, "
                           "COALESCE(FPObrig, 0) AS FPO, COALESCE(PodeAlterarEntraSai, 0) AS AES, "
                           "COALESCE(Automatico, 0) AS Auto FROM Empregados ORDER BY Codigo, NumRegisto"));
    {
        const Sql::Columns c(q);
        while (q.next()) {
            CachedEmployee e;
            e.codigo = q.value(c("Codigo")).toString();
            // Rows of a code come ordered by NumRegisto, so the lowest NumRegisto is kept and
            // later rows of the same code are skipped.
            if (byCode.contains(e.codigo))
                continue; // the first row of a code is the employee, as at the clock
            e.nome = q.value(c("Nome")).toString();
            // Trimmed here, so stationRefusal sees the schedule type without padding.
            e.tipoHorario = q.value(c("Tipo")).toString().trimmed();
            e.listaPcs = q.value(c("Pcs")).toString();
            e.pin = q.value(c("Pin")).toString();
            e.bloqueado = q.value(c("Bloq")).toInt();
            e.controlaPcs = q.value(c("CPcs")).toInt();
            e.pedePin = q.value(c("PPin")).toInt();
            e.pedeBio = q.value(c("Bio")).toInt();
            e.fpObrig = q.value(c("FPO")).toInt();
            e.podeAlterarEntraSai = q.value(c("AES")).toInt();
            e.automatico = q.value(c("Auto")).toInt();
            byCode.insert(e.codigo, list.size());
            list << e;
        }
    }
    // The latest valid punch of yesterday and today: the next one is proposed as its opposite.
    QSqlQuery last = Sql::exec(
        db, QStringLiteral("SELECT Empregado, Data, EntraSai FROM MovHorario WHERE Data >= ? AND Data <= ? "
                           "AND COALESCE(Eliminado, 0) = 0 ORDER BY Data, Hora, NacEventTime"),
        {today.addDays(-1).toString(kDate), today.toString(kDate)});
    const Sql::Columns c(last);
    const int empregado = c("Empregado"), data = c("Data"), entraSai = c("EntraSai");
    while (last.next()) {
        const auto it = byCode.constFind(last.value(empregado).toString());
        if (it == byCode.cend())
            continue;
        list[*it].ultimaData = last.value(data).toString();
        list[*it].ultimoEntraSai = last.value(entraSai).toString();
    }
    return list;
}

void refreshEmployeeCache(OfflineSpool &spool, const QSqlDatabase &db, const QDateTime &serverNow)
{
    // The server's own date decides which two days are read.
    spool.replaceEmployees(readEmployeesForCache(db, serverNow.date()));
    // Where the clock starts from when it opens without the server.
    spool.setValue(QStringLiteral("DesvioRelogio"),
                   QDateTime::currentDateTimeUtc().secsTo(QDateTime(serverNow.date(), serverNow.time(), Qt::UTC)));
}

OfflineAdmission admitOffline(const OfflineSpool &spool, const QString &codigo, const QString &workstation,
                              const PinPrompt &askPin)
{
    // Stays not admitted, with no refusal, when a PIN prompt is cancelled.
    OfflineAdmission a;
    const std::optional<CachedEmployee> found = spool.employee(codigo);
    // Cached stays false for this admission, so replaySpool applies the workstation check with the
    // server's data.
    if (!found) {
        // Not known here: taken, and checked by the server when the punch is sent.
        a.admitted = true;
        a.employee.codigo = codigo;
        a.entraSai = punchKindText(PunchKind::Entry);
        return a;
    }
    a.cached = true;
    a.employee = *found;
    const CachedEmployee &e = a.employee;
    // The workstation, block and schedule checks run on the cached values.
    if (const QString refused = stationRefusal(e.controlaPcs, e.listaPcs, e.bloqueado, e.tipoHorario, workstation);
        !refused.isEmpty()) {
        a.refusal = Refusal{QString(), refused};
        return a;
    }
    if (e.pedePin != 0) {
        bool wrong = false;
        // A cancelled prompt ends without a refusal (wrong stays false); only a wrong PIN reports
        // PinInvalido.
        if (!AskPinWith([&](const QString &pin) { return storedPinMatches(e.pin, pin); }, askPin, &wrong)) {
            if (wrong)
                a.refusal = Refusal{QString(), Msg::PinInvalido};
            return a;
        }
    }
    // No reader answers without the server (the templates stay there): waived unless obligatory.
    if (e.pedeBio != 0 && e.fpObrig != 0) {
        a.refusal = Refusal{QString(), Msg::ImpressaoNaoValidada};
        return a;
    }
    a.admitted = true;
    // The opposite of the last noted direction; an empty or Saída last direction proposes Entrada.
    // UltimaData is not consulted here.
    a.entraSai = e.ultimoEntraSai == punchKindText(PunchKind::Entry) ? punchKindText(PunchKind::Exit)
                                                                     : punchKindText(PunchKind::Entry);
    return a;
}

SpooledPunch capturePunch(OfflineSpool &spool, const OfflineAdmission &admission, const QDateTime &instant,
                          const QString &entraSai, const QString &workstation, const QString &utilizador,
                          const QString &guid)
{
    SpooledPunch p;
    // A caller that retries with the same GUID stores a punch the server will recognise as the
    // same one.
    p.guid = guid.isEmpty() ? EDiv::GetGUID() : guid;
    p.empregado = admission.employee.codigo;
    p.nome = admission.employee.nome;
    p.eventTime = instant.toString(kDateTime);
    p.entraSai = entraSai.isEmpty() ? admission.entraSai : entraSai;
    // Example: Entrada proposed and Saída given gives chosen = true, so the replay may ask the
    // server for Saída.
    p.chosen = p.entraSai != admission.entraSai;
    p.cached = admission.cached;
    // Stored upper-cased and later sent as the punch's workstation name.
    p.workstation = workstation.toUpper();
    p.utilizador = utilizador;
    p.captured = QDateTime::currentDateTime().toString(kDateTime);
    p = spool.add(p);
    // Only cached employees have a row to note into; the next admission then proposes the opposite
    // direction.
    if (admission.cached)
        spool.noteDirection(p.empregado, p.entraSai, instant.toString(kDate));
    return p;
}

namespace {

// Also the number of rows each storedAlready query reads.
constexpr int kChunk = 200;        // kept punches looked up on the server in one read
// At most this many settlements are committed together.
constexpr int kMarksPerCommit = 50; // marks written to disk together

// The rows already stored for kept punches: by GUID, or by employee and event time. One read for
// a chunk of kept punches; the answer is keyed by the kept punch's GUID.
QHash<QString, qint64> storedAlready(const QSqlDatabase &db, const QList<SpooledPunch> &chunk)
{
    QVariantList guids, employees, times;
    QSet<QString> seen;
    for (const SpooledPunch &p : chunk) {
        guids << p.guid;
        times << p.eventTime;
        if (!seen.contains(p.empregado)) {
            seen.insert(p.empregado);
            employees << p.empregado;
        }
    }
    QSqlQuery q = Sql::exec(
        db,
        QStringLiteral("SELECT NumRegisto, GUID, Empregado, NacEventTime FROM MovHorario WHERE GUID IN (%1) "
                       "UNION ALL SELECT NumRegisto, GUID, Empregado, NacEventTime FROM MovHorario "
                       "WHERE Empregado IN (%2) AND NacEventTime IN (%3)")
            .arg(Sql::placeholders(guids.size()), Sql::placeholders(employees.size()), Sql::placeholders(times.size())),
        guids + employees + times);
    QHash<QString, qint64> byGuid, byEvent;
    while (q.next()) {
        // Keys join employee and event time with a newline, the same form as the lookup below.
        byGuid.insert(q.value(1).toString(), q.value(0).toLongLong());
        byEvent.insert(q.value(2).toString() + QLatin1Char('\n') + q.value(3).toString(), q.value(0).toLongLong());
    }
    QHash<QString, qint64> found;
    for (const SpooledPunch &p : chunk) {
        // The GUID match wins; without it the employee and event time pair is used; 0 means not
        // yet on the server.
        const qint64 row = byGuid.value(p.guid, byEvent.value(p.empregado + QLatin1Char('\n') + p.eventTime));
        if (row > 0)
            found.insert(p.guid, row);
    }
    return found;
}

// Marks written together: a crash before they reach the disk only sends those punches again,
// which their GUIDs then find stored.
class Marks
{
public:
    // Uses the spool's own connection, so its transaction covers the spool's settle calls.
    explicit Marks(OfflineSpool &spool) : m_spool(spool) {}
    // Settlements still open are committed even when the replay leaves early.
    ~Marks() { flush(); }
    void settle(qint64 spool, const QString &estado, qint64 numRegisto, const QString &motivo)
    {
        // When no transaction can be opened, the settlement is written on its own instead of being
        // dropped.
        if (m_open == 0 && !m_db.transaction())
            return m_spool.settle(spool, estado, numRegisto, motivo, QDateTime::currentDateTime());
        ++m_open;
        m_spool.settle(spool, estado, numRegisto, motivo, QDateTime::currentDateTime());
        // Example: the 50th settlement since the last commit commits all 50.
        if (m_open >= kMarksPerCommit)
            flush();
    }
    void flush()
    {
        // Without an open transaction there is nothing to commit.
        if (m_open > 0)
            m_db.commit();
        m_open = 0;
    }

private:
    OfflineSpool &m_spool;
    // Initialised from m_spool, which is declared above it and so is already bound.
    QSqlDatabase m_db = m_spool.db();
    int m_open = 0;
};

} // namespace

ReplayOutcome replaySpool(OfflineSpool &spool, PunchService &service, const ReplayHooks &hooks)
{
    ReplayOutcome outcome;
    QDateTime now;
    try {
        // A connection left broken by the outage is replaced first.
        if (!service.connectionAlive())
            throw DbError(DbErrors::ServerUnavailable, Msg::SemLigacao);
        now = service.serverNow();
        // A failure refreshing the cache or reading the server's time interrupts the replay before
        // any punch is sent, with every row left pending.
        refreshEmployeeCache(spool, service.db(), now);
    } catch (const DbError &error) {
        outcome.interrupted = true;
        outcome.error = error.message();
        outcome.pending = spool.pendingCount();
        return outcome;
    }
    // Also remembers employees not found (an empty optional), so each code is read from the server
    // once.
    QHash<QString, std::optional<EmpregadoPonto>> employees;
    QHash<QString, qint64> stored;
    Marks marks(spool);
    // A snapshot: rows captured while the replay runs wait for the next one.
    const QList<SpooledPunch> pending = spool.rows();
    for (qsizetype i = 0; i < pending.size(); ++i) {
        SpooledPunch p = pending.at(i);
        const QDateTime instant = QDateTime::fromString(p.eventTime, kDateTime);
        QString estado, motivo;
        qint64 numRegisto = 0;
        try {
            const QSqlDatabase db = service.db();
            // Example: i = 0 loads rows 0 to 199, i = 200 loads rows 200 to 399.
            if (i % kChunk == 0)
                stored = storedAlready(db, pending.mid(i, kChunk));
            numRegisto = stored.value(p.guid);
            if (numRegisto > 0) {
                estado = SpoolState::Duplicate;
            } else {
                if (!employees.contains(p.empregado))
                    employees.insert(p.empregado, readEmpregadoPonto(db, p.empregado));
                const std::optional<EmpregadoPonto> &e = employees[p.empregado];
                // A punch from a cached admission passed the workstation checks at capture; only
                // the others are checked now, against the server's row.
                if (!e)
                    motivo = Msg::Inexistente;
                else if (!p.cached)
                    motivo = stationRefusal(e->ControlaPcs, e->ListaPcs, e->Bloqueado, e->TipoHorario,
                                            p.workstation);
                // A stored time that does not parse refuses the punch whatever was found above.
                if (!instant.isValid())
                    motivo = QStringLiteral("Data inválida: ") + p.eventTime;
                if (!motivo.isEmpty()) {
                    estado = SpoolState::Refused;
                } else {
                    PunchRequest request;
                    request.empregado = p.empregado;
                    // The stored wall time is passed as UTC, unchanged.
                    request.instant = QDateTime(instant.date(), instant.time(), Qt::UTC);
                    request.eventTime = p.eventTime;
                    request.guid = p.guid;
                    // The direction the server works out, unless the employee chose one and may.
                    if (p.chosen && e->PodeAlterarEntraSai != 0)
                        request.entraSai = p.entraSai;
                    request.nacName = p.workstation;
                    const PunchResult result = service.registar(request);
                    numRegisto = result.numRegisto;
                    // A closed day refuses the punch, and afterStore is not called for it.
                    if (result.outcome == PunchResult::DayClosed) {
                        estado = SpoolState::Refused;
                        motivo = Msg::DiaEncerrado;
                    } else {
                        estado = result.outcome == PunchResult::AlreadyStored ? SpoolState::Duplicate
                                                                              : SpoolState::Registered;
                        // Called for punches stored now and for ones the server reports as already
                        // stored.
                        if (hooks.afterStore)
                            hooks.afterStore(p, numRegisto);
                    }
                }
            }
        } catch (const Refusal &refusal) {
            estado = SpoolState::Refused;
            motivo = refusal.text;
        } catch (const DbError &error) {
            // A dead connection stops the replay without settling this punch, so it and every
            // later one stay pending.
            if (!service.connectionAlive()) {
                outcome.interrupted = true;
                outcome.error = error.message();
                break;
            }
            // The server answers but will not take this punch: kept as refused with its error.
            estado = SpoolState::Refused;
            motivo = error.message();
        }
        // Every punch that reached this point is settled, whatever the outcome.
        marks.settle(p.spool, estado, numRegisto, motivo);
        if (estado == SpoolState::Registered) {
            ++outcome.replayed;
        } else if (estado == SpoolState::Duplicate) {
            ++outcome.duplicates;
        } else {
            ++outcome.refused;
            // The copy sent back carries the refusal that was just written.
            p.estado = estado;
            p.motivo = motivo;
            outcome.refusedRows << p;
        }
    }
    // Committed before the purge and the count, so both see every settlement.
    marks.flush();
    spool.purgeSettled(QDateTime::currentDateTime());
    outcome.pending = spool.pendingCount();
    return outcome;
}

void logRefusals(const ReplayOutcome &outcome)
{
    // One event-log entry per refused punch, with its employee, time, direction and reason.
    for (const SpooledPunch &p : outcome.refusedRows)
        EventLog::record(EventLog::ModRelogio, EventLog::AccNovo,
                         QStringLiteral("Registo offline recusado: %1 %2 %3 - %4")
                             .arg(p.empregado, p.eventTime, p.entraSai, p.motivo),
                         EventLog::kClockCaption);
}

bool readOfflineAllowed(const QSqlDatabase &configDb, const QString &machineName)
{
    const QVariant value = Sql::scalar(
        configDb, QStringLiteral("SELECT RegistoOffline FROM RP_PCs WHERE MachineName = ?"), {machineName.toUpper()});
    // Offline punching is allowed when the workstation has no row or a NULL setting; only an
    // explicit 0 forbids it.
    return !value.isValid() || value.isNull() || value.toInt() != 0;
}

} // namespace Zv::Clock
