#pragma once

#include "tables/tabledef.h"

#include <QDialog>
#include <QVariantMap>

namespace Zv::Ui {

class FieldSet;

// The search criteria of a history list (frmHistMensagensPesq, frmHistMovimentosPesq): code
// fields with their lookups and texts, checked on OK; an empty field asks for nothing.
class CriteriaDialog : public QDialog
{
    Q_OBJECT
public:
    CriteriaDialog(const QString &form, const QString &title, const QString &table,
                   const QList<Tables::FieldDef> &fields, QWidget *parent = nullptr);

    // The criteria by column; codes as they are stored.
    QVariantMap criteria() const;
    void setCriteria(const QVariantMap &criteria);
    FieldSet *fields() const { return m_fields; }

    void accept() override;

private:
    FieldSet *m_fields = nullptr;
};

} // namespace Zv::Ui
