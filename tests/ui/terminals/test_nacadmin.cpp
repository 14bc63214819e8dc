/*
 * Checks the access-manager administrator settings in two ways. A table of single changes to a
 * form that passes drives both the standalone check and the save through configureAccessManager. A
 * database-backed suite writes the settings, confirms neither password is stored as typed, and
 * reads them back. Every case starts from the settings valid() returns.
 */
#include "support/punchfixture.h"

#include "terminals/accessmanagerclient.h"
#include "terminals/nacadminsettings.h"

using namespace Zv;
using namespace Zv::Terminals;

namespace {

// Expected save refusal once every check passes, because each case points the access manager's
// database at a path that cannot be opened.
const QString kSemBaseDadosAm =
    QStringLiteral("Não Foi Possível Estabelecer a Ligação à Base de Dados do AccessManager!");

// Builds a form that passes every check: the first case applies no change and expects no refusal.
// Each case then breaks exactly one rule.
NacAdminSettings valid()
{
    NacAdminSettings s;
    s.IPAddr = QStringLiteral("192.168.1.20");
    s.port = 9870;
    s.password = s.confirmacao = QStringLiteral("4821");
    s.tipoAut = 2;
    return s;
}

} // namespace

// The administrator's settings are checked in their order, each refusal in its words; the
// configuration's save answers the same, going on to the server's database once they pass.
TEST(NacAdminSettingsChecks, RefusalsInOrder)
{
    // One row of the table. change edits a copy of valid(), and refusal is the expected text, or
    // empty when the form must pass.
    struct Case
    {
        std::function<void(NacAdminSettings &)> change;
        QString refusal;
    };
    // The order of the rows mirrors the order of the checks. The second row blanks the IP and the
    // password together and still expects kSemIp, so the IP is checked first. A whitespace-only IP
    // counts as missing. A three-character password and a non-digit one both get the four-digit
    // refusal. tipoAut values are taken as they stand: 133 expects kSemImpressao, while 6, and 4
    // with blank rf1 and rf2, expect kSemCartao. With 4, 134, 3 or 5 plus the matching fields
    // filled, the form passes.
    const QList<Case> cases = {
        {[](NacAdminSettings &) {}, QString()},
        {[](NacAdminSettings &s) { s.IPAddr = QStringLiteral("  "); s.password.clear(); }, kSemIp},
        {[](NacAdminSettings &s) { s.password = s.confirmacao = QStringLiteral("482"); }, kPasswordQuatroDigitos},
        {[](NacAdminSettings &s) { s.password = s.confirmacao = QStringLiteral("48a1"); }, kPasswordQuatroDigitos},
        {[](NacAdminSettings &s) { s.confirmacao = QStringLiteral("4822"); }, kPasswordsNaoCondizem},
        {[](NacAdminSettings &s) { s.tipoAut = 133; }, kSemImpressao},
        {[](NacAdminSettings &s) { s.tipoAut = 6; }, kSemCartao},
        {[](NacAdminSettings &s) { s.tipoAut = 4; s.rf1 = s.rf2 = QStringLiteral("  "); }, kSemCartao},
        {[](NacAdminSettings &s) { s.tipoAut = 4; s.rf1 = QStringLiteral("0042"); }, QString()},
        {[](NacAdminSettings &s) { s.tipoAut = 134; s.rf2 = QStringLiteral("7781"); }, QString()},
        {[](NacAdminSettings &s) { s.tipoAut = 3; s.fir = QStringLiteral("FIR"); }, QString()},
        {[](NacAdminSettings &s) { s.tipoAut = 5; s.fir = QStringLiteral("FIR"); s.rf2 = QStringLiteral("123"); }, QString()},
    };
    for (const Case &c : cases) {
        NacAdminSettings s = valid();
        c.change(s);
        // checkNacAdminSettings yields an optional refusal. An empty value means the form is
        // accepted, so its text is compared against an empty string.
        const auto refusal = checkNacAdminSettings(s);
        EXPECT_EQ(refusal ? refusal->text : QString(), c.refusal);

        AcConfiguration saved = acConfiguration(s);
        // The sqlite path points into a folder that does not exist. A save that gets past the
        // checks therefore always fails on the connection, which lets the same loop test the save
        // without a server.
        saved.NitSQL = QStringLiteral("sqlite:/nonexistent/folder");
        // A default-constructed QSqlDatabase is passed here. The save must still answer with the
        // check's own refusal first, and with kSemBaseDadosAm only when the checks pass.
        const auto saveRefusal = configureAccessManager(QSqlDatabase(), QStringLiteral("1"), saved);
        ASSERT_TRUE(saveRefusal);
        EXPECT_EQ(saveRefusal->text, c.refusal.isEmpty() ? kSemBaseDadosAm : c.refusal);
    }
}

// Database-backed fixture for the stored settings. ZV_DB_TEST_SUITE at the end instantiates it
// over the test databases.
class NacAdminSettingsStore : public ZvTest::Punch::CompanyTest
{
};

TEST_P(NacAdminSettingsStore, StoredWithThePasswordsEnciphered)
{
    NacAdminSettings s = valid();
    s.nitSql = QStringLiteral("postgresql://am.example:5432");
    s.nitSqlPassword = QStringLiteral("segredo");
    s.intervaloConsulta = 2;
    // A falsy result from writeNacAdminSettings means no refusal, so the row was written.
    ASSERT_FALSE(writeNacAdminSettings(db, s));
    // Reads both password columns raw, to prove that neither the administrator PIN nor the
    // database password sits in plain text.
    const QStringList stored = column(QStringLiteral("SELECT NacAdminPwd FROM Configura"))
                               + column(QStringLiteral("SELECT NitSQLPassword FROM Configura"));
    EXPECT_FALSE(stored.contains(QStringLiteral("4821")));
    EXPECT_FALSE(stored.contains(QStringLiteral("segredo")));
    // readNacAdminSettings must undo the enciphering, so the values read back equal the typed
    // ones.
    const NacAdminSettings back = readNacAdminSettings(db);
    EXPECT_EQ(back.IPAddr, s.IPAddr);
    EXPECT_EQ(back.port, 9870);
    EXPECT_EQ(back.password, QStringLiteral("4821"));
    EXPECT_EQ(back.nitSqlPassword, QStringLiteral("segredo"));
    EXPECT_EQ(back.intervaloConsulta, 2);
    // The save updates the single Configura row instead of adding another.
    EXPECT_EQ(count(QStringLiteral("Configura")), 1);

    // A refused form changes nothing.
    s.IPAddr.clear();
    // An empty IP is refused, and the stored row keeps the IP from the earlier save.
    ASSERT_TRUE(writeNacAdminSettings(db, s));
    EXPECT_EQ(readNacAdminSettings(db).IPAddr, QStringLiteral("192.168.1.20"));
}

ZV_DB_TEST_SUITE(NacAdminSettingsStore);
