#include "servererror.h"

#include "session/mainmod.h"
#include "db/dberror.h"

namespace Zv::Ui {

void showServerError(const DbError &error)
{
    mainMod().showMessage(MessageKind::Critical,
                          error.description() + QStringLiteral(" - ") + QString::number(error.number()));
}

} // namespace Zv::Ui
