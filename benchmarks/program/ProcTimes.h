#pragma once

#include <QList>
#include <QString>

// CPU times of a process and of its threads from /proc, in clock ticks (user + system).
namespace ProcTimes {

struct Task
{
    int tid = 0;
    QString name; // the thread's comm
    qint64 ticks = 0;
};

// The process's user + system ticks, its ended threads included; -1 when it is gone.
qint64 processTicks(qint64 pid);
// Each living thread's ticks.
QList<Task> tasks(qint64 pid);
// Ticks per second (sysconf(_SC_CLK_TCK)).
double ticksPerSecond();
// Pins one thread to the cores; false when the kernel refuses.
bool pin(int tid, const QList<int> &cores);

} // namespace ProcTimes
