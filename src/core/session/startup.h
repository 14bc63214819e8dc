#pragma once

#include "base/refusal.h"
#include "session/commandline.h"

#include <QPageSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QLockFile;

namespace Zv {

class CSql;

// Exit codes of the desktop program's maintenance actions (the updater reads them).
enum MaintenanceExit { MaintenanceDone = 0, MaintenanceRefused = 1, MaintenanceFailed = 3 };

using UpgradeFunction = std::function<void(CSql &sql, const QString &database)>;

// The product databases an ACT_DB run upgrades, in the server's order: the one named in the
// command line (names compared without case), or every database whose name begins with
// "Zelvoranta", the configuration database included.
QStringList maintenanceDatabases(const QStringList &serverDatabases, const QString &named);

// Runs a maintenance command line: "ACT_DB" upgrades the product databases of the server with
// upgrade(), "ACT_CHK" writes the version marker file in programFolder; any other action does
// nothing. Failures are shown through the application state's message hook. Returns the exit
// code; the caller always ends the process.
int runMaintenance(const CommandLine &command, const QString &programFolder,
                   const QString &executableName, const UpgradeFunction &upgrade);

// One running program per operating-system user: a lock file in the user's runtime folder,
// released when the holder ends (also when it dies).
class SingleInstance
{
public:
    // folder: where the lock lives (default: the user's runtime folder).
    explicit SingleInstance(const QString &folder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // False when another instance holds the lock.
    bool acquired() const { return m_acquired; }

    static QString message() { return QStringLiteral("Não pode Abrir duas vezes o Aplicativo"); }

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_acquired = false;
};

// What start-up learns of the default printer.
struct DefaultPrinter
{
    bool exists = false;
    QString name;
    std::optional<QPageSize> paper; // nothing when the printer does not say
};
// The default paper: the printer's when known, else A4. A printer whose paper cannot be read is
// told before going on (message); a machine without any printer, common on desktops that never
// print, is said once in the main window's status bar (note).
struct PaperChoice
{
    QPageSize paper;
    QString message;
    QString note;
};
PaperChoice choosePaper(const DefaultPrinter &printer);
inline const QString kMsgPaperUnknown =
    QStringLiteral("Não foi possivel detectar o papel definido na Impressora!\nVai ser utilizado o "
                   "formato A4 por defeito");
inline const QString kNoteNoPrinter =
    QStringLiteral("Sem impressora definida: formato A4 por defeito");
// The note start-up leaves for the main window's status bar; taking it clears it, so that it is
// said once.
void setPaperNote(const QString &note);
QString takePaperNote();

// The help manual: setting PathManual/pathManual (default the program's folder) + the
// executable's name + ".html".
QString helpManualPath(const QString &programFolder, const QString &executableName);

// Starts the clock command line: fills the application state (clock mode, server, login,
// company and its database "zelvoranta" + code), connects and checks that the login may open
// the configuration and the company database. An empty password field takes the password kept
// enciphered in the user's settings (Relogio/Password), else the environment variable
// ZELVORANTA_PASSWORD, so that it need not stand on a command line. Returns the refusal to show
// (critical) and end the program with, or nothing when the clock may start.
// A server out of reach still lets the clock start where mayStartOffline allows it.
std::optional<Refusal> startClock(const CommandLine &command);
// The clock was started while its server could not be reached (no login was checked).
bool clockStartedOffline();

} // namespace Zv
