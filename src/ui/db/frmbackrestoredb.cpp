/*
 * Dialog that restores one database from a backup folder. The editable database combo is refilled
 * by reloadDatabases whenever the folder changes: edit finished, browse or setFolder. It offers
 * the configuration database, every company's database and every name taken from a Back<name>.dat
 * file in the folder. run checks the name and the right, asks two or three confirmations, closes
 * the connection's handle on that database and then calls Admin::RestoreSQLDatabase through
 * runInBackground.
 */
#include "frmbackrestoredb.h"

#include "session/mainmod.h"
#include "session/session.h"
#include "db/admin.h"
#include "db/companies.h"
#include "db/csql.h"
#include "db/dberror.h"
#include "db/sql.h"

#include "ui/db/background.h"
#include "ui/common/servererror.h"
#include "ui/common/rights.h"

#include "ui/common/catalogue.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace Zv::Ui {

namespace {

const CatalogueRegistration registration(QStringLiteral("frmBackRestoreDB"), [] { return new FrmBackRestoreDB; });

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// True only for the first button ("Sim").
bool confirmed(const QString &text)
{
    return mainMod().showAlert(text, {QStringLiteral("Sim"), QStringLiteral("Não")}) == 1;
}

} // namespace

FrmBackRestoreDB::FrmBackRestoreDB(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBackRestoreDB"));
    setWindowTitle(QStringLiteral("Reposição de Cópias de Segurança"));
    auto *form = new QFormLayout(this);
    m_database = new QComboBox(this);
    m_database->setObjectName(QStringLiteral("cboBaseDados"));
    m_database->setEditable(true);
    form->addRow(QStringLiteral("Base de Dados :"), m_database);
    auto *where = new QHBoxLayout;
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("txtPath"));
    where->addWidget(m_folder, 1);
    QPushButton *browse = button(this, QStringLiteral("cmdPath"), QStringLiteral("..."));
    where->addWidget(browse);
    form->addRow(QStringLiteral("Pasta :"), where);
    auto *buttons = new QHBoxLayout;
    QPushButton *restore = button(this, QStringLiteral("cmdRepor"), QStringLiteral("&Repor"));
    QPushButton *close = button(this, QStringLiteral("cmdFechar"), QStringLiteral("&Fechar"));
    buttons->addStretch(1);
    buttons->addWidget(restore);
    buttons->addWidget(close);
    form->addRow(buttons);
    connect(browse, &QPushButton::clicked, this, &FrmBackRestoreDB::chooseFolder);
    connect(restore, &QPushButton::clicked, this, &FrmBackRestoreDB::run);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Editing the folder by hand refreshes the list of databases once editing finishes.
    connect(m_folder, &QLineEdit::editingFinished, this, &FrmBackRestoreDB::reloadDatabases);
    // The initial folder is the server's backup folder. reloadDatabases runs even without a
    // connection, so the backup files in the folder are still listed.
    if (MainMod &state = mainMod(); state.sql)
        m_folder->setText(Admin::backupFolder(*state.sql));
    reloadDatabases();
    Rights::apply(this);
}

QString FrmBackRestoreDB::database() const
{
    return m_database->currentText().trimmed();
}

void FrmBackRestoreDB::setDatabase(const QString &database)
{
    m_database->setCurrentText(database);
}

QString FrmBackRestoreDB::folder() const
{
    return m_folder->text().trimmed();
}

void FrmBackRestoreDB::setFolder(const QString &folder)
{
    m_folder->setText(folder);
    reloadDatabases();
}

void FrmBackRestoreDB::reloadDatabases()
{
    // Saves the current text and puts it back after the clear, even when the name is not in the
    // new list, since the combo is editable.
    const QString current = database();
    QStringList names{kConfigDatabase};
    MainMod &state = mainMod();
    if (state.sql) {
        try {
            for (const Companies::Company &company : Companies::all(*state.sql))
                names << companyDatabaseName(company.code);
        } catch (const DbError &) {
            // Without the configuration database only the folder tells what can be restored.
        }
    }
    // Static, so the pattern is compiled once. The capture is the text between "Back" and ".dat";
    // for example, BackABC.dat gives ABC.
    static const QRegularExpression backup(QStringLiteral("^Back(.+)\\.dat$"));
    // Lists files only, sorted by name. A name that is not an identifier, or is already listed in
    // any case, is skipped, so a company's own backup is not offered twice.
    for (const QString &file : QDir(folder()).entryList({QStringLiteral("Back*.dat")}, QDir::Files, QDir::Name)) {
        const QString name = backup.match(file).captured(1);
        if (Sql::isIdentifier(name) && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    m_database->clear();
    m_database->addItems(names);
    if (!current.isEmpty())
        m_database->setCurrentText(current);
}

void FrmBackRestoreDB::chooseFolder()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Pasta das Cópias"), folder());
    if (!chosen.isEmpty())
        setFolder(chosen);
}

bool FrmBackRestoreDB::run()
{
    MainMod &state = mainMod();
    const QString name = database();
    // A missing connection, an empty name or a missing right returns false without a message.
    if (!state.sql || name.isEmpty() || !Rights::check(this, QStringLiteral("cmdRepor")))
        return false;
    // An invalid name is refused with a warning before any confirmation is asked.
    if (!Sql::isIdentifier(name)) {
        state.showMessage(MessageKind::Warning, QStringLiteral("Nome inválido: \"%1\"").arg(name));
        return false;
    }
    if (!confirmed(QStringLiteral("Confirma a Reposição\n"
                                  "Lembramos Que Qualquer Reposição da informação Existente, implicará a "
                                  "PERDA de Todos os Dados Introduzidos depois da Segurança Ter Sido Efectuada!")))
        return false;
    if (!confirmed(QStringLiteral("ATENÇÃO:\nPode gerar problemas a nível de Inconsistência da Empresa!\n"
                                  "Tem a Certeza que quer Repor?")))
        return false;
    // The third confirmation is asked only for the configuration database, and the name is
    // compared without regard to case.
    if (name.compare(kConfigDatabase, Qt::CaseInsensitive) == 0
        && !confirmed(QStringLiteral("Tenha em Atenção que esta Informação é Partilhada por Várias Empresas ao "
                                     "Mesmo Tempo: \nA Reposição da Informação Comum a Todas as Empresas é uma "
                                     "Operação Delicada!\nPretende Mesmo Continuar?")))
        return false;
    CSql &sql = *state.sql;
    const QString from = folder();
    sql.closeDatabase(name); // this window's connection goes before the database is replaced
    try {
        // The worker gets only the connection, name and folder captured above; no widget is read
        // on it.
        runInBackground([&] { Admin::RestoreSQLDatabase(sql, name, from); });
    } catch (const DbError &error) {
        showDbError(this, error, ErrorForm::Server);
        return false;
    }
    // The folder is remembered only after a restore that succeeds.
    Admin::rememberBackupFolder(from);
    state.showMessage(MessageKind::Information, Admin::kMsgRestored);
    return true;
}

} // namespace Zv::Ui
