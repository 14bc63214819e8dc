/*
 * Dialog that lists the server's logins with their kind, with buttons to add, change or delete a
 * user and to open a login's rights in a chosen company. Each action checks the connection, a
 * selected login where one is needed, and the button's right. It then asks Users::refusal through
 * mayDo() whether the session's login may do it, before opening FrmCriaUtilizador, deleting, or
 * opening FrmAcessos. After an add, change or delete the list is read again and the selection is
 * restored by login.
 */
#include "frmutilizadores.h"

#include "session/mainmod.h"
#include "db/companies.h"
#include "db/dberror.h"
#include "users/users.h"

#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/users/frmacessos.h"
#include "ui/users/frmcriautilizador.h"

#include "ui/common/catalogue.h"
#include "ui/widgets/formhelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

const CatalogueRegistration registration(QStringLiteral("frmUtilizadores"), [] { return new FrmUtilizadores; });

// Groups and users of the operating system get their own icons; Sql, and any value the switch does
// not name, falls through to the file icon.
QIcon kindIcon(LoginKind kind)
{
    QStyle *style = QApplication::style();
    switch (kind) {
    case LoginKind::OsGroup:
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    case LoginKind::OsUser:
        return style->standardIcon(QStyle::SP_ComputerIcon);
    case LoginKind::Sql:
        break;
    }
    return style->standardIcon(QStyle::SP_FileIcon);
}

} // namespace

FrmUtilizadores::FrmUtilizadores(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUtilizadores"));
    setWindowTitle(QStringLiteral("Utilizadores"));
    resize(520, 420);
    auto *layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstUtilizadores"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Login"), QStringLiteral("Tipo")});
    m_list->header()->setStretchLastSection(true);
    layout->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    QPushButton *add = namedButton(this, QStringLiteral("cmdAdicionar"), QStringLiteral("&Adicionar"));
    QPushButton *change = namedButton(this, QStringLiteral("cmdAlterar"), QStringLiteral("A&lterar"));
    QPushButton *remove = namedButton(this, QStringLiteral("cmdEliminar"), QStringLiteral("&Eliminar"));
    QPushButton *close = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("&Fechar"));
    buttons->addWidget(add);
    buttons->addWidget(change);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(close);
    // A login's rights are kept per company.
    auto *rights = new QHBoxLayout;
    // Each entry shows "code - name" and carries the bare code as data, which company() returns.
    m_company = new QComboBox(this);
    m_company->setObjectName(QStringLiteral("cboEmpresa"));
    m_company->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    QPushButton *rightsButton = namedButton(this, QStringLiteral("cmdAcessos"), QStringLiteral("A&cessos..."));
    rights->addWidget(new QLabel(QStringLiteral("Empresa :"), this));
    rights->addWidget(m_company, 1);
    rights->addWidget(rightsButton);
    layout->addLayout(rights);
    layout->addLayout(buttons);
    connect(rightsButton, &QPushButton::clicked, this, &FrmUtilizadores::editRights);
    connect(add, &QPushButton::clicked, this, &FrmUtilizadores::addUser);
    connect(change, &QPushButton::clicked, this, &FrmUtilizadores::changeUser);
    connect(remove, &QPushButton::clicked, this, &FrmUtilizadores::deleteUser);
    // A double-click goes through the same checks as the Alterar button.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &FrmUtilizadores::changeUser);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    reload();
    if (MainMod &state = mainMod(); state.sql) {
        runAction(
            this,
            [&] {
                for (const Companies::Company &entry : Companies::all(*state.sql))
                    m_company->addItem(entry.code + QStringLiteral(" - ") + entry.name, entry.code);
            },
            ErrorForm::Server);
    }
    Rights::apply(this);
}

QString FrmUtilizadores::company() const
{
    // Empty when the list has no companies, which editRights() treats as nothing to do.
    return m_company->currentData().toString();
}

void FrmUtilizadores::setCompany(const QString &code)
{
    // A code that is not in the list leaves the current company unchanged.
    const int index = m_company->findData(code);
    if (index >= 0)
        m_company->setCurrentIndex(index);
}

