#include "support/screenshot.h"

#include "db/settings.h"
#include "session/mainmod.h"
#include "session/updatecheck.h"
#include "ui/app/frmabout.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Zv;

// The about screen names the version, the server without its password and the company, and the
// update check runs on request and offers the newer version without fetching it.
TEST(AboutScreen, ShowsTheProgramAndChecksForANewerVersion)
{
    MainMod &state = mainMod();
    state.server = QStringLiteral("postgresql://relogio:s3gredo@servidor.local:5433");
    state.companyCode = QStringLiteral("1");
    state.companyName = QStringLiteral("Empresa Demonstração");
    QTemporaryDir dir;
    QFile version(dir.filePath(QStringLiteral("versao.txt")));
    ASSERT_TRUE(version.open(QIODevice::WriteOnly));
    version.write("99.0.1\n");
    version.close();
    AppSettings::setValue(QStringLiteral("Update"), QStringLiteral("VersionFile"), version.fileName());
    AppSettings::setValue(QStringLiteral("Update"), QStringLiteral("DownloadUrl"), QStringLiteral("https://exemplo.pt/zv"));

    Ui::FrmAbout about;
    about.show();
    const auto text = [&](const char *name) {
        QLabel *label = about.findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<sem %1>").arg(QLatin1String(name));
    };
    EXPECT_EQ(text("lblVersao"), programVersionText());
    EXPECT_EQ(text("lblServidor"), QStringLiteral("postgresql://servidor.local:5433"));
    EXPECT_EQ(text("lblEmpresa"), QStringLiteral("1 - Empresa Demonstração"));
    auto *update = about.findChild<QPushButton *>(QStringLiteral("cmdActualizar"));
    ASSERT_NE(update, nullptr);
    EXPECT_FALSE(update->isEnabled());

    QTest::mouseClick(about.findChild<QPushButton *>(QStringLiteral("cmdVerificar")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !about.checking(); }, 5000));
    EXPECT_EQ(text("lblVersaoDisponivel"), QStringLiteral("99.0.1 (nova versão)"));
    EXPECT_TRUE(update->isEnabled());
    ZvTest::saveScreenshot(&about, QStringLiteral("about"));

    // The update component: both versions and the page, nothing fetched.
    QTest::mouseClick(update, Qt::LeftButton);
    auto *dialog = about.findChild<Ui::FrmActualizacao *>(QStringLiteral("frmActualizacao"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("lblVersaoActual"))->text(), programVersionText());
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("lblVersaoNova"))->text(), QStringLiteral("99.0.1"));
    EXPECT_NE(dialog->findChild<QPushButton *>(QStringLiteral("cmdAbrir")), nullptr);
    dialog->reject();

    // A version file that cannot be read: said in place of the version.
    AppSettings::setValue(QStringLiteral("Update"), QStringLiteral("VersionFile"), dir.filePath(QStringLiteral("nada.txt")));
    about.verificar();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !about.checking(); }, 5000));
    EXPECT_TRUE(text("lblVersaoDisponivel").startsWith(QStringLiteral("Não foi possível ler")));
    EXPECT_FALSE(update->isEnabled());
    AppSettings::setValue(QStringLiteral("Update"), QStringLiteral("VersionFile"), QString());
    state.server.clear();
    state.companyCode.clear();
    state.companyName.clear();
}
