/*
 * Runs a full-screen time-clock station where employees identify by a typed code, a list search or
 * a fingerprint, are admitted by the punch service, and register an entry or exit punch. When the
 * server cannot be reached, admission and punches go instead through a local offline spool, and a
 * worker thread later replays them in capture order. The constructor builds the widgets and then
 * loadForm reads the workstation settings, sets the clock from the server or from a saved offset,
 * and starts the timers: one each second for the time and connection state, one every thirty
 * seconds to test the connection and replay, and an optional one that polls the fingerprint
 * reader. m_employee is set on admission and reset by clearEmployee, and m_offlineEmployee marks
 * an admission made from the spool. Outcomes of attempts are shown through answer(), a full-screen
 * overlay that a timer, a touch or typing hides.
 */
#include "ui/clock/frmrelogioponto.h"

#include "base/attendancecodes.h"
#include "base/ediv.h"
#include "db/dberror.h"
#include "db/dbengine.h"
#include "db/settings.h"
#include "db/sql.h"
#include "punches/clockscreen.h"
#include "punches/receipt.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "ui/app/frmstandalonepassword.h"
#include "ui/app/wmenu.h"
#include "ui/clock/clockservices.h"
#include "ui/clock/frmrelogiopontoconfirma.h"
#include "ui/clock/frmrelogiopontoforca.h"
#include "ui/clock/frmrelogiopontopin.h"
#include "ui/clock/frmtouchkeyb.h"
#include "ui/clock/kioskstyle.h"
#include "ui/clock/messagespanel.h"
#include "ui/common/menuregistry.h"
#include "ui/common/servererror.h"
#include "users/eventlog.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Clock {

namespace {

const QString &kCaption = EventLog::kClockCaption;
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
// How long the answer to an attempt stays on the screen (the next code typed clears it).
constexpr int kAnswerMs = 6000;
// Side in pixels of the photo label, of scaled photos and of the initials badge.
constexpr int kPhotoSize = 96;
// How often the clock looks for the server while punches wait to be sent.
constexpr int kReplayTestMs = 30000;
// Point size handed to the messages panel for its text.
constexpr int kMessagePointSize = 12;
// Shown by clearEmployee while no one is admitted; kHintAdmitted replaces it after an online or
// offline admission.
const QString kHintIdle = QStringLiteral("Introduza o seu código e prima Enter, ou procure o seu nome.");
const QString kHintAdmitted = QStringLiteral("Prima Enter para registar, ou escolha outra opção.");

// Tags the label with the dynamic property "role" set to "muted", so style-sheet rules that select
// on that property can give it a secondary look.
QLabel *muted(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("muted"));
    return label;
}

// A round badge with the employee's initials, where there is no photograph.
QPixmap initialsBadge(const QString &name, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x2f, 0x80, 0xed));
    p.setPen(Qt::NoPen);
    p.drawEllipse(0, 0, size, size);
    QString initials;
    // SkipEmptyParts drops the empty pieces left by repeated spaces, so word.at(0) always has a
    // character to read.
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (initials.size() < 2 && word.at(0).isUpper())
            initials += word.at(0);
    QFont font = p.font();
    // A third of the badge side: 32 pixels at the 96-pixel photo size.
    font.setPixelSize(size / 3);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, initials);
    return pixmap;
}

} // namespace

// m_service is built from m_sql and m_database, so those members must be declared before it in the
// class for them to be initialised first. The clock gets a callback for the server time; returning
// nullopt lets it carry on from its own reckoning.
FrmRelogioPonto::FrmRelogioPonto(QWidget *parent)
    : QWidget(parent), m_sql(*mainMod().sql), m_database(mainMod().companyDbName),
      m_service(m_sql, m_database),
      m_clock([this]() -> std::optional<QDateTime> {
          // reachable() also marks the clock offline, so a dead connection is recorded before any
          // query is tried.
          if (!reachable())
              return std::nullopt;
          try {
              return m_service.serverNow();
          } catch (const DbError &) {
              return std::nullopt;
          }
      })
{
    setObjectName(QStringLiteral("frmRelogioPonto"));
    setWindowTitle(kCaption);
    setProperty(Ui::WMenu::kOpenMaximised, true); // a station: the whole workspace

    setAttribute(Qt::WA_StyledBackground);
    applyKioskStyle(this);
    buildUi();
    // loadForm uses the widgets and timers that buildUi creates, so it must come after.
    loadForm();
}

FrmRelogioPonto::~FrmRelogioPonto()
{
    // The replay worker may still be sending spooled punches; waiting lets it finish before the
    // form and its members go away, since destroying a QThread that still runs is an error in Qt.
    if (m_replay)
        m_replay->wait();
}

