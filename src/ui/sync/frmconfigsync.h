#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace Zv {

// The synchronisation settings of the company: whether this database is the head office and
// the company's tax number.
class FrmConfigSync : public QWidget
{
public:
    explicit FrmConfigSync(QWidget *parent = nullptr);

    // Saves the settings: the refusal shown, empty when done.
    QString gravar();

private:
    QCheckBox *m_sede;
    QLineEdit *m_nif;
};

} // namespace Zv
