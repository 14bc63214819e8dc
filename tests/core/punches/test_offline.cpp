#include "support/punchfixture.h"

#include "base/ediv.h"
#include "db/csql.h"
#include "db/databasenames.h"
#include "db/databases.h"
#include "db/dbengine.h"
#include "db/sql.h"
#include "punches/offlinespool.h"
#include "punches/punchservice.h"
#include "session/mainmod.h"
#include "users/passwordcipher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

using namespace Zv;
using namespace Zv::Clock;
using namespace ZvTest::Punch;

namespace {

const QString kWorkstation = QStringLiteral("POSTO1");

// A prompt that answers the PINs of the list in turn, then cancels.
PinPrompt pins(QStringList answers)
{
    return [answers](const QString &) mutable -> std::optional<QString> {
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    };
}

} // namespace

TEST(OfflineSpoolFile, PrivateDurableAndKeyedByServerAndCompany)
{
    const QString server = QStringLiteral("postgresql://clock:s3gredo@db.example:5432");
    OfflineSpool spool(server, QStringLiteral("1"));
    // Owner, group and others (0x7077): read and write for the owner only.
    EXPECT_EQ(int(QFileInfo(spool.path()).permissions()) & 0x7077,
              int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(Sql::scalar(spool.db(), "PRAGMA journal_mode").toString(), "wal");
    EXPECT_EQ(Sql::scalar(spool.db(), "PRAGMA synchronous").toInt(), 2); // FULL
    // The credentials are no part of the key and are not kept.
    EXPECT_EQ(OfflineSpool::fileFor(QStringLiteral("postgresql://other:x@db.example:5432"), QStringLiteral("1")),
              spool.path());
    EXPECT_NE(OfflineSpool::fileFor(server, QStringLiteral("2")), spool.path());
    EXPECT_NE(OfflineSpool::fileFor(QStringLiteral("postgresql://db.example:5433"), QStringLiteral("1")), spool.path());
    EXPECT_EQ(spool.value(QStringLiteral("Servidor")).toString(), "postgresql://db.example");
    QFile file(spool.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("s3gredo"));

    // A folder that cannot be made: the spool says so instead of pretending.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("ficheiro")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", blocker.fileName().toUtf8());
    EXPECT_THROW(OfflineSpool(server, QStringLiteral("1")), DbError);
    qputenv("HOME", home);
}

class OfflinePunching : public CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        addWeekly(db, QStringLiteral("DIA"), {1, 2, 3, 4, 5, 6, 7}, QStringLiteral("09:00"), QStringLiteral("13:00"), 1);
        addWeekly(db, QStringLiteral("DIA"), {1, 2, 3, 4, 5, 6, 7}, QStringLiteral("14:00"), QStringLiteral("18:00"), 2);
        addEmployee(db, QStringLiteral("00001"), QStringLiteral("DIA"), {{"Nome", "Ana Ferreira"}});
        addEmployee(db, QStringLiteral("00002"), QStringLiteral("DIA"), {{"Bloqueado", 1}});
        addEmployee(db, QStringLiteral("00003"), QStringLiteral("DIA"), {{"ControlaPcs", 1}, {"ListaPCs", "OUTRO;POSTO9"}});
        addEmployee(db, QStringLiteral("00004"), QString());
        addEmployee(db, QStringLiteral("00005"), QStringLiteral("DIA"),
                    {{"PedePin", 1}, {"Pin", encipher(QStringLiteral("2580"))}, {"PodeAlterarEntraSai", 0}});
        addEmployee(db, QStringLiteral("00006"), QStringLiteral("DIA"), {{"ControlaPcs", 1}, {"ListaPCs", "posto1"}});
        sql().setClock([] { return QDateTime(QDate(2024, 1, 8), QTime(8, 0, 0)); });
        service = std::make_unique<PunchService>(sql(), mainMod().companyDbName, kWorkstation, QStringLiteral("relogio"));
        spool = std::make_unique<OfflineSpool>(serverText(), QStringLiteral("1"));
        refreshEmployeeCache(*spool, db, service->serverNow());
    }
    void TearDown() override
    {
        spool.reset();
        service.reset();
        CompanyTest::TearDown();
    }

    // A punch taken without the server by an employee the cache admits.
    SpooledPunch keep(const QString &code, const QString &when, const QString &entraSai = {})
    {
        const OfflineAdmission admission = admitOffline(*spool, code, kWorkstation, {});
        EXPECT_TRUE(admission.admitted) << code.toStdString();
        return capturePunch(*spool, admission, at(when), entraSai, kWorkstation, QStringLiteral("relogio"));
    }
    QStringList stored(const QString &columns)
    {
        return column(QStringLiteral("SELECT %1 FROM MovHorario ORDER BY NumRegisto").arg(columns));
    }

    std::unique_ptr<PunchService> service;
    std::unique_ptr<OfflineSpool> spool;
};

