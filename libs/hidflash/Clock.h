#pragma once

#include <chrono>

namespace hidflash {

// The one clock and sleeper behind every wait of the library and the report read's
// time-out. The steady clock by default; a test build may install a clock that only counts
// the time waited, so that long transfers and retry paths run in moments.
class Clock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() = 0;
    // Returns once now() has reached the deadline.
    virtual void sleepUntil(TimePoint deadline) = 0;
    // The time-out to hand to a report read allowed to wait timeoutMs.
    virtual int readTimeout(int timeoutMs) = 0;
    // Such a read came back empty.
    virtual void readTimedOut(int timeoutMs) = 0;

    // The installed clock.
    static Clock &current();
    // Null restores the steady clock; the caller keeps ownership.
    static void setForTesting(Clock *clock);
};

// A pacing wait: sleeps all but its last fraction and spins on the steady clock for that,
// so it ends on time without holding the core. Zero or less returns at once.
void waitSeconds(double seconds);
// Sleeps whole milliseconds (the waits after packets and in the handshake).
void sleepMilliseconds(int milliseconds);

} // namespace hidflash
