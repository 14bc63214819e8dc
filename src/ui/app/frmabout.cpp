/*
 * Builds the About window and the update dialog it opens. FrmAbout reads the session state from
 * mainMod() once, at construction, to fill its labels. It then lets the user run checkForUpdate on
 * a separate QThread. When that thread finishes, the result is copied into m_last on the window's
 * thread, and checked() refreshes the labels and buttons. FrmActualizacao is built from that
 * stored UpdateCheck and offers to open the download page only when that is an http or https
 * address. A static MenuRegistration ties the "mnuInfo" entry to creating a new FrmAbout.
 */
#include "ui/app/frmabout.h"

#include "db/csql.h"
#include "db/serverurl.h"
#include "session/mainmod.h"
#include "ui/common/menuregistry.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

// The libraries the program is built with and their licences.
const char *const kLicences =
    "<table cellspacing='4'>"
    "<tr><td><b>Qt 6</b></td><td>GNU LGPL v3</td></tr>"
    "<tr><td><b>SQLite</b></td><td>domínio público</td></tr>"
    "<tr><td><b>PostgreSQL (libpq)</b></td><td>PostgreSQL License</td></tr>"
    "<tr><td><b>libsodium</b></td><td>ISC</td></tr>"
    "<tr><td><b>libzip</b></td><td>BSD (3 cláusulas)</td></tr>"
    "<tr><td><b>libxlsxwriter</b></td><td>BSD (2 cláusulas)</td></tr>"
    "<tr><td><b>libcurl</b></td><td>curl (MIT/X)</td></tr>"
    "<tr><td><b>FreeXL</b></td><td>MPL 1.1 / GPL v2 / LGPL v2.1</td></tr>"
    "<tr><td><b>Liberation Fonts</b></td><td>SIL Open Font License 1.1</td></tr>"
    "</table>";

