/*
 * Implements the shared registration panel: it builds the header, notice card, day list and status
 * line, and on first show reads the settings, starts the access-manager real-time source, loads
 * the day and starts the timers. Every kRefreshMs, refresh() re-reads the server time to anchor
 * the on-screen clock, syncs the TQ server once per polling interval, runs the subclass's
 * pollSources(), and reloads the day's rows only when the day changed or the company's punch
 * counter moved. A row not seen before raises a notice that hides itself after eintSecs. A DbError
 * anywhere in a look marks the server away until the next look succeeds. A static pointer records
 * the open panel so the two panel kinds can refuse to open together.
 */
#include "ui/terminals/painelregistos.h"

#include "base/attendancecodes.h"
#include "base/ediv.h"
#include "db/csql.h"
#include "db/dberror.h"
#include "session/mainmod.h"
#include "terminals/accessmanagerclient.h"
#include "terminals/eventimport.h"
#include "terminals/punchsync.h"
#include "terminals/tqclient.h"
#include "ui/app/wmenu.h"
#include "ui/clock/kioskstyle.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Terminals {

namespace {

// One function-local pointer shared by every panel of either kind. Because it is a QPointer, it
// reads as null once its panel is destroyed, so openPanel() cannot hand out a dangling pointer.
QPointer<PainelRegistos> &current()
{
    static QPointer<PainelRegistos> panel;
    return panel;
}

// A process-wide timer, started on first use. The clock advances from the last server time by this
// elapsed count, so it never depends on the local wall clock.
QElapsedTimer &monotonic()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer;
}

// The order must match the header labels in buildUi. SortKey and NumRegisto are hidden; NumRegisto
// restores the selection and detects new rows in reloadDay.
enum Column { Tipo, Data, Hora, Codigo, Nome, Proveniencia, Ter, NomeTerminal, Mensagens, DataHora, SortKey, NumRegisto };

// Stored dates in yyyy-MM-dd form are shown as dd-MM-yyyy; text that does not parse in that form
// is returned unchanged rather than blanked.
QString screenDate(const QString &stored)
{
    const QDate d = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : stored;
}

} // namespace

