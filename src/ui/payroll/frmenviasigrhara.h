#pragma once

#include "payroll/hrlink.h"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace Zv {

class DateEdit;
class HrClient;

// Sends the punches not sent yet, up to an end date, to the HR system (Sigrhara).
class FrmEnviaSigrhara : public QWidget
{
public:
    explicit FrmEnviaSigrhara(QWidget *parent = nullptr);

    // The command: the run's outcome (nothing when the right was denied or the database failed).
    // Tests hand their own client; null uses the one the settings describe.
    std::optional<HrLink::Outcome> enviar(HrClient *client = nullptr);

private:
    DateEdit *m_dataFim;
    QLabel *m_estado;
    QProgressBar *m_progresso;
};

} // namespace Zv
