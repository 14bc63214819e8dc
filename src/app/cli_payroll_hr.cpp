// zelvoranta-cli export hr: the punches not sent yet go to the HR system (Sigrhara), as the
// sending screen sends them. Run it from the system's scheduler for a periodic sending.
#include "cli.h"

#include "payroll/hrlink.h"
#include "session/mainmod.h"

namespace Zv::Cli {

namespace {

int exportHr(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    if (!invocation.words.isEmpty())
        return usage(QStringLiteral("export hr"), err);
    QDate until;
    if (!dateOption(invocation, QStringLiteral("until"), &until, err))
        return Usage;
    MainMod &app = mainMod();
    identifyLogin();
    if (!until.isValid())
        until = HrLink::defaultUntil(HrLink::load(app.sql->database(app.companyDbName)), app.sql->now().date());
    const HrLink::Outcome outcome = HrLink::send(*app.sql, app.companyDbName, app.loginName, until);
    if (outcome.refusal) {
        err << outcome.refusal->text << "\n";
        if (outcome.sent > 0)
            err << "Enviadas: " << outcome.sent << "\n";
        return Refused;
    }
    out << HrLink::kMsgDone << "\n"
        << "Enviadas: " << outcome.sent << ", Recusadas: " << outcome.refused
        << ", Sem terminal ou código: " << outcome.skipped << "\n";
    return Done;
}

const Registration registration(QStringLiteral("export hr"),
                                {QStringLiteral("export hr [--until yyyy-mm-dd]"), {}, exportHr});

} // namespace

} // namespace Zv::Cli