// Only the timers are created here; showEvent starts them, so nothing touches the server before
// the panel is first shown.
PainelRegistos::PainelRegistos(const QString &formName, const QString &title, QWidget *parent)
    : QWidget(parent), m_sql(*mainMod().sql), m_service(m_sql, mainMod().companyDbName)
{
    setObjectName(formName);
    setWindowTitle(title);
    setProperty(Ui::WMenu::kOpenMaximised, true); // a monitor: the whole workspace
    setAttribute(Qt::WA_StyledBackground);
    // The station's look, on the panels' own windows and lists.
    setStyleSheet(Clock::kioskStyleSheet() + QStringLiteral(R"(
QWidget#frmMensagens, QWidget#frmPainel {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #0e1a2b, stop:1 #13263d);
    color: #e8eef6; font-family: "DejaVu Sans"; font-size: 15px;
}
QTreeWidget { background: #0a1422; alternate-background-color: #102036; color: #e8eef6;
    border: 1px solid #2f4a6b; border-radius: 8px; font-size: 14px; }
QTreeWidget::item:selected { background: #2f80ed; color: #ffffff; }
QHeaderView::section { background: #17293f; color: #9fb4cc; border: none; padding: 4px; font-size: 13px; }
)"));
    m_settings = CompanySettings::paineis();
    buildUi(title);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("tmrRefresh"));
    m_refreshTimer->setInterval(kRefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &PainelRegistos::refresh);
    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setObjectName(QStringLiteral("tmrAviso"));
    m_noticeTimer->setSingleShot(true);
    // The notice lasts eintSecs seconds, clamped to at least one second: 5 gives 5000 ms, while 0
    // or a negative value gives 1000 ms.
    m_noticeTimer->setInterval(std::max(1, m_settings.eintSecs) * 1000);
    connect(m_noticeTimer, &QTimer::timeout, this, &PainelRegistos::hideNotice);
    m_clockTimer = new QTimer(this);
    m_clockTimer->setObjectName(QStringLiteral("tmrRelogio"));
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &PainelRegistos::tick);
}

// This also stops real-time events when the panel is destroyed without closing. After closeEvent,
// m_am is already empty, so the call does nothing.
PainelRegistos::~PainelRegistos()
{
    stopSources();
}

PainelRegistos *PainelRegistos::openPanel()
{
    return current().data();
}

// The header's items end with spacing, clock, spacing and "Fechar"; addHeaderWidget counts on
// exactly that tail of four.
void PainelRegistos::buildUi(const QString &title)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("fraCabecalho"));
    header->setStyleSheet(QStringLiteral("QFrame#fraCabecalho { background: rgba(0,0,0,0.30); }"));
    m_header = new QHBoxLayout(header);
    m_header->setContentsMargins(16, 6, 16, 6);
    auto *caption = new QLabel(QStringLiteral("<span style='color:#4da3ff'>●</span> ") + title, header);
    caption->setProperty("role", QStringLiteral("title"));
    m_header->addWidget(caption);
    m_header->addStretch();
    const MainMod &state = mainMod();
    auto *company = new QLabel(state.companyName.isEmpty()
                                   ? state.companyCode
                                   : state.companyCode + QStringLiteral(" - ") + state.companyName,
                               header);
    company->setProperty("role", QStringLiteral("muted"));
    m_header->addWidget(company);
    m_header->addSpacing(12);
    m_clock = new QLabel(header);
    m_clock->setObjectName(QStringLiteral("lblHora"));
    m_clock->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 600;"));
    m_header->addWidget(m_clock);
    m_header->addSpacing(12);
    // Closing through QWidget::close passes through closeEvent, which stops the sources and
    // timers.
    auto *close = Clock::kioskButton(header, "cmdFechar", QStringLiteral("Fechar"), "danger");
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    m_header->addWidget(close);
    root->addWidget(header);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 10, 6);
    body->setSpacing(8);
    root->addLayout(body, 1);

    // The notice of the latest punch.
    m_notice = Clock::kioskCard(this, "fraAviso");
    m_notice->setMinimumHeight(150);
    auto *noticeLayout = new QHBoxLayout(m_notice);
    noticeLayout->setContentsMargins(14, 10, 14, 10);
    noticeLayout->setSpacing(16);
    m_photo = new QLabel(m_notice);
    m_photo->setObjectName(QStringLiteral("imgFoto"));
    m_photo->setFixedSize(104, 128);
    m_photo->setAlignment(Qt::AlignCenter);
    noticeLayout->addWidget(m_photo);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    // Each notice line is created on the card and added to the vertical stack in call order, which
    // is also the order noticeText joins them.
    auto label = [&](const char *name, const QString &style) {
        auto *l = new QLabel(m_notice);
        l->setObjectName(QString::fromLatin1(name));
        l->setStyleSheet(style);
        lines->addWidget(l);
        return l;
    };
    m_noticeName = label("lblNome", QStringLiteral("font-size: 26px; font-weight: 700;"));
    m_noticeMove = label("lblMovimento", QStringLiteral("font-size: 22px; font-weight: 600; color: #7dd3fc;"));
    m_noticeWhen = label("lblDataHora", QStringLiteral("font-size: 18px;"));
    m_noticeOrigin = label("lblProveniencia", QStringLiteral("font-size: 15px; color: #cbd5e1;"));
    m_noticeTerminal = label("lblTerminal", QStringLiteral("font-size: 15px; color: #cbd5e1;"));
    lines->addStretch();
    noticeLayout->addLayout(lines, 1);
    m_idle = new QLabel(QStringLiteral("Aguardando registos dos terminais…"), m_notice);
    m_idle->setProperty("role", QStringLiteral("muted"));
    m_idle->setAlignment(Qt::AlignCenter);
    noticeLayout->addWidget(m_idle, 1);
    body->addWidget(m_notice);
    // The card starts in its idle state, with only the waiting text visible.
    hideNotice();

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvwMovimentos"));
    m_list->setRootIsDecorated(false);
    m_list->setAlternatingRowColors(true);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({QStringLiteral("Tipo"), QStringLiteral("Data"), QStringLiteral("Hora"),
                             QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Proveniência"),
                             QStringLiteral("Ter."), QStringLiteral("Nome Terminal"), QStringLiteral("Mensagens"),
                             QStringLiteral("Data/Hora"), QStringLiteral("SortKey"), QStringLiteral("NumRegisto")});
    m_list->setColumnHidden(SortKey, true);
    m_list->setColumnHidden(NumRegisto, true);
    // Only the ten visible columns get widths; the two hidden ones keep the default.
    const int widths[] = {65, 95, 55, 62, 190, 125, 40, 125, 95, 160};
    for (int c = 0; c < int(std::size(widths)); ++c)
        m_list->setColumnWidth(c, widths[c]);
    // This also fires when reloadDay restores a selection. After clear() the current item can be
    // null, which is why the null check is needed.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            employeeSelected(item->text(Codigo));
    });
    body->addWidget(m_list, 3);
    m_lower = new QHBoxLayout;
    body->addLayout(m_lower, 0);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setContentsMargins(12, 2, 12, 6);
    root->addWidget(m_status);
}

