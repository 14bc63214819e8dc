/*
 * Answers access questions for this session's login and open company by querying EDiv's access
 * routines over mainMod()'s connection, and registers screens and their controls in the base set.
 * An unrestricted subject passes every check before any query runs. Without a connection,
 * allowed() denies, while deniedMenuItems() and apply() restrict nothing. On a database failure,
 * allowed() and deniedMenuItems() show the error in server form and deny, while apply() shows it
 * in the default form and leaves the screen as it was. menuForm turns a menu item into the form
 * whose key deniedMenuItems checks.
 */
#include "rights.h"

#include "db/dberror.h"
#include "session/mainmod.h"

#include "ui/common/servererror.h"
#include "ui/widgets/formhelpers.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QWidget>

namespace Zv::Ui::Rights {

bool allowed(const QString &form, const QString &control)
{
    MainMod &state = mainMod();
    const Access::Subject subject = Access::sessionSubject();
    if (subject.unrestricted)
        return true;
    // With no open connection there is nothing to check against, so the answer is deny.
    if (!state.sql)
        return false;
    try {
        return EDiv::AccCheckAcesso(*state.sql, subject, state.companyCode, Access::kAppName, form,
                                    control);
    } catch (const DbError &error) {
        showDbError(nullptr, error, ErrorForm::Server);
        return false;
    }
}

bool check(const QString &form, const QString &control)
{
    if (allowed(form, control))
        return true;
    // When allowed() failed on the database, the user sees that error first and then this warning
    // as well.
    mainMod().showMessage(MessageKind::Warning, Access::kMsgDenied);
    return false;
}

bool check(const QWidget *screen, const QString &control)
{
    // The screen must not be null; its objectName() is used as the form name.
    return check(screen->objectName(), control);
}

QString menuForm(const QString &menuItem)
{
    // Entries whose screen is not named after them.
    static const QHash<QString, QString> screens = {
        {QStringLiteral("mnuRelogio"), QStringLiteral("frmRelogioPonto")},
        {QStringLiteral("mnuPainelRegistos"), QStringLiteral("frmMensagens")},
        {QStringLiteral("mnuPainelNac"), QStringLiteral("frmPainel")},
        {QStringLiteral("mnuMudaPass"), QStringLiteral("frmAlteraPassword")},
        {QStringLiteral("mnuMovReenquadra"), QStringLiteral("frmMovReenquadraMarcacoes")},
        {QStringLiteral("mnuCheckInconsiste"), QStringLiteral("frmCheckInconsistencias")},
        {QStringLiteral("mnuMovsPonto"), QStringLiteral("frmHistMovimentos")},
        {QStringLiteral("mnuImportEmpregados"), QStringLiteral("frmImportaEmpregados")},
        {QStringLiteral("mnuTabTemplateImport"), QStringLiteral("frmTabTemplatesImpEmpregados")},
        {QStringLiteral("mnuDiaMov"), QStringLiteral("frmImpDiarioMov")},
        {QStringLiteral("mnuImpAnalPonto"), QStringLiteral("frmAnaliseGrafico")},
        {QStringLiteral("mnuConfNAC3000Admin"), QStringLiteral("frmConfiguraNAC3000")},
        {QStringLiteral("mnuConfNAC3000Explorar"), QStringLiteral("frmExploraTerninais")},
        {QStringLiteral("mnuConfiguraTQ"), QStringLiteral("frmTQConfigura")},
        {QStringLiteral("mnuExportConfiguraTXT"), QStringLiteral("frmExportConfTXT")},
        {QStringLiteral("mnuExportMovs"), QStringLiteral("frmExportaMovsTXT")},
        {QStringLiteral("mnuImporWBrintax"), QStringLiteral("frmImportWBrintax")},
        {QStringLiteral("mnuCopiaTabelas"), QStringLiteral("frmCopiaTabelasEmpresas")},
        {QStringLiteral("mnuInfo"), QStringLiteral("frmAbout")},
    };
    // Entries that run an action rather than open a screen.
    static const QSet<QString> actions = {QStringLiteral("mnuLogOff"), QStringLiteral("mnuManual"),
                                          QStringLiteral("mnuCriaAcessosBase"),
                                          QStringLiteral("mnuEliAcc"),
                                          QStringLiteral("mnuActDataBase")};
    // Mapped names come first, e.g. "mnuRelogio" gives "frmRelogioPonto".
    if (const auto it = screens.constFind(menuItem); it != screens.constEnd())
        return *it;
    // Action items and names without the "mnu" prefix are returned unchanged, e.g. "mnuLogOff".
    if (actions.contains(menuItem) || !menuItem.startsWith(QLatin1String("mnu")))
        return menuItem;
    // Any other item swaps "mnu" for "frm": "mnuTabFaltas" becomes "frmTabFaltas".
    return QStringLiteral("frm") + menuItem.mid(3);
}

QSet<QString> deniedMenuItems(const QStringList &menuItems)
{
    MainMod &state = mainMod();
    const Access::Subject subject = Access::sessionSubject();
    QSet<QString> denied;
    if (subject.unrestricted || !state.sql)
        return denied;
    QSet<QString> keys;
    try {
        // A single query returns every denied key, instead of one query per item.
        keys = Access::deniedKeys(*state.sql, subject, state.companyCode);
    } catch (const DbError &error) {
        showDbError(nullptr, error, ErrorForm::Server);
        // When the read fails, every item passed in counts as denied.
        return QSet<QString>(menuItems.cbegin(), menuItems.cend());
    }
    for (const QString &item : menuItems)
        if (keys.contains(Access::formKey(menuForm(item))))
            denied.insert(item);
    return denied;
}

void apply(QWidget *screen)
{
    MainMod &state = mainMod();
    const Access::Subject subject = Access::sessionSubject();
    // With no connection, nothing is disabled.
    if (subject.unrestricted || !state.sql)
        return;
    QStringList frames;
    try {
        frames = EDiv::AccLoadFrameAcesso(*state.sql, subject, state.companyCode,
                                          Access::formKey(screen->objectName()));
    } catch (const DbError &error) {
        // The default error form is used here, unlike allowed() and deniedMenuItems().
        showDbError(nullptr, error);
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
        if (const auto *button = qobject_cast<const QAbstractButton *>(child)) {
            control.caption = button->text();
            control.button = true;
        } else if (const auto *group = qobject_cast<const QGroupBox *>(child)) {
            control.caption = group->title();
        } else if (qobject_cast<const QFrame *>(child)) {
            // A plain frame has no caption, so its name without the first three letters stands in,
            // e.g. "fraDados" gives "Dados".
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
    // Registers the screen under the base login and company, with its window title as the caption
    // and its protectable controls.
    EDiv::AccGetBotoes(sql, Access::kBaseLogin, Access::kBaseCompany, form, Access::formKey(form),
                       screen->windowTitle(), controlsOf(screen));
}

} // namespace Zv::Ui::Rights
