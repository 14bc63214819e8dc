#pragma once

#include "punches/punchservice.h"
#include "punches/registrationpanel.h"
#include "tables/companysettings.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSet>
#include <QWidget>
#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace Zv::Terminals {

class AccessManagerClient;
class EventImporter;

// What both registration panels share: a full-screen monitor of the day's punches as they come
// from the terminals, the notice of the latest punch (with the photo) for a few seconds, and a
// status line that tells when the server is away. The day is reloaded only when the company's
// punch counter moved.
class PainelRegistos : public QWidget
{
    Q_OBJECT
public:
    // How often the panel looks at the punch counter.
    static constexpr int kRefreshMs = 2000;

    ~PainelRegistos() override;

    // One look at the server: event sources first, then the counter and, when it moved, the day.
    void refresh();
    // Shows the notice of a stored punch (an event this panel registered, or a new punch found in
    // the day).
    void showNotice(qint64 numRegisto);
    QString statusText() const;
    QString noticeText() const; // the notice's lines, empty when none is shown
    QDate day() const { return m_day; }
    QTreeWidget *list() const { return m_list; }

    // The panel open at the moment, of either kind (one at a time).
    static PainelRegistos *openPanel();

protected:
    // title: the window's caption; terminalsKey: the setting of the terminals this panel serves.
    PainelRegistos(const QString &formName, const QString &title, QWidget *parent);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Work of the panel's event sources at each look (a sync of the day, …); a DbError counts
    // as the server being away.
    virtual void pollSources() {}
    // Called once when the panel starts (after the first load) and when it closes.
    virtual void started() {}
    virtual void stopping() {}
    // A row of the day was selected.
    virtual void employeeSelected(const QString &) {}
    // The access-manager terminals whose events this panel takes as they come (the setting's
    // ids each followed by ";"; empty: every terminal).
    virtual QString servedTerminals() const { return {}; }

    void setStatus(const QString &text, bool error = false);
    // A button in the header, before "Fechar".
    void addHeaderWidget(QWidget *widget);
    // Room under the day's list (the general panel's messages).
    QHBoxLayout *lowerArea() const { return m_lower; }

    Clock::PunchService &service() { return m_service; }
    const CompanySettings::Paineis &settings() const { return m_settings; }
    bool serverAway() const { return m_away; }
    // Whether the company has a terminal server configured (access manager or TQ).
    bool terminalServers() const { return m_servers; }

private:
    // The event sources: the access manager's real-time path, and the TQ server read by a sync
    // of the day every polling interval.
    void startSources();
    void stopSources();
    void pollTerminalServer();
    void buildUi(const QString &title);
    void reloadDay(bool announceNew);
    void fillRow(QTreeWidgetItem *item, const Clock::PanelRow &row) const;
    void hideNotice();
    void tick();

    CSql &m_sql;
    Clock::PunchService m_service;
    CompanySettings::Paineis m_settings;
    bool m_showTerminalNames = false;
    QDate m_day;
    qint64 m_counter = -1;
    bool m_loaded = false, m_away = false, m_started = false;
    QSet<qint64> m_known;

    QTreeWidget *m_list = nullptr;
    QHBoxLayout *m_header = nullptr, *m_lower = nullptr;
    QFrame *m_notice = nullptr;
    QLabel *m_clock = nullptr, *m_photo = nullptr, *m_status = nullptr;
    QLabel *m_noticeName = nullptr, *m_noticeMove = nullptr, *m_noticeWhen = nullptr,
           *m_noticeOrigin = nullptr, *m_noticeTerminal = nullptr, *m_idle = nullptr;
    QTimer *m_refreshTimer = nullptr, *m_noticeTimer = nullptr, *m_clockTimer = nullptr;
    QDateTime m_serverBase;
    qint64 m_serverBaseMs = 0;
    std::shared_ptr<AccessManagerClient> m_am;
    std::unique_ptr<EventImporter> m_importer;
    bool m_tq = false, m_servers = false;
    int m_pollMs = 60000;
    QElapsedTimer m_lastTqPoll;
};

} // namespace Zv::Terminals
