#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Zv {

// The engine's collections: ordered, 1-based, optionally keyed, owning their items.
// Iteration (NewEnum) runs in collection order and yields references to the items.
template <typename T> class KeyedCollection
{
public:
    KeyedCollection() = default;
    KeyedCollection(KeyedCollection &&) noexcept = default;
    KeyedCollection &operator=(KeyedCollection &&) noexcept = default;
    KeyedCollection(const KeyedCollection &other) { *this = other; }
    KeyedCollection &operator=(const KeyedCollection &other)
    {
        if (this == &other)
            return *this;
        m_entries.clear();
        m_keys.clear();
        for (const Entry &entry : other.m_entries)
            append(std::make_unique<T>(*entry.item), entry.key);
        return *this;
    }

    // Appends an item; a non-empty key must not be in use yet.
    T &append(std::unique_ptr<T> item, const QString &key = {})
    {
        if (!key.isEmpty()) {
            if (m_keys.contains(key))
                throw std::invalid_argument("key already in the collection");
            m_keys.insert(key, item.get());
        }
        m_entries.push_back({std::move(item), key});
        return *m_entries.back().item;
    }

    int Count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    // 1-based position.
    T &Item(int index) const { return *m_entries.at(std::size_t(index - 1)).item; }
    // The item under a key, or nullptr.
    T *Item(const QString &key) const { return m_keys.value(key, nullptr); }
    QString keyAt(int index) const { return m_entries.at(std::size_t(index - 1)).key; }
    T &first() const { return *m_entries.front().item; }
    T &last() const { return *m_entries.back().item; }

    void Remove(int index) { take(index); }
    void Remove(const QString &key)
    {
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].key == key) {
                take(int(i) + 1);
                return;
            }
    }
    // Removes the item at a 1-based position and hands it to the caller.
    std::unique_ptr<T> take(int index)
    {
        auto it = m_entries.begin() + (index - 1);
        std::unique_ptr<T> item = std::move(it->item);
        if (!it->key.isEmpty())
            m_keys.remove(it->key);
        m_entries.erase(it);
        return item;
    }
    // Removes the given item (by identity); true when it was there.
    bool removeItem(const T *item)
    {
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].item.get() == item) {
                take(int(i) + 1);
                return true;
            }
        return false;
    }
    void clear()
    {
        m_entries.clear();
        m_keys.clear();
    }

    // In-place diminishing-increment insertion sort (gap = count / 2, halved down to 1) on a text
    // key compared as binary text. Not stable: items with equal keys may change places.
    template <typename KeyOf> void sortBy(KeyOf keyOf)
    {
        const std::size_t n = m_entries.size();
        std::vector<QString> keys;
        keys.reserve(n);
        for (const Entry &entry : m_entries)
            keys.push_back(keyOf(*entry.item));
        for (std::size_t gap = n / 2; gap > 0; gap /= 2) {
            for (std::size_t i = gap; i < n; ++i) {
                for (std::size_t j = i; j >= gap && QString::compare(keys[j - gap], keys[j]) > 0;
                     j -= gap) {
                    std::swap(keys[j - gap], keys[j]);
                    std::swap(m_entries[j - gap], m_entries[j]);
                }
            }
        }
    }

    class iterator
    {
    public:
        using Inner = typename std::vector<typename KeyedCollection::Entry>::const_iterator;
        explicit iterator(Inner it) : m_it(it) {}
        T &operator*() const { return *m_it->item; }
        T *operator->() const { return m_it->item.get(); }
        iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator==(const iterator &other) const { return m_it == other.m_it; }
        bool operator!=(const iterator &other) const { return m_it != other.m_it; }

    private:
        Inner m_it;
    };
    iterator begin() const { return iterator(m_entries.cbegin()); }
    iterator end() const { return iterator(m_entries.cend()); }

private:
    struct Entry
    {
        std::unique_ptr<T> item;
        QString key;
    };
    std::vector<Entry> m_entries;
    QHash<QString, T *> m_keys;
};

} // namespace Zv
