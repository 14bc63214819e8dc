#pragma once

#include "print/presentation.h"
#include "users/identity.h"

#include <QPageSize>
#include <QString>
#include <functional>
#include <memory>

namespace Zv {

struct MailSettings
{
    QString smtpServer, smtpLogin, smtpPassword, from;
};

struct FtpSettings
{
    QString server, user, password, path;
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
struct MainMod : Identity, Presentation
{
    MainMod();
    ~MainMod();
    MainMod(const MainMod &) = delete;
    MainMod &operator=(const MainMod &) = delete;

    // Server (the login, its connection and the open company are the identity's).
    QString server;     // as typed / stored: "sqlite:/dir" or "postgresql://host:port"
    QString generation; // which engine and version answered

    // Company.
    QString companiesList; // "code:code - name;" per company

    // Run mode.
    bool clockMode = false;
    QString clockType; // "0" time clock, "1" general panel, "2" access-manager panel
    bool clockOpensNacPanel = false;
    bool admin = false;

    MailSettings mail;
    FtpSettings ftp;
    bool gridLines = false;
    AccessManagerSettings nac;
    QPageSize defaultPaper = QPageSize(QPageSize::A4);
    QString defaultPrinter;

    QString appKey = QStringLiteral("9999999999");
    QString searchWildcard = QStringLiteral("%");

    // Fixed option lists ("key:label;").
    QString optMonths, optYears, optTables, optLineTerminators, optFieldSeparators, optExportTypes,
        optPaperSizes;

    // Hooks the user interface installs; the defaults suit command-line programs and tests.
    // alert: modal choice, returns the 1-based number of the button pressed.
    std::function<int(const QString &text, const QStringList &buttons)> alert;
    // Ends the process at once ("Terminar o Programa").
    std::function<void()> terminate;

    // Connects to a server with the given credentials (replaces the server object).
    void connect(const QString &serverText, const QString &name, const QString &pass,
                 bool integrated);
    // After a successful password change: reconnects with the new password, keeping what the
    // login was found to be.
    void adoptNewPassword(const QString &newPassword);
    int showAlert(const QString &text, const QStringList &buttons) const;
};

MainMod &mainMod();

} // namespace Zv
