// The time clock inside the main window: opened from the menu, and as a station (clock mode)
// that never closes without a question.
#include "support/punchfixture.h"
#include "support/screenshot.h"

#include "session/mainmod.h"
#include "users/secretsettings.h"
#include "db/csql.h"
#include "db/sql.h"
#include "ui/app/frmstandalonepassword.h"
#include "ui/app/wmenu.h"
#include "users/passwordcipher.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace Zv;
using namespace ZvTest::Punch;

namespace {

// Answers the next modal dialog from inside its own event loop.
void whenModal(std::function<void(QDialog *)> answer)
{
    // Polls every 10 ms. Once exec starts, the timer fires inside the modal's nested event loop,
    // so the answer can be armed before the call that opens the dialog.
    QTimer::singleShot(10, [answer] {
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!modal) {
            whenModal(answer);
            return;
        }
        answer(modal);
    });
}

QString uniqueLogin(const char *what)
{
    static int counter = 0;
    return QStringLiteral("zv_%1_%2_%3")
        .arg(QLatin1String(what))
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

} // namespace

class Station : public CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addWeekly(db, QStringLiteral("DIA"), {2, 3, 4, 5, 6}, QStringLiteral("09:00"), QStringLiteral("13:00"));
        addEmployee(db, QStringLiteral("00001"), QStringLiteral("DIA"), {{"Nome", "Ana Ferreira"}});
        // A fixed clock keeps the time and date the clock screen shows the same on every run.
        sql().setClock([] { return QDateTime(QDate(2024, 1, 8), QTime(8, 58, 3)); });
        // Only the text is kept; kind and title are dropped, so tests compare plain strings.
        mainMod().message = [this](MessageKind, const QString &, const QString &text) { messages << text; };
    }
    void TearDown() override
    {
        // QPointer is null for windows a successful close already destroyed; deleting the rest
        // keeps open main windows out of later tests.
        for (const QPointer<QWidget> &window : std::as_const(windows))
            delete window.data();
        MainMod &state = mainMod();
        // Clock mode and the stored clock password are reset so that the next test does not start
        // as a station.
        state.clockMode = false;
        AppSettings::setValue(SettingKeys::Relogio, SettingKeys::ClockPassword, QString());
        for (const QString &login : std::as_const(logins))
            sql().engine().dropLogin(login, admin());
        CompanyTest::TearDown();
    }
    // The main window at the size of a small screen.
    Ui::WMenu *mainWindow()
    {
        auto *main = new Ui::WMenu;
        windows << main;
        main->resize(1024, 768);
        main->show();
        // Lets show and the first layout finish before tests look for screens or measure geometry.
        QApplication::processEvents();
        return main;
    }
    Ui::WMenu *station()
    {
        MainMod &state = mainMod();
        // Set before the WMenu is built, because the station tests expect the clock screen to be
        // open straight after construction.
        state.clockMode = true;
        state.clockType = QStringLiteral("0");
        return mainWindow();
    }
    QString newLogin(bool programAdministrator)
    {
        const QString login = uniqueLogin("kiosk");
        sql().engine().createLogin(login, QStringLiteral("pw"), false, admin());
        logins << login;
        // AllDatabases is 1 for both logins, so they differ only in AdminTasks, set just for a
        // program administrator.
        Sql::exec(configDb(), QStringLiteral("INSERT INTO UserManagement (LoginName, AdminTasks, AllDatabases) "
                                             "VALUES (?, ?, 1)"),
                  {login, programAdministrator ? 1 : 0});
        return login;
    }

    QList<QPointer<QWidget>> windows;
    QStringList logins;
    QStringList messages;
};

// From the menu the clock fills the workspace of a 1024×768 window, "Fechar" within reach;
// closing it leaves no empty frame behind.
TEST_P(Station, ClockOpensMaximisedInTheMainWindowAndTakesItsFrameWhenClosed)
{
    Ui::WMenu *main = mainWindow();
    main->runMenuItem(QStringLiteral("mnuRelogio"));
    QWidget *clock = main->findScreen(QStringLiteral("frmRelogioPonto"));
    ASSERT_TRUE(clock);
    auto *frame = qobject_cast<QMdiSubWindow *>(clock->parentWidget());
    ASSERT_TRUE(frame);
    // Counts sub-windows that hold the clock, to show that asking again reuses the open one
    // instead of adding another.
    const auto clocks = [main] {
        int n = 0;
        for (QMdiSubWindow *window : main->workspace()->subWindowList())
            n += window->widget() && window->widget()->objectName() == QLatin1String("frmRelogioPonto");
        return n;
    };
    EXPECT_TRUE(frame->isMaximized());
    QWidget *viewport = main->workspace()->viewport();
    // The clock's minimum size fits the workspace viewport, so when maximised it needs no
    // scrolling at 1024×768.
    EXPECT_LE(clock->minimumSizeHint().height(), viewport->height());
    EXPECT_LE(clock->minimumSizeHint().width(), viewport->width());
    for (const char *name : {"cmdFechar", "cmdRegistar", "txtEmpregado", "lblDataExtenso"}) {
        QWidget *control = clock->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_TRUE(control) << name;
        // Each control's rectangle, mapped into viewport coordinates, must lie wholly inside the
        // viewport.
        const QRect where(control->mapTo(viewport, QPoint(0, 0)), control->size());
        EXPECT_TRUE(viewport->rect().contains(where)) << name;
    }
    ZvTest::saveScreenshot(main, QStringLiteral("clock-in-main-window"));

    // Asked again, the open clock comes forward as it was.
    main->runMenuItem(QStringLiteral("mnuRelogio"));
    EXPECT_EQ(clocks(), 1);
    EXPECT_TRUE(frame->isMaximized());

    // The QPointer becomes null once the sub-window is deleted.
    QPointer<QMdiSubWindow> gone(frame);
    QTest::mouseClick(clock->findChild<QPushButton *>(QStringLiteral("cmdFechar")), Qt::LeftButton);
    // Closing goes through deferred deletion; a second pass also handles a deleteLater that the
    // first pass posts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(clocks(), 0);
}

