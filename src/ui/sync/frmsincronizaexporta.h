#pragma once

#include <QWidget>

class QLineEdit;
class QRadioButton;

namespace Zv {

class DateEdit;

// Saves the company's data to a synchronisation package: to a file, or mailed.
class FrmSincronizaExporta : public QWidget
{
public:
    explicit FrmSincronizaExporta(QWidget *parent = nullptr);

    // Exports: the refusal shown, empty when done. `ficheiro` stands in for the user's choice
    // of where to save (asked when empty).
    QString exportar(const QString &ficheiro = {});

private:
    DateEdit *m_data;
    QRadioButton *m_ficheiro, *m_email;
    QLineEdit *m_destino;
};

} // namespace Zv
