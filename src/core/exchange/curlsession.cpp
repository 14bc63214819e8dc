/*
 * Wraps one libcurl easy handle for a single transfer. The constructor sets the library up once
 * per process, creates the handle and fixes its time limits, certificate checks and two callbacks
 * whose user data is the session itself. connectTo adds the URL, the TLS demand and the login.
 * During perform the two trampolines pass the progress and the moment the connection stands to the
 * functions given to onProgress and onConnected, and a false from either aborts the transfer.
 */
#include "exchange/curlsession.h"

#include <QUrl>
#include <mutex>

namespace Zv::Exchange::Internal {

namespace {

void initialiseOnce()
{
    // Each constructor calls this; std::call_once runs the global setup only the first time, even
    // when sessions are created on several threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Overwrites a secret before its memory is given back.
void wipe(QByteArray &bytes)
{
    // The bytes are zeroed before clear() releases the buffer, so the password does not stay
    // readable in freed memory.
    bytes.fill('\0');
    bytes.clear();
}

} // namespace

CurlSession::CurlSession()
{
    initialiseOnce();
    m_curl = curl_easy_init();
    // Without a handle no option is set; callers check valid() before they use the session.
    if (!m_curl)
        return;
    // The library writes its detailed message into this member array, which lives as long as the
    // handle.
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_error);
    // The library then uses no signals for its timeouts, which matters when transfers run off the
    // main thread.
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_VERBOSE, 0L);
    // Certificates and host names are checked (the library's defaults, stated so that nobody
    // wonders).
    curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops answering for a minute ends the transfer; a slow one does not.
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, 60L);
    // The trampolines are static because the library calls plain functions, and `this` is passed
    // as their data. Copying is deleted, so that pointer stays the session's own.
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &CurlSession::progressTrampoline);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
    // Progress callbacks are off by default; without this line the progress function would never
    // run and could never cancel.
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_PREREQFUNCTION, &CurlSession::prereqTrampoline);
    curl_easy_setopt(m_curl, CURLOPT_PREREQDATA, this);
}

CurlSession::~CurlSession()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
    wipe(m_password);
}

void CurlSession::connectTo(const Endpoint &endpoint, const QString &path, const QString &user,
                            const QString &password)
{
    m_url = endpoint.url().toUtf8() + path.toUtf8();
    curl_easy_setopt(m_curl, CURLOPT_URL, m_url.constData());
    const bool withLogin = !user.isEmpty();
    // Implicit TLS (smtps, ftps) needs no demand; otherwise the demand decides between asking
    // for TLS when offered and refusing to go on without it.
    const long useSsl = tlsDemand(endpoint, withLogin) == TlsDemand::Required ? CURLUSESSL_ALL
                                                                               : CURLUSESSL_TRY;
    curl_easy_setopt(m_curl, CURLOPT_USE_SSL, useSsl);
    if (withLogin) {
        m_user = user.toUtf8();
        // The password is kept in a member until the destructor wipes it.
        m_password = password.toUtf8();
        curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_user.constData());
        curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.constData());
    }
}

void CurlSession::onProgress(std::function<bool(qint64, qint64, qint64, qint64)> f)
{
    m_progress = std::move(f);
}

void CurlSession::onConnected(std::function<bool()> f)
{
    m_connected = std::move(f);
}

CURLcode CurlSession::perform()
{
    // The buffer is cleared first so that errorText never shows a message left over from an
    // earlier transfer.
    m_error[0] = '\0';
    return curl_easy_perform(m_curl);
}

QString CurlSession::errorText(CURLcode code) const
{
    const QString buffer = QString::fromUtf8(m_error).trimmed();
    // The buffer, when the library filled it, names the concrete cause; otherwise the generic text
    // for the code is used.
    return buffer.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : buffer;
}

int CurlSession::progressTrampoline(void *self, curl_off_t dlTotal, curl_off_t dlNow,
                                    curl_off_t ulTotal, curl_off_t ulNow)
{
    auto *session = static_cast<CurlSession *>(self);
    if (!session->m_progress)
        return 0;
    // A non-zero return makes the library abort with CURLE_ABORTED_BY_CALLBACK, which stoppedByUs
    // recognises. When no function is set, the transfer always goes on.
    return session->m_progress(dlNow, dlTotal, ulNow, ulTotal) ? 0 : 1;
}

int CurlSession::prereqTrampoline(void *self, char *, char *, int, int)
{
    auto *session = static_cast<CurlSession *>(self);
    // Aborting here ends the transfer after connecting but before the request is sent, also as
    // CURLE_ABORTED_BY_CALLBACK.
    if (session->m_connected && !session->m_connected())
        return CURL_PREREQFUNC_ABORT;
    return CURL_PREREQFUNC_OK;
}

QByteArray urlSegment(const QString &segment)
{
    // Only unreserved characters stay as they are, so "a/b c" becomes "a%2Fb%20c" and a segment
    // can never add a folder.
    return QUrl::toPercentEncoding(segment);
}

} // namespace Zv::Exchange::Internal
