#pragma once

#include <QList>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>

#include <functional>

// The queue of a background service: items waiting, oldest first, each held at most once,
// under a non-recursive read-write lock that every change takes for writing. Callable from
// any thread; no lock is held across a call out of the list.
template <typename T>
class TaskList
{
public:
    using Same = std::function<bool(const T &, const T &)>;

    // Appends item unless an equal one is waiting; true when added.
    bool add(const T &item)
    {
        return add(item, [](const T &a, const T &b) { return a == b; });
    }
    // Appends item unless one that same() matches is waiting; true when added.
    bool add(const T &item, const Same &same)
    {
        QWriteLocker lock(&m_lock);
        for (const T &waiting : m_items) {
            if (same(waiting, item))
                return false;
        }
        m_items.append(item);
        return true;
    }

    // Removes and returns the first item; a default item when none waits.
    T takeFirstTask()
    {
        QWriteLocker lock(&m_lock);
        return m_items.isEmpty() ? T() : m_items.takeFirst();
    }

    bool isEmpty() const
    {
        QReadLocker lock(&m_lock);
        return m_items.isEmpty();
    }

    QList<T> items() const
    {
        QReadLocker lock(&m_lock);
        return m_items;
    }

    void clear()
    {
        QWriteLocker lock(&m_lock);
        m_items.clear();
    }

private:
    mutable QReadWriteLock m_lock;
    QList<T> m_items;
};
