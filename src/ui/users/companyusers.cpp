/*
 * Fills a group box with the server's logins for one company, each ticked where that login may
 * enter it, and writes those ticks back through Users::setCompanyLogins when save() is called.
 * setCompany() reads the list, and it stays on screen until the next call. save() turns each row
 * into a CompanyLogin from its text, its hidden all-databases flag and its tick. The two buttons
 * act on the selected login and on the code from code(), which prefers the function given to
 * setCodeSource() over the code last read or saved.
 */
#include "companyusers.h"

#include "session/mainmod.h"
#include "db/dberror.h"
#include "users/accessrights.h"
#include "users/users.h"

#include "ui/common/servererror.h"
#include "ui/users/frmacessos.h"
#include "ui/common/rights.h"
#include "ui/widgets/formhelpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

// Item data slot that carries a login's all-databases flag, so save() can send it back without
// reading it again.
constexpr int AllRole = Qt::UserRole + 1;

const QString kMsgNoCode = QStringLiteral("Não Pode  Continuar Sem Indicar o Código da  Empresa!");
const QString kMsgCopy = QStringLiteral("Pretende Copiar Permissões?");
const QString kMsgNoSource = QStringLiteral("Não Seleccionou o Utilizador!");
const QString kMsgDelete = QStringLiteral("Eliminar Acessos do Utilizador Selec.?");

// True only when showAlert answers 1 for the Sim/Não pair; any other answer counts as no.
bool yes(const QString &question)
{
    return mainMod().showAlert(question, {QStringLiteral("Sim"), QStringLiteral("Não")}) == 1;
}

} // namespace

CompanyUsersPanel::CompanyUsersPanel(QWidget *parent) : QGroupBox(QStringLiteral("Utilizadores"), parent)
{
    setObjectName(QStringLiteral("fraUtilizadores"));
    auto *layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstUtilizadores"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Utilizador"), QStringLiteral("Empresas")});
    m_list->header()->setStretchLastSection(true);
    layout->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    QPushButton *rights = namedButton(this, QStringLiteral("cmdAcessos"), QStringLiteral("A&cessos do Utilizador..."));
    QPushButton *remove = namedButton(this, QStringLiteral("cmdEliAcessos"), QStringLiteral("Eliminar Aces&sos"));
    buttons->addWidget(rights);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(rights, &QPushButton::clicked, this, &CompanyUsersPanel::editRights);
    connect(remove, &QPushButton::clicked, this, &CompanyUsersPanel::deleteRights);
}

void CompanyUsersPanel::setCompany(const QString &code)
{
    MainMod &state = mainMod();
    m_code = code;
    // Cleared before the connection check, so a missing connection leaves an empty list rather
    // than the previous company's logins.
    m_list->clear();
    if (!state.sql)
        return;
    runAction(
        this,
        [&] {
            // With an empty code, a login of some companies starts unticked even when
            // entry.allowed is true, while a login with allDatabases is ticked either way.
            for (const Users::CompanyLogin &entry : Users::companyLogins(*state.sql, code)) {
                auto *item = new QTreeWidgetItem(
                    m_list, {entry.login, entry.allDatabases ? QStringLiteral("Todas")
                                                             : QStringLiteral("Algumas")});
                item->setData(0, AllRole, entry.allDatabases);
                // A new company has nobody of some companies yet.
                item->setCheckState(0, entry.allDatabases || (!code.isEmpty() && entry.allowed)
                                           ? Qt::Checked
                                           : Qt::Unchecked);
                // Logins of every company stay ticked and lose the user-checkable flag, so save()
                // always sends them as allowed.
                if (entry.allDatabases)
                    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            }
        },
        ErrorForm::Server);
}

void CompanyUsersPanel::setCodeSource(std::function<QString()> source)
{
    m_codeSource = std::move(source);
}

QString CompanyUsersPanel::code() const
{
    // A set source wins over m_code. Trimming turns "  01 " into "01", and a code of only spaces
    // into empty, which the buttons refuse with kMsgNoCode.
    return (m_codeSource ? m_codeSource() : m_code).trimmed();
}

