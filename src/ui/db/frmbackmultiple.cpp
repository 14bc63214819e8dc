/*
 * Dialog that backs up either every listed company or only the ticked ones into a folder. The
 * constructor builds the widgets, takes the folder from the server's backup folder and fills the
 * list with all companies, then applies the rights. run gets the codes and folder, shows the
 * notice and the confirmation, and calls Admin::backupCompanies through runInBackground while
 * queued calls feed a progress dialog. The folder is remembered only after a run that succeeds.
 * The restore button opens FrmBackRestoreDB set to this dialog's current folder.
 */
#include "frmbackmultiple.h"

#include "session/mainmod.h"
#include "db/admin.h"
#include "db/companies.h"
#include "db/csql.h"
#include "db/dberror.h"

#include "ui/db/background.h"
#include "ui/db/frmbackrestoredb.h"
#include "ui/common/servererror.h"
#include "ui/common/rights.h"

#include "ui/common/catalogue.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

// Registers a factory for the dialog in the catalogue under the same name as its object name.
const CatalogueRegistration registration(QStringLiteral("frmBackMultiple"), [] { return new FrmBackMultiple; });

// Sets the object name given; the same names are passed to Rights::check for the copy and restore
// buttons.
QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

FrmBackMultiple::FrmBackMultiple(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBackMultiple"));
    setWindowTitle(QStringLiteral("Cópias de Segurança"));
    resize(520, 440);
    auto *layout = new QVBoxLayout(this);
    auto *choice = new QHBoxLayout;
    m_all = new QRadioButton(QStringLiteral("Todas as Empresas"), this);
    m_all->setObjectName(QStringLiteral("optBackTodas"));
    m_some = new QRadioButton(QStringLiteral("Empresas Seleccionadas"), this);
    m_some->setObjectName(QStringLiteral("optBackAlgumas"));
    // "All" is the default, so the list starts disabled. toggled enables the list exactly while
    // "some" is checked.
    m_all->setChecked(true);
    choice->addWidget(m_all);
    choice->addWidget(m_some);
    layout->addLayout(choice);
    m_companies = new QTreeWidget(this);
    m_companies->setObjectName(QStringLiteral("lstEmpresas"));
    m_companies->setRootIsDecorated(false);
    m_companies->setHeaderLabels({QStringLiteral("Codigo"), QStringLiteral("Nome da Empresa")});
    m_companies->header()->setStretchLastSection(true);
    m_companies->setEnabled(false);
    connect(m_some, &QRadioButton::toggled, m_companies, &QWidget::setEnabled);
    layout->addWidget(m_companies, 1);
    auto *where = new QHBoxLayout;
    where->addWidget(new QLabel(QStringLiteral("Pasta :"), this));
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("txtPath"));
    where->addWidget(m_folder, 1);
    QPushButton *browse = button(this, QStringLiteral("cmdPath"), QStringLiteral("..."));
    where->addWidget(browse);
    layout->addLayout(where);
    auto *buttons = new QHBoxLayout;
    QPushButton *ok = button(this, QStringLiteral("cmdOk"), QStringLiteral("&Efectuar Cópia"));
    QPushButton *restore = button(this, QStringLiteral("cmdRepor"), QStringLiteral("&Repor Cópia..."));
    QPushButton *close = button(this, QStringLiteral("cmdFechar"), QStringLiteral("&Fechar"));
    buttons->addWidget(restore);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(browse, &QPushButton::clicked, this, &FrmBackMultiple::chooseFolder);
    connect(ok, &QPushButton::clicked, this, &FrmBackMultiple::run);
    connect(restore, &QPushButton::clicked, this, [this] {
        // The right is checked on every click, not only once when the dialog opens.
        if (!Rights::check(this, QStringLiteral("cmdRepor")))
            return;
        FrmBackRestoreDB dialog(this);
        dialog.setFolder(folder());
        dialog.exec();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    MainMod &state = mainMod();
    // Without a connection the dialog opens with an empty folder and list. Load errors are
    // reported by runAction with the server error form.
    if (state.sql) {
        runAction(
            this,
            [&] {
                m_folder->setText(Admin::backupFolder(*state.sql));
                for (const Companies::Company &company : Companies::all(*state.sql)) {
                    auto *item = new QTreeWidgetItem(m_companies, {company.code, company.name});
                    // Each company becomes a checkable row that starts unticked. Column 0 holds
                    // the code that chosenCodes reads back.
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(0, Qt::Unchecked);
                }
            },
            ErrorForm::Server);
    }
    // Applied last, once every named widget exists.
    Rights::apply(this);
}

QString FrmBackMultiple::folder() const
{
    return m_folder->text().trimmed();
}

void FrmBackMultiple::setFolder(const QString &folder)
{
    m_folder->setText(folder);
}

QStringList FrmBackMultiple::chosenCodes() const
{
    QStringList codes;
    for (int i = 0; i < m_companies->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_companies->topLevelItem(i);
        // With "all" checked the ticks are kept but ignored. For example, with rows A (ticked) and
        // B, "all" gives A and B while "some" gives A.
        if (m_all->isChecked() || item->checkState(0) == Qt::Checked)
            codes << item->text(0);
    }
    return codes;
}

void FrmBackMultiple::chooseFolder()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Pasta das Cópias"), folder());
    // A cancelled folder dialog returns an empty string, which keeps the current folder.
    if (!chosen.isEmpty())
        m_folder->setText(chosen);
}

void FrmBackMultiple::run()
{
    MainMod &state = mainMod();
    // Needs a connection and the cmdOk right. The information notice is always shown before the
    // confirmation is asked.
    if (!state.sql || !Rights::check(this, QStringLiteral("cmdOk")))
        return;
    state.showMessage(MessageKind::Information,
                      QStringLiteral("Enquanto Efectuar Esta Operação, Aconselha-se a Paragem no Trabalho com o "
                                     "Aplicativo por Todos os Utilizadores."),
                      QStringLiteral("Informação Importante:"));
    if (state.showAlert(QStringLiteral("Confirma a Operação?"), {QStringLiteral("Sim"), QStringLiteral("Não")}) != 1)
        return;
    const QStringList codes = chosenCodes();
    // A null cancel text shows no cancel button. The range is the code count plus one, and the bar
    // is set to the end after the worker returns; for example, 2 codes give 0..3.
    QProgressDialog progress(QStringLiteral("A efectuar as cópias de segurança..."), QString(), 0,
                             int(codes.size()) + 1, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    int done = 0;
    // The connection and folder are taken before the worker starts, so the worker reads no
    // widgets.
    CSql &sql = *state.sql;
    const QString target = folder();
    try {
        runInBackground([&] {
            Admin::backupCompanies(sql, codes, target, [&](const QString &database) {
                // done is only touched on the worker thread, and step is its value before the
                // increment. invokeMethod queues the update onto the dialog's GUI thread. The
                // captured reference stays valid because runInBackground does not return until the
                // worker finishes.
                const int step = done++;
                QMetaObject::invokeMethod(&progress, [&progress, database, step] {
                    progress.setLabelText(database);
                    progress.setValue(step);
                });
            });
        });
    } catch (const DbError &error) {
        // Closes the progress dialog before the error is shown over this dialog.
        progress.close();
        showDbError(this, error, ErrorForm::Server);
        return;
    }
    progress.setValue(int(codes.size()) + 1);
    Admin::rememberBackupFolder(folder());
    state.showMessage(MessageKind::Information, Admin::kMsgDone);
}

} // namespace Zv::Ui
