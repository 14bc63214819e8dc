// What the user, access-rights and administration screens put behind the main window's menu
// items and the company list's administrative actions.
#include "session/mainmod.h"
#include "session/session.h"
#include "db/admin.h"
#include "db/csql.h"
#include "db/dberror.h"
#include "users/accessrights.h"
#include "users/users.h"

#include "ui/app/frmselempresas.h"
#include "ui/common/menuregistry.h"
#include "ui/app/wmenu.h"
#include "ui/common/servererror.h"
#include "ui/common/prompts.h"
#include "ui/common/catalogue.h"
#include "ui/users/frmalterapassword.h"
#include "ui/users/frmcopiautilizador.h"
#include "ui/users/frmutilizadores.h"
#include "ui/common/rights.h"

#include <QApplication>

namespace Zv::Ui {

namespace {

// Asked by deleteRights before any rights are removed.
const QString kConfirmDeleteRights = QStringLiteral("Confirma a Eliminação dos Acessos ?");

bool confirmed(const QString &question)
{
    // Only a result of 1 from showAlert counts as yes; any other result declines.
    return mainMod().showAlert(question, {QStringLiteral("Sim"), QStringLiteral("Não")}) == 1;
}

// The menus offer these to administrators only; asked again here, as the commands do.
bool administrator()
{
    MainMod &state = mainMod();
    // Administrators pass silently; anyone else gets the no-permission warning and the action
    // stops.
    if (state.admin)
        return true;
    state.showMessage(MessageKind::Warning, Users::kMsgNoPermission);
    return false;
}

// The base set from every screen the program knows and the main window's actions.
void rebuildBaseSet()
{
    MainMod &state = mainMod();
    // The connection is tested first, so without one there is no permission warning either.
    if (!state.sql || !administrator())
        return;
    QList<std::function<QWidget *()>> screens;
    QSet<QString> withScreen;
    // Each menu entry that opens a screen contributes its factory, and its item is remembered so
    // it is not listed again as a plain action.
    for (const auto &[item, entry] : menuEntries()) {
        if (entry.screen) {
            screens << entry.screen;
            withScreen.insert(item);
        }
    }
    QList<QPair<QString, QString>> actions;
    for (const auto &[item, caption] : WMenu::menuItemCaptions())
        if (!withScreen.contains(item) && Rights::menuForm(item) == item)
            actions.append({item, caption});
    // The wait cursor is restored on both paths. On failure it is restored before the error is
    // shown, so the error box does not appear under a busy cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        rebuildCatalogue(*state.sql, screens, actions);
    } catch (const DbError &error) {
        QApplication::restoreOverrideCursor();
        showDbError(nullptr, error, ErrorForm::Server);
        return;
    }
    QApplication::restoreOverrideCursor();
    // The done message appears only after rebuildCatalogue returned without throwing.
    state.showMessage(MessageKind::Information, Admin::kMsgDone);
}

void deleteRights(const QString &company)
{
    MainMod &state = mainMod();
    // The checks run in this order, so a non-administrator is warned and never sees the
    // confirmation question.
    if (!state.sql || !administrator() || !confirmed(kConfirmDeleteRights))
        return;
    runAction(
        nullptr, [&] { EDiv::AccApagaTodososAcessos(*state.sql, Access::kAll, company); },
        ErrorForm::Server);
}

template<typename Dialog>
void runDialog(QWidget *parent)
{
    // Modal; its result is not used.
    Dialog dialog(parent);
    dialog.exec();
}

// The table screens ask their hook whether a button may be used: the login's access rights.
const bool tableRights = [] {
    // The initializer runs once, while this file's globals are set up at start-up; the bool exists
    // only to make it run.
    accessHook() = [](const QString &form, const QString &control) { return Rights::allowed(form, control); };
    return true;
}();

// Main window.
const MenuRegistration changePassword(QStringLiteral("mnuMudaPass"),
                                      [](WMenu &window) { runDialog<FrmAlteraPassword>(&window); });
const MenuRegistration createBase(QStringLiteral("mnuCriaAcessosBase"), [](WMenu &) { rebuildBaseSet(); });
const MenuRegistration deleteCompanyRights(QStringLiteral("mnuEliAcc"),
                                           [](WMenu &) { deleteRights(mainMod().companyCode); });

// Company list.
const CompanyListRegistration users(QStringLiteral("utiliz"), [](FrmSelEmpresas &list) {
    FrmUtilizadores dialog(&list);
    // With no company selected in the list, the dialog keeps the company it chose itself.
    if (const auto entry = list.selectedCompany())
        dialog.setCompany(entry->company.code);
    dialog.exec();
});
const CompanyListRegistration copyUsers(QStringLiteral("mnuCopyUtil"),
                                        [](FrmSelEmpresas &list) { runDialog<FrmCopiaUtilizador>(&list); });
const CompanyListRegistration createBaseFromList(QStringLiteral("mnuCriaAcc"),
                                                 [](FrmSelEmpresas &) { rebuildBaseSet(); });
const CompanyListRegistration deleteAllRights(QStringLiteral("mnuEliacessos"),
                                              [](FrmSelEmpresas &) { deleteRights(Access::kAll); });

} // namespace

} // namespace Zv::Ui
