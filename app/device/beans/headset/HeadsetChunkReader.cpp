/*
 * Steps a cursor through length-prefixed chunks; the accessors read relative to the current chunk,
 * so next must have returned true first.
 */
#include "HeadsetChunkReader.h"

#include "device/beans/AttrBytes.h"

// The payload is held by reference and must outlive the reader.
HeadsetChunkReader::HeadsetChunkReader(const QByteArray &payload, int start)
    : m_payload(payload), m_next(start)
{
}

bool HeadsetChunkReader::next()
{
    if (m_next < 0 || m_next >= m_payload.size())
        return false;
    const int l = AttrBytes::u8(m_payload, m_next);
    if (l == 0 || l >= 0x80) {
        // Parks the cursor at the end, so later calls return false too.
        m_next = m_payload.size();
        return false;
    }
    m_pos = m_next;
    // The length does not count its own byte: a chunk at 1 with length 2 puts the next one at 4.
    m_next = m_pos + l + 1;
    return true;
}

int HeadsetChunkReader::length() const
{
    return AttrBytes::u8(m_payload, m_pos);
}

int HeadsetChunkReader::type() const
{
    return AttrBytes::s8(m_payload, m_pos + 1);
}

int HeadsetChunkReader::value(int k) const
{
    return AttrBytes::s8(m_payload, m_pos + 2 + k);
}

int HeadsetChunkReader::valueU8(int k) const
{
    return AttrBytes::u8(m_payload, m_pos + 2 + k);
}

QByteArray HeadsetChunkReader::valueBytes(int count) const
{
    return AttrBytes::slice(m_payload, m_pos + 2, count);
}
