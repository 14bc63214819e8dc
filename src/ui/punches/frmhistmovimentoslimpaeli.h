#pragma once

#include <QDate>
#include <QDialog>

namespace Zv {
class DateEdit;
}

namespace Zv::Ui {

// The range whose deleted punches are hidden for good (frmHistMovimentosLimpaEli). OK refuses a
// range that ends before it starts and asks "Confirma eliminação?".
class FrmHistMovimentosLimpaEli : public QDialog
{
    Q_OBJECT
public:
    FrmHistMovimentosLimpaEli(const QDate &from, const QDate &to, QWidget *parent = nullptr);

    QDate from() const;
    QDate to() const;
    void accept() override;

private:
    DateEdit *m_from = nullptr, *m_to = nullptr;
};

} // namespace Zv::Ui
