#pragma once

#include "punches/receipt.h"

#include <QWidget>
#include <functional>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

namespace Zv::Clock {

// The company's receipt layout: the list of printed fields, their editing, saving and a test
// receipt.
class FrmConfiguraTaloes : public QWidget
{
    Q_OBJECT
public:
    explicit FrmConfiguraTaloes(QWidget *parent = nullptr);

    // The fields as listed (tests).
    QList<ReceiptField> fields() const;

    // Tests answer the field dialog here instead of showing it: given the field to edit, the
    // edited field or nothing (cancelled).
    std::function<std::optional<ReceiptField>(const ReceiptField &)> editField;

private:
    void load();
    void addField();
    void changeField();
    void deleteFields();
    bool save();
    void printTest();
    void setRow(QTreeWidgetItem *item, const ReceiptField &field);
    std::optional<ReceiptField> edit(const ReceiptField &field);
    bool allowed(const QString &control);

    QTreeWidget *m_list = nullptr;
};

} // namespace Zv::Clock