// With no closing password anywhere, the station asks for an administrator's login.
TEST_P(Station, WithoutPasswordsTheStationAsksForAnAdministrator)
{
    const QString clerk = newLogin(false);
    const QString boss = newLogin(true);
    Ui::WMenu *main = station();
    ASSERT_TRUE(main->findScreen(QStringLiteral("frmRelogioPonto")));
    // Arms a reply to the next password dialog: an empty login cancels it, and otherwise the login
    // and password are typed and accepted. It has to be armed before close, whose question runs in
    // a nested loop.
    const auto answer = [](const QString &login, const QString &password) {
        whenModal([login, password](QDialog *dialog) {
            auto *question = qobject_cast<Ui::FrmStandAlonePassword *>(dialog);
            ASSERT_TRUE(question && question->loginField());
            if (login.isEmpty()) {
                dialog->reject();
                return;
            }
            question->loginField()->setText(login);
            question->passwordField()->setText(password);
            dialog->accept();
        });
    };
    answer({}, {});
    EXPECT_FALSE(main->close()); // cancelled: the station stays
    answer(clerk, QStringLiteral("pw"));
    // A valid login without AdminTasks is refused with Acesso Negado.
    EXPECT_FALSE(main->close());
    answer(boss, QStringLiteral("errada"));
    // The administrator with a wrong password gets the login error; the cancel added no message,
    // hence two entries in all.
    EXPECT_FALSE(main->close());
    EXPECT_EQ(messages, QStringList({QStringLiteral("Acesso Negado!"), QStringLiteral("Login ou Password Incorrectos")}));
    EXPECT_TRUE(main->isVisible());

    // What the employee at the station sees when somebody presses the red button.
    whenModal([](QDialog *dialog) {
        ZvTest::saveScreen(QStringLiteral("kiosk-close-question"));
        dialog->reject();
    });
    // The close button leads to the same question, and rejecting it keeps the window.
    QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("cmdFechar")), Qt::LeftButton);
    EXPECT_TRUE(main->isVisible());

    answer(boss, QStringLiteral("pw"));
    EXPECT_TRUE(main->close());
}

// The clock's password kept by "zelvoranta-cli clock password" closes the station when the
// company has no closing password of its own; the company's comes first.
TEST_P(Station, TheStoredPasswordIsAsked)
{
    // With only the stored secret set, the dialog shows a password field and no login field, which
    // type asserts.
    AppSettings::setSecret(SettingKeys::Relogio, SettingKeys::ClockPassword, QStringLiteral("relogio"));
    const auto type = [](const QString &text) {
        whenModal([text](QDialog *dialog) {
            auto *password = qobject_cast<Ui::FrmStandAlonePassword *>(dialog);
            ASSERT_TRUE(password && !password->loginField()) << dialog->objectName().toStdString();
            password->passwordField()->setText(text);
            password->accept();
        });
    };
    Ui::WMenu *main = station();
    type(QStringLiteral("errada"));
    // A wrong password keeps the station open and shows Password Incorrecta.
    EXPECT_FALSE(main->close());
    EXPECT_EQ(messages, QStringList({QStringLiteral("Password Incorrecta!")}));
    type(QStringLiteral("relogio"));
    EXPECT_TRUE(main->close());

    // Configura may have no row, so the update is followed by an insert when the count is zero;
    // either way PassEncerra ends up holding the enciphered company password.
    Sql::exec(db, QStringLiteral("UPDATE Configura SET PassEncerra = ?"), {encipher(QStringLiteral("sair"))});
    if (Sql::scalar(db, QStringLiteral("SELECT count(*) FROM Configura")).toInt() == 0)
        Sql::exec(db, QStringLiteral("INSERT INTO Configura (PassEncerra) VALUES (?)"), {encipher(QStringLiteral("sair"))});
    // A new station after the first one closed: now the company password is checked first, so the
    // stored secret no longer closes it.
    main = station();
    type(QStringLiteral("relogio"));
    EXPECT_FALSE(main->close());
    type(QStringLiteral("sair"));
    EXPECT_TRUE(main->close());
}

ZV_DB_TEST_SUITE(Station);
