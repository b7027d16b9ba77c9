#include "ProcTimes.h"

#include <QDir>
#include <QFile>

#include <sched.h>
#include <unistd.h>

namespace ProcTimes {

namespace {

// Fields 14 and 15 (utime, stime) of a stat line, counted after the comm's closing
// parenthesis, which may itself hold spaces and parentheses; the comm in *name.
qint64 statTicks(const QString &path, QString *name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = file.readAll();
    const int open = line.indexOf('(');
    const int close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return -1;
    if (name)
        *name = QString::fromUtf8(line.mid(open + 1, close - open - 1));
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // fields[0] is field 3 (state): utime is field 14, stime 15.
    if (fields.size() < 13)
        return -1;
    return fields.at(11).toLongLong() + fields.at(12).toLongLong();
}

} // namespace

qint64 processTicks(qint64 pid)
{
    return statTicks(QStringLiteral("/proc/%1/stat").arg(pid), nullptr);
}

QList<Task> tasks(qint64 pid)
{
    QList<Task> found;
    const QString folder = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &entry : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        Task task;
        task.tid = entry.toInt();
        task.ticks = statTicks(folder + QLatin1Char('/') + entry + QStringLiteral("/stat"), &task.name);
        if (task.ticks >= 0)
            found << task;
    }
    return found;
}

double ticksPerSecond()
{
    return double(sysconf(_SC_CLK_TCK));
}

bool pin(int tid, const QList<int> &cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int core : cores)
        CPU_SET(core, &set);
    return sched_setaffinity(tid, sizeof set, &set) == 0;
}

} // namespace ProcTimes
