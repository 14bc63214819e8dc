/*
 * Reports this program's version and build time, and finds the newest version on offer, read from
 * a local file or an HTTP(S) address named in the Update settings. checkForUpdate fills an
 * UpdateCheck step by step and returns it early, with error set, at the first failure.
 * isLaterVersion and UpdateCheck::newer compare versions through versionParts, which turns only
 * well-formed texts into four numbers.
 */
#include "session/updatecheck.h"

#include "db/settings.h"
#include "version.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace Zv {

namespace {

const QString kSection = QStringLiteral("Update");

// The first line of a version text, at most 200 characters of it.
QString firstLine(const QByteArray &text)
{
    // Bytes past the first 200 are dropped before decoding, so a long answer never yields a long
    // version text.
    return QString::fromUtf8(text.left(200)).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// Turns "1.2.10" into 1,2,10,0: one to four dot-separated groups of one to six digits, padded with
// zeros to four so that lists of different lengths compare position by position. Any other text, a
// leading "v" or inner spaces included, gives an empty list. Six digits keep each group within
// int.
QList<int> versionParts(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,6}(\\.\\d{1,6}){0,3}$"));
    if (!pattern.match(text).hasMatch())
        return {};
    QList<int> parts;
    for (const QString &part : text.split(QLatin1Char('.')))
        parts << part.toInt();
    while (parts.size() < 4)
        parts << 0;
    return parts;
}

} // namespace

QString newestAvailableVersion()
{
    const QString path = AppSettings::value(kSection, QStringLiteral("VersionFile")).trimmed();
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readLine(200)).trimmed();
}

QString programVersionText()
{
    return QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

QString programBuildDate()
{
    // __DATE__ pads a one-digit day with an extra space, which simplified() collapses so that the
    // "d" format matches; when parsing still fails, the macro text is shown as it is.
    const QDateTime built = QDateTime::fromString(QStringLiteral(__DATE__ " " __TIME__).simplified(),
                                                  QStringLiteral("MMM d yyyy hh:mm:ss"));
    return built.isValid() ? built.toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                           : QStringLiteral(__DATE__ " " __TIME__);
}

bool isLaterVersion(const QString &a, const QString &b)
{
    const QList<int> x = versionParts(a.trimmed()), y = versionParts(b.trimmed());
    return !x.isEmpty() && !y.isEmpty() && x > y;
}

bool UpdateCheck::newer() const
{
    return isLaterVersion(newest, current);
}

UpdateCheck checkForUpdate(int timeoutMs)
{
    UpdateCheck check;
    check.current = programVersionText();
    check.downloadUrl = AppSettings::value(kSection, QStringLiteral("DownloadUrl")).trimmed();
    const QString file = AppSettings::value(kSection, QStringLiteral("VersionFile")).trimmed();
    const QString address = AppSettings::value(kSection, QStringLiteral("VersionUrl")).trimmed();
    QString text;
    if (!file.isEmpty()) {
        check.source = file;
        QFile source(file);
        if (!source.open(QIODevice::ReadOnly)) {
            check.error = QStringLiteral("Não foi possível ler %1: %2").arg(file, source.errorString());
            return check;
        }
        text = firstLine(source.read(200));
    } else if (!address.isEmpty()) {
        check.source = address;
        const QUrl url(address);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            check.error = QStringLiteral("Endereço inválido: %1").arg(address);
            return check;
        }
        QNetworkAccessManager network;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(timeoutMs);
        QNetworkReply *reply = network.get(request);
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        // The timer aborts a reply that takes too long; abort still emits finished, which ends the
        // loop.
        QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
        if (reply->error() != QNetworkReply::NoError) {
            // A single-shot timer is no longer active once it has fired, so an inactive timer
            // means the wait ran out: with 5000 ms the message reads 5 seconds. Otherwise the
            // network's own error text is shown.
            check.error = timer.isActive() ? reply->errorString()
                                           : QStringLiteral("Sem resposta de %1 em %2 segundos")
                                                 .arg(address)
                                                 .arg(timeoutMs / 1000.0);
            delete reply;
            return check;
        }
        // Only the version's line is read, whatever the answer holds.
        text = firstLine(reply->read(200));
        delete reply;
    } else {
        check.error = QStringLiteral("Verificação de actualizações não configurada.");
        return check;
    }
    // Both sources end here: text that is not a version leaves newest empty and names the source
    // in error.
    if (versionParts(text).isEmpty()) {
        check.error = QStringLiteral("Versão ilegível em %1.").arg(check.source);
        return check;
    }
    check.newest = text;
    return check;
}

} // namespace Zv
