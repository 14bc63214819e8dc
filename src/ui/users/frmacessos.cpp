/*
 * Shows one login's access rows for one company as a tree and stores the ticks back. reload()
 * groups the rows from Access::load under one node per screen and puts the program's own entry on
 * a separate top-level line; each line that stands for a row keeps its key in KeyRole. save()
 * walks the whole tree through collect() and hands each keyed line, with its tick, to
 * Access::save. update() runs the base copy again and then reloads. Ticking a screen node pushes
 * that tick onto its lines.
 */
#include "frmacessos.h"

#include "session/mainmod.h"
#include "db/dberror.h"
#include "users/accessrights.h"

#include "ui/common/servererror.h"
#include "ui/common/rights.h"
#include "ui/widgets/formhelpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

// Set only on lines that stand for a stored row; screen nodes have none, which is how collect()
// skips them.
constexpr int KeyRole = Qt::UserRole + 1;
const QString kProgramCaption = QStringLiteral("Entrada na Empresa (") + Access::kAppName + QLatin1Char(')');

// The rows of the tree: the program's entry and every screen's items.
void collect(const QTreeWidgetItem *node, QList<Access::Item> &items)
{
    // Walks depth first, so items come out in tree order: parents before their children, and
    // siblings in row order.
    if (node->data(0, KeyRole).isValid()) {
        Access::Item item;
        item.key = node->data(0, KeyRole).toString();
        item.allowed = node->checkState(0) == Qt::Checked;
        items << item;
    }
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), items);
}

} // namespace

FrmAcessos::FrmAcessos(const QString &login, const QString &company, QWidget *parent)
    : QDialog(parent), m_login(login), m_company(company)
{
    setObjectName(QStringLiteral("frmAcessos"));
    setWindowTitle(QStringLiteral("Acessos ao Programa do Utilizador ( ") + login + QStringLiteral(" )"));
    resize(560, 520);
    auto *layout = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvwAcessos"));
    m_tree->setHeaderHidden(true);
    layout->addWidget(m_tree, 1);
    auto *buttons = new QHBoxLayout;
    QPushButton *saveButton = namedButton(this, QStringLiteral("cmdGravar"), QStringLiteral("&Gravar"));
    QPushButton *updateButton = namedButton(this, QStringLiteral("cmdActualizar"), QStringLiteral("&Actualizar"));
    QPushButton *close = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("&Fechar"));
    buttons->addWidget(saveButton);
    buttons->addWidget(updateButton);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(saveButton, &QPushButton::clicked, this, &FrmAcessos::save);
    connect(updateButton, &QPushButton::clicked, this, &FrmAcessos::update);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Ticking a screen ticks its items.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        // Leaves, and nodes that became partly ticked, are left alone; only a full tick or untick
        // of a screen node spreads to its lines.
        if (item->childCount() == 0 || item->checkState(0) == Qt::PartiallyChecked)
            return;
        // Signals stay blocked while the children change, so each child's change does not call
        // this handler again.
        const QSignalBlocker block(m_tree);
        for (int i = 0; i < item->childCount(); ++i)
            item->child(i)->setCheckState(0, item->checkState(0));
    });
    reload();
}

void FrmAcessos::reload()
{
    MainMod &state = mainMod();
    // Blocked for the whole rebuild, so setting the stored ticks never runs the screen cascade and
    // overwrites them.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    if (!state.sql)
        return;
    QList<Access::Item> items;
    try {
        items = Access::load(*state.sql, m_login, m_company);
    } catch (const DbError &error) {
        showDbError(this, error, ErrorForm::Server);
        return;
    }
    QTreeWidgetItem *group = nullptr;
    QString form;
    for (const Access::Item &row : std::as_const(items)) {
        if (row.key == Access::kAppName) {
            // The program itself: one labelled entry of its own, whether the login may enter.
            auto *program = new QTreeWidgetItem(m_tree, {kProgramCaption});
            program->setData(0, KeyRole, row.key);
            program->setFlags(program->flags() | Qt::ItemIsUserCheckable);
            program->setCheckState(0, row.allowed ? Qt::Checked : Qt::Unchecked);
            // Skipping here leaves group and form untouched, so a row of the same form that comes
            // after the program entry joins the earlier node.
            continue;
        }
        // A new screen node starts whenever the form differs from the previous row's. Only
        // adjacent rows of a form share a node, so rows of a form split by another form get a
        // second node.
        if (!group || row.form != form) {
            form = row.form;
            group = new QTreeWidgetItem(m_tree, {row.form.isEmpty() ? Access::kAppName : row.form});
            group->setFlags(group->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
            group->setExpanded(false);
        }
        const QString text = row.ctrlCaption.isEmpty() ? row.caption : row.ctrlCaption;
        // The text falls back from the control caption to the caption, and then to the key without
        // its first kAppName.size() characters; a key of kAppName followed by "X" reads "X".
        auto *item = new QTreeWidgetItem(group, {text.isEmpty() ? row.key.mid(Access::kAppName.size()) : text});
        item->setData(0, KeyRole, row.key);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.allowed ? Qt::Checked : Qt::Unchecked);
        // A screen's node shows its own caption.
        if (row.key == Access::formKey(row.form) && !row.caption.isEmpty())
            group->setText(0, row.caption);
    }
}

void FrmAcessos::save()
{
    MainMod &state = mainMod();
    // Nothing is stored without a connection or without the cmdGravar right.
    if (!state.sql || !Rights::check(this, QStringLiteral("cmdGravar")))
        return;
    QList<Access::Item> items;
    collect(m_tree->invisibleRootItem(), items);
    runAction(
        this, [&] { Access::save(*state.sql, m_login, m_company, items); }, ErrorForm::Server);
}

void FrmAcessos::update()
{
    MainMod &state = mainMod();
    if (!state.sql || !Rights::check(this, QStringLiteral("cmdActualizar")))
        return;
    try {
        // A non-empty list from the call is shown as one warning, line by line, and the tree is
        // left as it was.
        const QStringList refused = EDiv::AccCopiaAcessosBase(*state.sql, m_login, m_company);
        if (!refused.isEmpty()) {
            state.showMessage(MessageKind::Warning, refused.join(QLatin1Char('\n')));
            return;
        }
    } catch (const DbError &error) {
        showDbError(this, error, ErrorForm::Server);
        return;
    }
    // The title changes and the tree is read again only when the call returned no refusals and
    // raised no error.
    setWindowTitle(QStringLiteral("Actualização de Acessos (") + m_login + QStringLiteral(")"));
    reload();
}

} // namespace Zv::Ui
