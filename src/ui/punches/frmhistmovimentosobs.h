#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace Zv::Ui {

// The remarks of a punch (frmHistMovimentosObs): the text as typed, stored on OK.
class FrmHistMovimentosObs : public QDialog
{
    Q_OBJECT
public:
    FrmHistMovimentosObs(const QString &heading, const QString &remarks, QWidget *parent = nullptr);

    QString remarks() const;
    QPlainTextEdit *editor() const { return m_text; }

private:
    QPlainTextEdit *m_text = nullptr;
};

} // namespace Zv::Ui
