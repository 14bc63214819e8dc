#include "ui/sync/frmtransferdatabase.h"

#include "db/dberror.h"
#include "session/mainmod.h"
#include "sync/companytransfer.h"
#include "ui/app/frmselempresas.h"
#include "ui/common/catalogue.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/servererror.h"
#include "users/accessrights.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

const CatalogueRegistration registration(QStringLiteral("frmTransferDatabase"), [] { return new FrmTransferDatabase; });

const CompanyListRegistration action(QStringLiteral("mnutransfemp"), [](FrmSelEmpresas &list) {
    const auto entry = list.selectedCompany();
    if (!entry)
        return;
    FrmTransferDatabase screen(entry->company.code, entry->company.name, &list);
    screen.exec();
    list.reload();
});

const QString kNoMatch = QStringLiteral("A cópia no destino não confere com a origem: o destino ficou como estava.");

} // namespace

FrmTransferDatabase::FrmTransferDatabase(const QString &code, const QString &name, QWidget *parent)
    : QDialog(parent), m_code(code)
{
    setObjectName(QStringLiteral("frmTransferDatabase"));
    setWindowTitle(QStringLiteral("Transferir Empresa") + (code.isEmpty() ? QString() : QStringLiteral(" (%1 - %2)").arg(code, name)));
    resize(640, 520);

    auto *layout = new QVBoxLayout(this);
    auto *modes = new QGroupBox(QStringLiteral("Operação"), this);
    modes->setObjectName(QStringLiteral("fraOperacao"));
    auto *modesLayout = new QHBoxLayout(modes);
    m_optSql = new QRadioButton(QStringLiteral("Copiar para Outro Servidor"), modes);
    m_optSql->setObjectName(QStringLiteral("optSQL"));
    m_optSql->setChecked(true);
    modesLayout->addWidget(m_optSql);
    modesLayout->addStretch(1);
    layout->addWidget(modes);

    m_serverFrame = new QGroupBox(QStringLiteral("Servidor Destino"), this);
    m_serverFrame->setObjectName(QStringLiteral("fraServidor"));
    auto *form = new QFormLayout(m_serverFrame);
    m_server = new QLineEdit(m_serverFrame);
    m_server->setObjectName(QStringLiteral("txtServer"));
    m_server->setPlaceholderText(QStringLiteral("sqlite:/pasta/dados ou postgresql://servidor:porta"));
    m_login = new QLineEdit(m_serverFrame);
    m_login->setObjectName(QStringLiteral("txtLogin"));
    m_login->setPlaceholderText(QStringLiteral("vazio: autenticação integrada"));
    m_password = new QLineEdit(m_serverFrame);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Servidor :"), m_server);
    form->addRow(QStringLiteral("Utilizador :"), m_login);
    form->addRow(QStringLiteral("Password :"), m_password);
    layout->addWidget(m_serverFrame);

    auto *options = new QHBoxLayout;
    m_company = new QCheckBox(QStringLiteral("Incluir a empresa na B.Dados comum (acessos, registo geral)"), this);
    m_company->setObjectName(QStringLiteral("chkEmpresa"));
    m_company->setChecked(true);
    options->addWidget(m_company);
    options->addStretch(1);
    layout->addLayout(options);

    m_tables = new QTreeWidget(this);
    m_tables->setObjectName(QStringLiteral("lvwTabelas"));
    m_tables->setRootIsDecorated(false);
    m_tables->setHeaderLabels({QStringLiteral("Tabela"), QStringLiteral("Registos"), QStringLiteral("Verificação"),
                               QStringLiteral("SHA-256")});
    m_tables->header()->setStretchLastSection(true);
    m_tables->setColumnWidth(0, 170);
    m_tables->setColumnWidth(1, 80);
    m_tables->setColumnWidth(2, 90);
    layout->addWidget(m_tables, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_transfer = new QPushButton(QStringLiteral("&Transferir"), this);
    m_transfer->setObjectName(QStringLiteral("cmdTrasferir"));
    auto *close = new QPushButton(QStringLiteral("&Fechar"), this);
    close->setObjectName(QStringLiteral("cmdFechar"));
    buttons->addWidget(m_transfer);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_transfer, &QPushButton::clicked, this, [this] { transfer(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_optSql, &QRadioButton::toggled, this, [this] { modeChanged(); });
    modeChanged();
}

void FrmTransferDatabase::modeChanged()
{
    m_serverFrame->setEnabled(m_optSql->isChecked());
}

void FrmTransferDatabase::setStatus(const QString &text)
{
    m_status->setText(text);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool FrmTransferDatabase::transfer()
{
    MainMod &state = mainMod();
    if (!state.sql || m_code.isEmpty())
        return false;
    bool allowed = false;
    if (!runAction(this, [&] {
            const Access::Subject subject = Access::sessionSubject();
            allowed = subject.unrestricted
                      || EDiv::AccCheckAcesso(*state.sql, subject, m_code, Access::kAppName, objectName(),
                                              QStringLiteral("cmdTrasferir"));
        }))
        return false;
    if (!allowed) {
        tell(this, MessageKind::Warning, QString(), Transfer::kMsgDenied);
        return false;
    }
    m_transfer->setEnabled(false);
    bool done = false;
    runAction(this, [&] { done = copyToServer(); });
    m_transfer->setEnabled(true);
    setStatus(QString());
    return done;
}

bool FrmTransferDatabase::copyToServer()
{
    MainMod &state = mainMod();
    tell(this, MessageKind::Warning, QString(), Transfer::kMsgWarningServer);
    if (!askYesNo(this, QString(), Transfer::kMsgConfirm))
        return false;
    const QString login = m_login->text().trimmed();
    const Transfer::TargetServer target = Transfer::connectTarget(
        *state.sql, m_server->text().trimmed(), Credentials{login, m_password->text(), login.isEmpty()});
    if (target.refusal) {
        tell(this, *target.refusal);
        return false;
    }
    Transfer::ServerCopyOptions options;
    options.includeConfig = m_company->isChecked();
    const Transfer::TargetState existing = Transfer::inspectTarget(*target.sql, m_code);
    if (!existing.companyExists) {
        if (!askYesNo(this, QString(), Transfer::kMsgNoCompany) || !askYesNo(this, QString(), Transfer::kMsgConfirmCreate))
            return false;
        options.createMissing = true;
    } else if (options.includeConfig && !existing.configExists) {
        // The target's configuration database is made with the company's rows.
        if (!askYesNo(this, QString(), Transfer::kMsgConfirmCreate))
            return false;
        options.createMissing = true;
    }
    options.status = [this](const QString &status) { setStatus(status); };
    options.cancelled = [] {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return false;
    };
    m_tables->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Transfer::Outcome outcome;
    try {
        outcome = Transfer::copyToServer(*state.sql, *target.sql, m_code, options);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    if (outcome.refusal) {
        tell(this, *outcome.refusal);
        return false;
    }
    for (const Transfer::TableCheck &check : std::as_const(outcome.tables)) {
        auto *item = new QTreeWidgetItem(m_tables);
        item->setText(0, check.table);
        item->setText(1, QString::number(check.rows));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, check.match ? QStringLiteral("Confere") : QStringLiteral("Difere"));
        item->setText(3, check.checksum);
    }
    for (const QString &table : std::as_const(outcome.unknownTables)) {
        auto *item = new QTreeWidgetItem(m_tables);
        item->setText(0, table);
        item->setText(2, QStringLiteral("Não copiada"));
    }
    if (!outcome.committed) {
        tell(this, MessageKind::Critical, QString(), kNoMatch);
        return false;
    }
    if (!outcome.loginsMissing.isEmpty())
        tell(this, MessageKind::Information, QString(),
             QStringLiteral("Utilizadores sem login no servidor destino (os seus acessos não foram copiados):\n")
                 + outcome.loginsMissing.join(QStringLiteral(", ")));
    offerBlock();
    tell(this, MessageKind::Information, QString(), Transfer::kMsgDone);
    return true;
}

void FrmTransferDatabase::offerBlock()
{
    if (!askYesNo(this, Transfer::kMsgBlockQuestion, Transfer::kMsgBlockOffer))
        return;
    for (;;) {
        std::optional<Refusal> refusal;
        runAction(this, [&] { refusal = Transfer::blockCompany(*mainMod().sql, m_code); });
        if (!refusal)
            return;
        tell(this, *refusal);
        if (!askYesNo(this, Transfer::kMsgBlockFailed, Transfer::kMsgBlockRetry))
            return;
    }
}

} // namespace Zv::Ui