// Show events repeat on every restore or re-show, so m_started makes the body run once. If reading
// MostraNomeNac throws a DbError, terminal names stay hidden and the first refresh reports the
// server away. startSources must come before refresh, because it sets m_tq and m_pollMs, which
// pollTerminalServer reads.
void PainelRegistos::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    current() = this;
    try {
        m_showTerminalNames = CompanySettings::le(m_service.db()).MostraNomeNac != 0;
    } catch (const DbError &) {
        // the first look says whether the server is there
    }
    m_list->setColumnHidden(NomeTerminal, !m_showTerminalNames);
    startSources();
    refresh();
    started();
    m_refreshTimer->start();
    m_clockTimer->start();
}

// The timers stop before the sources are released, so no refresh or tick runs on a client that is
// gone. stopping() pairs with started() and only runs if the panel did start. The shared pointer
// is cleared only when it still names this panel.
void PainelRegistos::closeEvent(QCloseEvent *event)
{
    m_refreshTimer->stop();
    m_clockTimer->stop();
    m_noticeTimer->stop();
    if (m_started)
        stopping();
    stopSources();
    if (current() == this)
        current() = nullptr;
    QWidget::closeEvent(event);
}

// Passing false sets an empty style sheet, which drops the error colouring left by an earlier
// error message.
void PainelRegistos::setStatus(const QString &text, bool error)
{
    m_status->setText(text);
    m_status->setStyleSheet(error ? QStringLiteral("color: #fca5a5; font-weight: 600;") : QString());
}

QString PainelRegistos::statusText() const
{
    return m_status->text();
}

// Items are caption, stretch, company, spacing, clock, spacing and close, so with 7 items the
// insert goes to index 3, just after the company label. Each added widget raises the count, so
// later widgets follow earlier ones in order.
void PainelRegistos::addHeaderWidget(QWidget *widget)
{
    // Before the clock, "Fechar" stays last.
    m_header->insertWidget(m_header->count() - 4, widget);
}

// The first look sees an invalid m_day, so newDay is true there. newDay is computed before m_day
// is overwritten. The status line is cleared only when it was showing the away message, so other
// messages survive a successful look.
void PainelRegistos::refresh()
{
    try {
        const QDateTime now = m_service.serverNow();
        m_serverBase = now;
        m_serverBaseMs = monotonic().elapsed();
        tick();
        const bool newDay = now.date() != m_day;
        m_day = now.date();
        if (m_away) {
            m_away = false;
            setStatus(QString());
        }
        pollTerminalServer();
        pollSources();
        // The counter is read on every look. The day's list is re-read only when the counter
        // differs from the one seen last.
        const qint64 counter = Clock::panelChangeCounter(m_service.db());
        // Announcing new rows needs a previous load of the same day. Without that, the first load,
        // or the first look after midnight, would treat every row as new.
        if (newDay || counter != m_counter || !m_loaded) {
            m_counter = counter;
            reloadDay(m_loaded && !newDay);
        }
    } catch (const DbError &error) {
        // A lost server is said on the status line; the panel keeps looking for it.
        m_away = true;
        setStatus(Clock::Msg::SemLigacao, true);
        qWarning("registration panel: %s", qPrintable(error.message()));
        m_service.connectionAlive(); // a broken connection is closed, the next look opens a new one
    }
}

