#pragma once

#include "reports/attendancemap.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace Zv {
class CodeEdit;
class OptionListBox;
} // namespace Zv

namespace Zv::Ui {

class cPesqTabelas;

// The selection screens of the attendance map: the compact map (frmImpMapaPresencas) and the
// legal one (frmImpMapaPresencasDisc, without the bond, the situation and the page break).
class FrmImpMapaPresencas : public QWidget
{
public:
    explicit FrmImpMapaPresencas(bool legal = false, QWidget *parent = nullptr);

    Reports::MapaSelecao selecao() const;
    void setSelecao(const Reports::MapaSelecao &selecao);

    // What the print button does; onde: 1 screen, 2 printer, 0 ask. Returns the refusal or
    // message shown (empty when the map went out or the user cancelled it).
    QString imprimir(int onde = 0);

private:
    void guardaOpcoes() const;
    void leOpcoes();

    bool m_legal;
    CodeEdit *m_estab, *m_dep, *m_seccao, *m_empregado;
    cPesqTabelas *m_estabLookup, *m_depLookup, *m_seccaoLookup, *m_empregadoLookup;
    QLineEdit *m_vinculo = nullptr, *m_situacao = nullptr;
    OptionListBox *m_mes;
    QSpinBox *m_ano;
    QRadioButton *m_fraccao, *m_horas;
    QCheckBox *m_quebra = nullptr, *m_codigoExport;
};

} // namespace Zv::Ui
