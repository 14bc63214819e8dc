/*
 * Wraps a non-editable combo box whose items carry a key as item data and a label as text, filled
 * from an option list string through EDiv::optionEntries. Every change of current index, whether
 * by the user or by setCurrentKey, is turned into currentKeyChanged carrying the key at the new
 * index.
 */
#include "ui/widgets/optionlistbox.h"

#include "base/ediv.h"

namespace Zv {

OptionListBox::OptionListBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::currentIndexChanged, this,
            [this](int index) { emit currentKeyChanged(keyAt(index)); });
}

void OptionListBox::setOptionList(const QString &list)
{
    // Signals are held back while clear() and the additions run, so listeners get only the single
    // currentKeyChanged sent after the rebuild.
    QSignalBlocker blocker(this);
    clear();
    for (const auto &[key, label] : EDiv::optionEntries(list))
        addItem(label, key);
    blocker.unblock();
    emit currentKeyChanged(currentKey());
}

QString OptionListBox::currentKey() const
{
    return keyAt(currentIndex());
}

bool OptionListBox::setCurrentKey(const QString &key)
{
    const int index = findData(key);
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

QString OptionListBox::keyAt(int index) const
{
    // Index -1, as in an empty box, gives an empty key instead of reading item data.
    return index < 0 ? QString() : itemData(index).toString();
}

} // namespace Zv