// The polling interval is stored in minutes, so 2 gives 120000 ms. A DbError returns before m_am
// is set, leaving only the TQ flags at their defaults and no real-time source.
void PainelRegistos::startSources()
{
    const MainMod &state = mainMod();
    try {
        const QSqlDatabase db = m_service.db();
        const AcSettings am = readAcSettings(db);
        // A value of 0 gives 0 ms, which lets pollTerminalServer sync on every refresh.
        m_pollMs = am.IntervaloConsulta * 60000;
        m_tq = readTQConfig(db).configured();
        m_servers = m_tq || am.configured();
        QString message;
        m_am = connectedAccessManager(db, state.companyCode, &message);
        if (!message.isEmpty())
            setStatus(message, true);
    } catch (const DbError &error) {
        // the first look says the server is away
        qWarning("registration panel: %s", qPrintable(error.message()));
        return;
    }
    if (!m_am)
        return;
    m_importer = std::make_unique<EventImporter>(m_service, state.companyCode);
    QList<int> terminals;
    // The setting "3;7;" yields terminals 3 and 7. Empty pieces and ids that do not parse as
    // integers are dropped, and an empty setting gives an empty list.
    for (const QString &id : servedTerminals().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int terminal = id.trimmed().toInt(&ok);
        if (ok)
            terminals << terminal;
    }
    m_am->setTerminalFilter(terminals);
    // A stored event moves the punch counter: the look that follows lists it and shows its notice.
    importRealTimeEvents(
        *m_am, *m_importer, this, [this](const ImportedEvent &) { refresh(); },
        [this](const QString &message) {
            setStatus(Clock::Msg::SemLigacao, true);
            qWarning("registration panel: %s", qPrintable(message));
        });
    connect(m_am.get(), &AccessManagerClient::RealTimeError, this,
            [this](const QString &text) { setStatus(text, true); });
    // Events are started only after the import and error handlers are connected, so the first
    // events already have a receiver.
    m_am->StartRealTimeEvent();
}

// The client's signals to this panel are disconnected before it is released, so a late signal
// cannot reach a panel that is closing. The importer, which was built for this client, goes with
// it.
void PainelRegistos::stopSources()
{
    if (!m_am)
        return;
    m_am->StopRealTimeEvent();
    disconnect(m_am.get(), nullptr, this, nullptr);
    m_am.reset();
    m_importer.reset();
}

// This does nothing unless a TQ server is configured. The first call runs at once because
// m_lastTqPoll is still invalid; after that it runs at most once per m_pollMs, about every 30th
// refresh at 60000 ms. The timer restarts before the sync, so a failing sync still waits a full
// interval.
void PainelRegistos::pollTerminalServer()
{
    if (!m_tq || (m_lastTqPoll.isValid() && m_lastTqPoll.elapsed() < m_pollMs))
        return;
    m_lastTqPoll.start();
    const MainMod &state = mainMod();
    // The sync covers only the current day. It leaves out the access manager, whose events arrive
    // through the real-time path, and writes no log when nothing is new.
    SyncRequest request{m_day, m_day, QString(), false};
    request.accessManager = false;
    request.logWhenNothingNew = false;
    const SyncResult result = PunchSync(m_sql, state.companyCode, state.companyDbName).run(request);
    if (!result.errors.isEmpty())
        setStatus(result.errors.join(QLatin1Char(' ')), true);
}

// The selection is kept by NumRegisto across the rebuild, and updates are suspended while the list
// is rebuilt. If known rows were {10, 11} and the day now has 10, 11, 12 and 13, latestNew ends at
// 13, so only one notice shows. m_known is replaced, not merged, so rows that left the day are
// forgotten.
void PainelRegistos::reloadDay(bool announceNew)
{
    const QList<Clock::PanelRow> rows = Clock::panelDay(m_service.db(), m_day);
    const qint64 selected = m_list->currentItem() ? m_list->currentItem()->text(NumRegisto).toLongLong() : 0;
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    qint64 latestNew = 0;
    QSet<qint64> known;
    for (const Clock::PanelRow &row : rows) {
        auto *item = new QTreeWidgetItem;
        fillRow(item, row);
        items << item;
        known.insert(row.numRegisto);
        if (announceNew && !m_known.contains(row.numRegisto))
            latestNew = row.numRegisto; // rows come in event-time order: the last one wins
    }
    m_list->addTopLevelItems(items);
    for (QTreeWidgetItem *item : items)
        if (item->text(NumRegisto).toLongLong() == selected)
            m_list->setCurrentItem(item);
    // The list scrolls to the newest row only when no earlier selection was restored, so an
    // operator's chosen row stays in view.
    if (!items.isEmpty() && !m_list->currentItem())
        m_list->scrollToItem(items.last());
    m_list->setUpdatesEnabled(true);
    m_known = known;
    m_loaded = true;
    if (latestNew > 0)
        showNotice(latestNew);
}

