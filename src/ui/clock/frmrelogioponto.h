#pragma once

#include "punches/clockscreen.h"
#include "punches/punchservice.h"
#include "punches/runningclock.h"

#include <QWidget>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTimer;
class QTreeWidget;

namespace Zv::Clock {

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
    void showInhibitionPanel();
    void inhibitSelected(bool inhibited);
    void printMessages();
    void fechar();

    CSql &m_sql;
    QString m_database;
    PunchService m_service;
    RunningClock m_clock;
    std::optional<EmpregadoPonto> m_employee;
    SensorSettings m_sensorSettings;

    QTimer *m_seconds = nullptr, *m_sensor = nullptr, *m_answerTimer = nullptr;
    QFrame *m_answer = nullptr;
    QLabel *m_answerTitle = nullptr, *m_answerEmployee = nullptr, *m_answerTime = nullptr;
    QLabel *m_clockLabel = nullptr, *m_dateLabel = nullptr, *m_name = nullptr, *m_photo = nullptr,
           *m_hint = nullptr, *m_status = nullptr;
    QLabel *m_workable = nullptr, *m_worked = nullptr, *m_overtime = nullptr;
    QLineEdit *m_code = nullptr;
    QFrame *m_entraSai = nullptr, *m_totals = nullptr, *m_search = nullptr, *m_inhibit = nullptr,
           *m_messagesFrame = nullptr;
    QRadioButton *m_entrada = nullptr, *m_saida = nullptr;
    QPushButton *m_registar = nullptr, *m_registarRec = nullptr, *m_forcar = nullptr,
                *m_alteraPin = nullptr, *m_relatorio = nullptr, *m_bio = nullptr;
    QTreeWidget *m_employees = nullptr, *m_messages = nullptr, *m_inhibitList = nullptr;
    QTextEdit *m_messageText = nullptr;
};

} // namespace Zv::Clock
