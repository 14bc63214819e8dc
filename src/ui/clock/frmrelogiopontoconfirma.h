#pragma once

#include <QDialog>

class QLabel;

namespace Zv::Clock {

// Confirmation of a punch (register, register and print a receipt, cancel) or an information
// text with a single OK.
class FrmRelogioPontoConfirma : public QDialog
{
    Q_OBJECT
public:
    enum Mode { Ask, Inform };
    enum Result { Registar = 1, RegistarComRecibo = 2, Cancelar = -1 };

    FrmRelogioPontoConfirma(Mode mode, const QString &text, QWidget *parent = nullptr);

    int choice() const { return m_choice; }

    // "Confirma a " + label + " em " + date + " às " + time + "?": 1, 2 or -1.
    static int ask(QWidget *parent, const QString &label, const QString &date, const QString &time);
    static void inform(QWidget *parent, const QString &text);

private:
    int m_choice = Cancelar;
};

} // namespace Zv::Clock