void FrmUtilizadores::reload()
{
    MainMod &state = mainMod();
    // Taken before clearing so the same login is current again after the read; if it is gone, no
    // row is made current.
    const QString selected = selectedLogin();
    m_list->clear();
    if (!state.sql)
        return;
    runAction(
        this,
        [&] {
            for (const Users::UserRow &row : Users::list(*state.sql)) {
                auto *item = new QTreeWidgetItem(m_list, {row.login, row.legend});
                item->setIcon(0, kindIcon(row.kind));
            }
        },
        ErrorForm::Server);
    selectLogin(selected);
}

QString FrmUtilizadores::selectedLogin() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    return item ? item->text(0) : QString();
}

void FrmUtilizadores::selectLogin(const QString &login)
{
    const auto found = m_list->findItems(login, Qt::MatchFixedString);
    if (!found.isEmpty())
        m_list->setCurrentItem(found.first());
}

// Callers must check state.sql first, because it is used here without a check.
bool FrmUtilizadores::mayDo(Users::Action action, const QString &target, const QString &shownRefusal) const
{
    MainMod &state = mainMod();
    const Access::Subject me = Access::sessionSubject();
    try {
        // Asked for the session's login and unrestricted flag against the target, which is empty
        // for an add.
        std::optional<Refusal> refused =
            Users::refusal(*state.sql, action, me.login, me.unrestricted, target);
        if (!refused)
            return true;
        // A non-empty shownRefusal replaces the refusal's text and keeps the rest of it.
        if (!shownRefusal.isEmpty())
            refused->text = shownRefusal;
        tell(window(), *refused);
    } catch (const DbError &error) {
        showDbError(window(), error, ErrorForm::Server);
    }
    // Reached on a refusal or on a database error, so either one stops the caller.
    return false;
}

void FrmUtilizadores::addUser()
{
    MainMod &state = mainMod();
    if (!state.sql || !Rights::check(this, QStringLiteral("cmdAdicionar")))
        return;
    if (!mayDo(Users::Action::Add, {}))
        return;
    FrmCriaUtilizador editor(QString(), this);
    if (editor.exec() == QDialog::Accepted) {
        // The new login is selected after the reload, replacing the row that reload() kept.
        reload();
        selectLogin(editor.login());
    }
}

void FrmUtilizadores::changeUser()
{
    MainMod &state = mainMod();
    const QString login = selectedLogin();
    if (!state.sql || login.isEmpty() || !Rights::check(this, QStringLiteral("cmdAlterar")))
        return;
    if (!mayDo(Users::Action::Change, login))
        return;
    FrmCriaUtilizador editor(login, this);
    if (editor.exec() == QDialog::Accepted)
        reload();
}

void FrmUtilizadores::deleteUser()
{
    MainMod &state = mainMod();
    const QString login = selectedLogin();
    if (!state.sql || login.isEmpty() || !Rights::check(this, QStringLiteral("cmdEliminar")))
        return;
    if (!mayDo(Users::Action::Delete, login))
        return;
    try {
        // Cancelling returns before the reload; a refusal from Users::remove or an error is
        // reported, and the list is still read again.
        if (state.showAlert(Users::kMsgDeleteTitle + QLatin1Char('\n') + Users::deleteQuestion(login),
                            {QStringLiteral("Sim"), QStringLiteral("Não")})
            != 1)
            return;
        if (const auto failed = Users::remove(*state.sql, login))
            tell(this, *failed);
    } catch (const DbError &error) {
        showDbError(this, error, ErrorForm::Server);
    }
    reload();
}

void FrmUtilizadores::editRights()
{
    MainMod &state = mainMod();
    const QString login = selectedLogin();
    // Needs a selected login and a chosen company as well as the cmdAcessos right.
    if (!state.sql || login.isEmpty() || company().isEmpty() || !Rights::check(this, QStringLiteral("cmdAcessos")))
        return;
    // Rights are administrators' work, whoever's they are.
    if (!mayDo(Users::Action::Add, {}, Users::kMsgNoPermission))
        return;
    QString rightsCompany;
    try {
        // A company without rights of its own is edited through the principal company's rows.
        rightsCompany = Access::rightsCompany(*state.sql, company());
    } catch (const DbError &error) {
        showDbError(this, error, ErrorForm::Server);
        return;
    }
    // The editor works on the company returned above, which may differ from the one chosen in the
    // list.
    FrmAcessos editor(login, rightsCompany, this);
    editor.exec();
}

} // namespace Zv::Ui