// Stacks a header, the offline banner, a body split 3:2 between the identification side and the
// employee side, and a status bar. The answer overlay sits in no layout and is placed over the
// whole form by resizeEvent and answer(). Timers are created here but only started by loadForm.
void FrmRelogioPonto::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: product, company, workstation.
    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("fraCabecalho"));
    header->setStyleSheet(QStringLiteral("QFrame#fraCabecalho { background: rgba(0,0,0,0.30); }"));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(20, 8, 20, 8);
    auto *product = new QLabel(QStringLiteral("<span style='color:#4da3ff'>●</span> Zelvoranta · ") + kCaption, header);
    product->setProperty("role", QStringLiteral("title"));
    headerLayout->addWidget(product);
    headerLayout->addStretch();
    const MainMod &state = mainMod();
    const QString company = state.companyName.isEmpty() ? state.companyCode
                                                        : state.companyCode + QStringLiteral(" - ") + state.companyName;
    // The workstation name is read once, at build time, for the header.
    headerLayout->addWidget(muted(company + QStringLiteral("   ·   ") + m_service.workstation(), header));
    headerLayout->addSpacing(16);
    auto *close = kioskButton(header, "cmdFechar", QStringLiteral("Fechar"), "danger");
    connect(close, &QPushButton::clicked, this, &FrmRelogioPonto::fechar);
    headerLayout->addWidget(close);
    root->addWidget(header);

    // Working without the server: says so, with the punches kept here.
    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("lblSemLigacao"));
    m_banner->setAlignment(Qt::AlignCenter);
    m_banner->setStyleSheet(QStringLiteral("QLabel#lblSemLigacao { background: #b45309; color: #ffffff; "
                                           "font-size: 18px; font-weight: 600; padding: 6px; }"));
    // Stays hidden until showBanner finds a non-empty text for it.
    m_banner->hide();
    root->addWidget(m_banner);

    auto *body = new QHBoxLayout;
    // Sized for a 1024×768 screen, and for the workspace of a main window of that size.
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(12);
    // Stretch 1 gives all spare height to the body, so header, banner and status bar keep their
    // natural height.
    root->addLayout(body, 1);

    // Left: the clock, identification, direction and the registration.
    auto *left = new QVBoxLayout;
    left->setSpacing(8);
    body->addLayout(left, 3);

    m_clockLabel = new QLabel(this);
    m_clockLabel->setObjectName(QStringLiteral("lblData"));
    m_clockLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    left->addWidget(m_clockLabel);
    m_dateLabel = new QLabel(this);
    m_dateLabel->setObjectName(QStringLiteral("lblDataExtenso"));
    left->addWidget(m_dateLabel);

    auto *identify = kioskCard(this, "fraIdentificacao");
    auto *identifyLayout = new QHBoxLayout(identify);
    identifyLayout->setContentsMargins(16, 14, 16, 14);
    identifyLayout->setSpacing(12);
    auto *entry = new QVBoxLayout;
    entry->setSpacing(8);
    entry->addWidget(muted(QStringLiteral("Código do empregado"), identify));
    m_code = new QLineEdit(identify);
    m_code->setObjectName(QStringLiteral("txtEmpregado"));
    // Five characters, as the placeholder shows; the typed text is normalised by padEmployeeCode
    // before use.
    m_code->setMaxLength(5);
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setPlaceholderText(QStringLiteral("00000"));
    connect(m_code, &QLineEdit::returnPressed, this, &FrmRelogioPonto::codeEntered);
    // textEdited fires only on user edits, not on setText, so codes filled in by showEmployee or
    // the search list leave an answer on screen while a typed key hides it.
    connect(m_code, &QLineEdit::textEdited, this, &FrmRelogioPonto::hideAnswer);
    entry->addWidget(m_code);
    m_name = new QLabel(identify);
    m_name->setObjectName(QStringLiteral("lblEmpregado"));
    m_name->setWordWrap(true);
    m_name->setMinimumHeight(40);
    entry->addWidget(m_name);

    m_hint = muted(kHintIdle, identify);
    m_hint->setObjectName(QStringLiteral("lblInstrucoes"));
    m_hint->setWordWrap(true);
    entry->addWidget(m_hint);
    m_entraSai = new QFrame(identify);
    m_entraSai->setObjectName(QStringLiteral("fraEntraSai"));
    // One above the other: side by side, "Entrada" and "Saída" do not fit the code column at 1024 pixels.
    auto *directions = new QVBoxLayout(m_entraSai);
    directions->setContentsMargins(0, 0, 0, 0);
    directions->setSpacing(8);
    m_entrada = new QRadioButton(QStringLiteral("▶  Entrada"), m_entraSai);
    m_entrada->setObjectName(QStringLiteral("optEntrada"));
    m_saida = new QRadioButton(QStringLiteral("◀  Saída"), m_entraSai);
    m_saida->setObjectName(QStringLiteral("optSaida"));
    for (QRadioButton *option : {m_entrada, m_saida}) {
        // Without focus the options never take it from the code field, so Enter keeps reaching
        // codeEntered after one is touched.
        option->setFocusPolicy(Qt::NoFocus);
        directions->addWidget(option, 1);
    }
    auto *group = new QButtonGroup(this);
    group->addButton(m_entrada);
    group->addButton(m_saida);
    entry->addWidget(m_entraSai);

    m_registar = kioskButton(identify, "cmdRegistar", QStringLiteral("Registar"), "primary");
    m_registar->setMinimumHeight(56);
    entry->addWidget(m_registar);
    entry->addStretch();
    identifyLayout->addLayout(entry, 3);
    // Takes less width than the entry column (2 against 3) and stays at the top.
    identifyLayout->addWidget(new FrmTouchKeyb(FrmTouchKeyb::Numeric, identify), 2, Qt::AlignTop);
    left->addWidget(identify, 1);

    // Right: the employee (photo, day totals), the other actions, messages or the search list.
    auto *right = new QVBoxLayout;
    right->setSpacing(12);
    body->addLayout(right, 2);

    auto *person = kioskCard(this, "fraInfo");
    auto *actionsFrame = kioskCard(this, "fraAccoes");
    auto *actions = new QGridLayout(actionsFrame);
    actions->setContentsMargins(12, 12, 12, 12);
    actions->setSpacing(8);
    m_registarRec = kioskButton(actionsFrame, "cmdRegistarComRec", QStringLiteral("Registar com talão"));
    auto *search = kioskButton(actionsFrame, "cmdEmpregado", QStringLiteral("Procurar empregado"));
    m_forcar = kioskButton(actionsFrame, "cmdForcar", QStringLiteral("Forçar registo"));
    m_alteraPin = kioskButton(actionsFrame, "cmdAlteraPWD", QStringLiteral("Alterar PIN"));
    m_relatorio = kioskButton(actionsFrame, "cmdRelatorio", QStringLiteral("Relatório"));
    m_bio = kioskButton(actionsFrame, "cmdBio", QStringLiteral("Impressão digital"));
    actions->addWidget(m_registarRec, 0, 0);
    actions->addWidget(search, 0, 1);
    actions->addWidget(m_forcar, 1, 0);
    actions->addWidget(m_alteraPin, 1, 1);
    actions->addWidget(m_relatorio, 2, 0);
    actions->addWidget(m_bio, 2, 1);

    // The plain button registers without a receipt and the second one with it; both go through the
    // same method.
    connect(m_registar, &QPushButton::clicked, this, [this] { registar(false); });
    connect(m_registarRec, &QPushButton::clicked, this, [this] { registar(true); });
    connect(m_forcar, &QPushButton::clicked, this, &FrmRelogioPonto::forcar);
    connect(m_alteraPin, &QPushButton::clicked, this, &FrmRelogioPonto::alterarPin);
    connect(m_relatorio, &QPushButton::clicked, this, &FrmRelogioPonto::relatorio);
    connect(m_bio, &QPushButton::clicked, this, &FrmRelogioPonto::bio);
    // The search list and the messages panel share the same place on the right; showing one hides
    // the other.
    connect(search, &QPushButton::clicked, this, [this] {
        m_messagesFrame->hide();
        m_search->show();
    });

    auto *personLayout = new QHBoxLayout(person);
    personLayout->setContentsMargins(14, 12, 14, 12);
    m_photo = new QLabel(person);
    m_photo->setObjectName(QStringLiteral("picFoto"));
    m_photo->setFixedSize(kPhotoSize, kPhotoSize);
    m_photo->setAlignment(Qt::AlignCenter);
    personLayout->addWidget(m_photo);
    m_totals = new QFrame(person);
    m_totals->setObjectName(QStringLiteral("fraTotais"));
    auto *totals = new QGridLayout(m_totals);
    totals->setContentsMargins(12, 0, 0, 0);
    totals->addWidget(muted(QStringLiteral("Horas do dia"), m_totals), 0, 0, 1, 2);
    // Adds a caption and a value label on the given row; the value starts at "--:--", is
    // right-aligned, and is returned so the totals can be filled later.
    auto total = [&](const char *name, const QString &caption, int row) {
        totals->addWidget(muted(caption, m_totals), row, 0);
        auto *value = new QLabel(QStringLiteral("--:--"), m_totals);
        value->setObjectName(QString::fromLatin1(name));
        value->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 600;"));
        totals->addWidget(value, row, 1, Qt::AlignRight);
        return value;
    };
    m_workable = total("lblHorasTrabalhaveis", QStringLiteral("Previstas"), 1);
    m_worked = total("lblHorasTrabalhadas", QStringLiteral("Trabalhadas"), 2);
    m_overtime = total("lblHorasExtra", QStringLiteral("Extra"), 3);
    personLayout->addWidget(m_totals, 1);
    right->addWidget(person);
    right->addWidget(actionsFrame);

    // The panel gets callbacks rather than values, so it reads the current connection and clock
    // time whenever it needs them.
    m_messagesFrame = new MessagesPanel([this] { return m_service.db(); }, [this] { return m_clock.value(); },
                                        kMessagePointSize, this);
    right->addWidget(m_messagesFrame, 1);

    m_search = kioskCard(this, "fraPesqEmpregado");
    auto *searchLayout = new QVBoxLayout(m_search);
    searchLayout->setContentsMargins(14, 12, 14, 12);
    auto *searchTitle = new QLabel(QStringLiteral("Procurar empregado"), m_search);
    searchTitle->setProperty("role", QStringLiteral("title"));
    searchLayout->addWidget(searchTitle);
    m_employees = new QTreeWidget(m_search);
    m_employees->setObjectName(QStringLiteral("lvwEmpregados"));
    m_employees->setHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nome")});
    m_employees->setRootIsDecorated(false);
    m_employees->setColumnWidth(0, 90);
    searchLayout->addWidget(m_employees, 1);
    auto *searchButtons = new QHBoxLayout;
    auto *select = kioskButton(m_search, "cmdSeleccionarEmpregado", QStringLiteral("Seleccionar"), "primary");
    auto *refresh = kioskButton(m_search, "cmdRefresh", QStringLiteral("Actualizar"));
    auto *cancel = kioskButton(m_search, "cmdCancelarEmpregado", QStringLiteral("Cancelar"));
    searchButtons->addWidget(select);
    searchButtons->addWidget(refresh);
    searchButtons->addWidget(cancel);
    searchLayout->addLayout(searchButtons);
    connect(select, &QPushButton::clicked, this, &FrmRelogioPonto::selectEmployeeFromList);
    connect(m_employees, &QTreeWidget::itemActivated, this, &FrmRelogioPonto::selectEmployeeFromList);
    connect(refresh, &QPushButton::clicked, this, &FrmRelogioPonto::loadEmployeeList);
    // Cancelling the search also drops any admitted employee and brings the messages back.
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_search->hide();
        m_messagesFrame->show();
        clearEmployee();
    });
    right->addWidget(m_search, 1);



    // Status bar.
    auto *statusBar = new QFrame(this);
    statusBar->setObjectName(QStringLiteral("stbarInfo"));
    auto *statusLayout = new QHBoxLayout(statusBar);
    statusLayout->setContentsMargins(20, 8, 20, 8);
    m_status = new QLabel(statusBar);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    // A long message is cut at the edge rather than widening the station past the screen.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusLayout->addWidget(m_status, 1);
    root->addWidget(statusBar);

    m_seconds = new QTimer(this);
    m_seconds->setObjectName(QStringLiteral("trmHoras"));
    // Drives onSecond, which advances the clock, tracks the connection state and redraws the time.
    m_seconds->setInterval(1000);
    connect(m_seconds, &QTimer::timeout, this, &FrmRelogioPonto::onSecond);
    // Every kReplayTestMs it checks the server and, if punches wait, starts the replay worker.
    m_replayTimer = new QTimer(this);
    m_replayTimer->setObjectName(QStringLiteral("tmrReenvio"));
    m_replayTimer->setInterval(kReplayTestMs);
    connect(m_replayTimer, &QTimer::timeout, this, &FrmRelogioPonto::testConnectionAndReplay);
    m_sensor = new QTimer(this);
    m_sensor->setObjectName(QStringLiteral("tmrHamster"));
    // Each timeout polls the reader through bio(); its interval is set only when loadForm starts
    // it.
    connect(m_sensor, &QTimer::timeout, this, &FrmRelogioPonto::bio);

    // The answer to an attempt, over the whole screen: readable from a step away.
    m_answer = new QFrame(this);
    m_answer->setObjectName(QStringLiteral("fraResposta"));
    m_answer->setStyleSheet(QStringLiteral("QFrame#fraResposta { background: rgba(8, 16, 28, 0.92); }"));
    auto *answerLayout = new QVBoxLayout(m_answer);
    answerLayout->setContentsMargins(40, 40, 40, 40);
    answerLayout->setSpacing(18);
    answerLayout->addStretch(1);
    m_answerTitle = new QLabel(m_answer);
    m_answerTitle->setObjectName(QStringLiteral("lblResposta"));
    m_answerEmployee = new QLabel(m_answer);
    m_answerEmployee->setObjectName(QStringLiteral("lblRespostaEmpregado"));
    m_answerEmployee->setStyleSheet(QStringLiteral("font-size: 36px; font-weight: 600; color: #ffffff;"));
    m_answerTime = new QLabel(m_answer);
    m_answerTime->setObjectName(QStringLiteral("lblRespostaHora"));
    m_answerTime->setStyleSheet(QStringLiteral("font-size: 30px; color: #c9d6e6;"));
    for (QLabel *label : {m_answerTitle, m_answerEmployee, m_answerTime}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        answerLayout->addWidget(label);
    }
    answerLayout->addStretch(1);
    m_answer->hide();
    m_answer->installEventFilter(this); // a touch on it clears it
    m_answerTimer = new QTimer(this);
    m_answerTimer->setObjectName(QStringLiteral("tmrResposta"));
    // Single-shot and restarted by every answer, so the six seconds count from the latest one.
    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(kAnswerMs);
    connect(m_answerTimer, &QTimer::timeout, this, &FrmRelogioPonto::hideAnswer);
}

