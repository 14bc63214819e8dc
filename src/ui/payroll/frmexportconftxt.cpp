/*
 * Screens that write payroll text files. FrmExportConfTXT applies a stored export layout to one
 * month of the filtered employees and saves the result to disk or mails it. FrmExportaMovsTXT
 * writes the fixed integration-movement or punch export for a chosen unit. Both take the file
 * location from their replaceable askSaveFile, run the export inside runAction with an
 * ExportProgressWindow whose callback can cancel it, and pass the result to tellOutcome. That
 * function shows one message and returns its text as the command's result. FrmExportConfTXT also
 * remembers the destination choice and the address in AppSettings under its object name.
 */
#include "ui/payroll/frmexportconftxt.h"

#include "db/settings.h"
#include "session/mainmod.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/mail/frmsendmail.h"
#include "ui/reports/employeefilterbox.h"
#include "ui/reports/listingscreen.h"
#include "ui/tables/cpesqtabelas.h"
#include "ui/widgets/codeedit.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/optionlistbox.h"
#include "users/accessrights.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

const QString kFileFilter = QStringLiteral("Todos os Ficheiros (*.*)");
const QString kWhere = QStringLiteral("Indique a Localização do Ficheiro a Exportar:");

// Parent, caption, proposed name and filter are passed in the order that
// QFileDialog::getSaveFileName expects. An empty string means the user cancelled.
QString dialogFile(QWidget *parent, const QString &caption, const QString &filter, const QString &proposed)
{
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

// The progress window of an export: rows read so far, with cancelling.
class ExportProgressWindow
{
public:
    explicit ExportProgressWindow(QWidget *parent)
        : m_dialog(QStringLiteral("A Exportar..."), QStringLiteral("Cancelar"), 0, 0, parent)
    {
        m_dialog.setObjectName(QStringLiteral("frmProgresso"));
        m_dialog.setWindowModality(Qt::WindowModal);
        // The window only appears if the export is still running 500 ms after a setValue call, so
        // short exports never show it.
        m_dialog.setMinimumDuration(500);
    }
    // The returned callback captures this object, so it must not be used after the
    // ExportProgressWindow is destroyed. Both callers keep it on the stack for the whole export
    // call.
    Payroll::ExportProgress callback()
    {
        // Called with the number of rows read so far. It returns false once Cancel has been
        // pressed, which is how the export learns it should stop.
        return [this](qint64 rows) {
            m_dialog.setLabelText(QStringLiteral("A Exportar... %1 registos lidos").arg(rows));
            // setValue is what lets the dialog decide to show itself and keeps the busy indicator
            // moving.
            m_dialog.setValue(0);
            // The events are pumped so the label repaints and a click on Cancel is seen during a
            // long read.
            QApplication::processEvents();
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};

// The outcome told to the user; returns the words shown.
QString tellOutcome(QWidget *parent, const Payroll::ExportOutcome &outcome)
{
    // A cancelled export shows nothing and returns an empty string, the same result as an action
    // that never ran.
    if (outcome.cancelled)
        return {};
    if (outcome.refusal) {
        tell(parent, *outcome.refusal);
        return outcome.refusal->text;
    }
    tell(parent, MessageKind::Information, QStringLiteral("Atenção:"), Payroll::kExportDone);
    return Payroll::kExportDone;
}

// The list is built from one entry, so first() is that single Exportar button.
QPushButton *exportButtons(QWidget *screen, QVBoxLayout *root)
{
    return listingButtons(screen, root, {{QStringLiteral("cmdExportar"), QStringLiteral("Exportar")}}).first();
}

} // namespace

FrmExportConfTXT::FrmExportConfTXT(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmExportConfTXT"));
    setWindowTitle(QStringLiteral("Exportação de Texto"));
    // The default dialogs are set up here, and tests can assign other functions after
    // construction.
    askSaveFile = [this](const QString &caption, const QString &filter, const QString &proposed) {
        return dialogFile(this, caption, filter, proposed);
    };
    // Builds a message with the single exported file attached. FrmSendMail::send reports whether
    // it went.
    sendMail = [this](const QStringList &to, const QString &subject, const QString &file) {
        Exchange::MailMessage message;
        message.to = to;
        message.subject = subject;
        message.attachments = {file};
        return FrmSendMail::send(this, message);
    };
    auto *root = new QVBoxLayout(this);

    auto *fraModelo = new QGroupBox(QStringLiteral("Modelo de Exportação"), this);
    fraModelo->setObjectName(QStringLiteral("fraModelo"));
    auto *m = new QGridLayout(fraModelo);
    m_layout = new CodeEdit(fraModelo);
    m_layout->setObjectName(QStringLiteral("txtTemplateExport"));
    m_layout->setMaximumWidth(110);
    auto *layoutName = new QLabel(fraModelo);
    layoutName->setObjectName(QStringLiteral("lblTemplateExport"));
    layoutName->setMinimumWidth(260);
    // The lookup ties the code field to the ConfiguraExportTXT table and writes the chosen
    // layout's description into layoutName.
    m_layoutLookup = new cPesqTabelas(m_layout, QStringLiteral("ConfiguraExportTXT"), this);
    m_layoutLookup->setDescriptionControl(layoutName);
    m_layoutLookup->setFieldName(QStringLiteral("Modelo"));
    m->addWidget(new QLabel(QStringLiteral("Modelo:"), fraModelo), 0, 0);
    m->addWidget(m_layout, 0, 1);
    m->addWidget(layoutName, 0, 2);
    m_month = new OptionListBox(fraModelo);
    m_month->setObjectName(QStringLiteral("eselMes"));
    m_month->setOptionList(monthOptions());
    m_year = new IntegerEdit(fraModelo);
    m_year->setObjectName(QStringLiteral("eintAno"));
    // The year range is 1900 to 9999. exportar still falls back to the current year when the field
    // holds no value.
    m_year->setRange(1900, 9999);
    m_year->setMaximumWidth(80);
    auto *period = new QHBoxLayout;
    period->addWidget(m_month);
    period->addWidget(new QLabel(QStringLiteral("Ano:"), fraModelo));
    period->addWidget(m_year);
    period->addStretch(1);
    m->addWidget(new QLabel(QStringLiteral("Mês:"), fraModelo), 1, 0);
    m->addLayout(period, 1, 1, 1, 2);
    m->setColumnStretch(2, 1);
    root->addWidget(fraModelo);

    m_filter = new EmployeeFilterBox(false, this);
    root->addWidget(m_filter);

    auto *fraDestino = new QGroupBox(QStringLiteral("Destino"), this);
    fraDestino->setObjectName(QStringLiteral("fraDestino"));
    auto *d = new QGridLayout(fraDestino);
    m_disk = new QRadioButton(QStringLiteral("Disco"), fraDestino);
    m_disk->setObjectName(QStringLiteral("optDisco"));
    m_email = new QRadioButton(QStringLiteral("Email"), fraDestino);
    m_email->setObjectName(QStringLiteral("optEmail"));
    m_emailTo = new QLineEdit(fraDestino);
    m_emailTo->setObjectName(QStringLiteral("txtEmailDestino"));
    d->addWidget(m_disk, 0, 0);
    d->addWidget(m_email, 1, 0);
    d->addWidget(m_emailTo, 1, 1);
    d->setColumnStretch(1, 1);
    root->addWidget(fraDestino);
    root->addStretch(1);
    connect(exportButtons(this, root), &QPushButton::clicked, this, [this] { exportar(); });
    connect(m_email, &QRadioButton::toggled, m_emailTo, &QWidget::setEnabled);

    const QDate today = QDate::currentDate();
    m_month->setCurrentKey(QString::number(today.month()));
    m_year->setValue(today.year());
    const QString section = objectName();
    // Only the exact text "True" turns e-mail on. Any other stored value, or none, selects disk.
    m_email->setChecked(AppSettings::value(section, QStringLiteral("Email"), QStringLiteral("False")) == QLatin1String("True"));
    m_disk->setChecked(!m_email->isChecked());
    m_emailTo->setEnabled(m_email->isChecked());
    m_emailTo->setText(AppSettings::value(section, QStringLiteral("EmailDestino")));
}

QString FrmExportConfTXT::exportar()
{
    if (!Rights::check(this, QStringLiteral("cmdExportar")))
        return Access::kMsgDenied;
    const bool byMail = m_email->isChecked();
    // Addresses are split on any run of semicolons, commas or whitespace, and empty pieces are
    // dropped. For example "a; b,,c" gives three recipients.
    const QStringList to = m_emailTo->text().split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts);
    // The address check comes before the layout check, so with both missing the user is told about
    // the address first.
    if (byMail && to.isEmpty()) {
        tell(this, Payroll::kNoEmail);
        m_emailTo->setFocus();
        return Payroll::kNoEmail.text;
    }
    if (m_layout->code().trimmed().isEmpty()) {
        tell(this, Payroll::kNoLayoutChosen);
        m_layout->setFocus();
        return Payroll::kNoLayoutChosen.text;
    }
    // A failing lookup or filter check returns an empty string with no message from this method.
    if (!m_layoutLookup->check() || !m_filter->check())
        return {};
    const QString section = objectName();
    // The choices are saved before the export runs, so they are kept even if the export later
    // fails or is cancelled.
    AppSettings::setValue(section, QStringLiteral("Disco"), m_disk->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    AppSettings::setValue(section, QStringLiteral("Email"), byMail ? QStringLiteral("True") : QStringLiteral("False"));
    AppSettings::setValue(section, QStringLiteral("EmailDestino"), m_emailTo->text());

    Payroll::TextExportRequest request;
    request.layoutCode = m_layoutLookup->code();
    // A month key that is not a number gives 0 from toInt.
    request.year = int(m_year->value().value_or(QDate::currentDate().year()));
    request.month = m_month->currentKey().toInt();
    const Reports::EmployeeFilter f = m_filter->filter();
    // The employee filter's four fields are copied as they are, in establishment, department,
    // section, employee order.
    request.filter = {f.estabelecimento, f.departamento, f.seccao, f.empregado};

    MainMod &state = mainMod();
    QString shown;
    runAction(this, [&] {
        const QSqlDatabase db = state.sql->database(state.companyDbName);
        // The layout is read again from the database here. If it cannot be read, the user sees
        // kLayoutUnreadable and that text becomes the result.
        const std::optional<Payroll::ExportLayout> layout = Payroll::readLayout(db, request.layoutCode);
        if (!layout) {
            tell(this, Payroll::kLayoutUnreadable);
            shown = Payroll::kLayoutUnreadable.text;
            return;
        }
        // The proposed file name is built from the layout's source, the year and the month. It
        // names the mail attachment and is also the default name in the save dialog.
        const QString name = Payroll::proposedFileName(layout->source(), request.year, request.month);
        // A file for e-mail goes to a folder of this run only, never a shared name.
        QTemporaryDir mailDir;
        // A QTemporaryDir removes its folder when it is destroyed. The mail file therefore exists
        // only until this lambda ends, after sendMail has used it.
        QString path;
        if (byMail) {
            path = QDir(mailDir.path()).filePath(name);
        } else {
            path = askSaveFile(kWhere, kFileFilter, name);
            // Cancelling the save dialog ends the action silently, and the result stays empty.
            if (path.isEmpty())
                return;
        }
        ExportProgressWindow progress(this);
        const Payroll::ExportOutcome outcome = Payroll::exportText(db, request, path, progress.callback());
        // Mail is sent only for a finished export. A refused or cancelled one falls through to
        // tellOutcome without sending.
        if (byMail && !outcome.refusal && !outcome.cancelled) {
            // The subject gives the month number first and then the year.
            const QString subject = QStringLiteral("Exportação Korvo Ponto de %1 de %2").arg(request.month).arg(request.year);
            // When sending fails, no outcome message is shown, because the sending window has
            // already told the failure, and the result stays empty.
            if (!sendMail(to, subject, path))
                return;
        }
        shown = tellOutcome(this, outcome);
    });
    return shown;
}

FrmExportaMovsTXT::FrmExportaMovsTXT(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmExportaMovsTXT"));
    setWindowTitle(QStringLiteral("Exportar Movimentos"));
    askSaveFile = [this](const QString &caption, const QString &filter, const QString &proposed) {
        return dialogFile(this, caption, filter, proposed);
    };
    auto *root = new QVBoxLayout(this);
    auto *fraTipo = new QGroupBox(QStringLiteral("Exportar"), this);
    fraTipo->setObjectName(QStringLiteral("fraTipo"));
    auto *t = new QHBoxLayout(fraTipo);
    m_movements = new QRadioButton(QStringLiteral("Movimentos de Integração"), fraTipo);
    m_movements->setObjectName(QStringLiteral("optMovIntegra"));
    m_punches = new QRadioButton(QStringLiteral("Marcações"), fraTipo);
    m_punches->setObjectName(QStringLiteral("optMovHorario"));
    m_movements->setChecked(true);
    t->addWidget(m_movements);
    t->addWidget(m_punches);
    t->addStretch(1);
    root->addWidget(fraTipo);
    m_filter = new EmployeeFilterBox(false, this);
    // These exports select by unit only.
    if (auto *employee = m_filter->findChild<QWidget *>(QStringLiteral("txtEmpregado")))
        employee->setEnabled(false);
    root->addWidget(m_filter);
    root->addStretch(1);
    connect(exportButtons(this, root), &QPushButton::clicked, this, [this] { exportar(); });
}

QString FrmExportaMovsTXT::exportar()
{
    if (!Rights::check(this, QStringLiteral("cmdExportar")))
        return Access::kMsgDenied;
    if (!m_filter->check())
        return {};
    const Reports::EmployeeFilter f = m_filter->filter();
    // The employee part is left empty, so only establishment, department and section narrow the
    // export.
    const Payroll::ExportFilter filter{f.estabelecimento, f.departamento, f.seccao, {}};
    // The file is asked for before runAction and with no proposed name. Cancelling returns an
    // empty string.
    const QString path = askSaveFile(kWhere, kFileFilter, QString());
    if (path.isEmpty())
        return {};
    MainMod &state = mainMod();
    QString shown;
    runAction(this, [&] {
        ExportProgressWindow progress(this);
        // The punches radio decides the kind. Movements is checked at construction, so one of the
        // two is always chosen.
        const auto kind = m_punches->isChecked() ? Payroll::FixedExport::Punches : Payroll::FixedExport::Movements;
        shown = tellOutcome(this, Payroll::exportFixed(state.sql->database(state.companyDbName), kind, filter, path,
                                                       progress.callback()));
    });
    return shown;
}

namespace {

const MenuRegistration exportRun(QStringLiteral("mnuExportConfiguraTXT"), [] { return new FrmExportConfTXT; });
const MenuRegistration fixedExport(QStringLiteral("mnuExportMovs"), [] { return new FrmExportaMovsTXT; });

} // namespace

} // namespace Zv::Ui
