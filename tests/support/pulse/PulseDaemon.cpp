/*
 * Runs pulseaudio as a child process on a generated script and drives it through pactl. start()
 * prepares the folder, launches the process, points PULSE_SERVER at it and polls defaultSink()
 * until the script's sink is reported; the later commands go through pactl() too. stop() ends the
 * process and gives PULSE_SERVER back. The calls block their thread, and m_error keeps the latest
 * failure without being cleared by a success, so it is worth reading only after a failed call.
 */
#include "support/pulse/PulseDaemon.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kCommandTimeoutMs = 10000;

QString quotedDescription(const QString &description)
{
    // A module argument in double quotes holding a property list with a single-quoted value.
    QString clean = description;
    // Either kind of quote inside the text would end its level of quoting early, so both are
    // dropped: Bob's "A" becomes Bobs A.
    clean.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
    return QStringLiteral("\"device.description='%1'\"").arg(clean);
}

} // namespace

PulseDaemon::PulseDaemon(const QString &folder)
    : m_folder(QDir(folder).absolutePath())
{
}

PulseDaemon::~PulseDaemon()
{
    stop();
}

QString PulseDaemon::server() const
{
    return QStringLiteral("unix:") + m_folder + QStringLiteral("/native");
}

bool PulseDaemon::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

bool PulseDaemon::start()
{
    if (isRunning())
        return true;
    QDir dir(m_folder);
    // mkpath() also succeeds for folders that exist, so the same folder serves a later start().
    if (!dir.mkpath(QStringLiteral("run")) || !dir.mkpath(QStringLiteral("state"))) {
        m_error = QStringLiteral("cannot create %1").arg(m_folder);
        return false;
    }
    // A socket file left by an earlier run would pass the exists() test below before the new
    // daemon has made its own.
    QFile::remove(dir.filePath(QStringLiteral("native")));

    const QString scriptPath = dir.filePath(QStringLiteral("daemon.pa"));
    QFile script(scriptPath);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("cannot write %1").arg(scriptPath);
        return false;
    }
    // With -n the daemon loads no default script, so these lines are its whole setup: a socket
    // that takes clients without a cookie, one sink, and that sink as the default.
    script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1/native auth-anonymous=1\n"
                                "load-module module-null-sink sink_name=nerbo_null sink_properties=%2\n"
                                "set-default-sink nerbo_null\n")
                     .arg(m_folder, quotedDescription(QStringLiteral("Test Output")))
                     .toUtf8());
    // Closing writes out the buffered text before the daemon reads the file.
    script.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_folder);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), dir.filePath(QStringLiteral("state")));
    // Inherited values would lead the daemon to the user's sound server, display or session bus.
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_process.setProcessEnvironment(env);
    // The daemon's errors appear in the test's own error output, and its standard output is
    // discarded, so no pipe has to be read.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    // --daemonize=no keeps the daemon a direct child, which terminate() and waitForFinished() rely
    // on. The idle time of -1 keeps it running while no client is connected.
    m_process.start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--disable-shm=true"), QStringLiteral("--use-pid-file=false"),
                     QStringLiteral("--log-level=error"), QStringLiteral("-F"), scriptPath});
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("pulseaudio did not start: %1").arg(m_process.errorString());
        return false;
    }

    // Saved once until stop(): on a second start() without a stop() between, the variable already
    // names this daemon, and saving it again would lose the user's value.
    if (!m_serverSet) {
        // qgetenv() gives an empty array both for an unset and for an empty variable, so the flag
        // records which one to restore.
        m_hadPreviousServer = qEnvironmentVariableIsSet("PULSE_SERVER");
        m_previousServer = qgetenv("PULSE_SERVER");
        m_serverSet = true;
    }
    qputenv("PULSE_SERVER", server().toUtf8());

    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("pulseaudio ended with %1").arg(m_process.exitCode());
            return false;
        }
        // The socket comes from the script's first line and the default sink from its last, so the
        // reported name shows that the script has run through. Until the file exists, no pactl is
        // spawned.
        if (QFile::exists(dir.filePath(QStringLiteral("native"))) && defaultSink() == QLatin1String("nerbo_null"))
            return true;
        QThread::msleep(50);
    }
    // Replaces whatever message the failed polls left in m_error.
    m_error = QStringLiteral("pulseaudio did not answer within %1 ms").arg(kStartTimeoutMs);
    stop();
    return false;
}