TEST_P(OfflinePunching, AdmissionFromTheCache)
{
    struct Case
    {
        const char *code;
        QStringList pins;
        const char *refusal; // empty: admitted
    } cases[] = {
        {"00001", {}, ""},
        {"00002", {}, "Empregado Bloqueado!!!"},
        {"00003", {}, "O Empregado não se Pode Registar neste Terminal !!!"},
        {"00004", {}, "Empregado sem Horário Definido!!!"},
        {"00005", {"1111", "2222", "3333"}, "PIN INVÁLIDO."},
        {"00005", {"0000", "2580"}, ""},
        {"00006", {}, ""},
        {"00077", {}, ""}, // not in the cache: taken, checked when sent
    };
    for (const Case &c : cases) {
        const OfflineAdmission a = admitOffline(*spool, QString::fromLatin1(c.code), kWorkstation, pins(c.pins));
        EXPECT_EQ(a.admitted, *c.refusal == 0) << c.code;
        EXPECT_EQ(ZvTest::refusalText(a.refusal), QString::fromUtf8(c.refusal)) << c.code;
    }
    EXPECT_FALSE(admitOffline(*spool, QStringLiteral("00077"), kWorkstation, {}).cached);

    // The proposal follows the latest punch known: the server's at the refresh, then the kept ones.
    PunchRequest online;
    online.empregado = QStringLiteral("00001");
    online.instant = at(QStringLiteral("2024-01-08 07:55:00"));
    ASSERT_EQ(service->registar(online).outcome, PunchResult::Registered);
    refreshEmployeeCache(*spool, db, service->serverNow());
    EXPECT_EQ(admitOffline(*spool, QStringLiteral("00001"), kWorkstation, {}).entraSai, "S");
    keep(QStringLiteral("00001"), QStringLiteral("2024-01-08 12:01:07"));
    EXPECT_EQ(admitOffline(*spool, QStringLiteral("00001"), kWorkstation, {}).entraSai, "E");
}

// Kept punches reach the server once each, in capture order, with their event time; what the
// server refuses stays kept with its reason and goes to the event log.
TEST_P(OfflinePunching, ReplayStoresEachPunchOnceInCaptureOrder)
{
    // A closing movement covers 9 January for employee 6.
    Sql::exec(db, QStringLiteral("INSERT INTO MovIntegra (Empregado, TipoRegisto, DataIni, DataFim) VALUES (?, 1, ?, ?)"),
              {QStringLiteral("00006"), QStringLiteral("2024-01-09"), QStringLiteral("2024-01-09")});
    const SpooledPunch first = keep(QStringLiteral("00001"), QStringLiteral("2024-01-08 08:59:41"));
    keep(QStringLiteral("00006"), QStringLiteral("2024-01-09 09:00:05"));
    keep(QStringLiteral("00077"), QStringLiteral("2024-01-08 09:01:00"));
    // Employee 5 may not change the direction: the server's proposal stands.
    const OfflineAdmission five = admitOffline(*spool, QStringLiteral("00005"), kWorkstation, pins({"2580"}));
    capturePunch(*spool, five, at(QStringLiteral("2024-01-08 09:02:13")), QStringLiteral("S"), kWorkstation, {});
    // Employee 1 chose an entry again, which he may.
    keep(QStringLiteral("00001"), QStringLiteral("2024-01-08 13:00:59"), QStringLiteral("E"));
    const SpooledPunch sameSecond = keep(QStringLiteral("00006"), QStringLiteral("2024-01-08 13:30:00"));
    // That punch got in before the connection broke (same GUID), and another with employee 6's
    // event time is already there: both are done.
    PunchRequest got;
    got.empregado = QStringLiteral("00001");
    got.instant = at(QStringLiteral("2024-01-08 08:59:41"));
    got.eventTime = first.eventTime;
    got.guid = first.guid;
    ASSERT_EQ(service->registar(got).outcome, PunchResult::Registered);
    Sql::exec(db, QStringLiteral("INSERT INTO MovHorario (Empregado, Data, Hora, EntraSai, NacEventTime, GUID) "
                                 "VALUES ('00006', '2024-01-08', '13:30', 'E', ?, 'outro')"),
              {sameSecond.eventTime});
    EXPECT_EQ(spool->pendingCount(), 6);

    const ReplayOutcome outcome = replaySpool(*spool, *service);
    EXPECT_EQ(outcome.replayed, 2);
    EXPECT_EQ(outcome.duplicates, 2);
    EXPECT_EQ(outcome.refused, 2);
    EXPECT_EQ(outcome.pending, 0);
    EXPECT_FALSE(outcome.interrupted);
    const QList<SpooledPunch> rows = spool->rows(true);
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].estado, SpoolState::Duplicate);
    EXPECT_EQ(rows[1].motivo, "Não pode fazer lançamentos. Dia já encerrado.");
    EXPECT_EQ(rows[2].motivo, "Empregado Inexistente ou não Configurado !!!");
    EXPECT_EQ(rows[3].estado, SpoolState::Registered);
    EXPECT_EQ(rows[4].estado, SpoolState::Registered);
    EXPECT_EQ(rows[5].estado, SpoolState::Duplicate);
    EXPECT_EQ(stored(QStringLiteral("Empregado || '|' || EntraSai || '|' || NacEventTime || '|' || "
                                    "COALESCE(NacName, '-')")),
              QStringList({"00001|E|2024-01-08 08:59:41|POSTO1", "00006|E|2024-01-08 13:30:00|-",
                           "00005|E|2024-01-08 09:02:13|POSTO1", "00001|E|2024-01-08 13:00:59|POSTO1"}));
    EXPECT_EQ(count(QStringLiteral("MovHorario"), QStringLiteral("GUID = ?"), {rows[3].guid}), 1);
    EXPECT_TRUE(logEntries().isEmpty());
    logRefusals(outcome);
    const QStringList logged = logEntries();
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[1].startsWith("RP|N|Registo offline recusado: 00077 2024-01-08 09:01:00 E"))
        << logged[1].toStdString();

    // Nothing more the second time; settled rows go after 30 days, the pending ones never.
    keep(QStringLiteral("00001"), QStringLiteral("2024-01-08 17:00:00"));
    spool->purgeSettled(QDateTime::currentDateTime().addDays(31));
    EXPECT_EQ(spool->rows(true).size(), 1);
    EXPECT_EQ(replaySpool(*spool, *service).replayed, 1);
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 5);
}

