// The fingerprint screens and the employee record's capture, driving the real agent on libfprint's
// virtual reader.
#include "../../core/terminals/fingerprintreader.h"

#include "db/settings.h"
#include "db/sql.h"
#include "support/screenshot.h"
#include "support/screentest.h"
#include "tables/tabledef.h"
#include "terminals/fingerprintagent.h"
#include "ui/clock/clockservices.h"
#include "ui/tables/frmtabempregadosins.h"
#include "ui/terminals/fingerprintservice.h"
#include "ui/terminals/frmconfiguranbiointerop.h"
#include "ui/terminals/frmgetfingerprint.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>

using namespace Zv;
using namespace Zv::Terminals;

namespace ZvTest {
namespace {

class FingerprintScreens : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Two unblocked employees give one owner for the enrolled finger and one for the refused
        // duplicate.
        for (const char *code : {"00001", "00002"})
            insert(QStringLiteral("Empregados"), {{QStringLiteral("Codigo"), QString::fromLatin1(code)},
                                                  {QStringLiteral("Nome"), QStringLiteral("Empregado ") + code},
                                                  {QStringLiteral("Bloqueado"), 0}});
    }
    void TearDown() override
    {
        // The agent is stopped before the virtual reader is detached. Saving default settings then
        // undoes what the settings test stored.
        Ui::Fingerprint::stopAgent();
        VirtualReader::detach();
        FingerprintSettings().save();
        ScreenTest::TearDown();
    }

    // Starts the program's agent and queues the reader's commands before the screen asks: the
    // virtual reader takes commands that arrive during an operation less reliably than a finger.
    static void queue(const VirtualReader &reader, const QStringList &commands)
    {
        // start() returns a falsy value on success, so a truthy result fails the test.
        ASSERT_FALSE(Ui::Fingerprint::agent().start());
        for (const QString &command : commands)
            ASSERT_TRUE(reader.send(command)) << command.toStdString();
    }
    qint64 row(const QString &code) const
    {
        // The record number is what FrmTabEmpregadosIns opens in change mode.
        return Sql::scalar(db(), QStringLiteral("SELECT NumRegisto FROM Empregados WHERE Codigo = ?"), {code}).toLongLong();
    }
    QString stored(const QString &code) const
    {
        // Impressao1 stays empty when no capture was saved.
        return Sql::scalar(db(), QStringLiteral("SELECT Impressao1 FROM Empregados WHERE Codigo = ?"), {code}).toString();
    }
};

TEST_P(FingerprintScreens, RecordCapturesRefusesAnotherEmployeesFingerAndTheClockIdentifiesIt)
{
    VirtualReader reader;
    // Two fingers (the program's default), then the confirmation with the first.
    const QStringList enrolment{QStringLiteral("SET_ENROLL_STAGES 1"), QStringLiteral("SCAN a"), QStringLiteral("SCAN b"),
                                QStringLiteral("SCAN a")};
    {
        Ui::FrmTabEmpregadosIns record(Tables::Mode::Change, row(QStringLiteral("00001")));
        ASSERT_TRUE(record.load());
        record.show();
        queue(reader, enrolment);
        click(&record, "cmdCapturaImpressao");
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(stored(QStringLiteral("00001")).isEmpty());
        EXPECT_EQ(child<QLabel>(&record, "lblImpressao")->text(), QStringLiteral("Impressão digital registada"));
        EXPECT_EQ(logEntries().last(), QStringLiteral("RP|A|Captura de impressão digital do Empregado 00001"));
        child<QTabWidget>(&record, "tabEmpregado")->setCurrentIndex(3);
        saveScreenshot(&record, QStringLiteral("frmTabEmpregadosIns-captura"));
    }

    // Another workstation's reader: the same finger for employee 00002 is refused.
    Ui::Fingerprint::stopAgent();
    // The previous agent is stopped and the reader renewed, so the second capture starts against
    // fresh state.
    reader.renew();
    {
        Ui::FrmTabEmpregadosIns record(Tables::Mode::Change, row(QStringLiteral("00002")));
        ASSERT_TRUE(record.load());
        record.show();
        QStringList sameFirstFinger = enrolment;
        // Index 2 is the second finger, because index 0 sets the stages. The first finger "a" is
        // kept, which is the one already enrolled for 00001.
        sameFirstFinger[2] = QStringLiteral("SCAN c");
        queue(reader, sameFirstFinger);
        click(&record, "cmdCapturaImpressao");
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().endsWith(QStringLiteral("|Já existe esta Impressão digital registada no Empregado 00001")))
            << messages.first().toStdString();
        // The duplicate refusal stores nothing for 00002.
        EXPECT_TRUE(stored(QStringLiteral("00002")).isEmpty());
    }

    // The clock's identification (and the messages viewer's cmdBio) finds the employee.
    const Zv::Clock::ClockServices &services = Zv::Clock::clockServices();
    ASSERT_TRUE(services.fingerprintAvailable && services.identifyFingerprint);
    EXPECT_TRUE(services.fingerprintAvailable());
    // A single scan of "a" is enough for identification.
    queue(reader, {QStringLiteral("SCAN a")});
    const std::optional<QString> code = services.identifyFingerprint();
    EXPECT_EQ(code, std::optional<QString>(QStringLiteral("00001")));

    // The terminal administrator's capture is compared with every employee's.
    Ui::Fingerprint::stopAgent();
    reader.renew();
    queue(reader, enrolment);
    const FingerprintResult admin = Ui::Fingerprint::captureAdministrator(nullptr, QString());
    // The administrator's enrolment reuses finger "a", so it is refused as 00001's.
    EXPECT_EQ(refusalText(admin.refusal), QStringLiteral("Já existe esta Impressão digital registada no empregado 00001."));
}

