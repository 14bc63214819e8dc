/*
 * Lets an employee at a kiosk look up his messages by typing his code or by fingerprint. procurar
 * pads the code and identifies the employee through identifyForMessages, which can ask for a PIN
 * and a fingerprint check. A refusal shows on the status line, and otherwise a FrmMensagensVer
 * window opens. The viewer is tracked by a QPointer, so at most one stays open: a new lookup
 * closes the previous one. The fingerprint button appears only when the clock services provide
 * identification and report a reader.
 */
#include "ui/clock/frmmensagensprocurar.h"

#include "db/dberror.h"
#include "punches/clockscreen.h"
#include "punches/employeemessages.h"
#include "session/mainmod.h"
#include "ui/clock/clockservices.h"
#include "ui/clock/frmmensagensver.h"
#include "ui/clock/frmrelogiopontopin.h"
#include "ui/clock/frmtouchkeyb.h"
#include "ui/clock/kioskstyle.h"
#include "ui/common/catalogue.h"
#include "ui/common/servererror.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zv::Clock {

FrmMensagensProcurar::FrmMensagensProcurar(QWidget *parent)
    : QWidget(parent), m_sql(*mainMod().sql), m_service(m_sql, mainMod().companyDbName)
{
    setObjectName(QStringLiteral("frmMensagensProcurar"));
    setWindowTitle(QStringLiteral("Mensagens"));
    setAttribute(Qt::WA_StyledBackground);
    applyKioskStyle(this);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(18, 16, 18, 16);
    root->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("Consultar mensagens"), this);
    title->setProperty("role", QStringLiteral("title"));
    root->addWidget(title);
    auto *hint = new QLabel(QStringLiteral("Introduza o seu código e prima Enter."), this);
    hint->setProperty("role", QStringLiteral("muted"));
    root->addWidget(hint);

    auto *body = new QHBoxLayout;
    auto *entry = new QVBoxLayout;
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("txtEmpregado"));
    // At most five characters, centred, and entered with the numeric touch keyboard beside the
    // field.
    m_code->setMaxLength(5);
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setPlaceholderText(QStringLiteral("00000"));
    entry->addWidget(m_code);
    auto *ok = kioskButton(this, "cmdOk", QStringLiteral("Ver mensagens"), "primary");
    entry->addWidget(ok);
    m_bio = kioskButton(this, "cmdBio", QStringLiteral("Impressão digital"));
    entry->addWidget(m_bio);
    auto *close = kioskButton(this, "cmdFechar", QStringLiteral("Fechar"), "danger");
    entry->addWidget(close);
    entry->addStretch();
    body->addLayout(entry, 3);
    body->addWidget(new FrmTouchKeyb(FrmTouchKeyb::Numeric, this), 2, Qt::AlignTop);
    root->addLayout(body, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setWordWrap(true);
    root->addWidget(m_status);

    connect(m_code, &QLineEdit::returnPressed, this, [this] { procurar(m_code->text()); });
    connect(ok, &QPushButton::clicked, this, [this] { procurar(m_code->text()); });
    connect(m_bio, &QPushButton::clicked, this, &FrmMensagensProcurar::bio);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Identification by fingerprint only where a reader identifies employees.
    const ClockServices &services = clockServices();
    // The short-circuit avoids calling fingerprintAvailable when it is not installed.
    m_bio->setVisible(services.identifyFingerprint && services.fingerprintAvailable
                      && services.fingerprintAvailable());
}

FrmMensagensProcurar::~FrmMensagensProcurar() = default;

QString FrmMensagensProcurar::statusText() const
{
    return m_status->text();
}

void FrmMensagensProcurar::procurar(const QString &typed, bool byFingerprint)
{
    // When the padded code comes out empty, nothing happens and the previous status text stays.
    const QString code = padEmployeeCode(typed);
    if (code.isEmpty())
        return;
    m_status->clear();
    Ui::runAction(this, [&] {
        // After a fingerprint identification the check always passes. For a typed code, the
        // installed verifyFingerprint check is used, whatever it is.
        const FingerprintCheck verify = byFingerprint ? FingerprintCheck([](const EmpregadoPonto &) {
            return std::optional<bool>(true); // identified by the reader already
        })
                                                      : clockServices().verifyFingerprint;
        const MessageViewerEntry entry = identifyForMessages(
            m_service.db(), code, [this](const QString &prompt) { return FrmRelogioPontoPin::ask(this, prompt); },
            verify);
        if (entry.refusal) {
            m_status->setText(entry.refusal->text);
            return;
        }
        // Closing the previous viewer deletes it, and the QPointer then becomes null.
        if (m_viewer)
            m_viewer->close();
        m_viewer = new FrmMensagensVer(m_service, entry.empregado, entry.autorizado, this);
        // The viewer deletes itself when closed, so no viewers pile up over time.
        m_viewer->setAttribute(Qt::WA_DeleteOnClose);
        m_viewer->show();
    });
    // Once runAction returns, the field is emptied and ready for the next employee, refusal or
    // not.
    m_code->clear();
    m_code->setFocus();
}

void FrmMensagensProcurar::bio()
{
    const ClockServices &services = clockServices();
    if (!services.identifyFingerprint)
        return;
    const std::optional<QString> code = services.identifyFingerprint();
    // No answer means no reader responded, and an empty code means nobody matched.
    if (!code)
        m_status->setText(QStringLiteral("Hamster não encontrado!"));
    else if (code->isEmpty())
        m_status->setText(Msg::Inexistente);
    else
        procurar(*code, true);
}

namespace {
// Registers the form in the catalogue under its object name. Each use builds a new form without a
// parent.
const Ui::CatalogueRegistration registration(QStringLiteral("frmMensagensProcurar"),
                                             [] { return new FrmMensagensProcurar; });
} // namespace

} // namespace Zv::Clock
