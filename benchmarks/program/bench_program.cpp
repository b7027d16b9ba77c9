// The whole program recording from the simulated dongle, measured from outside; see README.md.
//   bench_program --program BIN/nerbo_bench [--mode page|caption|minimised|idle] [--seconds 60]
//                 [--core N [--busy 3]] [--attach 'perf record -g -p {pid} -o out.data'] [--keep]
// One run: a private X server with a window manager, the test cloud, the scripted speech
// service and a private sound server; the program started, signed in through its sign-in
// view, the dongle plugged and a live (scene) recording started from the device page's card,
// shown on the live recording page, in the floating caption window or minimised; then the
// dongle streams --seconds of audio in real time. With --core the program is held to a
// share of that core from just before the stream on: its threads pinned there beside --busy
// spinning processes (the simulated dongle's and the probe's threads on the other cores).
// Prints the figures, then one line "RESULT {json}".
#include "BenchCloud.h"
#include "BusyLoops.h"
#include "PrivateDisplay.h"
#include "ProcTimes.h"
#include "ProgramRun.h"
#include "RunGuard.h"

#include "support/pulse/PulseDaemon.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kFrameMs = 20;
constexpr qint64 kPcmBytesPerFrame = 640;
constexpr int kStartTimeoutMs = 120000;
constexpr int kStepTimeoutMs = 60000;
// After the last frame: how long the program may take to write what it was sent.
constexpr int kCatchUpLimitMs = 300000;
constexpr int kCatchUpIdleMs = 15000;

struct Options
{
    QString program;
    QString mode = QStringLiteral("page");
    int seconds = 60;
    int core = -1;
    int busy = 3;
    QString attach;
    int width = 1920;
    int height = 1080;
};

void say(const QString &text)
{
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
}

// The widget commands of the program, as the end-to-end test has them.
class Hands
{
public:
    explicit Hands(ProgramRun &run) : m_run(run) {}

    QJsonValue ui(const QString &verb, const QString &locator, const QString &argument = QString())
    {
        const QString command = verb + QLatin1Char('\t') + locator + QLatin1Char('\t') + argument;
        const QString answer = m_run.ui(command);
        if (!answer.startsWith(QLatin1String("ok "))) {
            m_failure = command + QStringLiteral(": ") + (answer.isEmpty() ? QStringLiteral("no answer") : answer);
            return QJsonValue(QJsonValue::Undefined);
        }
        return QJsonDocument::fromJson("[" + answer.mid(3).toUtf8() + "]").array().first();
    }
    bool act(const QString &verb, const QString &locator, const QString &argument = QString())
    {
        return ui(verb, locator, argument).toBool();
    }
    int visible(const QString &locator) { return ui(QStringLiteral("count"), locator).toInt(-1); }
    bool waitVisible(const QString &locator, int timeoutMs = kStepTimeoutMs)
    {
        if (QTest::qWaitFor([&] { return visible(locator) == 1 || !m_run.running(); }, timeoutMs) && visible(locator) == 1)
            return true;
        m_failure = QStringLiteral("%1 not shown; %2").arg(locator, m_failure);
        return false;
    }
    QString failure() const { return m_failure; }

    // On the sign-in view: the e-mail, the password and Enter, as a user signs in.
    bool signIn()
    {
        if (!waitVisible(QStringLiteral("LoginView"), kStartTimeoutMs))
            return false;
        if (visible(QStringLiteral("emailEdit")) == 0 && !act(QStringLiteral("click"), QStringLiteral("emailMethod")))
            return false;
        return act(QStringLiteral("type"), QStringLiteral("emailEdit"), BenchCloud::Email)
            && act(QStringLiteral("click"), QStringLiteral("Stack0Login>phone-submit"))
            && waitVisible(QStringLiteral("passwordEdit"))
            && act(QStringLiteral("type"), QStringLiteral("passwordEdit"), BenchCloud::Password)
            && act(QStringLiteral("key"), QStringLiteral("passwordEdit"), QStringLiteral("Return"));
    }

private:
    ProgramRun &m_run;
    QString m_failure;
};

