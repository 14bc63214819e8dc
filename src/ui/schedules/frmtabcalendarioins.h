#pragma once

#include "ui/tables/recordscreen.h"

namespace Zv::Ui {

// The holiday record (frmTabCalendarioIns): year ("Todos" for every year), month, day,
// description, district and municipality ("Todos" when empty).
class FrmTabCalendarioIns : public TableRecordScreen
{
    Q_OBJECT
public:
    FrmTabCalendarioIns(Tables::Mode mode, qint64 numRegisto = 0, QWidget *parent = nullptr);

protected:
    Tables::SaveResult store(const QSqlDatabase &db, const QVariantMap &values) override;
    QString title() const override;
};

} // namespace Zv::Ui
