#pragma once

#include <QMap>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

namespace Zv {

class IntegerEdit;

// The HR system link's settings: how and when punches are sent, where to (address and token),
// which Sigrhara number each terminal has and which Sigrhara user and profile each login sends as.
class FrmConfiguraSigrhara : public QWidget
{
public:
    explicit FrmConfiguraSigrhara(QWidget *parent = nullptr);

    void carrega();
    // cmdAtribuir: the number to the selected terminals; cmdAtribUtil: the user and profile to
    // the selected logins.
    void atribuir();
    void atribUtil();
    // The command: true when the row was written.
    bool gravar();

private:
    void loadTerminais(const QMap<QString, QString> &mapa);

    QRadioButton *m_directa, *m_indirecta, *m_manual, *m_periodico;
    IntegerEdit *m_horas, *m_dias;
    QCheckBox *m_codigoExport;
    QLineEdit *m_url, *m_token, *m_numero, *m_utilizador, *m_perfil;
    QTreeWidget *m_terminais, *m_logins;
    QLabel *m_terminaisAviso;
};

} // namespace Zv
