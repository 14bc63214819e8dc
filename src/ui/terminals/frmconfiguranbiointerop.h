#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace Zv::Ui {

// frmConfiguraNBioInterop: where the fingerprint agent keeps its work tables, and its start,
// stop, reset and candidate loading.
class FrmConfiguraNBioInterop : public QWidget
{
    Q_OBJECT
public:
    explicit FrmConfiguraNBioInterop(QWidget *parent = nullptr);

    // cmdGravar: the settings saved after their checks; the refusal's text otherwise.
    QString gravar();
    void iniciar();
    void parar();
    void reset();
    void carregar();
    QString estado() const;

private:
    void mostraCampos();

    QCheckBox *m_usaServer;
    QCheckBox *m_winAut;
    QLineEdit *m_server;
    QLineEdit *m_login;
    QLineEdit *m_password;
    QLineEdit *m_database;
    QLabel *m_estado;
};

} // namespace Zv::Ui