// The process dies after a punch is stored and before the spool marks it: the next run finds it
// by its GUID and stores nothing twice.
TEST_P(OfflinePunching, CrashBetweenStoreAndMarkAddsNothing)
{
    keep(QStringLiteral("00001"), QStringLiteral("2024-01-08 08:59:41"));
    keep(QStringLiteral("00001"), QStringLiteral("2024-01-08 13:00:02"));
    struct Crash
    {
    };
    ReplayHooks crash;
    crash.afterStore = [](const SpooledPunch &, qint64) { throw Crash{}; };
    EXPECT_THROW(replaySpool(*spool, *service, crash), Crash);
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 1);
    EXPECT_EQ(spool->pendingCount(), 2);

    const ReplayOutcome outcome = replaySpool(*spool, *service);
    EXPECT_EQ(outcome.duplicates, 1);
    EXPECT_EQ(outcome.replayed, 1);
    EXPECT_EQ(stored(QStringLiteral("EntraSai || ' ' || NacEventTime")),
              QStringList({"E 2024-01-08 08:59:41", "S 2024-01-08 13:00:02"}));
}

ZV_DB_TEST_SUITE(OfflinePunching);

namespace {

// scripts/pg-cluster.sh of this source tree, found upwards from the test program.
QString clusterScript()
{
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (dir.exists(QStringLiteral("scripts/pg-cluster.sh")))
            return dir.filePath(QStringLiteral("scripts/pg-cluster.sh"));
    } while (dir.cdUp());
    return {};
}

