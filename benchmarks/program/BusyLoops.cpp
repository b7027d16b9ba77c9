/*
 * Keeps one CPU core busy with forked child processes that spin until stop() kills and reaps them.
 */
#include "BusyLoops.h"

#include <csignal>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

BusyLoops::~BusyLoops()
{
    stop();
}

bool BusyLoops::start(int count, int core)
{
    for (int i = 0; i < count; ++i) {
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) {
            // Children forked before the failure are ended too.
            stop();
            return false;
        }
        if (pid == 0) {
            // Only system calls here: the parent has threads.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // A parent that died before the prctl sends no signal, so the child checks for that
            // here.
            if (getppid() != parent)
                _exit(0);
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(core, &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0)
                _exit(1);
            for (volatile unsigned long spin = 0;; spin = spin + 1) {
            }
        }
        m_pids.push_back(pid);
    }
    return true;
}

void BusyLoops::stop()
{
    for (pid_t pid : m_pids)
        kill(pid, SIGKILL);
    // Waits only after all are signalled, so they die together; reaping leaves no zombies.
    for (pid_t pid : m_pids)
        waitpid(pid, nullptr, 0);
    m_pids.clear();
}
