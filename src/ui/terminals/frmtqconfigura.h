#pragma once

#include "terminals/tqclient.h"

#include <QWidget>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace Zv {
class IntegerEdit;
class OptionListBox;
} // namespace Zv

namespace Zv::Terminals {

// The TQ terminal server: the connection to its database, the server's address, and the use of
// each of its terminals (attendance, access or both).
class FrmTQConfigura : public QWidget
{
    Q_OBJECT
public:
    explicit FrmTQConfigura(QWidget *parent = nullptr);

    // Reads the stored configuration and the server's terminals.
    void load();
    // Reads the terminals of the server the fields name (cmdLerTerminais).
    bool readTerminals();
    // cmdGravar: the configuration, the terminal uses and the function-key texts. True when saved.
    bool save();

    TQServerConfig config() const;
    void setConfig(const TQServerConfig &config);
    QTreeWidget *terminals() const { return m_terminals; }
    // Sets the use of a listed terminal (as eselTipoTerm does for the selected row).
    void setUse(int row, TerminalUse use);

private:
    void showUse();
    void takeUse();

    QLineEdit *m_server = nullptr, *m_login = nullptr, *m_password = nullptr, *m_tqServer = nullptr;
    IntegerEdit *m_timeout = nullptr, *m_retries = nullptr;
    QTreeWidget *m_terminals = nullptr;
    OptionListBox *m_use = nullptr;
};

} // namespace Zv::Terminals
