/*
 * Lists the server folder or receives one file from it over FTP. Each public call builds a Run and
 * a fresh CurlSession. Run::prepare checks the settings, reports Connecting and wires the
 * session's callbacks, and Run::ended turns a failed transfer into a result. The Run holds
 * references to the client's settings and to the caller's progress function, so it lives only for
 * the call. Received bytes go either into a QByteArray through appendTo or into a QSaveFile
 * through writeTo and its Sink.
 */
#include "exchange/ftpclient.h"

#include "exchange/curlsession.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <optional>

namespace Zv::Exchange {

namespace {

using Internal::CurlSession;

// The folder of the settings as a URL path ending in "/": each segment percent-encoded; a
// folder written from the root ("/pub") starts at the root, any other at the login's folder.
QString folderPath(const QString &folder)
{
    QString path = QStringLiteral("/");
    const QString trimmed = folder.trimmed();
    // A leading "/" becomes "%2F" after the URL's first slash. For example, "/pub" gives
    // "/%2Fpub/", "in/out" gives "/in/out/", and an empty folder gives just "/".
    if (trimmed.startsWith(QLatin1Char('/')))
        path += QStringLiteral("%2F");
    // Empty segments are skipped, so "a//b/" gives the same path as "a/b".
    for (const QString &segment : trimmed.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        path += QString::fromLatin1(Internal::urlSegment(segment)) + QLatin1Char('/');
    return path;
}

size_t appendTo(char *data, size_t size, size_t count, void *target)
{
    // Every chunk is kept, and returning the full size tells the library that all of it was taken.
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// Lets download() tell, after the transfer, whether the failure was the local write rather than
// the server.
struct Sink
{
    QSaveFile *file;
    bool failed = false;
};

size_t writeTo(char *data, size_t size, size_t count, void *target)
{
    auto *sink = static_cast<Sink *>(target);
    const qint64 n = qint64(size * count);
    // A short or failed write marks the sink, so download() reports a write error on the local
    // file instead of a receive error.
    if (sink->file->write(data, n) != n) {
        sink->failed = true;
        return 0; // the library stops with a write error
    }
    return size * count;
}

// State of one client call: m_connected and m_stop, set from the session's callbacks, decide how a
// failed transfer is reported.
class Run
{
public:
    Run(const FtpServerSettings &settings, const FtpClient::Progress &progress)
        : m_settings(settings), m_progress(progress)
    {
    }

    // A false from the caller sets m_stop. The progress callback then keeps returning false, and
    // ended() reports a cancel. Without a progress function the call always goes on.
    bool report(const QString &status, qint64 bytes = 0, qint64 total = 0)
    {
        if (!m_progress || m_progress({status, bytes, total}))
            return true;
        m_stop = true;
        return false;
    }
    FtpResult failed(const QString &message, const QString &detail = {}) const
    {
        FtpResult result;
        result.message = message;
        result.detail = detail;
        return result;
    }
    // Reports Cancelling and ignores the answer; the result has neither ok nor a message set.
    FtpResult cancelled()
    {
        if (m_progress)
            m_progress({FtpTexts::Cancelling, 0, 0});
        FtpResult result;
        result.cancelled = true;
        return result;
    }

    // Sets the session up for a path below the folder; an empty result when it may go on.
    std::optional<FtpResult> prepare(CurlSession &session, const QString &name)
    {
        // The checks run from the cheapest up: an empty server, an unparsable one, then a handle
        // the library could not create. Connecting is reported only after all of them pass.
        if (m_settings.server.trimmed().isEmpty())
            return failed(FtpTexts::NoServer);
        const Endpoint endpoint = parseEndpoint(m_settings.server, Protocol::Ftp);
        if (!endpoint.valid)
            return failed(FtpTexts::CannotConnect,
                          QStringLiteral("Servidor de FTP inválido: ") + m_settings.server.trimmed());
        if (!session.valid())
            return failed(FtpTexts::CannotConnect);
        if (!report(FtpTexts::Connecting))
            return cancelled();
        session.connectTo(endpoint,
                          folderPath(m_settings.path) + QString::fromLatin1(Internal::urlSegment(name)),
                          m_settings.user.trimmed(), m_settings.password);
        // Passive mode (the library's default; the server's address in its answer is not
        // trusted, its control connection's is used).
        curl_easy_setopt(session.handle(), CURLOPT_FTP_SKIP_PASV_IP, 1L);
        // Both callbacks capture this Run. They run only inside perform(), which returns before
        // the Run goes away.
        session.onConnected([this] {
            // From here on, a failure counts as the step's own (stepFailure) rather than
            // CannotConnect.
            m_connected = true;
            return report(m_next);
        });
        session.onProgress([this](qint64 downNow, qint64 downTotal, qint64, qint64) {
            // Progress from before the connection is not shown. Once a stop is asked for, every
            // later call returns false so the library aborts.
            if (!m_connected || m_stop)
                return !m_stop;
            // Only the download figures are reported, since this client only receives.
            return report(m_next, downNow, downTotal);
        });
        return std::nullopt;
    }

    // The failure of a transfer that stopped: cancelled, not connected, or the step's own.
    FtpResult ended(CurlSession &session, CURLcode code, const QString &stepFailure)
    {
        // Both conditions must hold: an abort by callback counts as a cancel only when the user
        // asked for it, and a stop flag met by another error is reported as that error.
        if (m_stop && CurlSession::stoppedByUs(code))
            return cancelled();
        return failed(m_connected ? stepFailure : FtpTexts::CannotConnect, session.errorText(code));
    }

    // Set by the caller before prepare(). It is reported when the connection stands and again with
    // each progress call.
    QString m_next; // the status once connected

private:
    const FtpServerSettings &m_settings;
    const FtpClient::Progress &m_progress;
    bool m_connected = false;
    bool m_stop = false;
};

} // namespace

FtpClient::FtpClient(FtpServerSettings settings) : m_settings(std::move(settings)) {}

FtpClient FtpClient::forCompany(const QSqlDatabase &company)
{
    return FtpClient(ftpSettings(company));
}

bool FtpClient::isPlainFileName(const QString &name)
{
    // Names longer than 255 characters are refused, and so are "." and "..", which would name the
    // folder itself or its parent.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.size() > 255)
        return false;
    // Either platform's separator, or ":" as a Windows drive, would let the name leave the target
    // folder.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            return false;
    return true;
}

FtpResult FtpClient::list(const Progress &progress) const
{
    Run run(m_settings, progress);
    run.m_next = FtpTexts::Listing;
    CurlSession session;
    // An empty name leaves the URL at the folder ending in "/", which the library lists.
    if (std::optional<FtpResult> stop = run.prepare(session, QString()))
        return *stop;
    QByteArray listing;
    // Names only, with no sizes or dates, so each line of the answer holds one name.
    curl_easy_setopt(session.handle(), CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(session.handle(), CURLOPT_WRITEFUNCTION, &appendTo);
    curl_easy_setopt(session.handle(), CURLOPT_WRITEDATA, &listing);
    const CURLcode code = session.perform();
    if (code != CURLE_OK)
        return run.ended(session, code, FtpTexts::CannotList);
    FtpResult result;
    result.ok = true;
    for (const QString &line : QString::fromUtf8(listing).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // trimmed() also drops the "\r" of CR LF line ends.
        QString name = line.trimmed();
        // Some servers answer with the folder in front of each name.
        name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
        // Names that are not plain, "." and ".." among them, are left out without an error.
        if (isPlainFileName(name))
            result.names << name;
    }
    return result;
}

FtpResult FtpClient::download(const QString &name, const QString &folder, const Progress &progress) const
{
    Run run(m_settings, progress);
    // The name is checked before any connection, so a bad name never reaches the URL or the local
    // path.
    if (!isPlainFileName(name))
        return run.failed(FtpTexts::BadName + name);
    // As the name holds no separator, the file lands directly inside folder.
    const QString target = QDir(folder).absoluteFilePath(name);
    run.m_next = FtpTexts::Receiving + name;
    CurlSession session;
    if (std::optional<FtpResult> stop = run.prepare(session, name))
        return *stop;
    // Written beside the target under a temporary name, renamed on commit.
    QSaveFile file(target);
    // The file is opened only after prepare succeeds, so a failed check leaves nothing on disk.
    if (!file.open(QIODevice::WriteOnly))
        return run.failed(FtpTexts::CannotWrite + QDir::toNativeSeparators(target), file.errorString());
    Sink sink{&file};
    curl_easy_setopt(session.handle(), CURLOPT_WRITEFUNCTION, &writeTo);
    curl_easy_setopt(session.handle(), CURLOPT_WRITEDATA, &sink);
    const CURLcode code = session.perform();
    if (code != CURLE_OK) {
        // The temporary file is discarded, so the target stays as it was.
        file.cancelWriting();
        // Checked first: a failed local write also ends the transfer with an error code, which
        // ended() would otherwise report as a receive failure.
        if (sink.failed)
            return run.failed(FtpTexts::CannotWrite + QDir::toNativeSeparators(target), file.errorString());
        return run.ended(session, code, FtpTexts::CannotReceive + name);
    }
    // commit() renames the complete temporary file to the target name; if that fails, the failure
    // is reported against the target path.
    if (!file.commit())
        return run.failed(FtpTexts::CannotWrite + QDir::toNativeSeparators(target), file.errorString());
    FtpResult result;
    result.ok = true;
    result.file = target;
    return result;
}

QStringList matchingNames(const QStringList &names, const QString &pattern)
{
    // Matching ignores case, so "WZ*.zip" takes "wz01.ZIP".
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    QStringList matching;
    for (const QString &name : names)
        if (re.match(name).hasMatch())
            matching << name;
    // Sorted without regard to case, so the server's order does not matter to the caller.
    std::sort(matching.begin(), matching.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return matching;
}

} // namespace Zv::Exchange
