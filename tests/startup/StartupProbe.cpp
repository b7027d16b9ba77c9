// The start-up test program: the program's own start-up and shut-down (Startup::run), with the
// data root, the cloud and the socket folder that the test gives it through its environment:
//   NERBO_PROBE_ROOT         folder of the run: data root ROOT/data, events ROOT/events.log,
//                            control files ROOT/control-<pid>
//   NERBO_PROBE_CLOUD_BASE, NERBO_PROBE_CLOUD_USER_BASE, NERBO_PROBE_CLOUD_ROOT
//                            the test cloud as built-in cloud (loopback http let through)
//   NERBO_PROBE_CRASH        a signal number raised once the event loop runs
// Every Qt message and a few events ("started", "ready", "sg_show", "env ...", "exit code N",
// "event loop waits" the first time an event loop waits for events) go to the events file as
// "<pid> <text>" lines; a control file holding "exit N" ends the loop with N, "login" posts a
// sign-in event to the application object, "record" sets a call recording's status on the
// dongle model without announcing it. Built with NERBO_PROBE_DEVICE, it also drives a
// simulated dongle (ProbeDevice) and the screens as a user does (ProbeUi).
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "core/session/LoginEvent.h"
#include "device/controller/VorxManager.h"
#include "startup/App.h"
#include "startup/QSingleApplication.h"
#include "startup/Startup.h"
#ifdef NERBO_PROBE_DEVICE
#include "startup/ProbeDevice.h"
#include "startup/ProbeUi.h"
#endif

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

QString g_root;

void writeEvent(const QString &text)
{
    QFile events(g_root + QStringLiteral("/events.log"));
    if (!events.open(QIODevice::Append | QIODevice::Unbuffered))
        return;
    QString line = QString::number(getpid()) + QLatin1Char(' ') + text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    events.write((line + QLatin1Char('\n')).toUtf8());
}

void onMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    writeEvent(message);
}

// Runs as the application object is made: a copy that hands over to the first one ends
// without any event loop waiting.
void watchEventLoops()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        writeEvent(QStringLiteral("no event dispatcher to watch"));
        return;
    }
    auto noted = std::make_shared<bool>(false);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [noted] {
        if (*noted)
            return;
        *noted = true;
        writeEvent(QStringLiteral("event loop waits"));
    });
}

void aimAtTestFolders()
{
    SystemConfig::setDataRootForTests(g_root + QStringLiteral("/data"));
#ifdef NERBO_PROBE_DEVICE
    ProbeDevice::beforeSettings();
#endif
    const QString base = qEnvironmentVariable("NERBO_PROBE_CLOUD_BASE");
    if (base.isEmpty())
        return;
    SystemConfig::setBuiltInUrlsForTests({base, qEnvironmentVariable("NERBO_PROBE_CLOUD_USER_BASE"),
                                          qEnvironmentVariable("NERBO_PROBE_CLOUD_ROOT"),
                                          QStringLiteral("ws://127.0.0.1/ws")});
    CloudUrlPolicy::setAllowedForTesting({QStringLiteral("127.0.0.1")}, true);
}

void followControlFile()
{
    // Taken by a rename, so that a command the test puts in its place meanwhile is kept for
    // the next poll, and a poll from a nested event loop cannot read the same one again.
    const QString path = g_root + QStringLiteral("/control-") + QString::number(getpid());
    const QString taken = path + QStringLiteral(".taken");
    if (!QFile::exists(path) || !QFile::rename(path, taken))
        return;
    QFile control(taken);
    if (!control.open(QIODevice::ReadOnly))
        return;
    const QString command = QString::fromUtf8(control.readAll()).trimmed();
    control.close();
    QFile::remove(taken);
    writeEvent(QStringLiteral("control ") + command);
    if (command.startsWith(QLatin1String("exit ")))
        QCoreApplication::exit(command.mid(5).toInt());
    else if (command == QLatin1String("login"))
        QCoreApplication::postEvent(App::instance(), new LoginEvent());
    else if (command == QLatin1String("record"))
        VorxManager::instance()->vorxModel()->setRecordStatus(EquipmentNamespace::RS_CALL, false);
#ifdef NERBO_PROBE_DEVICE
    else if (!ProbeDevice::follow(command))
        writeEvent(QStringLiteral("unknown command ") + command);
#endif
}

void beforeEventLoop(QSingleApplication &app)
{
    for (const char *name : {"QTWEBENGINE_CHROMIUM_FLAGS", "QT_WEBENGINE_DISABLE_GPU", "QT_WEBENGINE_DISABLE_ANGLE",
                             "QT_MULTIMEDIA_PREFERRED_PLUGINS", "QT_SCALE_FACTOR", "QTWEBENGINE_DISABLE_SANDBOX"})
        writeEvent(QStringLiteral("env %1=%2").arg(QLatin1String(name), qEnvironmentVariable(name, QStringLiteral("<unset>"))));
    QObject::connect(App::instance(), &App::sg_show, [] { writeEvent(QStringLiteral("sg_show")); });
#ifdef NERBO_PROBE_DEVICE
    ProbeDevice::install(&writeEvent);
    ProbeUi::setRoot(g_root);
#endif
    auto *poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, &followControlFile);
    poll->start(20);
    const int crash = qEnvironmentVariableIntValue("NERBO_PROBE_CRASH");
    if (crash > 0)
        QTimer::singleShot(0, &app, [crash] {
            if (crash == SIGABRT)
                abort();
            raise(crash);
        });
    writeEvent(QStringLiteral("ready listening=%1").arg(app.isListening() ? 1 : 0));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchEventLoops)

int main(int argc, char *argv[])
{
    g_root = qEnvironmentVariable("NERBO_PROBE_ROOT");
    if (g_root.isEmpty())
        return 100;
    qInstallMessageHandler(&onMessage);
    writeEvent(QStringLiteral("started"));
    Startup::Options options;
    options.beforeSettings = &aimAtTestFolders;
    options.beforeEventLoop = &beforeEventLoop;
    const int code = Startup::run(argc, argv, options);
    writeEvent(QStringLiteral("exit code %1").arg(code));
    return code;
}
