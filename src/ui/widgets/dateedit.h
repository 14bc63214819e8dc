#pragma once

#include "ui/widgets/fieldedit.h"

#include <QDate>

namespace Zv {

// A date typed in the order of the program's short-date format, with or without separators
// ("01-02-2012", "010212"), shown in that format ("dd-MM-yyyy" by default). Text that is no date
// shows the invalid-date message.
class DateEdit : public FieldEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    // The date, or a null QDate when the field is empty or unreadable.
    QDate date() const;
    void setDate(const QDate &date);
    // The database form "yyyy-mm-dd" (empty when there is no date).
    QString isoText() const;
    void setIsoText(const QString &iso);

protected:
    QString normalise(const QString &text, QString *error) const override;
};

} // namespace Zv