// Every value in the form goes through here, so each one can be selected and copied with the mouse
// and found by its object name.
QLabel *value(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

FrmAbout::FrmAbout(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Acerca do Zelvoranta"));
    // Labels are filled from this state once; later session changes show only in a newly built
    // window.
    const MainMod &state = mainMod();

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("<span style='font-size:20px; font-weight:600'>Zelvoranta</span><br>"
                                            "Controlo de assiduidade e pontualidade"),
                             this);
    layout->addWidget(title);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Versão :"), value(programVersionText(), "lblVersao", this));
    form->addRow(QStringLiteral("Compilada em :"), value(programBuildDate(), "lblCompilacao", this));
    // The engine text prefers state.generation. Only when that is empty and a SQL connection
    // exists is it derived from the engine kind, with anything other than Postgres shown as
    // SQLite. With neither, the label stays empty.
    QString engine = state.generation;
    if (engine.isEmpty() && state.sql)
        engine = state.sql->engine().kind() == Engine::Postgres ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
    form->addRow(QStringLiteral("Motor :"), value(engine, "lblMotor", this));
    // Shown without the password (or login) a server text may carry.
    const std::optional<ServerUrl> server = ServerUrl::parse(state.server);
    // A server text that does not parse leaves the label empty rather than showing the raw text.
    form->addRow(QStringLiteral("Servidor :"), value(server ? server->display() : QString(), "lblServidor", this));
    // With no company code the label stays empty; otherwise it reads "code - name".
    const QString company = state.companyCode.isEmpty()
                                ? QString()
                                : state.companyCode + QStringLiteral(" - ") + state.companyName;
    form->addRow(QStringLiteral("Empresa :"), value(company, "lblEmpresa", this));
    // Kept as a member because checked() rewrites it. Word wrap lets a long error message fit.
    m_newest = value(QStringLiteral("não verificada"), "lblVersaoDisponivel", this);
    m_newest->setWordWrap(true);
    form->addRow(QStringLiteral("Versão disponível :"), m_newest);
    layout->addLayout(form);

    auto *licences = new QTextBrowser(this);
    licences->setObjectName(QStringLiteral("txtLicencas"));
    licences->setHtml(QStringLiteral("<p><b>Bibliotecas e licenças</b></p>") + QString::fromUtf8(kLicences));
    licences->setMinimumHeight(150);
    // Stretch factor 1 gives any extra height to the licence box.
    layout->addWidget(licences, 1);

    auto *buttons = new QHBoxLayout;
    m_verify = new QPushButton(QStringLiteral("Verificar Actualizações"), this);
    m_verify->setObjectName(QStringLiteral("cmdVerificar"));
    m_update = new QPushButton(QStringLiteral("Actualizar..."), this);
    m_update->setObjectName(QStringLiteral("cmdActualizar"));
    // Stays disabled until checked() finds a newer version.
    m_update->setEnabled(false);
    auto *closeButton = new QPushButton(QStringLiteral("Fechar"), this);
    closeButton->setObjectName(QStringLiteral("cmdFechar"));
    buttons->addWidget(m_verify);
    buttons->addWidget(m_update);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    connect(m_verify, &QPushButton::clicked, this, &FrmAbout::verificar);
    // Each click builds a new dialog from m_last as it is at that moment. WA_DeleteOnClose frees
    // it on close, and open() shows it window-modal without blocking.
    connect(m_update, &QPushButton::clicked, this, [this] {
        auto *dialog = new FrmActualizacao(m_last, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (parentWidget())
            parentWidget()->close(); // the sub-window
        else
            close();
    });
    resize(520, 460);
}

FrmAbout::~FrmAbout()
{
    // Blocks until a running check ends, so the QThread object is not destroyed while its thread
    // still runs.
    if (m_check)
        m_check->wait();
}

// A non-null m_check marks a check in progress. A second call then returns false and does nothing;
// checked() clears it.
bool FrmAbout::verificar()
{
    if (m_check)
        return false;
    m_verify->setEnabled(false);
    m_newest->setText(QStringLiteral("a verificar..."));
    // The result is shared by the thread function and the finished handler, so it stays alive
    // until both are done with it.
    auto result = std::make_shared<UpdateCheck>();
    // Off the screen's thread: an address that does not answer holds nobody up.
    m_check = QThread::create([result] { *result = checkForUpdate(5000); });
    // finished is emitted from the worker thread, but the receiver lives on this window's thread.
    // The handler therefore runs there, and m_last and the widgets are touched only on the
    // screen's thread.
    connect(m_check, &QThread::finished, this, [this, result] {
        m_last = *result;
        checked();
    });
    m_check->start();
    return true;
}

void FrmAbout::checked()
{
    // deleteLater rather than delete, because this runs inside the handler of the thread's own
    // signal.
    m_check->deleteLater();
    m_check = nullptr;
    m_verify->setEnabled(true);
    // An error is shown as it stands and disables Update, even if an earlier check had enabled it.
    if (!m_last.error.isEmpty()) {
        m_newest->setText(m_last.error);
        m_update->setEnabled(false);
        return;
    }
    // Otherwise newer() decides both the label's suffix and whether Update is enabled.
    m_newest->setText(m_last.newer() ? m_last.newest + QStringLiteral(" (nova versão)")
                                     : m_last.newest + QStringLiteral(" (tem a versão mais recente)"));
    m_update->setEnabled(m_last.newer());
}

FrmActualizacao::FrmActualizacao(const UpdateCheck &check, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmActualizacao"));
    setWindowTitle(QStringLiteral("Actualização do Zelvoranta"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Versão instalada :"), value(check.current, "lblVersaoActual", this));
    form->addRow(QStringLiteral("Versão disponível :"), value(check.newest, "lblVersaoNova", this));
    layout->addLayout(form);
    // The address is HTML-escaped because the label may render rich text, so its characters show
    // literally. An empty address gives the contact-the-supplier note instead.
    auto *note = new QLabel(check.downloadUrl.isEmpty()
                                ? QStringLiteral("Contacte o fornecedor para obter a nova versão.")
                                : QStringLiteral("A nova versão obtém-se em:<br>") + check.downloadUrl.toHtmlEscaped(),
                            this);
    note->setObjectName(QStringLiteral("lblPagina"));
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *buttons = new QDialogButtonBox(this);
    const QUrl page(check.downloadUrl);
    // The Open button is offered only for a valid http or https address; any other address leaves
    // just Close.
    const bool web = page.isValid() && (page.scheme() == QLatin1String("http") || page.scheme() == QLatin1String("https"));
    if (web) {
        QPushButton *open = buttons->addButton(QStringLiteral("Abrir a página"), QDialogButtonBox::AcceptRole);
        open->setObjectName(QStringLiteral("cmdAbrir"));
        connect(open, &QPushButton::clicked, this, [page] { QDesktopServices::openUrl(page); });
    }
    QPushButton *close = buttons->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("cmdFechar"));
    // Open has AcceptRole, so one click both opens the page and accepts, closing the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

namespace {
// A namespace-scope object, so the registration is made during static initialisation. Its factory
// returns a new parentless FrmAbout each time it is called.
const MenuRegistration menuItem(QStringLiteral("mnuInfo"), [] { return new FrmAbout; });
} // namespace

} // namespace Zv::Ui
