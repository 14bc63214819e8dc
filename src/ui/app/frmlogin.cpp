/*
 * Builds the login dialog: a painted banner on the left, and on the right the server address, an
 * option to use the operating-system account, and a login and password frame that is disabled
 * while that option is ticked. The fields start from the saved settings. OK passes them to logIn;
 * on success it opens the company list and accepts, and on a refusal it shows the reason and puts
 * focus back on the field to change. The help key opens the manual, and the dialog frees itself
 * when closed.
 */
#include "ui/app/frmlogin.h"

#include "db/serverurl.h"
#include "db/settings.h"
#include "session/login.h"
#include "session/mainmod.h"
#include "ui/app/appicons.h"
#include "ui/app/frmselempresas.h"
#include "ui/app/uihooks.h"
#include "ui/common/prompts.h"
#include "ui/widgets/formhelpers.h"
#include "version.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

// The picture beside the fields.
class Banner : public QWidget
{
public:
    using QWidget::QWidget;
    // This suggested size sets the banner's width in the horizontal layout; the form on the right
    // takes the stretch.
    QSize sizeHint() const override { return {150, 200}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBackdrop(painter, rect());
        // Example: at 150x200 the clock is 93 pixels wide, centred, and starts 24 pixels down; the
        // title sits 10 pixels below it, at y 127.
        const qreal side = qMin(width(), height()) * 0.62;
        paintClockFace(painter, QRectF((width() - side) / 2, height() * 0.12, side, side),
                       QColor(255, 255, 255, 210));
        QFont title = font();
        title.setBold(true);
        title.setPointSizeF(title.pointSizeF() * 1.25);
        painter.setFont(title);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, int(height() * 0.12 + side + 10), width(), 30), Qt::AlignHCenter,
                         QStringLiteral("Zelvoranta"));
    }
};

} // namespace

FrmLogin::FrmLogin(QWidget *parent)
    : QDialog(parent), m_server(new QLineEdit(this)), m_login(new QLineEdit(this)),
      m_password(new QLineEdit(this)), m_integrated(new QCheckBox(this)),
      m_loginFrame(new QGroupBox(this)), m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("frmLogin"));
    // FrmSelEmpresas::reject creates this dialog with new and keeps no pointer to it, so closing
    // the dialog is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Zelvoranta"));
    setWindowIcon(programIcon());

    m_server->setObjectName(QStringLiteral("txtServer"));
    m_server->setPlaceholderText(QStringLiteral("sqlite:/pasta ou postgresql://servidor:porta"));
    m_server->setToolTip(QStringLiteral("Pasta de dados (sqlite:/pasta) ou servidor PostgreSQL "
                                        "(postgresql://servidor:porta)"));
    m_login->setObjectName(QStringLiteral("txtLogin"));
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_integrated->setObjectName(QStringLiteral("chkWinAuth"));
    m_integrated->setText(QStringLiteral("Autenticação integrada (conta do sistema)"));
    m_loginFrame->setObjectName(QStringLiteral("fraLogin"));
    m_loginFrame->setTitle(QStringLiteral("Utilizador do servidor"));
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("Fechar"), this);
    close->setObjectName(QStringLiteral("cmdFechar"));

    auto *loginLayout = new QFormLayout(m_loginFrame);
    loginLayout->addRow(QStringLiteral("&Login:"), m_login);
    loginLayout->addRow(QStringLiteral("&Password:"), m_password);

    auto *serverLayout = new QFormLayout;
    serverLayout->addRow(QStringLiteral("&Servidor:"), m_server);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(close, QDialogButtonBox::RejectRole);

    auto *fields = new QVBoxLayout;
    auto *heading = new QLabel(QStringLiteral("<b>Entrada no Sistema</b><br>Versão %1.%2.%3")
                                   .arg(kVersionMajor)
                                   .arg(kVersionMinor)
                                   .arg(kVersionRevision),
                               this);
    fields->addWidget(heading);
    fields->addLayout(serverLayout);
    fields->addWidget(m_integrated);
    fields->addWidget(m_loginFrame);
    fields->addStretch();
    fields->addWidget(buttons);

    fields->setContentsMargins(16, 14, 14, 12);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Banner(this));
    auto *right = new QWidget(this);
    right->setLayout(fields);
    right->setMinimumWidth(380);
    layout->addWidget(right, 1);

    // Last server and login of this user; the embedded data directory the first time.
    QString server = AppSettings::value(SettingKeys::Servers, QStringLiteral("Name"));
    if (server.trimmed().isEmpty())
        server = ServerUrl::parse(QString())->display();
    m_server->setText(server);
    m_login->setText(AppSettings::value(SettingKeys::Servers, QStringLiteral("Login")));
    // A fresh installation only knows the account that owns the embedded data directory.
    const QString integrated = AppSettings::value(SettingKeys::Servers, QStringLiteral("WinAuthetication"),
                                                  QStringLiteral("1"));
    // Only "1", after trimming, ticks the option; any other saved text leaves it unticked.
    m_integrated->setChecked(integrated.trimmed() == QLatin1String("1"));
    // Called once so that the frame matches the restored tick before the toggled signal is
    // connected.
    updateLoginFrame();

    connect(m_integrated, &QCheckBox::toggled, this, &FrmLogin::updateLoginFrame);
    connect(m_ok, &QPushButton::clicked, this, &FrmLogin::logInNow);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmLogin::updateLoginFrame()
{
    m_loginFrame->setEnabled(!m_integrated->isChecked());
}

void FrmLogin::keyPressEvent(QKeyEvent *event)
{
    // This is the platform's standard help key, usually F1; any other key keeps the dialog's own
    // handling, such as Escape to reject.
    if (event->matches(QKeySequence::HelpContents)) {
        openHelpManual();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool FrmLogin::logInNow()
{
    // logIn blocks while it connects, so the wait cursor is restored before any message is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::optional<Refusal> refusal =
        logIn(m_server->text(), m_login->text(), m_password->text(), m_integrated->isChecked());
    QApplication::restoreOverrideCursor();
    if (refusal) {
        tell(this, *refusal);
        // With the system account, the server is the only thing the user typed, so focus goes
        // there; otherwise it goes to the password.
        selectField(m_integrated->isChecked() ? static_cast<QWidget *>(m_server) : m_password);
        return false;
    }
    // The company list is shown before this dialog hides, so a visible top-level window remains at
    // every step.
    auto *companies = new FrmSelEmpresas;
    companies->show();
    hide();
    accept();
    return true;
}

} // namespace Zv::Ui
