#pragma once

#include <QtGlobal>

// A marked span of a sentence's text: character positions begin and end.
struct MarkIndex
{
    MarkIndex() = default;
    MarkIndex(qint32 begin, qint32 end) : begin(begin), end(end) {}

    bool operator==(const MarkIndex &other) const { return begin == other.begin && end == other.end; }

    qint32 begin = 0;
    qint32 end = 0;
};
