#pragma once

#include "punches/clockscreen.h"
#include "punches/offlinespool.h"
#include "punches/punchservice.h"
#include "punches/runningclock.h"

#include <QWidget>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QThread;
class QTimer;
class QTreeWidget;

namespace Zv::Clock {

class MessagesPanel;

// The virtual time clock: a full-screen station where employees identify themselves (code, list
// or fingerprint), pass the admission rules and register entries and exits on the server's time.
class FrmRelogioPonto : public QWidget
{
    Q_OBJECT
public:
    explicit FrmRelogioPonto(QWidget *parent = nullptr);
    ~FrmRelogioPonto() override;

    // Employee entry, as Enter in the code field does (byFingerprint: identified by the reader).
    void entrarEmpregado(const QString &code, bool byFingerprint = false);
    // The shown clock (tests).
    const RunningClock &clock() const { return m_clock; }
    QString statusText() const;
    // The banner of the punches kept at this workstation (empty when hidden).
    QString bannerText() const;
    // Sends the kept punches now when the server answers (as the 30-second test does); the
    // sending runs on a worker of its own.
    void testConnectionAndReplay();
    bool replaying() const { return m_replay != nullptr; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void loadForm();
    void onSecond();
    void showClock();
    bool reachable();
    void setStatus(const QString &text, const QString &tone = {});
    // The end of an attempt: the status line and, large over the screen for a few seconds, the
    // punch registered or the refusal.
    void answer(const ClockAnswer &answer);
    void hideAnswer();
    void codeEntered();
    void clearEmployee();
    void showEmployee(const Admission &admission);
    void registar(bool withReceipt);
    void forcar();
    void alterarPin();
    void relatorio();
    void bio();
    void loadEmployeeList();
    void selectEmployeeFromList();
    void fechar();
    // Working without the server.
    OfflineSpool *spool();
    void refreshCache();
    void entrarOffline(const QString &code);
    void keepPunch(const OfflineAdmission &admission, const QString &entraSai, const QString &guid = {});
    void showBanner();
    void replayFinished();

    CSql &m_sql;
    QString m_database;
    PunchService m_service;
    RunningClock m_clock;
    std::optional<EmpregadoPonto> m_employee;
    QString m_proposed;                            // the direction proposed at admission
    std::optional<OfflineAdmission> m_offlineEmployee; // admitted without the server
    SensorSettings m_sensorSettings;
    bool m_offlineAllowed = true;
    std::unique_ptr<OfflineSpool> m_spool;
    QThread *m_replay = nullptr;
    std::shared_ptr<ReplayOutcome> m_replayOutcome;

    QTimer *m_seconds = nullptr, *m_sensor = nullptr, *m_answerTimer = nullptr, *m_replayTimer = nullptr;
    QLabel *m_banner = nullptr;
    QFrame *m_answer = nullptr;
    QLabel *m_answerTitle = nullptr, *m_answerEmployee = nullptr, *m_answerTime = nullptr;
    QLabel *m_clockLabel = nullptr, *m_dateLabel = nullptr, *m_name = nullptr, *m_photo = nullptr,
           *m_hint = nullptr, *m_status = nullptr;
    QLabel *m_workable = nullptr, *m_worked = nullptr, *m_overtime = nullptr;
    QLineEdit *m_code = nullptr;
    QFrame *m_entraSai = nullptr, *m_totals = nullptr, *m_search = nullptr;
    MessagesPanel *m_messagesFrame = nullptr;
    QRadioButton *m_entrada = nullptr, *m_saida = nullptr;
    QPushButton *m_registar = nullptr, *m_registarRec = nullptr, *m_forcar = nullptr,
                *m_alteraPin = nullptr, *m_relatorio = nullptr, *m_bio = nullptr;
    QTreeWidget *m_employees = nullptr;
};

} // namespace Zv::Clock
