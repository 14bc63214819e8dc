#pragma once

#include <QWidget>

class QLabel;

namespace Zv {
class DateEdit;
}

namespace Zv::Terminals {

// Brings the terminals' events of a period into the company (the punch synchronisation, with
// its progress), for a period the user chooses.
class FrmConfiguraNACIntegra : public QWidget
{
    Q_OBJECT
public:
    explicit FrmConfiguraNACIntegra(QWidget *parent = nullptr);

    void setPeriod(const QDate &from, const QDate &to);
    // Checks the period and runs the import; true when it ran to its end.
    bool importar();

protected:
    FrmConfiguraNACIntegra(const QString &form, const QString &title, QWidget *parent);

private:
    DateEdit *m_from = nullptr, *m_to = nullptr;
    QLabel *m_status = nullptr;
};

// The same import, opened from the terminal log.
class FrmConfiguraNacSystemLogImport : public FrmConfiguraNACIntegra
{
    Q_OBJECT
public:
    explicit FrmConfiguraNacSystemLogImport(QWidget *parent = nullptr);
};

} // namespace Zv::Terminals
