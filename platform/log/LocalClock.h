#pragma once

#include <QtGlobal>

// The local wall-clock time of log records, cheap enough for every log line. The
// system's time-zone offset is looked up once a minute per thread (offsets change only
// on whole minutes); between look-ups a time stamp costs one clock read and no file
// system access. Any thread may call it.
namespace xlog {

struct LocalTime
{
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};

// The wall-clock fields of a UTC instant (milliseconds since the epoch) at a UTC offset.
LocalTime localTimeOf(qint64 utcMsecs, int offsetSeconds);
// Now, in the system's local time.
LocalTime localNow();

// "yyyy-MM-dd hh:mm:ss.zzz" with the year unpadded, into out; returns the length. out
// needs kStampSize bytes; no terminating NUL is written.
constexpr int kStampSize = 32;
int formatStamp(const LocalTime &time, char *out);

} // namespace xlog
