#pragma once

// One marked stretch of a sentence: the character positions where it begins and ends.
class MarkIndex
{
public:
    MarkIndex() = default;
    MarkIndex(int beginIndex, int endIndex) : begin(beginIndex), end(endIndex) {}

    bool operator==(const MarkIndex &other) const { return begin == other.begin && end == other.end; }
    bool operator!=(const MarkIndex &other) const { return !(*this == other); }

    int begin = 0;
    int end = 0;
};
