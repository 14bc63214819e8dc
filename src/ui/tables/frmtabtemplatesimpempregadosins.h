#pragma once

#include "tables/importlayout.h"
#include "ui/tables/recordscreen.h"

class QTableWidget;

namespace Zv::Ui {

// The import layout record (frmTabTemplatesImpEmpregadosIns): how a file is cut into records
// and fields, and the list of employee columns with the position of each in the file.
class FrmTabTemplatesImpEmpregadosIns : public TableRecordScreen
{
    Q_OBJECT
public:
    FrmTabTemplatesImpEmpregadosIns(Tables::Mode mode, qint64 numRegisto = 0, QWidget *parent = nullptr);

    QTableWidget *fieldList() const { return m_list; }
    QList<Tables::ImportField> importFields() const;

protected:
    Tables::SaveResult store(const QSqlDatabase &db, const QVariantMap &values) override;
    void loaded(const QVariantMap &record) override;
    bool checkMore(const QVariantMap &values) override;

private:
    void showFields(const QList<Tables::ImportField> &fields);

    QTableWidget *m_list = nullptr;
};

} // namespace Zv::Ui
