/*
 * Helpers the attendance screens share: the company connection, display formats for dates and
 * hours, and database error messages.
 */
#include "ui/engine/enginescreens.h"

#include "base/enginetime.h"
#include "db/csql.h"
#include "db/dberror.h"
#include "session/mainmod.h"
#include "ui/common/servererror.h"

namespace Zv::EngineScreens {

QSqlDatabase companyDb()
{
    return mainMod().sql->database(mainMod().companyDbName);
}

QString dataEcra(const QString &iso)
{
    const QDate d = EngineTime::parseDate(iso);
    return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : QString();
}

QString horas(Decimal4 d)
{
    // For 1.5 hours, 1.5 × 60 = 90 is rounded to whole units and divided by the fixed scale, which
    // gives 90 minutes, shown as 01:30.
    const qint64 minutos = (d * 60).rounded(0).units() / Decimal4::Scale;
    return QStringLiteral("%1:%2")
        .arg(minutos / 60, 2, 10, QLatin1Char('0'))
        .arg(qAbs(minutos % 60), 2, 10, QLatin1Char('0'));
}

void mostraErro(const DbError &e)
{
    Ui::showDbError(nullptr, e);
}

} // namespace Zv::EngineScreens