// Direction, origin and message flags are shown as option texts. A terminal id of 0 leaves the Ter
// column blank, and any message count above 0 maps to the "1" option. An event time that does not
// parse is shown raw, while SortKey always keeps the raw stored value. Invalid punches are
// coloured across every column.
void PainelRegistos::fillRow(QTreeWidgetItem *item, const Clock::PanelRow &row) const
{
    item->setText(Tipo, EDiv::eselChave(kPunchDirectionOptions, row.entraSai));
    item->setText(Data, screenDate(row.data));
    item->setText(Hora, row.hora);
    item->setText(Codigo, row.codigo);
    item->setText(Nome, row.nomeListado());
    item->setText(Proveniencia, EDiv::eselChave(kPunchOriginOptions, QString::number(row.proveniencia)));
    item->setText(Ter, row.nacId != 0 ? QString::number(row.nacId) : QString());
    item->setText(NomeTerminal, row.nacName);
    item->setText(Mensagens, EDiv::eselChave(Clock::kMensagensOpcoes, row.mensagens > 0 ? QStringLiteral("1")
                                                                                         : QStringLiteral("0")));
    const QDateTime event = QDateTime::fromString(row.nacEventTime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    item->setText(DataHora, event.isValid() ? event.toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")) : row.nacEventTime);
    item->setText(SortKey, row.nacEventTime);
    item->setText(NumRegisto, QString::number(row.numRegisto));
    if (row.invalido)
        for (int c = 0; c < item->columnCount(); ++c)
            item->setForeground(c, QColor(0xfc, 0xa5, 0xa5));
}

// If no notice is found for the number, the card is left as it was. The photo appears only when
// photos are enabled, the bytes are non-empty and they decode, scaled into the 104x128 frame with
// its aspect kept. Restarting the timer gives each new notice the full eintSecs, even when it
// replaces one still showing.
void PainelRegistos::showNotice(qint64 numRegisto)
{
    const std::optional<Clock::PanelNotice> notice =
        Clock::panelNotice(m_service.db(), numRegisto, m_settings.MostraFoto);
    if (!notice)
        return;
    m_idle->hide();
    m_noticeName->setText(notice->nome.isEmpty() ? notice->codigo : notice->codigo + QStringLiteral(" - ") + notice->nome);
    m_noticeMove->setText(notice->invalido ? Clock::kRegistoInvalido : notice->movimento());
    m_noticeMove->setStyleSheet(notice->invalido
                                    ? QStringLiteral("font-size: 22px; font-weight: 600; color: #fca5a5;")
                                    : QStringLiteral("font-size: 22px; font-weight: 600; color: #7dd3fc;"));
    m_noticeWhen->setText(notice->quando());
    m_noticeOrigin->setText(notice->origem());
    m_noticeTerminal->setText(m_showTerminalNames ? notice->nacName : QString());
    QPixmap photo;
    if (m_settings.MostraFoto && !notice->foto.isEmpty() && photo.loadFromData(notice->foto)) {
        m_photo->setPixmap(photo.scaled(m_photo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_photo->show();
    } else {
        m_photo->clear();
        m_photo->setVisible(false);
    }
    for (QLabel *l : {m_noticeName, m_noticeMove, m_noticeWhen, m_noticeOrigin, m_noticeTerminal})
        l->show();
    m_noticeTimer->start();
}

// A hidden name label means the idle state. Empty lines are skipped, such as the terminal line
// when names are off.
QString PainelRegistos::noticeText() const
{
    if (m_noticeName->isHidden())
        return {};
    QStringList lines;
    for (const QLabel *l : {m_noticeName, m_noticeMove, m_noticeWhen, m_noticeOrigin, m_noticeTerminal})
        if (!l->text().isEmpty())
            lines << l->text();
    return lines.join(QLatin1Char('\n'));
}

// This is also the notice timer's target. It clears the text as well as hiding it, so noticeText
// cannot return a stale notice.
void PainelRegistos::hideNotice()
{
    for (QLabel *l : {m_noticeName, m_noticeMove, m_noticeWhen, m_noticeOrigin, m_noticeTerminal}) {
        l->clear();
        l->hide();
    }
    m_photo->clear();
    m_photo->hide();
    m_idle->show();
}

// The clock stays blank until the first successful refresh. If the base time was 10:00:00 taken at
// 5000 ms and the monotonic timer now reads 7500 ms, it shows 10:00:02.
void PainelRegistos::tick()
{
    if (!m_serverBase.isValid())
        return;
    const QDateTime now = m_serverBase.addMSecs(monotonic().elapsed() - m_serverBaseMs);
    m_clock->setText(now.toString(QStringLiteral("dd-MM-yyyy  hh:mm:ss")));
}

} // namespace Zv::Terminals