// The frames in the recording's microphone file (the one file of a live recording).
qint64 framesWritten(const QString &dataRoot)
{
    qint64 bytes = 0;
    QDirIterator files(dataRoot, {QStringLiteral("*_mic.pcm")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        bytes = qMax(bytes, QFileInfo(files.next()).size());
    return bytes / kPcmBytesPerFrame;
}

qint64 framesToEngine(const TestSpeechService &speech)
{
    qint64 bytes = 0;
    for (const SpeechSession &session : speech.sessions())
        bytes += session.bytes;
    return bytes / kPcmBytesPerFrame;
}

bool isBenchThread(const QString &name)
{
    return name.startsWith(QLatin1String("bench-"));
}

// Every thread of the program on the core, the benchmark's own threads on the others.
QString pinProgram(qint64 pid, int core)
{
    QList<int> others;
    for (int c = 0; c < QThread::idealThreadCount(); ++c)
        if (c != core)
            others << c;
    int pinned = 0;
    for (const ProcTimes::Task &task : ProcTimes::tasks(pid)) {
        if (!ProcTimes::pin(task.tid, isBenchThread(task.name) ? others : QList<int>{core}))
            return QStringLiteral("thread %1 (%2) not pinned: %3").arg(task.tid).arg(task.name, QString::fromLocal8Bit(std::strerror(errno)));
        ++pinned;
    }
    say(QStringLiteral("pinned %1 threads to core %2").arg(pinned).arg(core));
    return QString();
}

// The CPU share of each thread name over the window, most first, the benchmark's own left out.
QJsonArray threadShares(const QList<ProcTimes::Task> &before, const QList<ProcTimes::Task> &after, qint64 total,
                        double seconds, double *gui, qint64 pid)
{
    QMap<int, qint64> start;
    for (const ProcTimes::Task &task : before)
        start.insert(task.tid, task.ticks);
    QMap<QString, qint64> byName;
    qint64 living = 0;
    for (const ProcTimes::Task &task : after) {
        if (isBenchThread(task.name))
            continue;
        const qint64 used = task.ticks - start.value(task.tid, 0);
        const QString name = task.tid == pid ? QStringLiteral("GUI thread") : task.name;
        byName[name] += used;
        living += used;
        if (task.tid == pid)
            *gui = used / ProcTimes::ticksPerSecond() / seconds * 100;
    }
    if (total > living)
        byName[QStringLiteral("(threads that ended)")] += total - living;
    QList<QPair<qint64, QString>> sorted;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        if (it.value() > 0)
            sorted << qMakePair(it.value(), it.key());
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QJsonArray shares;
    for (const auto &entry : sorted)
        shares.append(QJsonObject{{QStringLiteral("thread"), entry.second},
                                  {QStringLiteral("cpu_pct"), entry.first / ProcTimes::ticksPerSecond() / seconds * 100}});
    return shares;
}

qint64 benchTicks(const QList<ProcTimes::Task> &tasks)
{
    qint64 ticks = 0;
    for (const ProcTimes::Task &task : tasks)
        if (isBenchThread(task.name))
            ticks += task.ticks;
    return ticks;
}

bool parse(const QCoreApplication &app, Options *options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The program recording from the simulated dongle, measured."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("program"), QStringLiteral("The benchmark program (BIN/nerbo_bench)."), QStringLiteral("path")},
        {QStringLiteral("mode"), QStringLiteral("page, caption, minimised or idle (signed in, no recording)."), QStringLiteral("mode"), options->mode},
        {QStringLiteral("seconds"), QStringLiteral("Seconds of audio the dongle streams."), QStringLiteral("s"), QString::number(options->seconds)},
        {QStringLiteral("core"), QStringLiteral("Holds the program to a share of this core during the stream."), QStringLiteral("n")},
        {QStringLiteral("busy"), QStringLiteral("Spinning processes beside it on that core."), QStringLiteral("n"), QString::number(options->busy)},
        {QStringLiteral("attach"), QStringLiteral("A command run during the stream, {pid} the program's; ended with SIGINT."), QStringLiteral("command")},
        {QStringLiteral("keep"), QStringLiteral("Keeps the run folder.")},
    });
    parser.process(app);
    options->program = QFileInfo(parser.value(QStringLiteral("program"))).absoluteFilePath();
    options->mode = parser.value(QStringLiteral("mode"));
    options->seconds = parser.value(QStringLiteral("seconds")).toInt();
    options->core = parser.isSet(QStringLiteral("core")) ? parser.value(QStringLiteral("core")).toInt() : -1;
    options->busy = parser.value(QStringLiteral("busy")).toInt();
    options->attach = parser.value(QStringLiteral("attach"));
    const QStringList modes{QStringLiteral("page"), QStringLiteral("caption"), QStringLiteral("minimised"), QStringLiteral("idle")};
    if (options->program.isEmpty() || !QFileInfo(options->program).isExecutable() || !modes.contains(options->mode)
        || options->seconds <= 0 || options->core >= QThread::idealThreadCount() || options->busy < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return false;
    }
    return true;
}

