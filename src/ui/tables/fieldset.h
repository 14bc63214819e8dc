#pragma once

#include "tables/tabledef.h"

#include <QMap>
#include <QObject>
#include <QVariantMap>

class QFormLayout;
class QWidget;

namespace Zv::Ui {

class cPesqTabelas;

// The controls of a record built from field definitions: one control per field, named after the
// column with the prefix of its kind (txt, esel, chk, eint, eval, edat, ehora), reading and
// showing the record's values. Code fields carry their lookup and the description beside them.
class FieldSet : public QObject
{
    Q_OBJECT
public:
    FieldSet(const QString &table, QWidget *form);

    static QString controlName(const Tables::FieldDef &field);

    // Creates the field's control; with a layout, adds it as a labelled row.
    QWidget *add(const Tables::FieldDef &field, QFormLayout *layout = nullptr);
    void addAll(const QList<Tables::FieldDef> &fields, QFormLayout *layout);
    QWidget *control(const QString &column) const;
    cPesqTabelas *lookup(const QString &column) const;

    void setValues(const QVariantMap &record);
    // The fields' values keyed by column (numbers of numeric columns as numbers, empty numbers
    // as NULL, option keys of numeric columns as numbers, flags 0/1).
    QVariantMap values() const;
    void setReadOnly(bool readOnly);
    // The fields' columns in the order they were added (the order of the screen).
    QStringList columns() const;
    // The field readable, its code found, its postal code well formed; a problem is reported
    // (naming the field) and the field shown, on its tab, with the focus.
    bool check(const QString &column);
    // Every field in order; the first problem is reported as above.
    bool check();

private:
    struct Entry
    {
        Tables::FieldDef def;
        QWidget *control = nullptr;
        cPesqTabelas *lookup = nullptr;
    };
    const Entry *entry(const QString &column) const;
    bool numericColumn(const QString &column) const;

    QString m_table;
    QWidget *m_form;
    QList<Entry> m_entries;
};

} // namespace Zv::Ui
