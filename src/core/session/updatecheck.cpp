#include "session/updatecheck.h"

#include "db/settings.h"
#include "version.h"

#include <QFile>

namespace Zv {

QString newestAvailableVersion()
{
    const QString path =
        AppSettings::value(QStringLiteral("Update"), QStringLiteral("VersionFile")).trimmed();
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

} // namespace Zv
