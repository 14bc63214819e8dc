#pragma once

#include "punches/receipt.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace Zv::Clock {

// One printable field of the receipt: the catalogue entry, its text, font and place.
class frmConfiguraTaloesCampo : public QDialog
{
    Q_OBJECT
public:
    explicit frmConfiguraTaloesCampo(const ReceiptField &field, QWidget *parent = nullptr);
    ReceiptField field() const;

    void accept() override;

private:
    QComboBox *m_campo = nullptr, *m_align = nullptr;
    QLineEdit *m_texto = nullptr;
    QFontComboBox *m_fonte = nullptr;
    QDoubleSpinBox *m_tamanho = nullptr, *m_posX = nullptr, *m_posY = nullptr;
    QCheckBox *m_bold = nullptr, *m_italic = nullptr, *m_underline = nullptr;
};

// The company's receipt layout: the list of printed fields, their editing, saving and a test
// receipt.
class frmConfiguraTaloes : public QWidget
{
    Q_OBJECT
public:
    explicit frmConfiguraTaloes(QWidget *parent = nullptr);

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
