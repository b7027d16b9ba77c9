#pragma once

#include <QByteArray>

// Walks the type-length-value chunks of an earbud payload: [L][T][L-1 value bytes].
// The walk ends at a zero length, at a length of 0x80 or more (outside the format of
// a report) or at the end of the payload; bytes past the end read as 0.
class HeadsetChunkReader
{
public:
    HeadsetChunkReader(const QByteArray &payload, int start);

    // Moves to the next chunk; false when the walk has ended.
    bool next();

    int length() const;
    // The chunk's type byte, signed.
    int type() const;
    // Value byte k of the chunk (0 is the first), signed / unsigned.
    int value(int k) const;
    int valueU8(int k) const;
    // count bytes from the first value byte, those past the payload as 0.
    QByteArray valueBytes(int count) const;

private:
    const QByteArray &m_payload;
    int m_next;
    int m_pos = -1;
};
