/*
 * Fixture for the access-manager screen tests, driving a command-line simulator against the test's
 * database server with the admin credentials. configuredServer sets up the simulator with two
 * terminals and stores the matching company configuration, and it must run before server() can
 * connect. Teardown drops the shared access-manager client before the base fixture's own teardown.
 */
#pragma once

#include "support/clirun.h"
#include "support/punchfixture.h"
#include "support/screentest.h"
#include "support/termsim.h"

#include "session/mainmod.h"
#include "terminals/accessmanagerclient.h"

// The access-manager screens against zelvoranta-termsim, which plays the server on the test's
// database server.
class NacScreenTest : public ZvTest::ScreenTest
{
protected:
    void TearDown() override
    {
        // The shared client is released first, so the next test builds a new one and nothing
        // outlives the base teardown.
        Zv::Terminals::releaseSharedAccessManager();
        ZvTest::ScreenTest::TearDown();
    }
    ZvTest::CliRun sim(const QStringList &args) const
    {
        return ZvTest::runTermsim(serverText(), isPostgres(), admin().login, admin().password, args);
    }
    void simOk(const QStringList &args) const
    {
        const ZvTest::CliRun r = sim(args);
        // On failure, the message carries the arguments and the simulator's stderr. The assertion
        // only returns from this helper, not from the caller.
        ASSERT_EQ(r.code, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    // The server with two terminals and the company configured for it, as the screen saves it.
    void configuredServer()
    {
        simOk({"init", "am", "--ip", "10.0.0.5", "--port", "9870"});
        simOk({"terminal", "add", "am", "--node", "1", "--name", "Entrada"});
        // Node 2 gets an explicit model, and node 1 uses the simulator's default.
        simOk({"terminal", "add", "am", "--node", "2", "--name", "Portaria", "--model", "5000"});
        Zv::Terminals::AcConfiguration c;
        // The address and port match the simulator's init above.
        c.IPAddr = QStringLiteral("10.0.0.5");
        c.port = 9870;
        c.password = c.confirmation = QStringLiteral("4321");
        c.NitSQL = serverText();
        // A login is filled only on PostgreSQL. Otherwise it stays empty and only the password is
        // given.
        c.NitSQLLogin = isPostgres() ? admin().login : QString();
        c.NitSQLPassword = admin().password;
        const auto refusal = Zv::Terminals::configureAccessManager(db(), Zv::mainMod().companyCode, c);
        // A refusal is dereferenced only in the failure message, which is built only when one was
        // returned.
        ASSERT_FALSE(refusal) << refusal->text.toStdString();
    }
    std::shared_ptr<Zv::Terminals::AccessManagerClient> server()
    {
        QString message;
        auto am = Zv::Terminals::connectedAccessManager(db(), Zv::mainMod().companyCode, &message);
        // This is EXPECT, not ASSERT, so a failed connection returns null and the caller must
        // check it.
        EXPECT_TRUE(am) << message.toStdString();
        return am;
    }
};
