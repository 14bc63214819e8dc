#pragma once

#include "db/sqldialect.h"

#include <QString>
#include <optional>

namespace Zv {

// Where the data lives: "sqlite:/path/to/datadir" or "postgresql://[user[:password]@]host[:port]"
// (an empty host or a host starting with "/" means the Unix socket folder; "?dbprefix=p_" keeps
// this installation's databases apart from others on a shared server).
struct ServerUrl
{
    Engine engine = Engine::Sqlite;
    QString dataDir;    // SQLite
    QString host;       // PostgreSQL: name, address or socket folder
    int port = 5432;
    QString user;       // PostgreSQL credentials carried by the URL (tests, scripts)
    QString password;
    QString dbPrefix;

    // Parses a server text; an empty text is the default embedded data directory.
    static std::optional<ServerUrl> parse(const QString &text, QString *error = nullptr);
    static QString defaultDataDir();
    // The server as shown to users and stored in settings (never with the password).
    QString display() const;
    bool isUnixSocket() const { return host.isEmpty() || host.startsWith(QLatin1Char('/')); }
};

} // namespace Zv
