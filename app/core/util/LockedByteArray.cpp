/*
 * Guards one byte array with a read-write lock: append(), take() and clear() hold it exclusively,
 * size() shares it.
 */
#include "core/util/LockedByteArray.h"

#include <QReadLocker>
#include <QWriteLocker>

LockedByteArray::LockedByteArray() = default;

void LockedByteArray::append(QByteArray bytes)
{
    QWriteLocker lock(&m_lock);
    m_data.append(bytes);
}

QByteArray LockedByteArray::take(int position, int length)
{
    QWriteLocker lock(&m_lock);
    // The sum is widened to 64 bits because position + length could overflow an int.
    if (position < 0 || length <= 0 || qint64(position) + length > m_data.size())
        return {};
    QByteArray taken = m_data.mid(position, length);
    m_data.remove(position, length);
    return taken;
}

void LockedByteArray::clear()
{
    QWriteLocker lock(&m_lock);
    m_data.clear();
}

int LockedByteArray::size() const
{
    QReadLocker lock(&m_lock);
    return m_data.size();
}
