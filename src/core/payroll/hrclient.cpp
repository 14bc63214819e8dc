/*
 * Posts one punch to the HR system as a compact JSON object and turns the reply into an HrAnswer.
 * send checks the address, builds the body and the request, then blocks in a local event loop
 * until the reply finishes or the deadline timer aborts it. The reply is then judged in a fixed
 * order: timeout, no HTTP status, status outside 2xx, network error, malformed body, then overlong
 * key. Every outcome other than a usable key goes through failure(), so callers see one shape for
 * all of them.
 */
#include "payroll/hrclient.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace Zv {

HttpHrClient::HttpHrClient(const QUrl &baseUrl, const QString &token, int timeoutMs)
    : m_url(baseUrl), m_token(token), m_timeoutMs(timeoutMs)
{
}

namespace {

// The answer has failed set and an empty chave, so callers must test failed before reading chave.
HrAnswer failure(const QString &reason)
{
    return {QString(), true, reason};
}

QUrl punchesUrl(const QUrl &base)
{
    QUrl url = base;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/picagens"));
    return url;
}

} // namespace

HrAnswer HttpHrClient::send(const HrPunch &punch)
{
    // Only http and https addresses are posted to; any other scheme, or an unparsable address,
    // fails before any request is built.
    if (!m_url.isValid() || (m_url.scheme() != QLatin1String("https") && m_url.scheme() != QLatin1String("http")))
        return failure(QStringLiteral("Endereço inválido: %1").arg(m_url.toString()));

    QJsonObject body;
    body.insert(QStringLiteral("utilizador"), punch.utilizador);
    body.insert(QStringLiteral("perfil"), punch.perfil);
    body.insert(QStringLiteral("terminal"), punch.terminal);
    body.insert(QStringLiteral("empregado"), punch.empregado);
    body.insert(QStringLiteral("dataHora"), punch.dataHora.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    body.insert(QStringLiteral("id"), punch.id);

    QNetworkAccessManager manager;
    QNetworkRequest request(punchesUrl(m_url));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    if (!m_token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
    // A redirect would carry the token elsewhere: none is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply *reply = manager.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool late = false;
    // The timer's handler marks the wait as late and aborts the reply; the abort finishes the
    // reply, and finished quits the loop.
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        late = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(m_timeoutMs);
    // A reply that has already finished would never signal the loop again, so exec is skipped and
    // the wait cannot hang.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();

    // The reply is deleted on every return below, while manager, which is declared earlier, still
    // exists.
    const std::unique_ptr<QNetworkReply> owner(reply);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Tested before the status: an aborted reply carries no status and would otherwise report only
    // the abort's error text. With the default 30000 ms, the message reads 30 seconds.
    if (late)
        return failure(QStringLiteral("Sem resposta em %1 segundos").arg(m_timeoutMs / 1000.0));
    // No status means no HTTP answer came back at all, so the network layer's own error text is
    // the reason.
    if (!status.isValid())
        return failure(reply->errorString());
    const int code = status.toInt();
    // A 3xx answer also ends here, because redirects are left unfollowed.
    if (code < 200 || code > 299)
        return failure(QStringLiteral("HTTP %1").arg(code));
    if (reply->error() != QNetworkReply::NoError)
        return failure(reply->errorString());

    QJsonParseError parseError;
    const QJsonDocument answer = QJsonDocument::fromJson(reply->readAll(), &parseError);
    const QJsonValue chave = answer.object().value(QStringLiteral("chave"));
    if (parseError.error != QJsonParseError::NoError || !answer.isObject()
        || !(chave.isString() || chave.isNull() || chave.isDouble()))
        return failure(QStringLiteral("Resposta inválida"));
    // A numeric key is written as a whole number, so 4711.0 becomes "4711". A null key becomes
    // empty, which the caller counts as a refused punch. A text key is trimmed.
    const QString key = chave.isDouble() ? QString::number(qint64(chave.toDouble())) : chave.toString().trimmed();
    // The length is checked after trimming, so surrounding blanks do not count toward the limit.
    if (key.size() > kMaxKeyLength)
        return failure(QStringLiteral("Chave com mais de %1 caracteres: %2").arg(kMaxKeyLength).arg(key));
    return {key, false, {}};
}

} // namespace Zv
