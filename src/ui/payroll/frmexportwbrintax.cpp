/*
 * Screen that packs a month's payroll totals and/or punch movements for Brintax into one zip file,
 * saved to disk or sent by e-mail. The constructor restores the last choices from AppSettings
 * under the frmExportWBrintax section and defaults the period to the current month. exportar
 * validates the choices, stores them, builds the package with PayrollPackage::exportMonth inside
 * runAction, and then mails it through the replaceable sendMail or leaves it where askSaveFile put
 * it. Tests can swap both functions after construction.
 */
#include "ui/payroll/frmexportwbrintax.h"

#include "db/settings.h"
#include "exchange/exchangeerror.h"
#include "payroll/payrollpackage.h"
#include "session/mainmod.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/mail/frmsendmail.h"
#include "ui/reports/employeefilterbox.h"
#include "ui/reports/listingscreen.h"
#include "ui/settings/settingsscreens.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/optionlistbox.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace Zv {

namespace {
const QString kSection = QStringLiteral("frmExportWBrintax");
}

FrmExportWBrintax::FrmExportWBrintax(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmExportWBrintax"));
    setWindowTitle(QStringLiteral("Exportar para Brintax"));
    askSaveFile = [this](const QString &caption, const QString &filter, const QString &proposed) {
        return QFileDialog::getSaveFileName(this, caption, proposed, filter);
    };
    sendMail = [this](const QStringList &to, const QString &subject, const QString &file) {
        Exchange::MailMessage message;
        message.to = to;
        message.subject = subject;
        message.attachments = {file};
        return Ui::FrmSendMail::send(this, message);
    };
    auto *raiz = new QVBoxLayout(this);
    auto *fraFicheiros = new QGroupBox(QStringLiteral("Exportar"), this);
    fraFicheiros->setObjectName(QStringLiteral("fraFicheiros"));
    auto *lf = new QVBoxLayout(fraFicheiros);
    m_totais = new QCheckBox(QStringLiteral("Movimentos para Vencimentos (Totais)"), fraFicheiros);
    m_totais->setObjectName(QStringLiteral("optExportTotais"));
    m_movs = new QCheckBox(QStringLiteral("Picagens (Movimentos)"), fraFicheiros);
    m_movs->setObjectName(QStringLiteral("optExportMovs"));
    lf->addWidget(m_totais);
    lf->addWidget(m_movs);
    raiz->addWidget(fraFicheiros);

    auto *fraDestino = new QGroupBox(QStringLiteral("Destino"), this);
    fraDestino->setObjectName(QStringLiteral("fraDestino"));
    auto *ld = new QFormLayout(fraDestino);
    m_disco = new QRadioButton(QStringLiteral("Disco"), fraDestino);
    m_disco->setObjectName(QStringLiteral("optDisco"));
    m_email = new QRadioButton(QStringLiteral("Email"), fraDestino);
    m_email->setObjectName(QStringLiteral("optEmail"));
    m_emailDestino = new QLineEdit(fraDestino);
    m_emailDestino->setObjectName(QStringLiteral("txtEmailDestino"));
    ld->addRow(m_disco);
    ld->addRow(m_email, m_emailDestino);
    raiz->addWidget(fraDestino);

    auto *fraPeriodo = new QGroupBox(QStringLiteral("Período"), this);
    fraPeriodo->setObjectName(QStringLiteral("fraPeriodo"));
    auto *lp = new QHBoxLayout(fraPeriodo);
    m_mes = new OptionListBox(fraPeriodo);
    m_mes->setObjectName(QStringLiteral("eselMes"));
    m_mes->setOptionList(mainMod().optMonths);
    m_ano = new IntegerEdit(fraPeriodo);
    m_ano->setObjectName(QStringLiteral("eintAno"));
    m_ano->setRange(1900, 9999);
    m_ano->setFixedWidth(70);
    lp->addWidget(m_mes);
    lp->addWidget(m_ano);
    lp->addStretch(1);
    raiz->addWidget(fraPeriodo);
    m_filtro = new Ui::EmployeeFilterBox(false, this);
    raiz->addWidget(m_filtro);
    raiz->addStretch(1);
    QPushButton *cmdExportar =
        Ui::listingButtons(this, raiz, {{QStringLiteral("cmdExportar"), QStringLiteral("Exportar")}}).first();
    connect(cmdExportar, &QPushButton::clicked, this, [this] { exportar(); });

    // A stored value counts as on when it is "true" or "1" in any letter case. For example "TRUE"
    // is on and "yes" is off. The fallback applies only when nothing is stored.
    const auto on = [](const QString &key, const char *fallback) {
        const QString v = AppSettings::value(kSection, key, QString::fromLatin1(fallback)).toLower();
        return v == QLatin1String("true") || v == QLatin1String("1");
    };
    m_totais->setChecked(on(QStringLiteral("ExportTotais"), "True"));
    m_movs->setChecked(on(QStringLiteral("ExportMovs"), "False"));
    (on(QStringLiteral("Email"), "False") ? m_email : m_disco)->setChecked(true);
    m_emailDestino->setText(AppSettings::value(kSection, QStringLiteral("EmailDestino")));
    const QDate today = QDate::currentDate();
    m_mes->setCurrentKey(QString::number(today.month()));
    m_ano->setValue(today.year());
}

