#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

namespace Zv {

// One punch as the HR system (Sigrhara) takes it.
struct HrPunch
{
    QString utilizador; // the Sigrhara user of the sending login
    QString perfil;     // and its profile
    QString terminal;   // Sigrhara's terminal number
    QString empregado;  // employee code or export code
    QDateTime dataHora; // the punch's instant
    QString id;         // the punch's GUID
};

// What the HR system answered: its key for the punch (empty when it refused it, the punch waits
// for the next run), or a failure that ends the run.
struct HrAnswer
{
    QString chave;
    bool failed = false;
    QString reason; // why, when failed
};

// The HR system's client: one call per punch.
class HrClient
{
public:
    virtual ~HrClient() = default;
    virtual HrAnswer send(const HrPunch &punch) = 0;
};

// The HR system over HTTP: POST <url>/picagens with the punch as a JSON object, the token as a
// Bearer credential; a 2xx answer carries {"chave": …}. TLS certificates are verified (Qt's
// default, never relaxed). Waits in a local event loop, at most `timeoutMs`.
class HttpHrClient : public HrClient
{
public:
    static constexpr int kTimeoutMs = 30000;
    // The longest key MovHorario.SigrharaPK holds; a longer one is a failure, never cut.
    static constexpr int kMaxKeyLength = 20;

    HttpHrClient(const QUrl &baseUrl, const QString &token, int timeoutMs = kTimeoutMs);
    HrAnswer send(const HrPunch &punch) override;

private:
    QUrl m_url;
    QString m_token;
    int m_timeoutMs;
};

} // namespace Zv
