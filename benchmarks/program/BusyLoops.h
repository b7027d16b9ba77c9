#pragma once

#include <vector>

#include <sys/types.h>

// Processes that only spin, each pinned to one core, for holding a program to a share of
// that core. Each is ended by its pid at stop() or in the destructor; one whose parent dies
// is killed by the kernel. Made and ended on one thread.
class BusyLoops
{
public:
    BusyLoops() = default;
    ~BusyLoops();
    BusyLoops(const BusyLoops &) = delete;
    BusyLoops &operator=(const BusyLoops &) = delete;

    // Starts count loops on the core; false (none left running) when one could not start.
    bool start(int count, int core);
    void stop();
    const std::vector<pid_t> &pids() const { return m_pids; }

private:
    std::vector<pid_t> m_pids;
};
