// The benchmark program: the program as main.cpp starts it (Startup::run, the image formats
// linked in), on the fake hidapi with a simulated dongle (BenchDongle), with the benchmark's
// probes of the GUI thread (GuiProbe) and its hands on the screens (the end-to-end test's
// ProbeUi). Driven by bench_program through its environment and files:
//   NERBO_BENCH_ROOT        folder of the run: data root ROOT/data, events ROOT/events.log
//                           ("<text>" lines), commands ROOT/ctl/command (written aside and
//                           renamed), figures ROOT/stats.json, widget answers ROOT/ui-<pid>
//   NERBO_BENCH_PROGRAM_FOLDER  when set, the program's folder instead (its data root, when
//                           writable, <folder>/vorxdata), the other folders Qt's own locations
//   NERBO_BENCH_CLOUD_BASE, NERBO_BENCH_CLOUD_USER_BASE, NERBO_BENCH_CLOUD_ROOT
//                           the test cloud as built-in cloud (loopback http let through)
//   NERBO_BENCH_CA_FILE     when set, the authority (PEM) of the cloud's TLS fronts, trusted
//   NERBO_BENCH_DONGLE_REFUSED=1  the dongle plugged in before the start, its nodes refused
// Commands: "exit N"; "plug" (the dongle, "earbuds linked" and "dongle status N" events);
// "follow refused" (the same events for the dongle refused from the start, and "dongle
// refused '<node>'"); "allow" (its nodes open from the next attempt, "dongle allowed");
// "round trips N" (a chain of N command->reply round trips, then "round trips <ms> ...");
// "stream N" (N frames of each side in real time, the probes' figures zeroed);
// "minimise" (the main window, then "minimised <0|1>"); "stop" (the recording, as its stop
// buttons end it); "windows" (the visible windows as an event); "reset probe" (the probes'
// figures zeroed); "watch finish MS" (the next press on the live page's "Finish recording"
// opens the probe's watched span of MS and the dongle's watch for the scene stop command,
// and is a "finish pressed" event); "usage waiting N" (N usage events stored as the program
// stores them, none sent; then "usage waiting <all the user's waiting events>"); "usage event"
// (one usage event recorded as the program records its own, then "usage event added");
// "record waiting" (a live recording of 2 s stored with its audio as a finished one is,
// not yet in the cloud, then "record waiting <id>" or "record waiting refused");
// "ui ..." (ProbeUi.h).
// Every toast, once the main window shows them, is also a "toast <type> <text>" event.
// Its log lines go to the standard error as the program's do.
#include "BenchDongle.h"
#include "GuiProbe.h"

#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "core/toast/ToastSink.h"
#include "device/controller/VorxManager.h"
#include "platform/oss/Vorx_oss.h"
#include "startup/PresenterManager.h"
#include "startup/ProbeUi.h"
#include "startup/QSingleApplication.h"
#include "startup/Startup.h"
#include "store/db/Dbmanager.h"
#include "usage/OpcodeManager.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileSystemWatcher>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtPlugin>

#include <unistd.h>

// The program's own image formats, linked in statically, as main.cpp has them.
Q_IMPORT_PLUGIN(ApngPlugin)

namespace {

QString g_root;
GuiProbe *g_probe = nullptr;

void writeEvent(const QString &text)
{
    QFile events(g_root + QStringLiteral("/events.log"));
    if (!events.open(QIODevice::Append | QIODevice::Unbuffered))
        return;
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    events.write((line + QLatin1Char('\n')).toUtf8());
}

// Puts itself before the sink the main window installed: each toast an event, then shown.
class ToastEvents : public ToastSink
{
public:
    void follow()
    {
        ToastSink *installed = ToastSink::installed();
        if (!installed || installed == this)
            return;
        m_shown = installed;
        ToastSink::install(this);
    }
    void toast(int type, const QString &text) override
    {
        writeEvent(QStringLiteral("toast %1 %2").arg(type).arg(text));
        m_shown->toast(type, text);
    }
    // The program's own sink again, as it has it at its end.
    void leave()
    {
        if (ToastSink::installed() == this)
            ToastSink::install(m_shown);
    }

private:
    ToastSink *m_shown = nullptr; // not owned
};

ToastEvents g_toasts;

// Sees the press on the live page's "Finish recording" (or on what lies in it) before the
// button does, once.
class FinishPress : public QObject
{
public:
    explicit FinishPress(QObject *parent) : QObject(parent) {}

