/*
 * Implements the company commands and binds them to the company list and to one main-window menu
 * item through file-scope registration objects keyed by action name. Each command asks its choices
 * and confirmations through the application state (mainMod), runs the database operation on its
 * connection and shows the notices or errors it gets back. The list actions then reload the list,
 * or reload and reselect it. DbError is caught in each command, which restores the busy cursor and
 * shows the error, so callers receive only a success flag.
 */
#include "companyactions.h"

#include "db/dberror.h"
#include "db/upgrade.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "ui/app/frmselempresas.h"
#include "ui/common/menuregistry.h"
#include "ui/common/servererror.h"
#include "ui/db/frmbackmultiple.h"
#include "ui/db/frmcriaempresa.h"
#include "ui/db/verification.h"

#include <QApplication>
#include <QProgressDialog>

namespace Zv::Ui::CompanyActions {

namespace {

const QStringList kYesNo = {QStringLiteral("Sim"), QStringLiteral("Não")};
const QString kSelectedCompany = QStringLiteral("A Empresa Seleccionada");
const QString kAllCompanies = QStringLiteral("Todas as Empresas");

// Shows the notices in report order, each with its own kind and title.
void show(const QList<Upgrade::Notice> &notices)
{
    for (const Upgrade::Notice &notice : notices)
        mainMod().showMessage(notice.kind, notice.text, notice.title);
}

// If upgradeCompany throws, the wait cursor is left set. The DbError handlers of both callers
// restore it, so any new caller must do the same.
void upgradeOne(const Companies::Company &company)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Upgrade::Report report = Upgrade::upgradeCompany(*mainMod().sql, {company.code, company.name});
    QApplication::restoreOverrideCursor();
    show(report.notices);
}

} // namespace

// An empty code opens the form in creation mode. The code is read back only when the form is
// accepted, so Cancel gives an empty string.
QString create(QWidget *parent)
{
    FrmCriaEmpresa form({}, parent);
    return form.exec() == QDialog::Accepted ? form.code() : QString();
}

bool change(QWidget *parent, const QString &code)
{
    FrmCriaEmpresa form(code, parent);
    return form.exec() == QDialog::Accepted;
}

bool remove(QWidget *, const QString &code)
{
    MainMod &state = mainMod();
    try {
        const auto company = Companies::find(*state.sql, code);
        // An unknown code returns false without asking anything.
        if (!company)
            return false;
        // showAlert's result is treated as the 1-based position of the button chosen. Only 1 (the
        // first, "Sim") goes on; any other answer cancels.
        if (state.showAlert(Companies::removeQuestion(*company), kYesNo) != 1)
            return false;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Companies::remove(*state.sql, code);
        QApplication::restoreOverrideCursor();
        return true;
    } catch (const DbError &error) {
        QApplication::restoreOverrideCursor();
        showDbError(nullptr, error);
        return false;
    }
}

bool upgrade(QWidget *parent, const std::optional<Companies::Company> &selected,
             const QList<Companies::Company> &listed)
{
    MainMod &state = mainMod();
    // With no selected company there is no scope to choose, so every listed company is upgraded.
    bool all = true;
    if (selected) {
        const int choice = state.showAlert(QStringLiteral("Actualizar?"),
                                           {kSelectedCompany, kAllCompanies, QStringLiteral("Cancelar")});
        // 3 is the third button (cancel) and 2 the second (all companies). Answer 1 leaves all
        // false, so only the selected company is upgraded.
        if (choice == 3)
            return false;
        all = choice == 2;
    }
    // This confirmation comes after the scope choice, whichever scope was picked.
    if (state.showAlert(Upgrade::kOthersMustStop + QStringLiteral("\nConfirma?"), kYesNo) != 1)
        return false;
    try {
        if (!all) {
            upgradeOne(*selected);
            return true;
        }
        QList<Upgrade::Company> companies;
        for (const Companies::Company &company : listed)
            companies << Upgrade::Company{company.code, company.name};
        // The range is the company count plus one, and the bar is forced to the maximum once
        // upgradeAll returns. For example, 3 companies give 0..4.
        QProgressDialog progress(QStringLiteral("Actualização das Bases de Dados"), QStringLiteral("Cancelar"),
                                 0, int(companies.size()) + 1, parent);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        const Upgrade::Report report =
            Upgrade::upgradeAll(*state.sql, companies, [&](int index, int, const QString &name) {
                progress.setValue(index);
                progress.setLabelText(name);
                QApplication::processEvents();
                return !progress.wasCanceled();
            });
        progress.setValue(progress.maximum());
        show(report.notices);
        return true;
    } catch (const DbError &error) {
        // Restores the cursor that upgradeOne leaves set when it throws.
        QApplication::restoreOverrideCursor();
        showDbError(parent, error);
        return false;
    }
}

