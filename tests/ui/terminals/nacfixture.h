#pragma once

#include "support/clirun.h"
#include "support/punchfixture.h"
#include "support/screentest.h"

#include "session/mainmod.h"
#include "terminals/accessmanagerclient.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QUrl>

// The access-manager screens against zelvoranta-termsim, which plays the server on the test's
// database server.
class NacScreenTest : public ZvTest::ScreenTest
{
protected:
    void TearDown() override
    {
        Zv::Terminals::releaseSharedAccessManager();
        ZvTest::ScreenTest::TearDown();
    }
    QString simServer() const
    {
        if (!isPostgres())
            return serverText();
        QUrl url(serverText());
        url.setUserName(admin().login);
        return url.toString();
    }
    ZvTest::CliRun sim(const QStringList &args) const
    {
        ZvTest::CliRun run;
        const QString program = QCoreApplication::applicationDirPath()
                                + QStringLiteral("/../src/tools/termsim/zelvoranta-termsim");
        if (!QFile::exists(program)) {
            run.err = QStringLiteral("build zelvoranta-termsim first");
            return run;
        }
        QProcess process;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("ZELVORANTA_PASSWORD"), admin().password);
        process.setProcessEnvironment(e);
        process.start(program, QStringList{QStringLiteral("--server"), simServer()} + args);
        if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
            run.code = process.exitCode();
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    void simOk(const QStringList &args) const
    {
        const ZvTest::CliRun r = sim(args);
        ASSERT_EQ(r.code, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    // The server with two terminals and the company configured for it, as the screen saves it.
    void configuredServer()
    {
        simOk({"init", "am", "--ip", "10.0.0.5", "--port", "9870"});
        simOk({"terminal", "add", "am", "--node", "1", "--name", "Entrada"});
        simOk({"terminal", "add", "am", "--node", "2", "--name", "Portaria", "--model", "5000"});
        Zv::Terminals::AcConfiguration c;
        c.IPAddr = QStringLiteral("10.0.0.5");
        c.port = 9870;
        c.password = c.confirmation = QStringLiteral("4321");
        c.NitSQL = serverText();
        c.NitSQLLogin = isPostgres() ? admin().login : QString();
        c.NitSQLPassword = admin().password;
        const auto refusal = Zv::Terminals::configureAccessManager(db(), Zv::mainMod().companyCode, c);
        ASSERT_FALSE(refusal) << refusal->text.toStdString();
    }
    std::shared_ptr<Zv::Terminals::AccessManagerClient> server()
    {
        QString message;
        auto am = Zv::Terminals::connectedAccessManager(db(), Zv::mainMod().companyCode, &message);
        EXPECT_TRUE(am) << message.toStdString();
        return am;
    }
};