    void arm(int watchMs)
    {
        m_watchMs = watchMs;
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && onFinish(static_cast<QWidget *>(watched))) {
            qApp->removeEventFilter(this);
            if (g_probe)
                g_probe->watch(m_watchMs);
            BenchDongle::watchSceneStop();
            writeEvent(QStringLiteral("finish pressed"));
        }
        return false;
    }

private:
    // Whether the widget is the page's "finish" or lies in it.
    static bool onFinish(const QWidget *widget)
    {
        bool inFinish = false;
        for (; widget; widget = widget->parentWidget()) {
            if (widget->objectName() == QLatin1String("finish"))
                inFinish = true;
            else if (inFinish && widget->objectName() == QLatin1String("RecordingView"))
                return true;
        }
        return false;
    }

    int m_watchMs = 0;
};

FinishPress *g_finishPress = nullptr; // the application's child

void aimAtTestFolders()
{
    // With a program folder of the run's the program decides its folders as for a user.
    const QString programFolder = qEnvironmentVariable("NERBO_BENCH_PROGRAM_FOLDER");
    if (programFolder.isEmpty())
        SystemConfig::setDataRootForTests(g_root + QStringLiteral("/data"));
    else
        SystemConfig::setAppDirPathForTests(programFolder);
    Vorx_oss::setLoopbackPlainHttpAllowedForTesting(true);
    const QString authority = qEnvironmentVariable("NERBO_BENCH_CA_FILE");
    if (!authority.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(authority));
        QSslConfiguration::setDefaultConfiguration(tls);
    }
    const QString base = qEnvironmentVariable("NERBO_BENCH_CLOUD_BASE");
    if (base.isEmpty())
        return;
    SystemConfig::setBuiltInUrlsForTests({base, qEnvironmentVariable("NERBO_BENCH_CLOUD_USER_BASE"),
                                          qEnvironmentVariable("NERBO_BENCH_CLOUD_ROOT"),
                                          QStringLiteral("ws://127.0.0.1/ws")});
    CloudUrlPolicy::setAllowedForTesting({QStringLiteral("127.0.0.1")}, true);
}

QWidget *mainWindow()
{
    return PresenterManager::instance() ? PresenterManager::instance()->view(QStringLiteral("MAIN")) : nullptr;
}

QString windowsText()
{
    QStringList windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        const QWindow *handle = window->windowHandle();
        windows << QStringLiteral("%1#%2 %3x%4%5%6")
                       .arg(QLatin1String(window->metaObject()->className()), window->objectName())
                       .arg(window->width())
                       .arg(window->height())
                       .arg(window->isMinimized() ? QStringLiteral(" minimised") : QString())
                       .arg(handle && handle->isExposed() ? QStringLiteral(" exposed") : QString());
    }
    return windows.join(QStringLiteral(", "));
}

void run(const QString &command)
{
    writeEvent(QStringLiteral("control ") + command.left(120));
    g_toasts.follow();
    if (command.startsWith(QLatin1String("exit "))) {
        QCoreApplication::exit(command.mid(5).toInt());
    } else if (command == QLatin1String("plug")) {
        BenchDongle::plugIn();
    } else if (command == QLatin1String("follow refused")) {
        BenchDongle::followRefused();
    } else if (command == QLatin1String("allow")) {
        BenchDongle::allow();
    } else if (command.startsWith(QLatin1String("stream "))) {
        const int frames = command.mid(7).toInt();
        if (g_probe)
            g_probe->reset();
        writeEvent(BenchDongle::stream(frames) ? QStringLiteral("stream started %1").arg(frames)
                                               : QStringLiteral("stream refused"));
    } else if (command == QLatin1String("minimise")) {
        QWidget *window = mainWindow();
        if (!window) {
            writeEvent(QStringLiteral("minimised 0 no main window"));
            return;
        }
        window->showMinimized();
        // The window manager answers through the X server.
        QTimer::singleShot(500, window, [window] {
            writeEvent(QStringLiteral("minimised %1 %2").arg(window->isMinimized() ? 1 : 0).arg(windowsText()));
        });
    } else if (command == QLatin1String("stop")) {
        VorxManager::instance()->stopRecord();
    } else if (command.startsWith(QLatin1String("round trips "))) {
        if (!BenchDongle::roundTrips(command.mid(12).toInt()))
            writeEvent(QStringLiteral("round trips refused"));
    } else if (command.startsWith(QLatin1String("watch finish "))) {
        if (g_finishPress)
            g_finishPress->arm(command.mid(13).toInt());
    } else if (command == QLatin1String("reset probe")) {
        if (g_probe)
            g_probe->reset();
    } else if (command.startsWith(QLatin1String("usage waiting "))) {
        const OpCodeDAO dao = Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false);
        for (int i = command.mid(14).toInt(); i > 0; --i) {
            OpCodeEntity event;
            event.EVENTID = QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0'));
            event.EVENTTS = QString::number(QDateTime::currentMSecsSinceEpoch());
            event.USERID = UserManager::instance()->userId();
            dao.insert(event);
        }
        writeEvent(QStringLiteral("usage waiting %1").arg(dao.loadAll().size()));
    } else if (command == QLatin1String("usage event")) {
        OpcodeManager::instance()->addEvent(QStringLiteral("B0000"));
        writeEvent(QStringLiteral("usage event added"));
    } else if (command == QLatin1String("record waiting")) {
        RecordEntity record;
        record.ID = QStringLiteral("bench-backup-%1").arg(QDateTime::currentMSecsSinceEpoch());
        record.USERID = UserManager::instance()->userId();
        record.CREATETIME = QString::number(QDateTime::currentMSecsSinceEpoch());
        record.TITLE = QStringLiteral("Bench backup");
        record.RECORDTYPE = 3;
        record.DURATION = 2000;
        record.FILEPATHMIC = SystemConfig::pcmFilePath(record.ID + QStringLiteral("_mic"));
        record.FILEPATH = record.FILEPATHMIC;
        QFile audio(record.FILEPATHMIC);
        const QByteArray silence(64000, '\0');
        const bool written = audio.open(QIODevice::WriteOnly) && audio.write(silence) == silence.size() && audio.flush();
        audio.close();
        record.FILESIZEMIC = int(silence.size());
        const bool stored = written && Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).insert(record);
        writeEvent(stored ? QStringLiteral("record waiting ") + record.ID : QStringLiteral("record waiting refused"));
    } else if (command == QLatin1String("windows")) {
        writeEvent(QStringLiteral("windows ") + windowsText());
    } else if (!ProbeUi::follow(command)) {
        writeEvent(QStringLiteral("unknown command ") + command.left(120));
    }
}

