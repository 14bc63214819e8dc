#include "servererror.h"

#include "db/monthlock.h"
#include "ui/common/prompts.h"

namespace Zv::Ui {

QString errorText(const DbError &error, ErrorForm form)
{
    if (form == ErrorForm::Server)
        return error.description() + QStringLiteral(" - ") + QString::number(error.number());
    return error.message();
}

void showDbError(QWidget *parent, const DbError &error, ErrorForm form)
{
    // A write that reached a closed month: the lock's own words, not a failure's number.
    if (const auto *closed = dynamic_cast<const MonthLock::ClosedError *>(&error)) {
        tell(parent, closed->refusal());
        return;
    }
    tell(parent, MessageKind::Critical, QString(), errorText(error, form));
}

} // namespace Zv::Ui
