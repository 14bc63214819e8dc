#pragma once

#include "punches/runningclock.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;
class QTreeWidget;

namespace Zv {
class DateEdit;
class TimeEdit;
}

namespace Zv::Clock {

class PunchService;

// Forced registration: an authorised employee registers a punch at a chosen date and time with a
// justification. Opened by the clock for the employee it admitted (the code cannot be changed
// here).
class FrmRelogioPontoForca : public QDialog
{
    Q_OBJECT
public:
    FrmRelogioPontoForca(PunchService &service, const QString &empregado, const QDateTime &clockValue,
                         QWidget *parent = nullptr);

    QDateTime clockValue() const { return m_clock.value(); }

private:
    void loadEmployee();
    void registar();
    void showClock();

    PunchService &m_service;
    RunningClock m_clock;
    QTimer *m_timer = nullptr;
    QLineEdit *m_code = nullptr;
    QLabel *m_name = nullptr, *m_clockLabel = nullptr;
    QRadioButton *m_entrada = nullptr, *m_saida = nullptr;
    DateEdit *m_date = nullptr;
    TimeEdit *m_time = nullptr;
    QTreeWidget *m_justifications = nullptr;
};

} // namespace Zv::Clock
