#pragma once

#include "terminals/terminalusers.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QTreeWidget;

namespace Zv::Terminals {

// The terminals of both families side by side: the users stored in the selected terminal, the
// company's employees, and adding employees to the terminal or taking users off it.
class FrmExploraTerninais : public QWidget
{
    Q_OBJECT
public:
    explicit FrmExploraTerninais(QWidget *parent = nullptr);
    ~FrmExploraTerninais() override;

    // Connects to the configured servers and lists terminals and employees.
    void load();
    // The users of the selected terminal.
    void loadUsers();
    // cmdAdicionar: the selected employees onto the selected terminal.
    bool addSelected();
    // cmdRemover: the selected users off the selected terminal.
    bool removeSelected();
    // Selects the terminal (AppID 0: access manager); false when not listed.
    bool selectTerminal(int appId, int nodeId);

    QTreeWidget *terminals() const { return m_terminals; }
    QTreeWidget *users() const { return m_users; }
    QTreeWidget *employees() const { return m_employees; }
    QString status() const;

private:
    const ExplorerTerminal *selected() const;
    bool runSteps(const QList<std::function<std::optional<Refusal>()>> &steps);

    std::shared_ptr<AccessManagerClient> m_am;
    std::unique_ptr<TQClient> m_tq;
    QList<ExplorerTerminal> m_list;
    QList<StoredTerminalUser> m_stored;
    QTreeWidget *m_terminals = nullptr, *m_users = nullptr, *m_employees = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace Zv::Terminals
