/*
 * Runs the benchmarked program as a child process under a root folder of its own and talks to it
 * through files there. Commands go in through ctl/command, one at a time; events.log, stats.json,
 * program.log and the ui answer file are read back. start() has to come before the calls that need
 * a process, and the waits run the Qt event loop, so the caller's events are handled meanwhile.
 * OutputTail follows program.log from the moment it is made.
 */
#include "ProgramRun.h"

#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

ProgramRun::ProgramRun(const QString &root) : m_root(root)
{
    for (const char *folder : {"data", "run", "tmp", "ctl", "xdg/config", "xdg/data", "xdg/cache"})
        QDir().mkpath(m_root + QLatin1Char('/') + QLatin1String(folder));
    // The XDG rules want the runtime folder open to its owner only.
    QFile::setPermissions(m_root + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

ProgramRun::~ProgramRun()
{
    if (running()) {
        m_process->kill();
        m_process->waitForFinished(10000);
    }
}

bool ProgramRun::start(const QString &program, const QProcessEnvironment &extra, int timeoutMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NERBO_BENCH_ROOT"), m_root);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root + QStringLiteral("/run"));
    env.insert(QStringLiteral("TMPDIR"), m_root + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/xdg/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_root + QStringLiteral("/xdg/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_root + QStringLiteral("/xdg/cache"));
    // Without this address the program does not get the desktop's session bus from the
    // environment. The extra variables are inserted after it, so they can set it again or override
    // any value above.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program);
    m_process->setWorkingDirectory(m_root + QStringLiteral("/tmp"));
    m_process->setProcessEnvironment(env);
    m_process->setStandardOutputFile(m_root + QStringLiteral("/program.log"));
    m_process->setStandardErrorFile(m_root + QStringLiteral("/program.log"), QIODevice::Append);
    m_process->start();
    if (!m_process->waitForStarted(10000))
        return false;
    // True only once the program has reported itself ready; on false after a timeout the process
    // may still be running, and the destructor kills it.
    return waitForEvent(QStringLiteral("ready "), timeoutMs);
}

qint64 ProgramRun::pid() const
{
    return m_process ? m_process->processId() : 0;
}

bool ProgramRun::running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

QString ProgramRun::endText() const
{
    if (!m_process || running())
        return QString();
    // A process that a signal ended has the signal as its exit code here.
    return m_process->exitStatus() == QProcess::NormalExit ? QStringLiteral("exit code %1").arg(m_process->exitCode())
                                                           : QStringLiteral("signal %1").arg(m_process->exitCode());
}

QStringList ProgramRun::events() const
{
    QFile file(m_root + QStringLiteral("/events.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Reads the whole event log again at each poll, so an event logged before the call counts too. The
// wait also ends when the program does, and the last seen() then decides, which catches an event
// written just before the exit.
bool ProgramRun::waitForEvent(const QString &text, int timeoutMs) const
{
    auto seen = [&] {
        for (const QString &line : events())
            if (line.contains(text))
                return true;
        return false;
    };
    return QTest::qWaitFor([&] { return seen() || !running(); }, timeoutMs) && seen();
}

QString ProgramRun::event(const QString &prefix) const
{
    for (const QString &line : events())
        if (line.startsWith(prefix))
            return line;
    return QString();
}

bool ProgramRun::waitForOutput(const QString &text, int timeoutMs) const
{
    const QByteArray wanted = text.toUtf8();
    return QTest::qWaitFor(
        [&] {
            QFile file(m_root + QStringLiteral("/program.log"));
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(wanted);
        },
        timeoutMs);
}

void ProgramRun::command(const QString &command) const
{
    const QString path = m_root + QStringLiteral("/ctl/command");
    // Waits up to ten minutes for the earlier command's file to be gone, which is how the program
    // shows that it took it.
    if (!QTest::qWaitFor([&] { return !QFile::exists(path) || !running(); }, 600000))
        qWarning("the command before %s was not taken", qPrintable(command));
    QFile file(m_root + QStringLiteral("/command.new"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(command.toUtf8());
        file.close();
        // The text is written aside and renamed into place, so a reader of ctl/command does not
        // find half a command. QFile::rename does not replace an existing file, which is why the
        // wait above comes first.
        QFile::rename(m_root + QStringLiteral("/command.new"), path);
    }
}

// Sends a numbered ui command and waits for the answer file to begin with the same number. The
// result is empty on a timeout, when the program ends without answering, or when the answer itself
// is empty.
QString ProgramRun::ui(const QString &command, int timeoutMs)
{
    // The space belongs to the match: without it, serial 1 would also accept the answer to serial
    // 12.
    const QString serial = QString::number(++m_uiSerial) + QLatin1Char(' ');
    const QString path = m_root + QStringLiteral("/ui-") + QString::number(pid());
    this->command(QStringLiteral("ui ") + serial + command);
    QString answer;
    const bool answered = QTest::qWaitFor(
        [&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return !running();
            const QString text = QString::fromUtf8(file.readAll());
            if (!text.startsWith(serial))
                return !running();
            answer = text.mid(serial.size());
            return true;
        },
        timeoutMs);
    return answered ? answer : QString();
}

QJsonObject ProgramRun::stats() const
{
    QFile file(m_root + QStringLiteral("/stats.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Asks for exit code 0 and gives the code the program really ended with, or -1 when a signal ended
// it or it had to be killed. The timeout starts only once the command is placed, so a command
// still waiting to be taken adds to it.
int ProgramRun::stop(int timeoutMs)
{
    if (!running())
        return m_process ? m_process->exitCode() : -1;
    command(QStringLiteral("exit 0"));
    if (m_process->waitForFinished(timeoutMs))
        return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    m_process->kill();
    m_process->waitForFinished(10000);
    return -1;
}

// Sends SIGTERM and records which threads are still alive while the program shuts down, so the
// last entry shows what it was waiting for. The result is -1 when the timeout forced a kill and
// 128 plus the signal when one ended it: an unhandled SIGTERM (15) gives 143. lastThreads must not
// be null.
int ProgramRun::terminate(int timeoutMs, QStringList *lastThreads)
{
    if (!running())
        return m_process ? m_process->exitCode() : -1;
    const qint64 pid = this->pid();
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    auto threadNames = [&] {
        QStringList names;
        const QStringList tids = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &tid : tids) {
            QFile comm(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm"));
            if (!comm.open(QIODevice::ReadOnly))
                continue;
            const QString name = QString::fromUtf8(comm.readAll()).trimmed();
            // The main thread's id equals the pid, so its name leads the list.
            if (tid == QString::number(pid))
                names.prepend(name);
            else
                names << name;
        }
        return names;
    };
    ::kill(pid_t(pid), SIGTERM);
    // The task list empties once the process is a zombie; the last list read before that is kept.
    QElapsedTimer waited;
    waited.start();
    QStringList seen;
    while (running() && waited.elapsed() < timeoutMs) {
        const QStringList names = threadNames();
        // A list is added only when it differs from the one before, so the entries are the steps
        // of the shutdown and not one per poll.
        if (!names.isEmpty() && names != seen) {
            seen = names;
            lastThreads->append(names.join(QLatin1Char(' ')));
        }
        if (m_process->waitForFinished(2))
            break;
    }
    if (running()) {
        m_process->kill();
        m_process->waitForFinished(10000);
        return -1;
    }
    // A process that a signal ended has the signal as its exit code here.
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : 128 + m_process->exitCode();
}

// Starting at the log's present size leaves out what was printed before.
OutputTail::OutputTail(const ProgramRun &run)
    : m_path(run.m_root + QStringLiteral("/program.log")), m_offset(QFileInfo(m_path).size())
{
}

// lines() uses up what it returns, so lines that follow the match in the same batch are not found
// by a later call.
QString OutputTail::find(const QString &text)
{
    for (const QString &line : lines())
        if (line.contains(text))
            return line;
    return QString();
}

// Gives the whole lines added since the last call and keeps an unfinished one for the next: "a\nb"
// gives "a", and a following "c\n" gives "bc". Decoding waits for the line's end, so a UTF-8
// character split between two reads stays intact.
QStringList OutputTail::lines()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_offset))
        return {};
    const QByteArray read = file.readAll();
    m_offset += read.size();
    QByteArray lines = m_partial + read;
    const int lastEnd = lines.lastIndexOf('\n');
    m_partial = lines.mid(lastEnd + 1);
    QStringList whole;
    if (lastEnd < 0)
        return whole;
    lines.truncate(lastEnd);
    for (const QByteArray &line : lines.split('\n'))
        whole << QString::fromUtf8(line);
    return whole;
}

// Takes the first quoted date and time in the line, read as local time, as milliseconds since the
// epoch; -1 when there is none or it is not a real date.
qint64 OutputTail::stampMs(const QString &line)
{
    static const QRegularExpression stamp(QStringLiteral("\"(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3})\""));
    const QRegularExpressionMatch match = stamp.match(line);
    if (!match.hasMatch())
        return -1;
    const QDateTime time = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return time.isValid() ? time.toMSecsSinceEpoch() : -1;
}
