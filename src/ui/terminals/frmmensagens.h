#pragma once

#include "ui/terminals/painelregistos.h"

#include <QPointer>

class QTreeWidget;

namespace Zv::Clock {
class FrmMensagensProcurar;
}

namespace Zv::Terminals {

// The general registration panel ("Painel de Registos Geral"): the punches of every terminal
// family as they arrive, the messages of the employee selected in the day's list, and the message
// viewer where employees read theirs.
class FrmMensagens : public PainelRegistos
{
    Q_OBJECT
public:
    explicit FrmMensagens(QWidget *parent = nullptr);
    ~FrmMensagens() override;

    QTreeWidget *messages() const { return m_messages; }
    Clock::FrmMensagensProcurar *viewer() const;
    void openViewer();

    // The question asked for the employee of an activated row; "Sim" brings his events of the
    // day from the terminal servers.
    void offerSync(const QString &codigo);

protected:
    void employeeSelected(const QString &codigo) override;
    void started() override;
    void stopping() override;
    QString servedTerminals() const override { return settings().NACS1; }

private:
    QTreeWidget *m_messages = nullptr;
    QPointer<QWidget> m_viewer; // the message viewer, while open
};

} // namespace Zv::Terminals