int fail(const QString &why, const ProgramRun *run = nullptr)
{
    std::fprintf(stderr, "bench_program: %s\n", qPrintable(why));
    if (run) {
        const QStringList events = run->events();
        std::fprintf(stderr, "last events:\n  %s\n", qPrintable(events.mid(qMax(0, events.size() - 15)).join(QStringLiteral("\n  "))));
    }
    return 1;
}

int work(const std::string &folder, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(app, &options))
        return 2;
    const QString root = QString::fromStdString(folder);
    const bool recording = options.mode != QLatin1String("idle");

    PrivateDisplay display;
    QDir().mkpath(root + QStringLiteral("/display"));
    if (!display.start(root + QStringLiteral("/display"), options.width, options.height))
        return fail(display.error());
    BenchCloud cloud;
    QString error;
    if (!cloud.start(&error))
        return fail(error);
    PulseDaemon pulse(root + QStringLiteral("/pulse"));
    if (!pulse.start())
        return fail(pulse.error());
    // The dongle is the default playback and recording device, as it is once plugged in.
    pulse.addNullSink(QStringLiteral("quillor_out"), QStringLiteral("Quillor USB Audio Device Speaker"));
    pulse.addNullSource(QStringLiteral("quillor_in"), QStringLiteral("Quillor USB Audio Device Microphone"));
    pulse.setDefaultSink(QStringLiteral("quillor_out"));
    pulse.setDefaultSource(QStringLiteral("quillor_in"));

    ProgramRun run(root + QStringLiteral("/program"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("DISPLAY"), display.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("PULSE_SERVER"), pulse.server());
    env.insert(QStringLiteral("NERBO_BENCH_CLOUD_BASE"), cloud.cloud().baseUrl());
    env.insert(QStringLiteral("NERBO_BENCH_CLOUD_USER_BASE"), cloud.cloud().userBaseUrl());
    env.insert(QStringLiteral("NERBO_BENCH_CLOUD_ROOT"), cloud.cloud().rootUrl());
    QElapsedTimer setUp;
    setUp.start();
    if (!run.start(options.program, env, kStartTimeoutMs))
        return fail(QStringLiteral("the program did not start"), &run);
    Hands hands(run);
    if (!hands.signIn() || !run.waitForOutput(QStringLiteral("onLoginIn"), kStepTimeoutMs)
        || !hands.waitVisible(QStringLiteral("DeviceView")))
        return fail(QStringLiteral("sign-in: ") + hands.failure(), &run);
    run.command(QStringLiteral("plug"));
    if (!run.waitForEvent(QStringLiteral("dongle status 3"), kStepTimeoutMs)
        || !hands.waitVisible(QStringLiteral("DeviceView>sceneCard")))
        return fail(QStringLiteral("dongle: ") + hands.failure(), &run);
    // The first-use guide over the device page, closed as a user closes it.
    QTest::qWait(1000);
    if (hands.visible(QStringLiteral("@DeviceUseHelperDialog")) == 1) {
        if (hands.visible(QStringLiteral("@DeviceUseHelperDialog>closePop")) == 1)
            hands.act(QStringLiteral("click"), QStringLiteral("@DeviceUseHelperDialog>closePop"));
        else
            hands.act(QStringLiteral("key"), QStringLiteral("@DeviceUseHelperDialog"), QStringLiteral("Escape"));
        if (!QTest::qWaitFor([&] { return hands.visible(QStringLiteral("@DeviceUseHelperDialog")) == 0; }, kStepTimeoutMs))
            return fail(QStringLiteral("the first-use guide stays"), &run);
    }
    if (recording) {
        // The live recording from its card; the engine connected before the first frame.
        if (!hands.act(QStringLiteral("click"), QStringLiteral("DeviceView>sceneCard"))
            || !hands.waitVisible(QStringLiteral("RecordingView")))
            return fail(QStringLiteral("recording: ") + hands.failure(), &run);
        if (!cloud.speech().waitForSessions(1, kStepTimeoutMs))
            return fail(QStringLiteral("no speech session opened"), &run);
        if (options.mode == QLatin1String("caption")) {
            if (!hands.act(QStringLiteral("click"), QStringLiteral("RecordingView>desktop"))
                || !hands.waitVisible(QStringLiteral("SuspendView")))
                return fail(QStringLiteral("caption window: ") + hands.failure(), &run);
        } else if (options.mode == QLatin1String("minimised")) {
            run.command(QStringLiteral("minimise"));
            if (!run.waitForEvent(QStringLiteral("minimised 1"), kStepTimeoutMs))
                return fail(QStringLiteral("the main window was not minimised"), &run);
        }
    }
    run.command(QStringLiteral("windows"));
    run.waitForEvent(QStringLiteral("windows "), kStepTimeoutMs);
    // What the switch set going settles first.
    QTest::qWait(2000);
    say(QStringLiteral("set up in %1 s; %2").arg(setUp.elapsed() / 1000.0, 0, 'f', 1).arg(run.event(QStringLiteral("windows "))));

    BusyLoops busy;
    if (options.core >= 0) {
        if (!busy.start(options.busy, options.core))
            return fail(QStringLiteral("busy loops did not start"));
        const QString pinError = pinProgram(run.pid(), options.core);
        if (!pinError.isEmpty())
            return fail(pinError, &run);
    }

    const int frames = recording ? options.seconds * 1000 / kFrameMs : 0;
    const qint64 pid = run.pid();
    const QList<ProcTimes::Task> tasksBefore = ProcTimes::tasks(pid);
    const qint64 ticksBefore = ProcTimes::processTicks(pid);
    const qint64 serverTicksBefore = ProcTimes::processTicks(display.serverPid());
    QProcess attached;
    if (!options.attach.isEmpty()) {
        attached.setProcessChannelMode(QProcess::ForwardedChannels);
        attached.start(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QStringLiteral("exec ") + QString(options.attach).replace(QStringLiteral("{pid}"), QString::number(pid))});
        attached.waitForStarted(10000);
    }
    QElapsedTimer window;
    window.start();
    run.command(QStringLiteral("stream %1").arg(frames));
    // The stream's own thread keeps time; the window ends with its last frame.
    const bool streamed = QTest::qWaitFor(
        [&] {
            const QJsonObject stats = run.stats();
            if (!run.running())
                return true;
            if (recording)
                return stats.value(QLatin1String("done")).toInt() == 1 && stats.value(QLatin1String("pushed")).toInt() == frames
                    && run.event(QStringLiteral("stream started")).size() > 0;
            return window.elapsed() >= options.seconds * 1000;
        },
        options.seconds * 1000 + kStepTimeoutMs);
    const double seconds = window.elapsed() / 1000.0;
    const qint64 ticksAfter = ProcTimes::processTicks(pid);
    const qint64 serverTicksAfter = ProcTimes::processTicks(display.serverPid());
    const QList<ProcTimes::Task> tasksAfter = ProcTimes::tasks(pid);
    const QJsonObject statsAtEnd = run.stats();
    const qint64 writtenAtEnd = framesWritten(run.dataRoot());
    const qint64 engineAtEnd = framesToEngine(cloud.speech());
    if (attached.state() != QProcess::NotRunning) {
        ::kill(pid_t(attached.processId()), SIGINT);
        if (!attached.waitForFinished(120000))
            attached.kill();
    }
    if (!streamed || !run.running())
        return fail(QStringLiteral("the stream did not end"), &run);

    // The program writes what it was sent, however late.
    QElapsedTimer catchUp;
    catchUp.start();
    qint64 written = writtenAtEnd;
    QElapsedTimer idle;
    idle.start();
    while (recording && written < frames && catchUp.elapsed() < kCatchUpLimitMs && idle.elapsed() < kCatchUpIdleMs) {
        QTest::qWait(100);
        const qint64 now = framesWritten(run.dataRoot());
        if (now != written)
            idle.restart();
        written = now;
    }
    const qint64 catchUpMs = written >= frames ? catchUp.elapsed() : -1;
    const QJsonObject statsAfter = run.stats();
    busy.stop();

    qint64 writtenAtStop = written;
    qint64 engineFrames = framesToEngine(cloud.speech());
    if (recording) {
        run.command(QStringLiteral("stop"));
        if (!run.waitForOutput(QStringLiteral("end recordtype=3 recordid="), kCatchUpLimitMs))
            say(QStringLiteral("the recording did not end"));
        writtenAtStop = framesWritten(run.dataRoot());
        engineFrames = framesToEngine(cloud.speech());
    }
    const int exitCode = run.stop(kStepTimeoutMs);

    const qint64 programTicks = ticksAfter - ticksBefore - (benchTicks(tasksAfter) - benchTicks(tasksBefore));
    const double cpu = programTicks / ProcTimes::ticksPerSecond() / seconds * 100;
    const double server = (serverTicksAfter - serverTicksBefore) / ProcTimes::ticksPerSecond() / seconds * 100;
    double gui = 0;
    const QJsonArray threads = threadShares(tasksBefore, tasksAfter, programTicks, seconds, &gui, pid);
    QJsonObject result{
        {QStringLiteral("mode"), options.mode},
        {QStringLiteral("load"), options.core >= 0 ? QStringLiteral("quarter") : QStringLiteral("quiet")},
        {QStringLiteral("seconds"), seconds},
        {QStringLiteral("cpu_pct"), cpu},
        {QStringLiteral("gui_thread_cpu_pct"), gui},
        {QStringLiteral("threads"), threads},
        {QStringLiteral("x_server_cpu_pct"), server},
        {QStringLiteral("gui_turn_max_ms"), statsAtEnd.value(QLatin1String("turn_max_ms")).toDouble()},
        {QStringLiteral("gui_turns_over_100"), statsAtEnd.value(QLatin1String("turns_over_100")).toInt()},
        {QStringLiteral("gui_turns"), statsAtEnd.value(QLatin1String("turns")).toInt()},
        {QStringLiteral("queue_lag_max_ms"), statsAtEnd.value(QLatin1String("queue_lag_max_ms")).toDouble()},
        {QStringLiteral("gui_turn_max_until_caught_up_ms"), statsAfter.value(QLatin1String("turn_max_ms")).toDouble()},
        {QStringLiteral("queue_lag_max_until_caught_up_ms"), statsAfter.value(QLatin1String("queue_lag_max_ms")).toDouble()},
        {QStringLiteral("frames_delivered"), statsAtEnd.value(QLatin1String("pushed")).toInt()},
        {QStringLiteral("latest_push_ms"), statsAtEnd.value(QLatin1String("latest_push_ms")).toDouble()},
        {QStringLiteral("frames_written_at_stream_end"), writtenAtEnd},
        {QStringLiteral("frames_written"), writtenAtStop},
        {QStringLiteral("catch_up_ms"), catchUpMs},
        {QStringLiteral("frames_to_engine_at_stream_end"), engineAtEnd},
        {QStringLiteral("frames_to_engine"), engineFrames},
        {QStringLiteral("exit_code"), exitCode},
    };
    say(QStringLiteral("%1, %2: CPU %3 % of a core (GUI thread %4 %, X server %5 %), longest GUI turn %6 ms, queue lag at most %7 ms")
            .arg(options.mode, result.value(QLatin1String("load")).toString())
            .arg(cpu, 0, 'f', 2)
            .arg(gui, 0, 'f', 2)
            .arg(server, 0, 'f', 2)
            .arg(result.value(QLatin1String("gui_turn_max_ms")).toDouble(), 0, 'f', 1)
            .arg(result.value(QLatin1String("queue_lag_max_ms")).toDouble(), 0, 'f', 1));
    if (recording)
        say(QStringLiteral("  frames: %1 delivered, %2 written at the stream's end, %3 written in all (caught up after %4 ms), %5 to the engine")
                .arg(frames)
                .arg(writtenAtEnd)
                .arg(writtenAtStop)
                .arg(catchUpMs)
                .arg(engineFrames));
    QStringList top;
    for (int i = 0; i < qMin(6, threads.size()); ++i) {
        const QJsonValue thread = threads.at(i);
        top << QStringLiteral("%1 %2 %").arg(thread[QLatin1String("thread")].toString()).arg(thread[QLatin1String("cpu_pct")].toDouble(), 0, 'f', 2);
    }
    say(QStringLiteral("  threads: ") + top.join(QStringLiteral(", ")));
    say(QStringLiteral("RESULT ") + QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    bool keep = false;
    for (int i = 1; i < argc; ++i)
        keep = keep || std::strcmp(argv[i], "--keep") == 0;
    return RunGuard::run(&work, argc, argv, keep);
}
