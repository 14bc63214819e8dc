#include "companyactions.h"

#include "app/mainmod.h"
#include "app/session.h"
#include "db/dberror.h"
#include "ui/db/frmcriaempresa.h"
#include "db/upgrade.h"

#include <QApplication>
#include <QProgressDialog>

namespace Zv::Ui::CompanyActions {

namespace {

const QStringList kYesNo = {QStringLiteral("Sim"), QStringLiteral("Não")};

void show(const QList<Upgrade::Notice> &notices)
{
    for (const Upgrade::Notice &notice : notices)
        mainMod().showMessage(notice.kind, notice.text, notice.title);
}

void showError(const DbError &error)
{
    mainMod().showMessage(MessageKind::Critical, error.message());
}

void upgradeOne(const Companies::Company &company)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Upgrade::Report report = Upgrade::upgradeCompany(*mainMod().sql, {company.code, company.name});
    QApplication::restoreOverrideCursor();
    show(report.notices);
}

} // namespace

bool create(QWidget *parent)
{
    frmCriaEmpresa form({}, parent);
    return form.exec() == QDialog::Accepted;
}

bool change(QWidget *parent, const QString &code)
{
    frmCriaEmpresa form(code, parent);
    return form.exec() == QDialog::Accepted;
}

bool remove(QWidget *, const QString &code)
{
    MainMod &state = mainMod();
    try {
        const auto company = Companies::find(*state.sql, code);
        if (!company)
            return false;
        if (state.showAlert(Companies::removeQuestion(*company), kYesNo) != 1)
            return false;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Companies::remove(*state.sql, code);
        QApplication::restoreOverrideCursor();
        return true;
    } catch (const DbError &error) {
        QApplication::restoreOverrideCursor();
        showError(error);
        return false;
    }
}

bool upgrade(QWidget *parent, const Companies::Company &selected, bool all,
             const QList<Companies::Company> &listed)
{
    MainMod &state = mainMod();
    if (state.showAlert(Upgrade::kOthersMustStop + QStringLiteral("\nConfirma?"), kYesNo) != 1)
        return false;
    try {
        if (!all) {
            upgradeOne(selected);
            return true;
        }
        QList<Upgrade::Company> companies;
        for (const Companies::Company &company : listed)
            companies << Upgrade::Company{company.code, company.name};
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
        QApplication::restoreOverrideCursor();
        showError(error);
        return false;
    }
}

bool resetInstallation(QWidget *)
{
    MainMod &state = mainMod();
    if (state.showAlert(Companies::kResetWarning, kYesNo) != 1)
        return false;
    try {
        const Companies::ResetResult result = Companies::resetInstallation(*state.sql);
        state.showMessage(result.done ? MessageKind::Information : MessageKind::Warning, result.message);
        return result.done;
    } catch (const DbError &error) {
        showError(error);
        return false;
    }
}

bool checkVersionOnOpen(QWidget *, const Companies::Company &company, bool sysAdmin, bool mayUpgrade)
{
    MainMod &state = mainMod();
    try {
        const Upgrade::VersionCheck check =
            Upgrade::checkCompanyVersion(*state.sql, companyDatabaseName(company.code), sysAdmin);
        show(check.notices);
        if (!check.mayOpen())
            return false;
        if (check.state == Upgrade::VersionState::DatabaseOlder && mayUpgrade
            && state.showAlert(Upgrade::kAskUpgrade, kYesNo) == 1)
            upgradeOne(company);
        return true;
    } catch (const DbError &error) {
        QApplication::restoreOverrideCursor();
        showError(error);
        return false;
    }
}

} // namespace Zv::Ui::CompanyActions