TEST_P(FingerprintScreens, WithoutAReaderTheRecordSaysSo)
{
    // With the reader detached, every path below reports the missing reader instead of waiting for
    // a finger.
    VirtualReader::detach();
    Ui::FrmTabEmpregadosIns record(Tables::Mode::Change, row(QStringLiteral("00001")));
    ASSERT_TRUE(record.load());
    record.show();
    click(&record, "cmdCapturaImpressao");
    ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages.first().endsWith(QStringLiteral("|O Hamster não encontrado!")));
    EXPECT_TRUE(stored(QStringLiteral("00001")).isEmpty());
    EXPECT_EQ(Zv::Clock::clockServices().identifyFingerprint(), std::nullopt) << "no reader: no identification";
    EXPECT_EQ(refusalText(Ui::Fingerprint::captureAdministrator(nullptr, QString()).refusal),
              QStringLiteral("O Hamster não foi encontrado!"));
}

TEST_P(FingerprintScreens, ClosingThePromptCancelsTheWait)
{
    int waits = 0;
    // The timer fires while run() is waiting and closes the prompt, screenshotting it first.
    QTimer::singleShot(300, [] {
        if (QWidget *prompt = window(QStringLiteral("frmGetFingerPrint"))) {
            saveScreenshot(prompt, QStringLiteral("frmGetFingerPrint"));
            prompt->close();
        }
    });
    const FingerprintResult result = Ui::FrmGetFingerPrint::run(nullptr, [&](const FingerprintAgent::Pause &pause) {
        FingerprintResult waiting;
        // The loop waits until pause reports that the prompt closed or until 200 rounds pass. Only
        // an early stop counts as cancelled.
        while (pause(50) && ++waits < 200) {
        }
        waiting.cancelled = waits < 200;
        return waiting;
    });
    EXPECT_TRUE(result.cancelled);
    // A count above zero shows that the wait was under way when the prompt closed.
    EXPECT_GT(waits, 0);
    EXPECT_EQ(window(QStringLiteral("frmGetFingerPrint")), nullptr);
}

TEST_P(FingerprintScreens, SettingsScreenChecksWhatItSavesAndKeepsThePasswordEnciphered)
{
    Ui::FrmConfiguraNBioInterop screen;
    screen.show();
    auto *own = child<QCheckBox>(&screen, "chkUsaServerSettings");
    // The shared server settings are on by default, which locks the SQL fields.
    EXPECT_TRUE(own->isChecked());
    for (const char *field : {"txtSQLServer", "txtSQLLogin", "txtSQLPassword", "txtSQLDatabase"})
        EXPECT_FALSE(child(&screen, field)->isEnabled()) << field;
    own->setChecked(false);
    EXPECT_TRUE(child(&screen, "txtSQLServer")->isEnabled());

    struct Step
    {
        const char *field;
        QString value;
        QString refusal;
    };
    // Each step fills one more field and saves. The expected refusal is the first missing item,
    // and filling the password still leaves the database missing. The last step saves with no
    // message.
    const QList<Step> steps = {
        {nullptr, {}, FingerprintMsg::SaveServer},
        {"txtSQLServer", serverText(), FingerprintMsg::SaveLogin},
        {"txtSQLLogin", QStringLiteral("leitor"), FingerprintMsg::SaveDatabase},
        {"txtSQLPassword", QStringLiteral("segredo-do-leitor"), FingerprintMsg::SaveDatabase},
        {"txtSQLDatabase", QStringLiteral("Zelvoranta1"), QString()},
    };
    for (const Step &step : steps) {
        if (step.field)
            type(child(&screen, step.field), step.value);
        messages.clear();
        click(&screen, "cmdGravar");
        // Only the text after the message's '|' separator is compared.
        EXPECT_EQ(messages.isEmpty() ? QString() : messages.first().section(QLatin1Char('|'), 1), step.refusal)
            << (step.field ? step.field : "empty");
    }
    const FingerprintSettings saved = FingerprintSettings::load();
    EXPECT_FALSE(saved.useServerSettings);
    EXPECT_EQ(saved.sqlLogin, QStringLiteral("leitor"));
    EXPECT_EQ(saved.sqlPassword, QStringLiteral("segredo-do-leitor"));
    // The raw stored value differs from the typed password, while load() returns it in plain text,
    // so the password is kept enciphered.
    EXPECT_NE(AppSettings::value(QStringLiteral("NBioInterop"), QStringLiteral("SQLPassword")),
              QStringLiteral("segredo-do-leitor"));
    saveScreenshot(&screen, QStringLiteral("frmConfiguraNBioInterop"));
}

} // namespace

// The TEST_P cases in this file run only through this suite registration.
ZV_DB_TEST_SUITE(FingerprintScreens);

} // namespace ZvTest
