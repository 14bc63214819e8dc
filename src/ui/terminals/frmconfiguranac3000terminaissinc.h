#pragma once

#include "terminals/accessmanagerclient.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QTreeWidget;

namespace Zv {
class TimeEdit;
}

namespace Zv::Terminals {

// The terminals' clocks: each terminal's time, setting them to the database server's time now,
// and the daily time at which one workstation does it.
class FrmConfiguraNac3000TerminaisSinc : public QWidget
{
    Q_OBJECT
public:
    explicit FrmConfiguraNac3000TerminaisSinc(QWidget *parent = nullptr);

    void load();
    QTreeWidget *list() const { return m_list; }
    QString lastRun() const;
    // Stores the daily schedule after the user confirms.
    void actualizar();
    // Sets the terminals' clocks now.
    void sincronizar();

private:
    bool ready();

    std::shared_ptr<AccessManagerClient> m_am;
    QTreeWidget *m_list = nullptr;
    QLabel *m_last = nullptr, *m_claimed = nullptr;
    QCheckBox *m_active = nullptr;
    TimeEdit *m_time = nullptr;
};

} // namespace Zv::Terminals