// Keeps the overlay covering the whole form whenever it is resized, for instance when opened
// maximised.
void FrmRelogioPonto::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_answer->setGeometry(rect());
}

// A press on the overlay hides it and is consumed, so the touch goes no further; all other events
// take the normal path.
bool FrmRelogioPonto::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_answer && event->type() == QEvent::MouseButtonPress) {
        hideAnswer();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Refusals put an error tone on the status line and a smaller 44-pixel title; punches get a
// 96-pixel title. answer.kind indexes the colour table directly, so it must stay within its three
// entries.
void FrmRelogioPonto::answer(const ClockAnswer &answer)
{
    static const char *const colours[] = {"#4ade80", "#fb923c", "#ff6b6b"}; // Entrada, Saída, refused
    setStatus(answer.status, answer.kind == ClockAnswer::Refused ? QStringLiteral("error") : QStringLiteral("ok"));
    m_answerTitle->setText(answer.title.trimmed());
    m_answerTitle->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; color: %2;")
                                     .arg(answer.kind == ClockAnswer::Refused ? 44 : 96)
                                     .arg(QLatin1String(colours[answer.kind])));
    m_answerEmployee->setText(answer.employee);
    // The employee and time lines collapse when empty, so a bare refusal shows only its title.
    m_answerEmployee->setVisible(!answer.employee.isEmpty());
    // The date follows the time only when a time is given, for instance "08:59:12  ·  " and then
    // the date text.
    m_answerTime->setText(answer.time.isEmpty() ? QString() : answer.time + QStringLiteral("  ·  ") + answer.date);
    m_answerTime->setVisible(!answer.time.isEmpty());
    // Placed again here as well as in resizeEvent, so it covers the form even if no resize came
    // since it was built.
    m_answer->setGeometry(rect());
    m_answer->raise();
    m_answer->show();
    m_answerTimer->start();
}

