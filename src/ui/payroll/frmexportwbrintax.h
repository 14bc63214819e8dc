#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace Zv {

class IntegerEdit;
class OptionListBox;

namespace Ui {
class EmployeeFilterBox;
}

// The month's movements and/or punches for the payroll product, packed in one zip file saved
// to disk or sent by e-mail.
class FrmExportWBrintax : public QWidget
{
public:
    explicit FrmExportWBrintax(QWidget *parent = nullptr);

    // The command: the package written (for e-mail, its name), empty when nothing was.
    QString exportar();

    // Where the package goes (caption, filter, proposed name); tests replace it.
    std::function<QString(const QString &, const QString &, const QString &)> askSaveFile;

    // Sends the package by e-mail (recipients, subject, file); true when it went. Tests replace it.
    std::function<bool(const QStringList &, const QString &, const QString &)> sendMail;

private:
    QCheckBox *m_totais, *m_movs;
    QRadioButton *m_disco, *m_email;
    QLineEdit *m_emailDestino;
    OptionListBox *m_mes;
    IntegerEdit *m_ano;
    Ui::EmployeeFilterBox *m_filtro;
};

} // namespace Zv