void upgradeCurrent()
{
    MainMod &state = mainMod();
    // The upgrade changes the company's tables: asked first, like every destructive action.
    if (state.showAlert(Upgrade::kOthersMustStop + QStringLiteral("\nConfirma?"), kYesNo) != 1)
        return;
    try {
        upgradeOne({state.companyCode, state.companyName});
    } catch (const DbError &error) {
        QApplication::restoreOverrideCursor();
        showDbError(nullptr, error);
    }
}

bool resetInstallation(QWidget *)
{
    MainMod &state = mainMod();
    if (state.showAlert(Companies::kResetWarning, kYesNo) != 1)
        return false;
    try {
        // The message is shown as information when the reset was done and as a warning otherwise.
        // The flag is returned so the list reloads only after a reset.
        const Companies::ResetResult result = Companies::resetInstallation(*state.sql);
        state.showMessage(result.done ? MessageKind::Information : MessageKind::Warning, result.message);
        return result.done;
    } catch (const DbError &error) {
        showDbError(nullptr, error);
        return false;
    }
}

namespace {

// Reduces the list entry to its company, or nullopt when nothing is selected.
std::optional<Companies::Company> selectedIn(const FrmSelEmpresas &list)
{
    const auto entry = list.selectedCompany();
    return entry ? std::optional(entry->company) : std::nullopt;
}

const CompanyListRegistration createAction(QStringLiteral("criar"), [](FrmSelEmpresas &list) {
    const QString code = create(&list);
    if (code.isEmpty())
        return;
    // Reloads first so that the new code is in the list before it is selected.
    list.reload();
    list.selectCompany(code);
});

const CompanyListRegistration changeAction(QStringLiteral("alterar"), [](FrmSelEmpresas &list) {
    if (const auto company = selectedIn(list); company && change(&list, company->code))
        list.reload();
});

const CompanyListRegistration removeAction(QStringLiteral("eli"), [](FrmSelEmpresas &list) {
    if (const auto company = selectedIn(list); company && remove(&list, company->code))
        list.reload();
});

const CompanyListRegistration upgradeAction(QStringLiteral("mnuacttodas"), [](FrmSelEmpresas &list) {
    // Passes the whole list whatever the selection. The selection only decides whether the scope
    // question is asked.
    QList<Companies::Company> listed;
    for (const CompanyListEntry &entry : list.companies())
        listed << entry.company;
    upgrade(&list, selectedIn(list), listed);
});

const CompanyListRegistration resetAction(QStringLiteral("mnuRepoeSitInicial"), [](FrmSelEmpresas &list) {
    if (resetInstallation(&list))
        list.reload();
});

const CompanyListRegistration backups(QStringLiteral("mnuBackup"), [](FrmSelEmpresas &list) {
    FrmBackMultiple dialog(&list);
    dialog.exec();
    // Reloads whatever the dialog did, since its result is not examined.
    list.reload();
});
const CompanyListRegistration verifyCompany(QStringLiteral("veremp"), [](FrmSelEmpresas &list) {
    // Does nothing without a selection, and verifies only that company's database.
    if (const auto entry = list.selectedCompany())
        verifyDatabases(&list, {companyDatabaseName(entry->company.code)});
});
// Repair: every database of the installation, the configuration first.
const CompanyListRegistration repairAll(QStringLiteral("repdb"), [](FrmSelEmpresas &list) {
    QStringList databases{kConfigDatabase};
    for (const CompanyListEntry &entry : list.companies())
        databases << companyDatabaseName(entry.company.code);
    verifyDatabases(&list, databases);
});

// Upgrades the company open in the session rather than one from the list.
const MenuRegistration upgradeCurrentItem(QStringLiteral("mnuActDataBase"), [](WMenu &) { upgradeCurrent(); });

} // namespace

} // namespace Zv::Ui::CompanyActions
