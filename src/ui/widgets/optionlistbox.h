#pragma once

#include <QComboBox>

namespace Zv {

// A selector fed by an option list "key:label;key:label;": shows the labels, answers the keys.
class OptionListBox : public QComboBox
{
    Q_OBJECT
public:
    explicit OptionListBox(QWidget *parent = nullptr);

    // Replaces the entries; the first entry becomes current (none when the list is empty).
    void setOptionList(const QString &list);
    QString currentKey() const;
    // Selects the entry of a key; false (and no change) when the key is not in the list.
    bool setCurrentKey(const QString &key);
    QString keyAt(int index) const;

signals:
    void currentKeyChanged(const QString &key);
};

} // namespace Zv
