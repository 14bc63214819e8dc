#pragma once

#include "tables/companysettings.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace Zv {

class OptionListBox;

// The company's settings: month closing, default schedule type, integration, the clock's input
// and closing password, the panels' settings and the icons of the day results.
class FrmConfigura : public QWidget
{
public:
    explicit FrmConfigura(QWidget *parent = nullptr);

    void carrega();
    // The command: the refusal or the failure shown, empty when saved.
    QString gravar();
    // An icon from a file (refused when it is no image or too large), or cleared.
    QString carregaImagem(int indice, const QString &ficheiro);
    void limpaImagem(int indice);

private:
    void mostraPeriodo();
    void mostraImagem(int indice);

    CompanySettings::Configuracao m_config;
    OptionListBox *m_tipoEncerramento, *m_tipoHorario, *m_tipoInput;
    QSpinBox *m_dia, *m_tipoIntegracao, *m_segundos;
    QLabel *m_periodo;
    QLineEdit *m_pass, *m_passConfirma, *m_nacs, *m_nacs1;
    QCheckBox *m_mostraNomeNac, *m_mostraFoto;
    QList<QLabel *> m_imagens;
};

} // namespace Zv
