#pragma once

#include <QWidget>

class QListWidget;
class QRadioButton;
class QTreeWidget;

namespace Zv {

class OptionListBox;

// Copies reference tables from another company the login may enter into the current one
// (administrators only).
class FrmCopiaTabelasEmpresas : public QWidget
{
    Q_OBJECT
public:
    explicit FrmCopiaTabelasEmpresas(QWidget *parent = nullptr);

    // Runs the copy as cmdCopiar does; returns the refusal or error text shown, empty when done.
    QString copiar();

private:
    void marcaTodas(bool inverte);

    OptionListBox *m_origem;
    QListWidget *m_tabelas;
    QRadioButton *m_soNovos, *m_substituir;
    QTreeWidget *m_resultado;
};

} // namespace Zv
