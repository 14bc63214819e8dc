/*
 * Starts the program in one of three ways chosen from the parsed command line. A maintenance run
 * works with or without a display and always exits after runMaintenance. The clock mode opens the
 * main menu directly, and the normal mode opens the login window. Before either window, the shared
 * state receives option lists, mail and FTP settings, a single-instance lock, normalised regional
 * formats and the default printer and paper. The server object is reset before main returns from
 * the maintenance, clock-refusal and normal paths.
 */
#include "session/commandline.h"
#include "session/mainmod.h"
#include "session/optionlists.h"
#include "base/regional.h"
#include "users/secretsettings.h"
#include "session/startup.h"
#include "db/databases.h"
#include "ui/app/appicons.h"
#include "ui/app/frmlogin.h"
#include "ui/app/uihooks.h"
#include "ui/app/wmenu.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QPrinterInfo>
#include <memory>

using namespace Zv;

namespace {

// The default printer and its paper, as far as the system tells them.
DefaultPrinter defaultPrinter()
{
    // With no default printer an empty DefaultPrinter is returned; the paper is filled in only
    // when the system reports a valid page size.
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull())
        return {};
    DefaultPrinter found{true, printer.printerName(), std::nullopt};
    if (const QPageSize paper = printer.defaultPageSize(); paper.isValid())
        found.paper = paper;
    return found;
}

bool hasDisplay()
{
    // Any of the three variables counts as a display, so setting QT_QPA_PLATFORM alone is enough
    // to create a QApplication.
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
           || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

void readMailAndFtpSettings(MainMod &state)
{
    using AppSettings::secret;
    using AppSettings::value;
    state.mail.smtpServer = value(SettingKeys::Email, QStringLiteral("SMTPServer"));
    state.mail.smtpLogin = value(SettingKeys::Email, QStringLiteral("SMTPLogin"));
    // Passwords are read through secret rather than value.
    state.mail.smtpPassword = secret(SettingKeys::Email, QStringLiteral("SMTPPassword"));
    state.mail.from = value(SettingKeys::Email, QStringLiteral("SMTPFrom"));
    state.ftp.server = value(SettingKeys::Ftp, QStringLiteral("FTPServer"));
    state.ftp.user = value(SettingKeys::Ftp, QStringLiteral("FTPUser"));
    state.ftp.password = secret(SettingKeys::Ftp, QStringLiteral("FTPPwd"));
    state.ftp.path = value(SettingKeys::Ftp, QStringLiteral("FTPPath"));
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    // argv[0], the program path, is left out.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine maintenance = parseCommandLine(joinArguments(arguments));

    // Maintenance actions run for an updater, possibly without a desktop; the process always ends.
    if (maintenance.mode == CommandLine::Mode::Maintenance) {
        // Held through the base type so either application kind fits; it is destroyed on return,
        // after the server object was reset.
        std::unique_ptr<QCoreApplication> app;
        if (hasDisplay()) {
            app = std::make_unique<QApplication>(argc, argv);
            Ui::installGuiHooks();
        } else {
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
        QCoreApplication::setOrganizationName(QStringLiteral("Zelvoranta"));
        QCoreApplication::setApplicationName(QStringLiteral("Zelvoranta"));
        const QFileInfo exe(QCoreApplication::applicationFilePath());
        const int result =
            runMaintenance(maintenance, exe.absolutePath(), exe.completeBaseName(),
                           [](CSql &sql, const QString &database) { Databases::upgrade(sql, database); });
        // Connections close while this thread's connection list still exists.
        mainMod().sql.reset();
        return result;
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zelvoranta"));
    QApplication::setApplicationName(QStringLiteral("Zelvoranta"));
    QApplication::setWindowIcon(Ui::programIcon());
    Ui::installGuiHooks();
    // Read again without the options Qt took for itself (-platform, -style, …).
    const CommandLine command = parseCommandLine(joinArguments(QApplication::arguments().mid(1)));

    MainMod &state = mainMod();
    // The current year is handed to the option lists.
    initOptionLists(state, QDate::currentDate().year());
    readMailAndFtpSettings(state);

    // The instance lock is held for the whole of main; a second copy shows the message and exits
    // with 1.
    SingleInstance instance;
    if (!instance.acquired()) {
        state.showMessage(MessageKind::Critical, SingleInstance::message());
        return 1;
    }

    // The program's own formats; the desktop's settings stay as they are.
    state.regional = normaliseRegionalFormats(systemRegionalFormats());

    const DefaultPrinter printer = defaultPrinter();
    // The chosen paper may differ from the printer's; its note is kept and any message is shown
    // once as information.
    const PaperChoice paper = choosePaper(printer);
    state.defaultPrinter = printer.name;
    state.defaultPaper = paper.paper;
    setPaperNote(paper.note);
    if (!paper.message.isEmpty())
        state.showMessage(MessageKind::Information, paper.message);

    if (command.mode == CommandLine::Mode::Clock) {
        // A refused clock start shows its message and exits with 1 without opening a window.
        if (const auto refusal = startClock(command)) {
            state.showMessage(refusal->kind, refusal->text, refusal->title);
            state.sql.reset();
            return 1;
        }
        auto *main = new Ui::WMenu;
        main->showMaximized();
    } else {
        state.clockMode = false;
        auto *login = new Ui::FrmLogin;
        login->show();
    }
    const int result = app.exec();
    state.sql.reset(); // see above: before the thread's connection list goes
    return result;
}