bool CompanyUsersPanel::save(const QString &code)
{
    MainMod &state = mainMod();
    // Without a connection nothing is written and false is returned, the same as for a failed
    // write.
    if (!state.sql)
        return false;
    QList<Users::CompanyLogin> logins;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        // Rows are sent in list order, and a tick counts as allowed only when it is fully Checked.
        logins << Users::CompanyLogin{item->text(0), item->data(0, AllRole).toBool(),
                                      item->checkState(0) == Qt::Checked};
    }
    try {
        Users::setCompanyLogins(*state.sql, code, logins);
    } catch (const DbError &error) {
        showDbError(this, error, ErrorForm::Server);
        return false;
    }
    // m_code moves to the new code only after a successful write, so buttons without a code source
    // then work on the saved company.
    m_code = code;
    return true;
}

QString CompanyUsersPanel::selectedLogin() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    return item ? item->text(0) : QString();
}

void CompanyUsersPanel::selectLogin(const QString &login)
{
    // MatchFixedString compares the whole text of column 0 without regard to case, so "ADMIN"
    // finds "admin". The first match wins, and an unknown login leaves the current row as it is.
    const auto found = m_list->findItems(login, Qt::MatchFixedString);
    if (!found.isEmpty())
        m_list->setCurrentItem(found.first());
}

void CompanyUsersPanel::editRights()
{
    MainMod &state = mainMod();
    const QString login = selectedLogin();
    // The checks run in this order: connection, a selected login, then the cmdAcessos right; each
    // one ends the call quietly.
    if (!state.sql || login.isEmpty() || !Rights::check(window(), QStringLiteral("cmdAcessos")))
        return;
    const QString company = code();
    if (company.isEmpty()) {
        state.showMessage(MessageKind::Warning, kMsgNoCode);
        return;
    }
    try {
        // A login without rights here may start from another login's.
        if (Access::countRows(*state.sql, login, company) == 0 && yes(kMsgCopy)) {
            // The login itself is dropped from the candidates without regard to case. When nobody
            // else has rights here, no dialog is shown and the empty choice falls into the warning
            // below.
            QStringList sources = Access::loginsWithRights(*state.sql, company);
            sources.removeIf([&](const QString &name) { return name.compare(login, Qt::CaseInsensitive) == 0; });
            bool picked = false;
            const QString from = sources.isEmpty() ? QString()
                                                   : QInputDialog::getItem(this, kMsgCopy, QStringLiteral("Utilizador :"),
                                                                           sources, 0, false, &picked);
            // Cancelling the choice, or having no candidate, shows kMsgNoSource and does not open
            // the editor, so the login is left with no rows here.
            if (!picked || from.isEmpty()) {
                state.showMessage(MessageKind::Warning, kMsgNoSource);
                return;
            }
            Access::copyRights(*state.sql, company, from, login);
        }
    } catch (const DbError &error) {
        // A database error while counting, listing or copying also stops before the editor opens.
        showDbError(this, error, ErrorForm::Server);
        return;
    }
    // The editor opens on the code from code(), not on m_code, so a new company's typed code is
    // the one used.
    FrmAcessos editor(login, company, this);
    editor.exec();
}

void CompanyUsersPanel::deleteRights()
{
    MainMod &state = mainMod();
    const QString login = selectedLogin();
    if (!state.sql || login.isEmpty() || !Rights::check(window(), QStringLiteral("cmdEliAcessos")))
        return;
    const QString company = code();
    if (company.isEmpty()) {
        state.showMessage(MessageKind::Warning, kMsgNoCode);
        return;
    }
    // The question is asked only after every check passes, so a refused or incomplete request
    // never shows it.
    if (!yes(kMsgDelete))
        return;
    runAction(
        this, [&] { EDiv::AccApagaTodososAcessos(*state.sql, login, company); }, ErrorForm::Server);
}

} // namespace Zv::Ui
