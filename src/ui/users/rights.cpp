/*
 * Applies the session login's access rights to screens, and records each screen's controls for the
 * rights catalogue. allowed asks EDiv::AccCheckAcesso about one control for the current company
 * and program name, and check adds the denied warning when the answer is no. apply disables whole
 * frames that EDiv::AccLoadFrameAcesso lists for the screen's form key. All three read the
 * connection, company and subject from mainMod(), and an unrestricted subject never reaches the
 * database. controlsOf and registerScreen go the other way: they collect a screen's buttons, group
 * boxes and frames and pass them to EDiv::AccGetBotoes under the base login and company.
 */
#include "rights.h"

#include "app/mainmod.h"
#include "db/dberror.h"

#include "ui/db/servererror.h"
#include "ui/widgets/formhelpers.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGroupBox>
#include <QWidget>

namespace Zv::Ui::Rights {

bool allowed(const QString &form, const QString &control)
{
    MainMod &state = mainMod();
    const Access::Subject subject = Access::sessionSubject();
    // Tested before the connection, so an unrestricted login is allowed even when there is no SQL
    // connection.
    if (subject.unrestricted)
        return true;
    if (!state.sql)
        return false;
    try {
        return EDiv::AccCheckAcesso(*state.sql, subject, state.companyCode, Access::kAppName, form, control);
    } catch (const DbError &error) {
        showServerError(error);
        return false;
    }
}

bool check(const QString &form, const QString &control)
{
    if (allowed(form, control))
        return true;
    mainMod().showMessage(MessageKind::Warning, Access::kMsgDenied);
    return false;
}

bool check(const QWidget *screen, const QString &control)
{
    // The screen's object name is the form name the rights are stored under.
    return check(screen->objectName(), control);
}

void apply(QWidget *screen)
{
    MainMod &state = mainMod();
    const Access::Subject subject = Access::sessionSubject();
    if (subject.unrestricted || !state.sql)
        return;
    QStringList frames;
    try {
        frames = EDiv::AccLoadFrameAcesso(*state.sql, subject, state.companyCode,
                                          Access::formKey(screen->objectName()));
    } catch (const DbError &error) {
        // On a load error no frame is disabled and the screen opens as it is.
        state.showMessage(MessageKind::Critical, error.message());
        return;
    }
    for (const QString &name : std::as_const(frames)) {
        // Named as stored ("fraDados" or "fraDados:2"), compared without case.
        const auto children = screen->findChildren<QWidget *>();
        for (QWidget *child : children)
            if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
                enableFrame(child, false);
    }
}

QList<EDiv::AccControl> controlsOf(const QWidget *screen)
{
    QList<EDiv::AccControl> controls;
    const auto children = screen->findChildren<QWidget *>();
    for (const QWidget *child : children) {
        EDiv::AccControl control{child->objectName(), QString(), false};
        // Buttons are tested first and get their text plus the button flag; group boxes get their
        // title.
        if (const auto *button = qobject_cast<const QAbstractButton *>(child)) {
            control.caption = button->text();
            control.button = true;
        } else if (const auto *group = qobject_cast<const QGroupBox *>(child)) {
            control.caption = group->title();
        } else if (qobject_cast<const QFrame *>(child)) {
            control.caption = child->objectName().mid(3);
        } else {
            continue;
        }
        if (EDiv::isProtectable(control))
            controls << control;
    }
    return controls;
}

void registerScreen(CSql &sql, const QWidget *screen)
{
    const QString form = screen->objectName();
    // The controls are stored under the base login and base company, not the session's, with the
    // window title as the screen's caption.
    EDiv::AccGetBotoes(sql, Access::kBaseLogin, Access::kBaseCompany, form, Access::formKey(form),
                       screen->windowTitle(), controlsOf(screen));
}

} // namespace Zv::Ui::Rights
