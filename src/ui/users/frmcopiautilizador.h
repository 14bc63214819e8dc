#pragma once

#include <QDialog>

class QComboBox;

namespace Zv::Ui {

// Copies one user's settings (administrator, companies and their access, access rights) onto
// another login of the server.
class FrmCopiaUtilizador : public QDialog
{
    Q_OBJECT
public:
    explicit FrmCopiaUtilizador(QWidget *parent = nullptr);

    void setLogins(const QString &from, const QString &to);
    // Confirms and copies; true when copied.
    bool run();

private:
    QComboBox *m_from;
    QComboBox *m_to;
};

} // namespace Zv::Ui
