#pragma once

#include "terminals/nacadminsettings.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace Zv {
class OptionListBox;
}

namespace Zv::Terminals {

// The access-manager connection and its terminal administrator: address, port, the
// administrator's password, authentication type, fingerprint and card, how often the
// authentication log is looked at, and the access manager's own database.
class FrmConfiguraNAC3000 : public QWidget
{
    Q_OBJECT
public:
    explicit FrmConfiguraNAC3000(QWidget *parent = nullptr);

    NacAdminSettings settings() const;
    // Checks and stores the form, connects to the server and registers the administrator
    // there; true when all of it was done.
    bool gravar();

private:
    void show(const NacAdminSettings &s);

    NacAdminSettings m_loaded;
    QLineEdit *m_ip = nullptr, *m_password = nullptr, *m_password1 = nullptr, *m_rf1 = nullptr,
              *m_rf2 = nullptr, *m_nitSql = nullptr, *m_nitLogin = nullptr, *m_nitPassword = nullptr;
    QSpinBox *m_port = nullptr, *m_intervalo = nullptr;
    OptionListBox *m_tipo = nullptr;
    QCheckBox *m_mostraNome = nullptr, *m_serverNew = nullptr;
    bool m_firCleared = false;
};

} // namespace Zv::Terminals