// Called by typing, by a touch on the overlay, by its timer and at the start of each new
// admission; stopping the timer keeps an old timeout from hiding a later answer early.
void FrmRelogioPonto::hideAnswer()
{
    m_answerTimer->stop();
    m_answer->hide();
}

void FrmRelogioPonto::codeEntered()
{
    // Enter on the code of the employee just admitted registers, as "Registar" does.
    if (m_employee && padEmployeeCode(m_code->text()) == m_employee->Codigo)
        registar(false);
    else
        entrarEmpregado(m_code->text());
}

// Reads the sensor and offline settings, sets the clock from the server or from the saved offset,
// refreshes the offline employee cache when online, fills the search list, sets up the fingerprint
// button and polling, then clears the form and starts the timers.
void FrmRelogioPonto::loadForm()
{
    m_search->hide();
    const ClockServices &services = clockServices();
    try {
        m_sensorSettings = readSensorSettings(m_sql.database(kConfigDatabase), m_service.workstation());
    } catch (const DbError &) {
        // A configuration database not upgraded yet: the sensor stays off.
    }
    try {
        // Each successful read is copied into the spool as 1 or 0, so a later start without the
        // configuration database can still apply it.
        m_offlineAllowed = readOfflineAllowed(m_sql.database(kConfigDatabase), m_service.workstation());
        if (OfflineSpool *kept = spool())
            kept->setValue(QStringLiteral("RegistoOffline"), m_offlineAllowed ? 1 : 0);
    } catch (const DbError &) {
        // Without the configuration database: what this workstation was last told.
        if (OfflineSpool *kept = spool())
            m_offlineAllowed = kept->value(QStringLiteral("RegistoOffline"), 1).toInt() != 0;
    }
    if (!m_clock.sync()) {
        setStatus(Msg::SemLigacao, QStringLiteral("error"));
        // Opened without the server: from its time at the last contact, as far as this computer
        // can tell it (the difference between the two clocks then).
        const qint64 offset = spool() ? spool()->value(QStringLiteral("DesvioRelogio"), 0).toLongLong() : 0;
        const QDateTime here = QDateTime::currentDateTimeUtc().addSecs(offset);
        // Rebuilt from hours, minutes and seconds, so milliseconds are dropped and the displayed
        // seconds stay whole.
        m_clock.setValue(QDateTime(here.date(), QTime(here.time().hour(), here.time().minute(), here.time().second()),
                                   Qt::UTC));
    } else {
        // Only online: it copies employees from the server into the spool so that offline
        // admissions can find them later.
        refreshCache();
    }
    showClock();
    loadEmployeeList();
    // Both services are optional callbacks: the button shows when identification exists and is
    // enabled only when a reader is present as well. Polling starts only with auto-activation set,
    // every interval seconds.
    const bool reader = services.fingerprintAvailable && services.fingerprintAvailable();
    m_bio->setVisible(bool(services.identifyFingerprint));
    m_bio->setEnabled(reader && services.identifyFingerprint);
    if (reader && m_sensorSettings.autoActivate && services.identifyFingerprint)
        m_sensor->start(m_sensorSettings.interval * 1000);
    // Stores the clock time at which the station opened, from the server or from the fallback
    // above.
    AppSettings::setValue(objectName(), QStringLiteral("LastHoraEntradaRelogio"),
                          m_clock.value().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    clearEmployee();
    m_seconds->start();
    m_replayTimer->start();
    showBanner();
}

void FrmRelogioPonto::onSecond()
{
    // The fingerprint capture owns the station while its timer runs.
    if (m_sensor->isActive() && !m_employee)
        return;
    const bool wasOffline = m_clock.offline();
    // wasOffline is taken before the tick, so a change of state during this second can be detected
    // below.
    m_clock.tick();
    if (m_clock.offline())
        setStatus(Msg::SemLigacao, QStringLiteral("error"));
    else if (wasOffline && statusText() == Msg::SemLigacao)
        setStatus(QString());
    if (wasOffline != m_clock.offline())
        showBanner();
    showClock();
}

void FrmRelogioPonto::showClock()
{
    const QDateTime value = m_clock.value();
    m_clockLabel->setText(value.toString(QStringLiteral("hh:mm:ss")));
    // The date is always written in Portuguese (Portugal) in the long form with weekday and month
    // names, whatever the system locale.
    m_dateLabel->setText(QLocale(QLocale::Portuguese, QLocale::Portugal)
                             .toString(value.date(), QStringLiteral("dddd, d 'de' MMMM 'de' yyyy")));
}

// Reports whether the service connection is alive; on failure it also marks the clock offline. It
// never marks the clock online again: that waits for a successful sync.
bool FrmRelogioPonto::reachable()
{
    if (m_service.connectionAlive())
        return true;
    m_clock.setOffline();
    return false;
}

QString FrmRelogioPonto::statusText() const
{
    return m_status->text();
}

// Style sheets do not re-evaluate property selectors when a dynamic property changes, so unpolish
// and polish are needed for the new tone to show.
void FrmRelogioPonto::setStatus(const QString &text, const QString &tone)
{
    m_status->setText(text);
    m_status->setProperty("tone", tone);
    m_status->style()->unpolish(m_status);
    m_status->style()->polish(m_status);
}

// Returns to the idle state: both admissions and the proposed direction are dropped, Entrada is
// preselected, every action but the search and fingerprint buttons is disabled, the badge and
// totals are blanked, and focus goes back to the code field for the next code.
void FrmRelogioPonto::clearEmployee()
{
    m_employee.reset();
    m_offlineEmployee.reset();
    m_proposed.clear();
    m_code->clear();
    m_name->clear();
    m_entraSai->hide();
    m_hint->setText(kHintIdle);
    m_entrada->setChecked(true);
    for (QPushButton *b : {m_registar, m_registarRec, m_forcar, m_alteraPin, m_relatorio})
        b->setEnabled(false);
    m_messagesFrame->clear();
    m_photo->setPixmap(initialsBadge(QString(), kPhotoSize));
    m_totals->hide();
    for (QLabel *value : {m_workable, m_worked, m_overtime})
        value->setText(QStringLiteral("--:--"));
    m_code->setFocus();
}

// Codes that pad to empty are ignored. Without a connection the attempt goes to the offline path;
// otherwise the service admits it, asking a PIN through the dialog and checking the fingerprint
// when byFingerprint is set.
void FrmRelogioPonto::entrarEmpregado(const QString &typed, bool byFingerprint)
{
    const QString code = padEmployeeCode(typed);
    if (code.isEmpty())
        return;
    hideAnswer();
    if (!reachable()) {
        entrarOffline(code);
        return;
    }
    const ClockServices &services = clockServices();
    try {
        const Admission admission = m_service.admit(
            code, [this](const QString &prompt) { return FrmRelogioPontoPin::ask(this, prompt); },
            services.verifyFingerprint, byFingerprint);
        if (!admission.admitted) {
            // A refusal names the employee as "code - name" when the service found one, or as the
            // typed code. An attempt not admitted and without a refusal just clears the form, with
            // no answer.
            if (admission.refusal) {
                const EmpregadoPonto &e = admission.empregado;
                answer(refusalAnswer(
                    admission.refusal->text,
                    e.Codigo.isEmpty() ? code : e.Codigo + QStringLiteral(" - ") + e.Nome));
            }
            clearEmployee();
            return;
        }
        showEmployee(admission);
    } catch (const DbError &error) {
        // A database error shows its dialog and leaves the form idle, with no punch taken.
        Ui::showDbError(this, error);
        clearEmployee();
    }
}

// Fills the form from an online admission: the clock jumps to the admission's instant, the
// proposed direction is preselected, and each permission flag on the employee enables its button.
void FrmRelogioPonto::showEmployee(const Admission &admission)
{
    const EmpregadoPonto &e = admission.empregado;
    m_employee = e;
    m_proposed = admission.entraSai;
    m_code->setText(e.Codigo);
    m_name->setText(e.Nome);
    m_clock.setValue(admission.instant);
    showClock();
    (admission.entraSai == punchKindText(PunchKind::Exit) ? m_saida : m_entrada)->setChecked(true);
    m_hint->setText(kHintAdmitted);
    m_entraSai->show();
    // Both options share one flag: an employee who may not change direction keeps the proposed
    // one.
    m_entrada->setEnabled(e.PodeAlterarEntraSai != 0);
    m_saida->setEnabled(e.PodeAlterarEntraSai != 0);

    const ClockServices &services = clockServices();
    m_registar->setEnabled(true);
    m_registarRec->setEnabled(e.PodePedirRecibo != 0);
    // The report also needs the openReport service, as relatorio() checks again.
    m_relatorio->setEnabled(e.PodeVerRelatorio != 0 && services.openReport);
    m_forcar->setEnabled(e.PodeForcar != 0);
    m_alteraPin->setEnabled(e.PodeAlterarPin != 0);

    const QSqlDatabase db = m_service.db();
    m_messagesFrame->showFor(e, admission.instant);
    // The photo is read only when the employee allows it; a missing or unreadable image falls back
    // to the initials badge.
    const QImage photo = e.MostraFoto != 0 ? readEmployeePhoto(db, e.Codigo) : QImage();
    // Scaled within 96 by 96 keeping its proportions: a 300 by 400 photo becomes 72 by 96.
    m_photo->setPixmap(photo.isNull() ? initialsBadge(e.Nome, kPhotoSize)
                                      : QPixmap::fromImage(photo.scaled(kPhotoSize, kPhotoSize, Qt::KeepAspectRatio,
                                                                        Qt::SmoothTransformation)));
    // Totals show only when the employee allows them, the service exists and it returns a value
    // for that day; otherwise the frame stays hidden from clearEmployee.
    if (e.MostraTotaisHoras != 0 && services.dayTotals) {
        if (const std::optional<DayTotals> t = services.dayTotals(db, e.Codigo, admission.instant.date())) {
            m_workable->setText(EDiv::HorasToHHMM(t->trabalhaveis));
            m_worked->setText(EDiv::HorasToHHMM(t->trabalhadas));
            m_overtime->setText(EDiv::HorasToHHMM(t->extra));
            m_totals->show();
        }
    }
    // Automatic employees are registered at once, in the preselected direction and without a
    // receipt.
    if (e.Automatico != 0)
        registar(false);
}

// The punch direction comes from the checked option, while m_proposed keeps what the server
// proposed for the offline record. Admissions made offline go straight to the spool; otherwise the
// punch is spooled when earlier ones wait or the server is gone, and sent to the server in all
// other cases.
void FrmRelogioPonto::registar(bool withReceipt)
{
    if (!m_employee)
        return;
    // Read before anything else, so every path below punches in the direction on screen.
    const QString entraSai = punchKindText(m_entrada->isChecked() ? PunchKind::Entry : PunchKind::Exit);
    // Admitted by the server, which is gone now: kept here as the server admitted it.
    OfflineAdmission admitted;
    admitted.admitted = admitted.cached = true;
    admitted.employee.codigo = m_employee->Codigo;
    admitted.employee.nome = m_employee->Nome;
    admitted.entraSai = m_proposed;
    if (m_offlineEmployee) {
        keepPunch(*m_offlineEmployee, entraSai);
        return;
    }
    // Punches wait in the spool while earlier ones do: they reach the server in capture order.
    const bool waiting = m_replay || (m_spool && m_spool->pendingCount() > 0);
    // Earlier punches hold this one back only when offline keeping is allowed; if it is not, a
    // reachable server takes the punch directly.
    if ((waiting && m_offlineAllowed) || !reachable()) {
        if (m_offlineAllowed) {
            keepPunch(admitted, entraSai);
        } else {
            // Offline keeping is off and the server is gone: the punch is refused and the employee
            // is told so.
            answer(refusalAnswer(Msg::SemLigacao, m_employee->Codigo + QStringLiteral(" - ") + m_employee->Nome));
            clearEmployee();
        }
        return;
    }
    const EmpregadoPonto e = *m_employee;
    const QDateTime instant = m_clock.value();
    PunchRequest request;
    request.empregado = e.Codigo;
    request.instant = instant;
    request.entraSai = entraSai;
    request.eventTime = instant.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Made here, so that a punch whose connection broke on the way is recognised if it got in.
    request.guid = EDiv::GetGUID();
    try {
        const PunchResult result = m_service.registar(request);
        answer(punchAnswer(result, e, instant, withReceipt));
        // A closed day returns before the punched callback and any receipt.
        if (result.outcome == PunchResult::DayClosed)
            return;
        if (clockServices().punched)
            clockServices().punched();
        // Receipts print for every outcome but Invalid, with the server's direction, date and time
        // and the messages shown for the employee.
        if (withReceipt && result.outcome != PunchResult::Invalid)
            printReceipt(m_service.db(), {e.Codigo, result.entraSai, result.data, result.hora, false,
                                          m_messagesFrame->text()});
    } catch (const DbError &error) {
        // The connection broke: the punch is kept here under its GUID, and stored once.
        if (m_offlineAllowed && !reachable()) {
            keepPunch(admitted, entraSai, request.guid);
            return;
        }
        // Nothing was written: the punch runs in one transaction. A lost connection is found and
        // reopened by the next connection test.
        Ui::showDbError(this, error);
    }
    // Reached after a punch was sent or its error shown: the station is made ready for the next
    // employee.
    clearEmployee();
}

// Opens the spool lazily on first use. On failure it logs and returns nullptr; m_spool stays
// empty, so the next call tries again.
OfflineSpool *FrmRelogioPonto::spool()
{
    if (!m_spool) {
        try {
            m_spool = std::make_unique<OfflineSpool>(mainMod().server, mainMod().companyCode);
        } catch (const DbError &error) {
            qWarning("spool: %s", qPrintable(error.message()));
            return nullptr;
        }
    }
    return m_spool.get();
}

// Does nothing without a spool; errors only go to the log, as the cache matters only for later
// offline work.
void FrmRelogioPonto::refreshCache()
{
    OfflineSpool *kept = spool();
    if (!kept)
        return;
    try {
        refreshEmployeeCache(*kept, m_service.db(), m_clock.value());
    } catch (const DbError &error) {
        qWarning("employee cache: %s", qPrintable(error.message()));
    }
}

// Admits from the spool without the server. Offline keeping turned off gives the no-connection
// refusal; allowed but with no spool gives the unwritable-spool refusal.
void FrmRelogioPonto::entrarOffline(const QString &code)
{
    showBanner();
    OfflineSpool *kept = m_offlineAllowed ? spool() : nullptr;
    if (!kept) {
        answer(refusalAnswer(m_offlineAllowed ? kMsgSpoolUnwritable : Msg::SemLigacao, code));
        clearEmployee();
        showBanner();
        return;
    }
    try {
        const OfflineAdmission admission = admitOffline(
            *kept, code, m_service.workstation(),
            [this](const QString &prompt) { return FrmRelogioPontoPin::ask(this, prompt); });
        if (!admission.admitted) {
            if (admission.refusal)
                answer(refusalAnswer(admission.refusal->text,
                                     admission.cached ? code + QStringLiteral(" - ") + admission.employee.nome : code));
            clearEmployee();
            return;
        }
        // Cleared first, since clearEmployee resets m_offlineEmployee and disables the other
        // actions; the offline admission is stored after it.
        clearEmployee();
        m_offlineEmployee = admission;
        EmpregadoPonto e;
        e.Codigo = admission.employee.codigo;
        e.Nome = admission.employee.nome;
        // An employee not in the cache may change direction: both options stay enabled.
        e.PodeAlterarEntraSai = admission.cached ? admission.employee.podeAlterarEntraSai : 1;
        m_employee = e;
        m_proposed = admission.entraSai;
        m_code->setText(e.Codigo);
        m_name->setText(e.Nome.isEmpty() ? code : e.Nome);
        m_photo->setPixmap(initialsBadge(e.Nome, kPhotoSize));
        (admission.entraSai == punchKindText(PunchKind::Exit) ? m_saida : m_entrada)->setChecked(true);
        m_hint->setText(kHintAdmitted);
        m_entraSai->show();
        m_entrada->setEnabled(e.PodeAlterarEntraSai != 0);
        m_saida->setEnabled(e.PodeAlterarEntraSai != 0);
        // Forcing, the PIN change, receipts and reports need the server.
        m_registar->setEnabled(true);
        setStatus(Msg::SemLigacao, QStringLiteral("error"));
        // Automatic registration needs the cached record, as uncached admissions carry no such
        // flag.
        if (admission.cached && admission.employee.automatico != 0)
            registar(false);
    } catch (const DbError &error) {
        qWarning("spool: %s", qPrintable(error.message()));
        answer(refusalAnswer(kMsgSpoolUnwritable, code));
        clearEmployee();
    }
}

// Writes one punch to the spool at the clock's current time and answers with the kept punch, or
// with a refusal if the spool cannot take it. A given guid is the one already sent to the server,
// so replay can tell whether it got in.
void FrmRelogioPonto::keepPunch(const OfflineAdmission &admission, const QString &entraSai, const QString &guid)
{
    // The employee is named "code - name", or just the code when the name is empty.
    const QString employee = admission.employee.nome.isEmpty()
                                 ? admission.employee.codigo
                                 : admission.employee.codigo + QStringLiteral(" - ") + admission.employee.nome;
    OfflineSpool *kept = spool();
    const QDateTime instant = m_clock.value();
    try {
        if (!kept)
            throw DbError(DbErrors::DatabaseUnavailable, OfflineSpool::directory());
        SpooledPunch p = capturePunch(*kept, admission, instant, entraSai, m_service.workstation(),
                                      m_service.utilizador(), guid);
        answer(spooledAnswer(p.entraSai, employee, instant));
    } catch (const DbError &error) {
        // Neither the server nor this workstation took it: the employee must know.
        qWarning("spool: %s", qPrintable(error.message()));
        answer(refusalAnswer(kMsgSpoolUnwritable, employee));
    }
    clearEmployee();
    // Redrawn after the form is cleared, so the banner shows the new pending count.
    showBanner();
}

QString FrmRelogioPonto::bannerText() const
{
    // Gives an empty text while the banner is hidden, whatever text it last held.
    return m_banner->isHidden() ? QString() : m_banner->text();
}

// Counts pending punches only in a spool already open, without opening one; a count that fails is
// taken as zero. An empty text from offlineBanner hides the banner.
void FrmRelogioPonto::showBanner()
{
    int pending = 0;
    try {
        pending = m_spool ? m_spool->pendingCount() : 0;
    } catch (const DbError &) {
    }
    const QString text = offlineBanner(m_clock.offline(), pending);
    m_banner->setText(text);
    m_banner->setVisible(!text.isEmpty());
}

// Called every thirty seconds. It does nothing while a replay runs, or when the clock is online
// with nothing pending. A reachable server brings an offline clock back by syncing it; punches
// still pending then go to a worker thread.
void FrmRelogioPonto::testConnectionAndReplay()
{
    if (m_replay)
        return;
    const bool pending = m_spool && m_spool->pendingCount() > 0;
    if (!pending && !m_clock.offline())
        return;
    if (!reachable()) {
        setStatus(Msg::SemLigacao, QStringLiteral("error"));
        showBanner();
        return;
    }
    if (m_clock.offline()) {
        m_clock.sync();
        // Only the no-connection text is cleared, so other status messages stay.
        if (statusText() == Msg::SemLigacao)
            setStatus(QString());
        showClock();
    }
    showBanner();
    // Without pending punches the test ends here, with the clock resynced if it was offline.
    if (!pending || !m_spool)
        return;
    // A worker with its own connections: the station stays free while the punches go.
    auto outcome = std::make_shared<ReplayOutcome>();
    // The worker writes the shared outcome and replayFinished reads it after the thread ends; the
    // shared pointer keeps it alive for both.
    m_replayOutcome = outcome;
    // Copied into locals so the lambda, capturing by value, reads no form members from the worker
    // thread; only the CSql pointer and the outcome are shared.
    const QString server = mainMod().server, company = mainMod().companyCode, database = m_database;
    const QString workstation = m_service.workstation(), login = m_service.utilizador();
    CSql *sql = &m_sql;
    m_replay = QThread::create([=] {
        try {
            OfflineSpool kept(server, company);
            PunchService service(*sql, database, workstation, login);
            // Punches kept while this ran go in the same turn, still in their order.
            do {
                const ReplayOutcome turn = replaySpool(kept, service);
                outcome->replayed += turn.replayed;
                outcome->duplicates += turn.duplicates;
                outcome->refused += turn.refused;
                outcome->refusedRows += turn.refusedRows;
                outcome->pending = turn.pending;
                outcome->interrupted = turn.interrupted;
                outcome->error = turn.error;
            } while (!outcome->interrupted && outcome->pending > 0);
        } catch (const DbError &error) {
            outcome->interrupted = true;
            outcome->error = error.message();
        }
        // Runs whether the replay ended normally or threw, so the worker's connections are closed
        // either way.
        sql->closeAll();
    });
    m_replay->setObjectName(QStringLiteral("zv-replay"));
    // finished is emitted from the worker thread, so with this as context the slot is queued and
    // runs in the GUI thread.
    connect(m_replay, &QThread::finished, this, &FrmRelogioPonto::replayFinished);
    m_replay->start();
}

// Runs in the GUI thread once the worker has ended. Deleting it later and nulling m_replay lets
// the next test start a new worker and lets registar reach the server directly again. Refusals
// from the replay are logged; an interrupted replay sets the no-connection status, and the next
// timer tries again.
void FrmRelogioPonto::replayFinished()
{
    m_replay->deleteLater();
    m_replay = nullptr;
    if (m_replayOutcome) {
        logRefusals(*m_replayOutcome);
        if (m_replayOutcome->interrupted)
            setStatus(Msg::SemLigacao, QStringLiteral("error"));
    }
    m_replayOutcome.reset();
    showBanner();
}

// The seconds timer stops while the modal dialog runs, and the dialog's scope ends it before the
// clock is resynced, since the clock did not tick meanwhile. The form is always cleared after,
// whatever the dialog did.
void FrmRelogioPonto::forcar()
{
    if (!m_employee || m_employee->PodeForcar == 0)
        return;
    m_seconds->stop();
    {
        FrmRelogioPontoForca dialog(m_service, m_employee->Codigo, m_clock.value(), this);
        dialog.exec();
    }
    m_clock.sync();
    showClock();
    m_seconds->start();
    clearEmployee();
}

// Asks the current PIN, then the new one twice. A cancel at any step, shown by an empty optional,
// ends quietly; two different entries are reported and nothing changes. The change is dated by the
// clock's current date, and the employee stays admitted after it.
void FrmRelogioPonto::alterarPin()
{
    if (!m_employee || m_employee->PodeAlterarPin == 0)
        return;
    const QString code = m_employee->Codigo;
    try {
        const PinPrompt ask = [this](const QString &prompt) { return FrmRelogioPontoPin::ask(this, prompt); };
        if (!AskPin(m_service.db(), code, ask))
            return;
        const std::optional<QString> first = ask(Msg::PinNovo);
        if (!first)
            return;
        const std::optional<QString> second = ask(Msg::PinConfirma);
        if (!second)
            return;
        if (*first != *second) {
            FrmRelogioPontoConfirma::inform(this, Msg::PinsDiferentes);
            return;
        }
        m_service.changePin(code, *first, m_clock.value().date());
        FrmRelogioPontoConfirma::inform(this, Msg::PinAlterado);
    } catch (const DbError &error) {
        Ui::showDbError(this, error);
    }
}

// Needs an admitted employee, the report permission and the openReport service; otherwise it does
// nothing.
void FrmRelogioPonto::relatorio()
{
    if (m_employee && m_employee->PodeVerRelatorio != 0 && clockServices().openReport)
        clockServices().openReport(this, m_employee->Codigo);
}

// Reached both from the button and from each sensor timeout. An empty optional sets the reader
// error only for a button press, so polling does not keep writing it; an empty code means the
// finger matched no one.
void FrmRelogioPonto::bio()
{
    const ClockServices &services = clockServices();
    if (!services.identifyFingerprint)
        return;
    const std::optional<QString> code = services.identifyFingerprint();
    if (!code) {
        if (!m_sensor->isActive())
            setStatus(QStringLiteral("Hamster não encontrado!"), QStringLiteral("error"));
        return;
    }
    // Stores the clock time of each successful capture under its own setting.
    AppSettings::setValue(objectName(), QStringLiteral("LastHoraHamster"),
                          m_clock.value().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    if (code->isEmpty()) {
        setStatus(Msg::Inexistente, QStringLiteral("error"));
        return;
    }
    entrarEmpregado(*code, true);
}

// Refills the search list from the server; on a database error the list stays empty and only the
// status changes.
void FrmRelogioPonto::loadEmployeeList()
{
    m_employees->clear();
    try {
        // Qualified with the namespace so it calls the free function, not this member of the same
        // name.
        for (const EmployeeListRow &row : Clock::loadEmployeeList(m_service.db()))
            new QTreeWidgetItem(m_employees, {row.codigo, row.nome});
    } catch (const DbError &error) {
        setStatus(Msg::SemLigacao, QStringLiteral("error"));
        Q_UNUSED(error);
    }
}

// Takes the current row, shows its code and name and admits that employee as if the code had been
// typed; nothing happens with no row selected.
void FrmRelogioPonto::selectEmployeeFromList()
{
    QTreeWidgetItem *item = m_employees->currentItem();
    if (!item)
        return;
    m_search->hide();
    m_messagesFrame->show();
    m_code->setText(item->text(0));
    m_name->setText(item->text(1));
    entrarEmpregado(item->text(0));
}

// In clock mode inside a main window it closes that window instead; otherwise it closes this form.
void FrmRelogioPonto::fechar()
{
    // A clock station lives in the main window, which asks the closing password and then closes
    // every screen.
    if (mainMod().clockMode && window() != this) {
        window()->close();
        return;
    }
    close();
}

// A top-level station in clock mode needs the closing password; without it the close is ignored
// and the station stays open.
void FrmRelogioPonto::closeEvent(QCloseEvent *event)
{
    if (mainMod().clockMode && window() == this && !Ui::FrmStandAlonePassword::allowClosing(this)) {
        event->ignore();
        return;
    }
    m_seconds->stop();
    m_sensor->stop();
    // Stopped before waiting, so no timer starts a new replay or capture while the close goes on.
    m_replayTimer->stop();
    // Punches on their way finish first: none is left half sent.
    if (m_replay)
        m_replay->wait();
    event->accept();
}

namespace {
// The menu item, which is also the screen of clock type "0".
const Ui::MenuRegistration menuItem(QStringLiteral("mnuRelogio"), [] { return new FrmRelogioPonto; });
} // namespace

} // namespace Zv::Clock
