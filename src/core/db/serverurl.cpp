#include "db/serverurl.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace Zv {

QString ServerUrl::defaultDataDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Zelvoranta/data"));
}

std::optional<ServerUrl> ServerUrl::parse(const QString &input, QString *error)
{
    const QString text = input.trimmed();
    // The message is stored only when the caller passed an error pointer.
    auto fail = [&](const QString &why) -> std::optional<ServerUrl> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    ServerUrl url;
    if (text.isEmpty()) {
        url.dataDir = defaultDataDir();
        return url;
    }
    if (text.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        QString path = text.mid(7);
        if (path.startsWith(QLatin1String("//")))
            path = path.mid(2);
        if (path.isEmpty())
            return fail(QStringLiteral("Falta a pasta de dados em \"%1\"").arg(text));
        // "~/dados" expands to the home folder plus "/dados". A relative path is resolved against
        // the current working directory.
        if (path.startsWith(QLatin1String("~/")))
            path = QDir::homePath() + path.mid(1);
        url.dataDir = QDir::cleanPath(QDir(path).absolutePath());
        return url;
    }
    if (text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        const QUrl parsed(text, QUrl::StrictMode);
        if (!parsed.isValid())
            return fail(QStringLiteral("Servidor inválido: \"%1\"").arg(text));
        url.engine = Engine::Postgres;
        url.host = parsed.host(QUrl::FullyDecoded);
        // With no host, a path other than "/" is taken as the socket folder.
        if (url.host.isEmpty() && !parsed.path().isEmpty() && parsed.path() != QLatin1String("/"))
            url.host = parsed.path(QUrl::FullyDecoded); // postgresql:///var/run/postgresql
        url.port = parsed.port(5432);
        url.user = parsed.userName(QUrl::FullyDecoded);
        url.password = parsed.password(QUrl::FullyDecoded);
        const QUrlQuery query(parsed);
        url.dbPrefix = query.queryItemValue(QStringLiteral("dbprefix")).toLower();
        // A "port" query item overrides the port in the URL. A non-numeric value gives 0.
        if (query.hasQueryItem(QStringLiteral("port")))
            url.port = query.queryItemValue(QStringLiteral("port")).toInt();
        // After lower-casing, only ASCII letters, digits and "_" are accepted: "p_1" passes, "p-1"
        // fails.
        for (QChar c : url.dbPrefix)
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
                return fail(QStringLiteral("Prefixo de bases de dados inválido: \"%1\"").arg(url.dbPrefix));
        return url;
    }
    return fail(QStringLiteral("Servidor desconhecido: \"%1\" (use sqlite:/pasta ou "
                               "postgresql://servidor:porta)")
                    .arg(text));
}

QString ServerUrl::display() const
{
    if (engine == Engine::Sqlite)
        return QStringLiteral("sqlite:") + dataDir;
    QUrlQuery query;
    QString text;
    if (isUnixSocket()) {
        // A socket folder is a path, not a host QUrl can hold, so it is appended as raw text and a
        // non-default port travels as a query item.
        text = QStringLiteral("postgresql://") + host;
        if (port != 5432)
            query.addQueryItem(QStringLiteral("port"), QString::number(port));
    } else {
        QUrl url;
        url.setScheme(QStringLiteral("postgresql"));
        url.setHost(host);
        if (port != 5432)
            url.setPort(port);
        text = url.toString();
    }
    if (!dbPrefix.isEmpty())
        query.addQueryItem(QStringLiteral("dbprefix"), dbPrefix);
    return query.isEmpty() ? text : text + QLatin1Char('?') + query.toString();
}

} // namespace Zv
