#pragma once

#include <QByteArray>
#include <QReadWriteLock>

// A byte queue shared between producers that append and one consumer that takes
// blocks from the front. Every operation is atomic; the owner destroys it only after
// all users have stopped.
class LockedByteArray
{
public:
    LockedByteArray();
    LockedByteArray(const LockedByteArray &) = delete;
    LockedByteArray &operator=(const LockedByteArray &) = delete;

    void append(QByteArray bytes);
    // Removes and returns length bytes from position; returns an empty array and
    // removes nothing unless 0 <= position, 0 < length and position + length <= size.
    QByteArray take(int position, int length);
    void clear();
    int size() const;

private:
    QByteArray m_data;
    mutable QReadWriteLock m_lock{QReadWriteLock::NonRecursive};
};
