#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// A closed range of character positions [start, end]. The empty flag marks a range of
// exactly one position; both flags are computed when a range is built or copied.
class ValueRange
{
public:
    ValueRange();
    ValueRange(qint64 start, qint64 end);
    ValueRange(const ValueRange &other);
    ValueRange &operator=(const ValueRange &other);

    qint64 start() const { return m_start; }
    qint64 end() const { return m_end; }
    bool isEmpty() const { return m_empty; }
    bool isValid() const { return m_valid; }
    int length() const;

    bool contains(qint64 position) const;
    bool isWithin(const ValueRange &other) const;
    bool intersects(const ValueRange &other) const;
    bool operator<(const ValueRange &other) const;
    QString toString() const;

    ValueRange intersected(const ValueRange &other) const;
    // What is left of other once this range is cut out of it.
    QList<ValueRange> cutFrom(const ValueRange &other) const;
    QList<ValueRange> cutFromEach(const QList<ValueRange> &ranges) const;
    QList<ValueRange> united(const QList<ValueRange> &ranges) const;

private:
    static ValueRange none() { return ValueRange(0, -1); }
    bool sameBounds(const ValueRange &other) const { return m_start == other.m_start && m_end == other.m_end; }

    qint64 m_start;
    qint64 m_end;
    bool m_empty;
    bool m_valid;
};
Q_DECLARE_METATYPE(ValueRange)