QString cluster(const QString &script, const QString &action, const QString &dir)
{
    QProcess process;
    process.start(QStringLiteral("bash"), {script, action, dir});
    process.waitForFinished(120000);
    EXPECT_EQ(process.exitCode(), 0) << action.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

// A PostgreSQL server of its own, stopped in the middle of 200 punches by 20 employees and
// started again: every punch is stored once, in capture order, with its event time.
TEST(OfflineOutage, PostgresStoppedInTheMiddleOf200Punches)
{
    const QString script = clusterScript();
    if (script.isEmpty() || QDir(QStringLiteral("/usr/lib/postgresql")).isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "PostgreSQL must run under CI";
        GTEST_SKIP() << "no PostgreSQL server binaries";
    }
    QTemporaryDir dir;
    // The server runs as the postgres account, which must reach its folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther);
    const QString clusterDir = dir.filePath(QStringLiteral("pg"));
    const QUrl url(cluster(script, QStringLiteral("start"), clusterDir));
    struct Stop
    {
        QString script, dir;
        ~Stop() { cluster(script, QStringLiteral("stop"), dir); }
    } stop{script, clusterDir};
    QUrl server(url);
    server.setUserInfo(QString());
    MainMod &state = mainMod();
    state.connect(server.toString(), url.userName(), url.password(), false);
    state.sql->engine().authenticate(state.sql->credentials());
    Databases::ensureConfigDatabase(*state.sql);
    const QString company = companyDatabaseName(QStringLiteral("1"));
    Databases::createCompanyDatabase(*state.sql, company);
    state.companyCode = QStringLiteral("1");
    state.companyDbName = company;
    {
        const QSqlDatabase db = state.sql->database(company);
        Sql::exec(db, QStringLiteral("INSERT INTO Configura (LoginCount) VALUES (0)"));
        addWeekly(db, QStringLiteral("DIA"), {1, 2, 3, 4, 5, 6, 7}, QStringLiteral("00:00"), QStringLiteral("23:59"));
        for (int e = 1; e <= 20; ++e)
            addEmployee(db, QStringLiteral("%1").arg(e, 5, 10, QLatin1Char('0')), QStringLiteral("DIA"));
    }
    PunchService service(*state.sql, company, kWorkstation, QStringLiteral("relogio"));
    OfflineSpool spool(server.toString(), QStringLiteral("1"));
    refreshEmployeeCache(spool, service.db(), service.serverNow());

    // The clock's way: the server while it answers and nothing waits; the spool otherwise.
    QStringList captured;
    const QDateTime start = at(QStringLiteral("2024-01-08 07:00:00"));
    const auto punch = [&](int k) {
        const QString code = QStringLiteral("%1").arg(k % 20 + 1, 5, 10, QLatin1Char('0'));
        const QDateTime instant = start.addSecs(k * 97);
        PunchRequest request;
        request.empregado = code;
        request.instant = instant;
        request.eventTime = instant.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        request.guid = EDiv::GetGUID();
        captured << code + QLatin1Char(' ') + request.eventTime;
        if (spool.pendingCount() == 0 && service.connectionAlive()) {
            try {
                service.registar(request);
                return;
            } catch (const DbError &) {
                if (service.connectionAlive())
                    throw;
            }
        }
        const OfflineAdmission admission = admitOffline(spool, code, kWorkstation, {});
        ASSERT_TRUE(admission.admitted);
        capturePunch(spool, admission, instant, {}, kWorkstation, {}, request.guid);
    };
    for (int k = 0; k < 80; ++k)
        punch(k);
    cluster(script, QStringLiteral("pause"), clusterDir);
    for (int k = 80; k < 140; ++k)
        punch(k);
    EXPECT_EQ(replaySpool(spool, service).interrupted, true);
    cluster(script, QStringLiteral("resume"), clusterDir);
    for (int k = 140; k < 160; ++k)
        punch(k); // still kept: earlier punches wait
    // The server goes away again while the kept punches are sent: the run stops there.
    int sent = 0;
    ReplayHooks outage;
    outage.afterStore = [&](const SpooledPunch &, qint64) {
        if (++sent == 25)
            cluster(script, QStringLiteral("pause"), clusterDir);
    };
    ReplayOutcome outcome = replaySpool(spool, service, outage);
    EXPECT_TRUE(outcome.interrupted);
    EXPECT_EQ(outcome.pending, 80 - 25);
    cluster(script, QStringLiteral("resume"), clusterDir);
    for (int k = 160; k < 180; ++k)
        punch(k);
    outcome = replaySpool(spool, service);
    EXPECT_FALSE(outcome.interrupted) << outcome.error.toStdString();
    EXPECT_EQ(outcome.pending, 0);
    EXPECT_EQ(outcome.refused, 0);
    for (int k = 180; k < 200; ++k)
        punch(k); // online again
    EXPECT_EQ(spool.pendingCount(), 0);

    const QSqlDatabase db = state.sql->database(company);
    QStringList stored;
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Empregado, NacEventTime FROM MovHorario ORDER BY NumRegisto"));
    while (q.next())
        stored << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    EXPECT_EQ(stored.size(), 200);
    EXPECT_EQ(stored, captured);
    EXPECT_EQ(Sql::scalar(db, QStringLiteral("SELECT count(DISTINCT GUID) FROM MovHorario")).toInt(), 200);
    state.sql->closeAll();
    state.sql.reset();
    state.companyCode.clear();
    state.companyDbName.clear();
}
