#pragma once

#include "db/csql.h"

#include <QPageSize>
#include <QString>
#include <functional>
#include <memory>

namespace Zv::Reports {
class ReportDocument;
enum class ReportOutput : int;
} // namespace Zv::Reports

namespace Zv {

enum class MessageKind { Information, Warning, Critical };

struct MailSettings
{
    QString smtpServer, smtpLogin, smtpPassword, from;
};

struct FtpSettings
{
    QString server, user, password, path;
};

// The program's own date and number formats (normalised from the desktop's, never changing them).
struct RegionalFormats
{
    QString decimalSeparator = QStringLiteral(".");
    QString thousandsSeparator = QStringLiteral(",");
    int digitGrouping = 3;
    QString shortDateFormat = QStringLiteral("dd-MM-yyyy");
    QString dateSeparator = QStringLiteral("-");
    QString timeSeparator = QStringLiteral(":");
};

// Access-manager terminal settings of the company (read when the main window loads).
struct AccessManagerSettings
{
    int port = 0;
    QString ipAddress, adminPassword;
    int pollInterval = 0;
    QString sqlServer, sqlLogin, sqlPassword, newServer;
    int securityLevel = 0;
};

// The process-wide application state: one object, shared by every part of the program.
struct MainMod
{
    // Server and login.
    QString server;              // as typed / stored: "sqlite:/dir" or "postgresql://host:port"
    QString login;
    QString password;            // kept in memory only
    bool winAuth = false;        // integrated OS-account authentication
    QString loginName;           // the name the server knows the login by (the OS account when integrated)
    bool sysAdmin = false;       // the login is a server administrator (read at login)
    QString generation;          // which engine and version answered
    std::unique_ptr<CSql> sql;   // the server object of the current login

    // Company.
    QString companyCode, companyName, companyDbName;
    QString companiesList;       // "code:code - name;" per company

    // Run mode.
    bool clockMode = false;
    QString clockType;           // "0" time clock, "1" general panel, "2" access-manager panel
    bool clockOpensNacPanel = false;
    bool admin = false;

    int lastErrorNumber = 0;
    QString lastErrorDescription;

    MailSettings mail;
    FtpSettings ftp;
    RegionalFormats regional;
    bool gridLines = false;
    AccessManagerSettings nac;
    QPageSize defaultPaper = QPageSize(QPageSize::A4);
    QString defaultPrinter;

    QString appKey = QStringLiteral("9999999999");
    QString searchWildcard = QStringLiteral("%");

    // Fixed option lists ("key:label;").
    QString optMonths, optYears, optTables, optLineTerminators, optFieldSeparators,
        optExportTypes, optPaperSizes;

    // Hooks the user interface installs; the defaults suit command-line programs and tests.
    // alert: modal choice, returns the 1-based number of the button pressed.
    std::function<int(const QString &text, const QStringList &buttons)> alert;
    std::function<void(MessageKind kind, const QString &title, const QString &text)> message;
    // Ends the process at once ("Terminar o Programa").
    std::function<void()> terminate;
    // Shows a finished report in the preview window or sends it to the printer; false when the
    // output failed (the user has been told).
    std::function<bool(const std::shared_ptr<const Reports::ReportDocument> &document,
                       Reports::ReportOutput output)>
        presentReport;

    // Connects to a server with the given credentials (replaces the server object).
    void connect(const QString &serverText, const QString &name, const QString &pass,
                 bool integrated);
    Credentials credentials() const { return {login, password, winAuth}; }
    void setLastError(int number, const QString &description);
    // "number\ndescription" of the last connection error.
    QString lastErrorMessage() const;
    void showMessage(MessageKind kind, const QString &text, const QString &title = {}) const;
    int showAlert(const QString &text, const QStringList &buttons) const;
};

MainMod &mainMod();

} // namespace Zv
