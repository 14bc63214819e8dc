/*
 * Exports the company's data from a chosen date into a synchronisation zip, which is either saved
 * where the user picks or built in a temporary folder and mailed. The constructor reads the mail
 * choice and addresses from the application settings section kSeccao, and every export writes them
 * back. The start date comes from the last export recorded in the company database. exportar
 * refuses when the company has no tax number set, or when mailing with no addresses.
 */
#include "ui/sync/frmsincronizaexporta.h"

#include "db/settings.h"
#include "sync/sitesync.h"
#include "tables/tablestore.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/mail/frmsendmail.h"
#include "ui/common/servererror.h"
#include "ui/settings/settingsscreens.h"
#include "ui/widgets/dateedit.h"

#include <QApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace Zv {

namespace {
// Section name under which the destination choice and addresses are kept.
const QString kSeccao = QStringLiteral("frmSincronizaExporta");
}

FrmSincronizaExporta::FrmSincronizaExporta(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSincronizaExporta"));
    setWindowTitle(QStringLiteral("Sincronização - Exportar"));
    resize(520, 240);
    auto *raiz = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_data = new DateEdit(this);
    m_data->setObjectName(QStringLiteral("txtData"));
    form->addRow(QStringLiteral("Exportar desde:"), m_data);
    m_ficheiro = new QRadioButton(QStringLiteral("Ficheiro"), this);
    m_ficheiro->setObjectName(QStringLiteral("optFile"));
    m_email = new QRadioButton(QStringLiteral("Email"), this);
    m_email->setObjectName(QStringLiteral("optEmail"));
    auto *destinos = new QHBoxLayout;
    destinos->addWidget(m_ficheiro);
    destinos->addWidget(m_email);
    destinos->addStretch(1);
    form->addRow(QStringLiteral("Destino:"), destinos);
    m_destino = new QLineEdit(this);
    m_destino->setObjectName(QStringLiteral("txtEmailDestino"));
    form->addRow(QStringLiteral("Endereços:"), m_destino);
    raiz->addLayout(form);
    raiz->addStretch(1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    auto *cmdExportar = new QPushButton(QStringLiteral("Exportar"), this);
    cmdExportar->setObjectName(QStringLiteral("cmdExportar"));
    auto *cmdFechar = new QPushButton(QStringLiteral("Fechar"), this);
    cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    botoes->addWidget(cmdExportar);
    botoes->addWidget(cmdFechar);
    raiz->addLayout(botoes);
    connect(cmdExportar, &QPushButton::clicked, this, [this] { exportar(); });
    connect(cmdFechar, &QPushButton::clicked, this, [this] { SettingsScreens::fecha(this); });

    // Email is chosen only when the stored value is exactly "True"; a missing or any other value
    // means file.
    const bool email = AppSettings::value(kSeccao, QStringLiteral("Email")) == QLatin1String("True");
    (email ? m_email : m_ficheiro)->setChecked(true);
    m_destino->setText(AppSettings::value(kSeccao, QStringLiteral("EmailDestino")));
    // The address field is usable only while email is chosen, and the toggled connection keeps it
    // in step.
    m_destino->setEnabled(email);
    connect(m_email, &QRadioButton::toggled, m_destino, &QWidget::setEnabled);
    // The date field starts at the last export date, which readDates gives as ISO text.
    Ui::runAction(this, [&] { m_data->setIsoText(Sync::readDates(SettingsScreens::companyDb()).lastExport); });
}

QString FrmSincronizaExporta::exportar(const QString &ficheiro)
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdExportar")))
        return Tables::kAccessDenied;
    // Saved before any check, so a refused or cancelled export still remembers the choices. The
    // constructor reads back only Email and EmailDestino.
    AppSettings::setValue(kSeccao, QStringLiteral("EmailDestino"), m_destino->text().trimmed());
    AppSettings::setValue(kSeccao, QStringLiteral("File"), m_ficheiro->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    AppSettings::setValue(kSeccao, QStringLiteral("Email"), m_email->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    QString resultado;
    Ui::runAction(this, [&] {
        MainMod &state = mainMod();
        const auto recusa = [&](const Refusal &r) {
            Ui::tell(this, r);
            resultado = r.text;
        };
        // An empty tax number means synchronisation is not configured.
        if (Sync::readSettings(SettingsScreens::companyDb()).nif.isEmpty())
            return recusa({Sync::kTitulo, Sync::kMsgSemConfiguracao});
        // A mailed package is made in a temporary folder and goes with it.
        QTemporaryDir pasta;
        // The addresses are only required when email is chosen.
        const QStringList enderecos = Exchange::splitAddresses(m_destino->text());
        if (m_email->isChecked() && enderecos.isEmpty())
            return recusa({windowTitle(), QStringLiteral("Indique os endereços de email!")});
        // A mailed package goes into the temporary folder; a file goes to ficheiro, or to the path
        // the dialog returns when ficheiro is empty.
        QString destino = m_email->isChecked() ? pasta.path() : ficheiro;
        if (destino.isEmpty()) {
            // The suggested file name comes from the server's current date, not the workstation's.
            const QString nome = Sync::packageName(state.sql->now(SettingsScreens::companyDb()).date());
            destino = QFileDialog::getSaveFileName(this, QStringLiteral("Indique a Localização do Ficheiro a Exportar:"),
                                                   nome, QStringLiteral("Ficheiros Compactados (.zip) (*.zip)"));
            // Cancelling the dialog leaves with an empty result, the same as success.
            if (destino.isEmpty())
                return;
        }
        // The progress callback only processes events, which keeps the window repainting during a
        // long export.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto outcome = Sync::exportPackage(*state.sql, state.companyDbName, m_data->date(), destino,
                                                 [](const Sync::Progress &) { QApplication::processEvents(); });
        QApplication::restoreOverrideCursor();
        if (const auto *r = std::get_if<Refusal>(&outcome))
            return recusa(*r);
        const Sync::ExportResult &exportado = std::get<Sync::ExportResult>(outcome);
        // A failed send returns "Email" and skips the completion message; the temporary folder is
        // still removed when pasta goes out of scope.
        if (m_email->isChecked()
            && !Ui::FrmSendMail::send(this, Sync::mailMessage(enderecos, exportado.path, exportado.date))) {
            resultado = QStringLiteral("Email");
            return;
        }
        Ui::tell(this, MessageKind::Information, windowTitle(), Sync::kMsgExportacaoConcluida);
    });
    // This restores the cursor if the export stopped before its own restore.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    return resultado;
}

namespace {
// Registers the screen under its menu key, creating a new screen each time.
const Ui::MenuRegistration menuItem(QStringLiteral("mnuSincronizaExporta"), [] { return new FrmSincronizaExporta; });
} // namespace

} // namespace Zv
