#pragma once

#include "ui/widgets/codeedit.h"
#include "tables/tablestore.h"

#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace Zv::Ui {

class FieldSet;

// What every record screen shares: its mode ("N", "A", "V"), the row it edits, the save and
// cancel buttons, and the signal the list reloads on.
class RecordScreen : public QDialog
{
    Q_OBJECT
public:
    Tables::Mode mode() const { return m_mode; }
    qint64 numRegisto() const { return m_numRegisto; }

    // Reads the row of a change or a view; false (and "Esse Registo Foi Eliminado por outro
    // Utilizador !") when another user deleted it: the screen is then not shown.
    virtual bool load() = 0;
    // The save button: checks, asks, saves; true when saved (the screen then closes).
    virtual bool save() = 0;

signals:
    void saved(qint64 numRegisto);

protected:
    RecordScreen(const QString &form, Tables::Mode mode, qint64 numRegisto, QWidget *parent);
    // "Gravar" and "Cancelar" (save hidden in view mode), right-aligned.
    QHBoxLayout *buttonBar();
    QPushButton *saveButton() const { return m_save; }
    void finishSave(qint64 numRegisto);
    // Runs work on the company connection; false when it could not be opened or the work threw
    // a database failure (the user has been told either way).
    bool onCompany(const std::function<void(const QSqlDatabase &db)> &work);
    // A refusal or a database failure of a save, told to the user; true when it was neither.
    bool accepted(const Tables::SaveResult &result);

    // The record's code: a new record's as typed (in the form it is stored), the code read for a
    // change or a view, never re-formatted.
    QString recordCode(const CodeEdit *field, int width) const;

    Tables::Mode m_mode;
    qint64 m_numRegisto;
    QString m_storedCode; // the code the record was read with

private:
    QPushButton *m_save = nullptr;
};

// The generic record screen of a reference table: parent codes, code with the next-code button,
// description and the definition's fields.
class TableRecordScreen : public RecordScreen
{
    Q_OBJECT
public:
    TableRecordScreen(const Tables::TableDef &def, Tables::Mode mode, qint64 numRegisto = 0,
                      QWidget *parent = nullptr);

    const Tables::TableDef &definition() const { return m_def; }
    FieldSet *fields() const { return m_fields; }

    // Lays out the form with these fields after parents, code and description (the generic
    // screen takes the definition's; a subclass passes its own from its constructor).
    void build(const QList<Tables::FieldDef> &fields);
    bool load() override;
    bool save() override;
    // cmdUlt: the next free code.
    void proposeNextCode();

protected:
    // Writes the values; the generic form saves through the table store.
    virtual Tables::SaveResult store(const QSqlDatabase &db, const QVariantMap &values);
    virtual QString title() const;
    virtual void loaded(const QVariantMap &record) { Q_UNUSED(record) }
    // Further checks of a subclass before saving; false keeps the screen open.
    virtual bool checkMore(const QVariantMap &values) { Q_UNUSED(values) return true; }
    // Whether an empty description is questioned ("Registo Sem Descrição!").
    virtual bool asksForDescription() const { return true; }
    QVariantMap currentValues() const;

    Tables::TableDef m_def;
    FieldSet *m_fields = nullptr;
    QFormLayout *m_form = nullptr;
    CodeEdit *m_code = nullptr;
    QPushButton *m_next = nullptr;
    QLineEdit *m_description = nullptr;
};

} // namespace Zv::Ui
