#include "Clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace hidflash {
namespace {

// What is left of a wait when the thread stops sleeping and spins: more than the usual
// wake-up lateness of a sleeping thread, small against the shortest pacing wait.
constexpr std::chrono::microseconds kSpinMargin(150);

class SteadyClock : public Clock
{
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }

    void sleepUntil(TimePoint deadline) override
    {
        const TimePoint wake = deadline - kSpinMargin;
        if (std::chrono::steady_clock::now() < wake) {
            // steady_clock is CLOCK_MONOTONIC; an absolute wake-up does not drift on EINTR.
            const auto since = wake.time_since_epoch();
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
            timespec at{};
            at.tv_sec = time_t(seconds.count());
            at.tv_nsec = long(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
            }
        }
        while (std::chrono::steady_clock::now() < deadline) {
        }
    }

    int readTimeout(int timeoutMs) override { return timeoutMs; }
    void readTimedOut(int) override {}
};

SteadyClock g_steady;
std::atomic<Clock *> g_clock{&g_steady};

} // namespace

Clock &Clock::current()
{
    return *g_clock.load();
}

void Clock::setForTesting(Clock *clock)
{
    g_clock.store(clock ? clock : &g_steady);
}

void waitSeconds(double seconds)
{
    if (!(seconds > 0))
        return;
    Clock &clock = Clock::current();
    const auto span = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
    clock.sleepUntil(clock.now() + span);
}

void sleepMilliseconds(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    Clock &clock = Clock::current();
    clock.sleepUntil(clock.now() + std::chrono::milliseconds(milliseconds));
}

} // namespace hidflash