void takeCommand()
{
    // Taken by a rename, so a command put in its place meanwhile waits for the next look.
    const QString path = g_root + QStringLiteral("/ctl/command");
    const QString taken = path + QStringLiteral(".taken");
    if (!QFile::exists(path) || !QFile::rename(path, taken))
        return;
    QFile control(taken);
    if (!control.open(QIODevice::ReadOnly))
        return;
    const QString command = QString::fromUtf8(control.readAll()).trimmed();
    control.close();
    QFile::remove(taken);
    run(command);
}

QString streamFields()
{
    return QStringLiteral("\"pushed\": %1, \"done\": %2, \"pending_reports\": %3, \"latest_push_ms\": %4, "
                          "\"scene_stop_after_watch_ms\": %5")
        .arg(BenchDongle::framesPushed())
        .arg(BenchDongle::streamDone() ? 1 : 0)
        .arg(BenchDongle::pendingReports())
        .arg(BenchDongle::latestPushUs() / 1000.0, 0, 'f', 1)
        .arg(BenchDongle::sceneStopAfterWatchMs(), 0, 'f', 1);
}

void beforeEventLoop(QSingleApplication &app)
{
    BenchDongle::install(&writeEvent);
    if (qEnvironmentVariableIntValue("NERBO_BENCH_DONGLE_REFUSED") == 1)
        BenchDongle::attachRefused();
    ProbeUi::setRoot(g_root);
    // Commands arrive by inotify, without a poll on the GUI thread; the slow poll only
    // catches one that came while a nested event loop ran the watcher's turn.
    QDir().mkpath(g_root + QStringLiteral("/ctl"));
    auto *watcher = new QFileSystemWatcher(QStringList{g_root + QStringLiteral("/ctl")}, &app);
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, &app, [] { takeCommand(); });
    auto *poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, &app, &takeCommand);
    poll->start(1000);
    g_finishPress = new FinishPress(&app);
    g_probe = new GuiProbe(g_root + QStringLiteral("/stats.json"), &streamFields, &app);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
        g_toasts.leave();
        delete g_finishPress;
        g_finishPress = nullptr;
        delete g_probe;
        g_probe = nullptr;
    });
    g_probe->start();
    writeEvent(QStringLiteral("ready pid=%1 listening=%2").arg(getpid()).arg(app.isListening() ? 1 : 0));
}

} // namespace

int main(int argc, char *argv[])
{
    g_root = qEnvironmentVariable("NERBO_BENCH_ROOT");
    if (g_root.isEmpty())
        return 100;
    writeEvent(QStringLiteral("started"));
    Startup::Options options;
    options.beforeSettings = &aimAtTestFolders;
    options.beforeEventLoop = &beforeEventLoop;
    const int code = Startup::run(argc, argv, options);
    writeEvent(QStringLiteral("exit code %1").arg(code));
    return code;
}
