/*
 * Dialog that creates a user or changes one: login, password and confirmation, the administrator
 * flag, and either every company or a ticked list of them. An empty login at construction makes it
 * a new user; otherwise the user is read through Users::load into m_user and the widgets are set
 * from it. On Gravar, accept() builds a Users::User from m_user plus the widgets and hands it,
 * with the passwords, to Users::save. The dialog closes only when no refusal comes back.
 */
#include "frmcriautilizador.h"

#include "session/mainmod.h"
#include "db/companies.h"
#include "db/dberror.h"

#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"

#include "ui/common/catalogue.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {
const CatalogueRegistration registration(QStringLiteral("frmCriaUtilizador"), [] { return new FrmCriaUtilizador; });
} // namespace

FrmCriaUtilizador::FrmCriaUtilizador(const QString &login, QWidget *parent)
    : QDialog(parent), m_new(login.isEmpty())
{
    setObjectName(QStringLiteral("frmCriaUtilizador"));
    setWindowTitle(m_new ? QStringLiteral("Novo Utilizador") : QStringLiteral("Alteração do Utilizador ") + login);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_login = new QLineEdit(login, this);
    m_login->setObjectName(QStringLiteral("txtLogin"));
    // An existing user's login cannot be edited, so collect() sends the login that was given.
    m_login->setReadOnly(!m_new);
    m_login->setMaxLength(63);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_confirmation = new QLineEdit(this);
    m_confirmation->setObjectName(QStringLiteral("txtConfirmacao"));
    m_confirmation->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Login :"), m_login);
    form->addRow(QStringLiteral("Password :"), m_password);
    form->addRow(QStringLiteral("Confirmação :"), m_confirmation);
    // Passwords belong to new logins of the server only.
    m_password->setEnabled(m_new);
    m_confirmation->setEnabled(m_new);
    m_admin = new QCheckBox(QStringLiteral("Administrador"), this);
    m_admin->setObjectName(QStringLiteral("chkAdmin"));
    form->addRow(QString(), m_admin);
    layout->addLayout(form);

    auto *companies = new QGroupBox(QStringLiteral("Empresas"), this);
    companies->setObjectName(QStringLiteral("fraEmpresas"));
    auto *inner = new QVBoxLayout(companies);
    m_all = new QRadioButton(QStringLiteral("Todas as Empresas"), companies);
    m_all->setObjectName(QStringLiteral("optTodas"));
    m_some = new QRadioButton(QStringLiteral("Empresas Seleccionadas"), companies);
    m_some->setObjectName(QStringLiteral("optAlgumas"));
    m_companies = new QTreeWidget(companies);
    m_companies->setObjectName(QStringLiteral("lstEmpresas"));
    m_companies->setRootIsDecorated(false);
    m_companies->setHeaderLabels({QStringLiteral("Codigo"), QStringLiteral("Nome da Empresa")});
    m_companies->header()->setStretchLastSection(true);
    inner->addWidget(m_all);
    inner->addWidget(m_some);
    inner->addWidget(m_companies);
    layout->addWidget(companies, 1);
    // The company list is enabled only while "Empresas Seleccionadas" is chosen, but its ticks are
    // kept when the other option is taken.
    connect(m_some, &QRadioButton::toggled, m_companies, &QWidget::setEnabled);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *save = buttons->addButton(QStringLiteral("Gravar"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("cmdGravar"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdCancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    MainMod &state = mainMod();
    // Set first so that m_user still names the login when the read finds no user or fails.
    m_user.login = login;
    if (!m_new && state.sql) {
        runAction(
            this,
            [&] {
                if (const auto user = Users::load(*state.sql, login))
                    m_user = *user;
            },
            ErrorForm::Server);
    }
    // For a new user, or when load returns nothing, these take the values m_user had on
    // construction.
    m_admin->setChecked(m_user.admin);
    (m_user.allDatabases ? m_all : m_some)->setChecked(true);
    m_companies->setEnabled(!m_user.allDatabases);
    loadCompanies(m_user.companies);
    Rights::apply(this);
}

void FrmCriaUtilizador::loadCompanies(const QStringList &ticked)
{
    MainMod &state = mainMod();
    if (!state.sql)
        return;
    runAction(
        this,
        [&] {
            for (const Companies::Company &company : Companies::all(*state.sql)) {
                auto *item = new QTreeWidgetItem(m_companies, {company.code, company.name});
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                // A company is ticked only when its code is in the list exactly, case included.
                item->setCheckState(0, ticked.contains(company.code) ? Qt::Checked : Qt::Unchecked);
            }
        },
        ErrorForm::Server);
}

QString FrmCriaUtilizador::login() const
{
    return m_login->text().trimmed();
}

Users::User FrmCriaUtilizador::collect() const
{
    // Starts from m_user, so any field the dialog does not show goes back to Users::save as it was
    // read.
    Users::User user = m_user;
    user.login = m_login->text().trimmed();
    user.admin = m_admin->isChecked();
    user.allDatabases = m_all->isChecked();
    // Rebuilt from the ticks even when every company is chosen. With two ticked codes and "Todas"
    // chosen, the user sent has allDatabases true and both codes.
    user.companies.clear();
    for (int i = 0; i < m_companies->topLevelItemCount(); ++i)
        if (m_companies->topLevelItem(i)->checkState(0) == Qt::Checked)
            user.companies << m_companies->topLevelItem(i)->text(0);
    return user;
}

void FrmCriaUtilizador::accept()
{
    MainMod &state = mainMod();
    if (!state.sql || !Rights::check(this, QStringLiteral("cmdGravar")))
        return;
    try {
        // Passwords go in as typed and untrimmed; for an existing user both fields are disabled
        // and never filled, so they are sent empty.
        if (const auto refusal = Users::save(*state.sql, collect(), m_new, m_password->text(),
                                             m_confirmation->text())) {
            // A refusal is told and the dialog stays open with what was typed.
            tell(this, *refusal);
            return;
        }
    } catch (const DbError &error) {
        showDbError(this, error, ErrorForm::Server);
        return;
    }
    QDialog::accept();
}

} // namespace Zv::Ui
