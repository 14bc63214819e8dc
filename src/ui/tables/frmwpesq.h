#pragma once

#include "tables/lookups.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

namespace Zv::Ui {

// The search window of a table: code and description of its rows, filtered on the chosen column
// (from its start or anywhere in it, at each key stroke or on the search button), with the
// count. Choosing a row closes it with that row's code.
class FrmWPesq : public QDialog
{
    Q_OBJECT
public:
    FrmWPesq(const Tables::LookupDef &def, const QStringList &parents, const QString &initial,
             QWidget *parent = nullptr);

    QString chosenCode() const { return m_chosen; }
    // Runs the query with the current filter (the search button).
    void refresh();

private:
    void choose();
    void optionsChanged();

    Tables::LookupDef m_def;
    QStringList m_parents;
    QString m_chosen;
    QLineEdit *m_key;
    QRadioButton *m_byCode;
    QRadioButton *m_byDescription;
    QCheckBox *m_beginsWith;
    QCheckBox *m_onType;
    QTreeWidget *m_list;
    QLabel *m_count;
};

} // namespace Zv::Ui