void PulseDaemon::stop()
{
    if (isRunning()) {
        m_process.terminate();
        // The daemon gets three seconds to end by itself before it is killed, so stop() can block
        // for about six seconds.
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    // Kept outside the running check, so the variable is restored even when the daemon has already
    // ended.
    if (m_serverSet) {
        if (m_hadPreviousServer)
            qputenv("PULSE_SERVER", m_previousServer);
        else
            qunsetenv("PULSE_SERVER");
        // A further stop() then leaves PULSE_SERVER alone, and the next start() saves it afresh.
        m_serverSet = false;
    }
}

bool PulseDaemon::pactl(const QStringList &arguments, QString *output)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child alone, so the command reaches this daemon whatever PULSE_SERVER holds in
    // the test process.
    env.insert(QStringLiteral("PULSE_SERVER"), server());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(kCommandTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        m_error = QStringLiteral("pactl %1 timed out").arg(arguments.join(QLatin1Char(' ')));
        return false;
    }
    // Handed over before the exit checks, so the caller gets the output of a failed command as
    // well.
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    // The exit code means nothing after a crash, so the exit status is tested first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("pactl %1: %2")
                      .arg(arguments.join(QLatin1Char(' ')), QString::fromUtf8(process.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

int PulseDaemon::addNullSink(const QString &name, const QString &description, const QString &format, int rate,
                             int channels)
{
    QStringList arguments{QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                          QStringLiteral("sink_name=") + name,
                          QStringLiteral("sink_properties=") + quotedDescription(description)};
    // An empty format and a rate or channel count of 0 leave the argument out, and the module then
    // takes the daemon's defaults.
    if (!format.isEmpty())
        arguments << QStringLiteral("format=") + format;
    if (rate > 0)
        arguments << QStringLiteral("rate=%1").arg(rate);
    if (channels > 0)
        arguments << QStringLiteral("channels=%1").arg(channels);
    QString output;
    if (!pactl(arguments, &output))
        return -1;
    bool ok = false;
    // load-module prints the index of the new module, so "23" and a line break become 23, the
    // number removeModule() takes.
    const int index = output.trimmed().toInt(&ok);
    return ok ? index : -1;
}

int PulseDaemon::addNullSource(const QString &name, const QString &description)
{
    // The text goes into a plain argument here, not into a property list, so only double quotes
    // would end it early and an apostrophe can stay.
    QString clean = description;
    clean.remove(QLatin1Char('"'));
    QString output;
    if (!pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"), QStringLiteral("source_name=") + name,
                QStringLiteral("description=\"%1\"").arg(clean)},
               &output))
        return -1;
    bool ok = false;
    const int index = output.trimmed().toInt(&ok);
    return ok ? index : -1;
}

bool PulseDaemon::removeModule(int index)
{
    return pactl({QStringLiteral("unload-module"), QString::number(index)});
}

bool PulseDaemon::setDefaultSink(const QString &name)
{
    return pactl({QStringLiteral("set-default-sink"), name});
}

bool PulseDaemon::setDefaultSource(const QString &name)
{
    return pactl({QStringLiteral("set-default-source"), name});
}

bool PulseDaemon::suspendSink(const QString &name, bool suspend)
{
    return pactl({QStringLiteral("suspend-sink"), name, suspend ? QStringLiteral("1") : QStringLiteral("0")});
}

QString PulseDaemon::defaultSink()
{
    return infoField(QStringLiteral("Default Sink: "));
}

QString PulseDaemon::defaultSource()
{
    return infoField(QStringLiteral("Default Source: "));
}

// Asks the daemon anew at each call and returns the rest of the first line that starts with field:
// "Default Sink: nerbo_null" gives nerbo_null. A failed command and an absent line look the same
// to the caller.
QString PulseDaemon::infoField(const QString &field)
{
    QString output;
    if (!pactl({QStringLiteral("info")}, &output))
        return QString();
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed();
    }
    return QString();
}
