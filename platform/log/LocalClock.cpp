/*
 * Gives log lines their local time and its text at little cost. The zone offset is looked up when
 * the minute changes and the calendar date is worked out by plain arithmetic. The offset and the
 * last text are cached per thread, so the caches need no lock.
 */
#include "platform/log/LocalClock.h"

#include <climits>
#include <cstring>
#include <ctime>

namespace xlog {

namespace {

// Rounds towards minus infinity, where C++ division rounds towards zero: -1 by 1000 gives -1, not
// 0. Times before 1970 need this.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Offset of local time from UTC at the given second; re-reads the zone settings.
int offsetAt(qint64 utcSeconds)
{
    ::tzset();
    const time_t t = static_cast<time_t>(utcSeconds);
    struct tm local = {};
    // A time that cannot be converted is shown as UTC.
    if (!::localtime_r(&t, &local))
        return 0;
    return static_cast<int>(local.tm_gmtoff);
}

char *writeNumber(char *out, int value, int width)
{
    char digits[12];
    int n = 0;
    // Negating as unsigned is defined for the smallest int too.
    unsigned v = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    // Digits are gathered last one first, so the padding zeros added here come out in front: 7
    // with width 3 gives 007.
    while (n < width)
        digits[n++] = '0';
    if (value < 0)
        *out++ = '-';
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

// "yyyy-MM-dd hh:mm:ss.zzz" with the year unpadded; returns the length.
int writeStamp(const LocalTime &time, char *out)
{
    char *p = out;
    p = writeNumber(p, time.year, 1);
    *p++ = '-';
    p = writeNumber(p, time.month, 2);
    *p++ = '-';
    p = writeNumber(p, time.day, 2);
    *p++ = ' ';
    p = writeNumber(p, time.hour, 2);
    *p++ = ':';
    p = writeNumber(p, time.minute, 2);
    *p++ = ':';
    p = writeNumber(p, time.second, 2);
    *p++ = '.';
    p = writeNumber(p, time.msec, 3);
    return static_cast<int>(p - out);
}

} // namespace

LocalTime localTimeOf(qint64 utcMsecs, int offsetSeconds)
{
    const qint64 msecs = utcMsecs + qint64(offsetSeconds) * 1000;
    // One millisecond before 1970 is day -1 with 86399999 ms, so the time of day is never
    // negative.
    const qint64 days = floorDiv(msecs, 86400000);
    const qint64 msOfDay = msecs - days * 86400000;

    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    const qint64 z = days + 719468;
    // The calendar repeats after 400 years, or 146097 days. Years are counted from 1 March, which
    // puts the leap day at their end. For 1970-01-01, z is 719468, which gives era 4, doe 135080,
    // yoe 369 and doy 306.
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months counted from March as 0. Day 306 gives 10, which is January.
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;

    LocalTime t;
    // January and February belong to the March year before, hence the 1: 369 + 1600 + 1 = 1970.
    t.year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    t.month = static_cast<int>(month);
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.hour = static_cast<int>(msOfDay / 3600000);
    t.minute = static_cast<int>(msOfDay / 60000 % 60);
    t.second = static_cast<int>(msOfDay / 1000 % 60);
    t.msec = static_cast<int>(msOfDay % 1000);
    return t;
}

LocalTime localNow()
{
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 utcMsecs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;

    // No real minute equals this start value, so a thread's first call looks up the offset.
    thread_local qint64 cachedMinute = LLONG_MIN;
    thread_local int cachedOffset = 0;
    const qint64 minute = floorDiv(utcMsecs, 60000);
    if (minute != cachedMinute) {
        cachedOffset = offsetAt(qint64(now.tv_sec));
        cachedMinute = minute;
    }
    return localTimeOf(utcMsecs, cachedOffset);
}

// Writes no terminating zero; the caller goes by the returned length.
int formatStamp(const LocalTime &time, char *out)
{
    // Lines logged within one millisecond share their stamp: the last one is kept.
    struct LastStamp
    {
        LocalTime time;
        char text[kStampSize];
        int size = 0;
    };
    thread_local LastStamp t_last;
    // Size 0 marks an empty cache. Comparing raw bytes can at worst miss a match, which costs one
    // more formatting but never gives a wrong stamp.
    if (t_last.size > 0 && std::memcmp(&t_last.time, &time, sizeof time) == 0) {
        std::memcpy(out, t_last.text, size_t(t_last.size));
        return t_last.size;
    }
    const int size = writeStamp(time, out);
    t_last.time = time;
    std::memcpy(t_last.text, out, size_t(size));
    t_last.size = size;
    return size;
}

} // namespace xlog
