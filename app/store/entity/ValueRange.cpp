/*
 * Does arithmetic on closed integer ranges: overlap, intersection, cutting and merging. A range
 * whose end lies before its start is invalid, and none(), which is 0 to -1, stands for an empty
 * result. Both ends belong to a range, so neighbours differ by one; the +1 and -1 in the cuts and
 * merges come from that.
 */
#include "store/entity/ValueRange.h"

#include <algorithm>

ValueRange::ValueRange() : m_start(-1), m_end(-1), m_empty(false), m_valid(false) {}

ValueRange::ValueRange(qint64 start, qint64 end)
    : m_start(start), m_end(end), m_empty(start == end), m_valid(end >= start)
{
}

ValueRange::ValueRange(const ValueRange &other) : ValueRange(other.m_start, other.m_end) {}

ValueRange &ValueRange::operator=(const ValueRange &other)
{
    if (this != &other) {
        m_start = other.m_start;
        m_end = other.m_end;
        m_empty = m_start == m_end;
        m_valid = m_end >= m_start;
    }
    return *this;
}

int ValueRange::length() const
{
    if (!m_valid)
        return 0;
    // Only the low 32 bits take part, in wrapping 32-bit arithmetic.
    const quint32 end = static_cast<quint32>(m_end);
    const quint32 start = static_cast<quint32>(m_start);
    // Both ends count, so 3 to 7 gives 5.
    return static_cast<int>(end - start + 1u);
}

bool ValueRange::contains(qint64 position) const
{
    return m_start <= position && position <= m_end;
}

bool ValueRange::isWithin(const ValueRange &other) const
{
    return other.m_start <= m_start && m_end <= other.m_end;
}

bool ValueRange::intersects(const ValueRange &other) const
{
    if (sameBounds(other))
        return true;
    return std::max(m_start, other.m_start) <= std::min(m_end, other.m_end);
}

bool ValueRange::operator<(const ValueRange &other) const
{
    // Sharing one position still counts as before: 1 to 3 is less than 3 to 5.
    return m_end <= other.m_start;
}

QString ValueRange::toString() const
{
    return QString::number(m_start) + QLatin1Char('-') + QString::number(m_end);
}

ValueRange ValueRange::intersected(const ValueRange &other) const
{
    if (sameBounds(other))
        return ValueRange(m_start, m_end);
    const qint64 lo = std::max(m_start, other.m_start);
    const qint64 hi = std::min(m_end, other.m_end);
    return lo > hi ? none() : ValueRange(lo, hi);
}

// Gives an empty list when this range does not lie inside other, a single none() when it covers
// other completely, else the one or two remaining pieces. Cutting 3 to 5 out of 1 to 9 leaves 1 to
// 2 and 6 to 9.
QList<ValueRange> ValueRange::cutFrom(const ValueRange &other) const
{
    if (m_start < other.m_start || m_end > other.m_end)
        return {};
    QList<ValueRange> pieces;
    if (other.m_start <= m_start - 1)
        pieces.append(ValueRange(other.m_start, m_start - 1));
    if (m_end + 1 <= other.m_end)
        pieces.append(ValueRange(m_end + 1, other.m_end));
    if (pieces.isEmpty())
        pieces.append(none());
    return pieces;
}

QList<ValueRange> ValueRange::cutFromEach(const QList<ValueRange> &ranges) const
{
    if (ranges.isEmpty())
        return {*this};
    QList<ValueRange> result;
    for (const ValueRange &r : ranges) {
        const QList<ValueRange> pieces = cutFrom(r);
        // No pieces means r was not cut and stays whole, even if it partly overlaps this range; an
        // invalid first piece means r is used up and is dropped.
        if (pieces.isEmpty())
            result.append(r);
        else if (pieces.first().isValid())
            result.append(pieces);
    }
    return result;
}

// Grows cur over the ranges it meets or adjoins, and needs them in ascending order. For 4 to 6
// with 1 to 3 and 9 to 10, cur becomes 1 to 6 and goes in before 9 to 10; alreadyIn then keeps it
// from being added again at the end.
QList<ValueRange> ValueRange::united(const QList<ValueRange> &ranges) const
{
    ValueRange cur = *this;
    QList<ValueRange> result;
    if (ranges.isEmpty())
        return {cur};
    const auto alreadyIn = [&result](const ValueRange &range) {
        return std::any_of(result.cbegin(), result.cend(), [&](const ValueRange &r) { return r.sameBounds(range); });
    };
    for (const ValueRange &r : ranges) {
        const bool touching = r.m_end >= cur.m_start - 1 && cur.m_end >= r.m_start - 1
                              && std::max(cur.m_end, r.m_end) >= std::min(cur.m_start, r.m_start);
        if (touching) {
            cur = ValueRange(std::min(cur.m_start, r.m_start), std::max(cur.m_end, r.m_end));
        } else {
            if (cur.m_end <= r.m_start && !alreadyIn(cur))
                result.append(cur);
            result.append(r);
        }
    }
    if (!alreadyIn(cur))
        result.append(cur);
    return result;
}
