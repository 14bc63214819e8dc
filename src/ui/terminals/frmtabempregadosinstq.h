#pragma once

#include "terminals/tqemployee.h"

#include <QDialog>
#include <QMap>
#include <QPair>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTreeWidget;

namespace Zv {
class IntegerEdit;
class OptionListBox;
class TimeEdit;
} // namespace Zv

namespace Zv::Terminals {

// An employee's data on the TQ terminals: the user id, the validations, and on each terminal the
// employee is a user of the permitted validations and the four relays with their time windows.
class FrmTabEmpregadosInsTQ : public QDialog
{
    Q_OBJECT
public:
    explicit FrmTabEmpregadosInsTQ(const QString &employeeCode, bool editable = true, QWidget *parent = nullptr);

    // Reads the employee and the TQ server's terminals; false (and the reason shown) when not.
    bool load();
    // cmdGravar: checks, then writes the employee's data and terminals. True when saved.
    bool save();

    // The relay page's window entry: adds the window of the fields to the ticked days (with the
    // checks), or removes the selected one (asking which).
    bool addWindow(int relay);
    bool removeWindow(int relay);

    // What the screen holds for a terminal (its fields taken first).
    TQTerminalUser terminalData(int appId, int nodeId);
    QTreeWidget *terminals() const { return m_terminals; }
    QTreeWidget *windows(int relay) const { return m_windows[relay]; }
    void setValidations(int bits);
    void setWindowFields(int relay, const QString &ini, const QString &fim, const std::array<bool, 7> &days);

private:
    void showTerminal();
    void takeTerminal();
    void showWindows(int relay);
    QWidget *relayPage(int relay);
    TQTerminalUser *current();

    QString m_code;
    bool m_editable;
    TQEmployee m_employee;
    QList<TQTerminal> m_allTerminals;
    QMap<QPair<int, int>, TQTerminalUser> m_data;
    QPair<int, int> m_shown{-1, -1};

    QLabel *m_name = nullptr, *m_credentials = nullptr;
    QLineEdit *m_userId = nullptr;
    QCheckBox *m_fp = nullptr, *m_rf = nullptr, *m_pin = nullptr;
    QTreeWidget *m_terminals = nullptr;
    QWidget *m_terminalBox = nullptr;
    OptionListBox *m_termFP = nullptr, *m_termRF = nullptr, *m_termPin = nullptr, *m_modo = nullptr;
    QCheckBox *m_operador = nullptr;
    QTabWidget *m_relays = nullptr;
    std::array<QCheckBox *, 4> m_rele{};
    std::array<OptionListBox *, 4> m_abre{};
    std::array<IntegerEdit *, 4> m_tempo{};
    std::array<std::array<QCheckBox *, 7>, 4> m_days{};
    std::array<TimeEdit *, 4> m_ini{}, m_fim{};
    std::array<QTreeWidget *, 4> m_windows{};
};

} // namespace Zv::Terminals
