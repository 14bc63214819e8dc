#pragma once

#include "exchange/transfersettings.h"

#include <QByteArray>
#include <QString>
#include <curl/curl.h>
#include <functional>

namespace Zv::Exchange::Internal {

// One libcurl transfer for the mail sender and the FTP client: the connection's options set in
// one place (TLS demand, certificates checked, credentials as options, time limits) and the
// transfer's progress handed to a function that may stop it.
class CurlSession
{
public:
    CurlSession();
    ~CurlSession();
    CurlSession(const CurlSession &) = delete;
    CurlSession &operator=(const CurlSession &) = delete;

    bool valid() const { return m_curl != nullptr; }
    CURL *handle() const { return m_curl; }

    // The server, the TLS it demands and the login (nothing is sent when the user is empty).
    void connectTo(const Endpoint &endpoint, const QString &path, const QString &user,
                   const QString &password);
    // Called while the transfer runs (down/up: bytes done and expected); false stops it.
    void onProgress(std::function<bool(qint64 downNow, qint64 downTotal, qint64 upNow, qint64 upTotal)> f);
    // Called once the connection (TLS and login included) stands, before the request; false stops.
    void onConnected(std::function<bool()> f);

    CURLcode perform();
    // The library's words for the last failure (its error buffer, else the code's text).
    QString errorText(CURLcode code) const;
    // Whether the failure is ours: the progress or connected function asked to stop.
    static bool stoppedByUs(CURLcode code)
    {
        return code == CURLE_ABORTED_BY_CALLBACK;
    }

private:
    static int progressTrampoline(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                                  curl_off_t ulNow);
    static int prereqTrampoline(void *self, char *, char *, int, int);

    CURL *m_curl = nullptr;
    char m_error[CURL_ERROR_SIZE] = {};
    QByteArray m_url, m_user, m_password;
    std::function<bool(qint64, qint64, qint64, qint64)> m_progress;
    std::function<bool()> m_connected;
};

// A path segment for a URL (percent-encoded, "/" included).
QByteArray urlSegment(const QString &segment);

} // namespace Zv::Exchange::Internal
