#include "servererror.h"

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
    tell(parent, MessageKind::Critical, QString(), errorText(error, form));
}

} // namespace Zv::Ui