QString FrmExportWBrintax::exportar()
{
    // Unlike the other export screens, a denied right returns an empty string here, the same as
    // any other stop.
    if (!Ui::Rights::check(this, QStringLiteral("cmdExportar")))
        return {};
    if (!m_filtro->check())
        return {};
    PayrollPackage::ExportSelection s;
    s.ano = int(m_ano->value().value_or(0));
    s.mes = m_mes->currentKey().toInt();
    s.totais = m_totais->isChecked();
    s.movs = m_movs->isChecked();
    s.filter = m_filtro->filter();
    // Nothing is exported unless a positive year and month are set and at least one of the two
    // parts is ticked.
    if (s.ano <= 0 || s.mes <= 0 || (!s.totais && !s.movs))
        return {};
    const bool porEmail = m_email->isChecked();
    const QString destino = m_emailDestino->text().trimmed();
    if (porEmail && destino.isEmpty()) {
        Ui::tell(this, MessageKind::Warning, QString(), PayrollPackage::kMsgNoEmail);
        return {};
    }
    const auto text = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    AppSettings::setValue(kSection, QStringLiteral("ExportTotais"), text(s.totais));
    AppSettings::setValue(kSection, QStringLiteral("ExportMovs"), text(s.movs));
    AppSettings::setValue(kSection, QStringLiteral("Disco"), text(!porEmail));
    AppSettings::setValue(kSection, QStringLiteral("Email"), text(porEmail));
    AppSettings::setValue(kSection, QStringLiteral("EmailDestino"), destino);
    MainMod &app = mainMod();
    // The package name comes from the company code, year and month. It names both the mail
    // attachment and the file proposed in the save dialog.
    const QString nome = PayrollPackage::packageName(app.companyCode, s.ano, s.mes);
    // A package for e-mail is made in a folder of this run only: two users never meet there.
    QTemporaryDir privado;
    QString target;
    if (porEmail) {
        // If the temporary folder could not be created, the command stops silently with an empty
        // result.
        if (!privado.isValid())
            return {};
        target = privado.filePath(nome);
    } else {
        // The dialog proposes the package name inside the user's home folder.
        target = askSaveFile(QStringLiteral("Indique a Localização do Ficheiro a Exportar:"),
                             QStringLiteral("Ficheiros Zip (*.zip)"), QDir::home().filePath(nome));
        if (target.isEmpty())
            return {};
    }
    bool done = false;
    // An ExchangeError thrown out of runAction is caught here and shown as a critical message.
    try {
        done = Ui::runAction(this, [&] { PayrollPackage::exportMonth(SettingsScreens::companyDb(), s, target); });
    } catch (const Exchange::ExchangeError &error) {
        Ui::tell(this, MessageKind::Critical, QString(), error.message());
        return {};
    }
    // false from runAction means the package was not built, so no mail is sent and no message is
    // shown here.
    if (!done)
        return {};
    // The recipients are split by Exchange::splitAddresses. A failed send returns empty, and the
    // success message is never shown.
    if (porEmail && !sendMail(Exchange::splitAddresses(destino), PayrollPackage::mailSubject(s.ano, s.mes), target))
        return {};
    Ui::tell(this, MessageKind::Information, QString(), PayrollPackage::kMsgExported);
    // For disk the result is the full path the user chose, which stays on disk.
    return porEmail ? nome : target;
}

namespace {
const Ui::MenuRegistration menuItem(QStringLiteral("mnuExportWBrintax"), [] { return new FrmExportWBrintax; });
} // namespace

} // namespace Zv
