/*
 * Starts copies of the probe program and talks to them through plain files under one root folder.
 * Their events are read from events.log, where a copy's lines start with its pid; commands go out
 * in control-PID, and answers to widget commands come back in ui-PID. The waits poll through
 * QTest::qWaitFor, which keeps the test's own event loop running, and stop early once the process
 * is gone.
 */
#include "startup/ProbeRun.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/types.h>

ProbeRun::ProbeRun(const QString &name) : m_root(TestEnvironment::freshFolder(name))
{
    for (const QString &folder : {dataRoot(), workFolder(), runtimeFolder(), m_root + QStringLiteral("/tmp")})
        QDir().mkpath(folder);
    // XDG_RUNTIME_DIR has to be a folder that its owner alone can enter, mode 0700.
    QFile::setPermissions(runtimeFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile decoy(workFolder() + QStringLiteral("/nerbo"));
    if (decoy.open(QIODevice::WriteOnly))
        decoy.write("not a socket\n");
}

// Finds the copies by their "started" lines, so those that no QProcess of the test holds are ended
// too. A pid that logged "exit code" is left alone, since the system may have given it to another
// process.
ProbeRun::~ProbeRun()
{
    for (qint64 pid : startedPids()) {
        if (count(pid, QStringLiteral("exit code")) == 0 && ::kill(pid_t(pid), 0) == 0)
            ::kill(pid_t(pid), SIGKILL);
    }
}

QProcessEnvironment ProbeRun::environment(const QProcessEnvironment &extra) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NERBO_PROBE_ROOT"), m_root);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    env.insert(QStringLiteral("TMPDIR"), m_root + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Inserted last, so extra wins over the values above and the inherited ones.
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    return env;
}

// The caller owns the process: destroying the QProcess kills a copy that still runs.
std::unique_ptr<QProcess> ProbeRun::start(const QProcessEnvironment &extra)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral(NERBO_STARTUP_PROBE));
    process->setWorkingDirectory(workFolder());
    process->setProcessEnvironment(environment(extra));
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    if (!process->waitForStarted(10000))
        return nullptr;
    return process;
}

namespace {

// No copy has a pid of 0 or less: QProcess gives 0 for one that has ended.
bool isGone(qint64 pid)
{
    // Signal 0 sends nothing and just tests the pid. Zero is ruled out first because kill() would
    // take it as the caller's own process group.
    return pid <= 0 || ::kill(pid_t(pid), 0) != 0;
}

QStringList lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

QStringList ProbeRun::events(qint64 pid) const
{
    // The blank is part of the prefix: without it pid 12 would also get the lines of pid 123.
    const QString prefix = QString::number(pid) + QLatin1Char(' ');
    QStringList own;
    for (const QString &line : lines(m_root + QStringLiteral("/events.log"))) {
        if (line.startsWith(prefix))
            own << line.mid(prefix.size());
    }
    return own;
}

QList<qint64> ProbeRun::startedPids() const
{
    QList<qint64> pids;
    for (const QString &line : lines(m_root + QStringLiteral("/events.log"))) {
        // "4711 started" gives blank 4 and pid 4711. The rest must equal "started", so longer
        // texts holding that word do not count.
        const int blank = line.indexOf(QLatin1Char(' '));
        if (blank > 0 && line.mid(blank + 1) == QLatin1String("started"))
            pids << line.left(blank).toLongLong();
    }
    return pids;
}

int ProbeRun::count(qint64 pid, const QString &text) const
{
    int n = 0;
    for (const QString &line : events(pid))
        n += line.contains(text) ? 1 : 0;
    return n;
}

bool ProbeRun::waitFor(qint64 pid, const QString &text, int timeoutMs) const
{
    // A copy that is gone writes nothing more; what it wrote before it went still counts.
    const bool written = QTest::qWaitFor([&] { return count(pid, text) > 0 || isGone(pid); }, timeoutMs);
    // The wait also succeeds when the copy is gone, so the text is looked for again; this catches
    // a line written between the two checks.
    return written && count(pid, text) > 0;
}

void ProbeRun::control(qint64 pid, const QString &command) const
{
    const QString path = m_root + QStringLiteral("/control-") + QString::number(pid);
    // The copy takes one command at a time: the one before is left to be taken first.
    if (!QTest::qWaitFor([&] { return !QFile::exists(path) || isGone(pid); }, StepMs))
        qWarning("the command before %s was not taken", qPrintable(command));
    // Written aside and then renamed, so the copy cannot read half a command.
    QFile file(path + QStringLiteral(".new"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(command.toUtf8());
        file.close();
        QFile::rename(path + QStringLiteral(".new"), path);
    }
}

QString ProbeRun::ui(qint64 pid, const QString &command, int timeoutMs)
{
    // The blank keeps serial 1 from accepting an answer to serial 12, and a new number per call
    // passes over an older answer still in the file.
    const QString serial = QString::number(++m_uiSerial) + QLatin1Char(' ');
    const QString path = m_root + QStringLiteral("/ui-") + QString::number(pid);
    control(pid, QStringLiteral("ui ") + serial + command);
    QString answer;
    const bool answered = QTest::qWaitFor(
        [&] {
            // Read before asking whether the copy is gone, so an answer it left behind still
            // counts.
            QFile file(path);
            const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            if (!text.startsWith(serial))
                return isGone(pid);
            answer = text.mid(serial.size());
            return true;
        },
        timeoutMs);
    return answered ? answer : QString();
}

bool ProbeRun::waitUntilGone(qint64 pid, int timeoutMs)
{
    return QTest::qWaitFor([pid] { return isGone(pid); }, timeoutMs);
}
