/*
 * Runs copies of a start-up test program as real processes and judges them by their log lines,
 * exit codes and the files they leave. A test makes its own ProbeRun, usually starts a first copy
 * and waits until it listens, steers it with control words, and ends it through stop(). Events are
 * looked up by process id, so several copies in one run can be told apart. The tests cover the
 * hand-over between copies, the restart, the order of the shut-down, the environment, the
 * multimedia start and the dump after a crash.
 */
#include "core/settings/VorxSetting.h"
#include "startup/ProbeRun.h"
#include "support/TestMain.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include <csignal>
#include <sys/types.h>

namespace {

// How long a copy may take to end on its own; only a copy that never ends runs it out.
constexpr int kCopyEndsMs = 120000;

} // namespace

// The program's start-up and shut-down as real processes of the start-up test program.
class StartupProcessTest : public QObject
{
    Q_OBJECT

private:
    // Starts the first copy and waits until it listens.
    static std::unique_ptr<QProcess> startFirst(ProbeRun &run, const QProcessEnvironment &extra = {})
    {
        // Waiting for the ready line matters: a copy started sooner could become the first one
        // itself. On a time-out the QProcess is destroyed on return, which kills the copy, so none
        // is left behind.
        std::unique_ptr<QProcess> first = run.start(extra);
        if (!first || !run.waitFor(first->processId(), QStringLiteral("ready listening=1")))
            return nullptr;
        return first;
    }

    // Asks a copy that is our child to exit with code; its process exit code.
    static int stop(ProbeRun &run, QProcess &process, int code = 0)
    {
        // Gives -1 when the copy did not end in time and -2 when it crashed. Real exit codes on
        // this platform lie between 0 and 255, so neither can be mistaken for one.
        run.control(process.processId(), QStringLiteral("exit %1").arg(code));
        if (!process.waitForFinished(kCopyEndsMs))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    // A later copy's road from its contact with the first copy to its end, as the texts of its
    // log lines and events: the contact, its application object's end, main's return.
    static QStringList roadFromContact(const ProbeRun &run, qint64 pid)
    {
        // Lines before the contact are dropped, and from it on everything is kept, so an
        // unexpected step in between shows up in the comparison. Of a log line only the quoted
        // text counts: info "abc" splits at the quotes into info, abc and an empty end, and field
        // -2 is abc.
        QStringList road;
        for (const QString &line : run.events(pid)) {
            // a log line ends in its quoted text
            const QString text = line.endsWith(QLatin1Char('"')) ? line.section(QLatin1Char('"'), -2, -2) : line;
            if (!road.isEmpty() || text == QLatin1String("Have already connected to server."))
                road << text;
        }
        return road;
    }

    // The decoy is a plain file in the work folder with the same name as the socket in the runtime
    // folder. It must keep its exact content, which shows that no copy removed or replaced the
    // wrong "nerbo".
    static bool decoySurvived(const ProbeRun &run)
    {
        QFile decoy(run.workFolder() + QStringLiteral("/nerbo"));
        return decoy.open(QIODevice::ReadOnly) && decoy.readAll() == "not a socket\n";
    }

private slots:
    void laterCopiesExitAtOnceAndWakeTheFirstEachTime()
    {
        ProbeRun run(QStringLiteral("second"));
        std::unique_ptr<QProcess> first = startFirst(run);
        QVERIFY(first);
        const qint64 pid = first->processId();
        for (int i = 0; i < 3; ++i) {
            // The second one while the first copy cannot answer: the hand-over needs no answer.
            const bool frozen = i == 1;
            // A stopped process still has its listening socket, and the kernel queues the
            // connection for it. The later copy can therefore connect and leave although nobody
            // accepts yet.
            if (frozen)
                QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
            std::unique_ptr<QProcess> later = run.start();
            QVERIFY(later);
            const qint64 laterPid = later->processId();
            const bool ended = later->waitForFinished(kCopyEndsMs);
            // Continued before the result is checked: a failing check leaves the test at once and
            // the first copy would stay frozen.
            if (frozen)
                QCOMPARE(::kill(pid_t(pid), SIGCONT), 0);
            QVERIFY(ended);
            QCOMPARE(later->exitStatus(), QProcess::NormalExit);
            QCOMPARE(later->exitCode(), 0);
            QCOMPARE(run.count(laterPid, QStringLiteral("Have already connected to server.")), 1);
            // A later copy must never reach the point where it would be ready itself.
            QCOMPARE(run.count(laterPid, QStringLiteral("ready listening")), 0);
            // It went from the contact straight to its end: no event loop, no time-out, no
            // shut-down of its own, and nothing after main returned.
            QCOMPARE(roadFromContact(run, laterPid).join(QStringLiteral(" | ")),
                     QStringLiteral("Have already connected to server. | ~single application | exit code 0"));
            QCOMPARE(run.count(laterPid, QStringLiteral("event loop waits")), 0);
        }
        QVERIFY(run.waitFor(pid, QStringLiteral("event loop waits")));
        // Three starts, three wake-ups, the one sent during the freeze included. It needs a wait
        // because the first copy may handle a connection after the later copy has gone.
        QTRY_COMPARE_WITH_TIMEOUT(run.count(pid, QStringLiteral("sg_show")), 3, 10000);
        QCOMPARE(run.count(pid, QStringLiteral("new connection coming")), 3);
        QCOMPARE(stop(run, *first), 0);
        QCOMPARE(run.count(pid, QStringLiteral("~single application")), 1);
        QVERIFY(decoySurvived(run));
        // After a normal exit the next start is the first copy again.
        std::unique_ptr<QProcess> next = startFirst(run);
        QVERIFY(next);
        QCOMPARE(stop(run, *next), 0);
        QVERIFY(decoySurvived(run));
    }

    void aSocketLeftByAKilledCopyDoesNotStopTheNextStart()
    {
        ProbeRun run(QStringLiteral("stale"));
        std::unique_ptr<QProcess> first = startFirst(run);
        QVERIFY(first);
        // kill() sends SIGKILL, which no process can handle, so the copy cannot remove its socket.
        // The check for the file below makes sure that the next start really meets a stale one.
        first->kill();
        QVERIFY(first->waitForFinished(kCopyEndsMs));
        QVERIFY(QFileInfo::exists(run.runtimeFolder() + QStringLiteral("/nerbo")));

        std::unique_ptr<QProcess> next = startFirst(run);
        QVERIFY(next);
        // The next copy must have made a server of its own instead of taking the dead socket for a
        // running copy.
        QCOMPARE(run.count(next->processId(), QStringLiteral("creater server.")), 1);
        std::unique_ptr<QProcess> later = run.start();
        QVERIFY(later && later->waitForFinished(kCopyEndsMs));
        QCOMPARE(later->exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(run.count(next->processId(), QStringLiteral("sg_show")), 1, 10000);
        QCOMPARE(stop(run, *next), 0);
        // Unlike the killed copy, one that exits normally takes its socket away.
        QVERIFY(!QFileInfo::exists(run.runtimeFolder() + QStringLiteral("/nerbo")));
        QVERIFY(decoySurvived(run));
    }

    void exitCode1001StartsExactlyOneNewFirstCopy()
    {
        ProbeRun run(QStringLiteral("restart"));
        std::unique_ptr<QProcess> first = startFirst(run);
        QVERIFY(first);
        const qint64 oldPid = first->processId();
        // The program itself must use up the 1001 and end with 0. Passed on to the system, only
        // its low eight bits would remain, and 1001 - 3 * 256 = 233 would be seen here.
        QCOMPARE(stop(run, *first, 1001), 0);
        QVERIFY(run.count(oldPid, QStringLiteral("exit code 0")) == 1);

        // The new copy is started by the old one and not by this test, so there is no QProcess for
        // it and it is found through the list of started process ids.
        QTRY_COMPARE_WITH_TIMEOUT(run.startedPids().size(), 2, 20000);
        const qint64 newPid = run.startedPids().last();
        QVERIFY(run.waitFor(newPid, QStringLiteral("ready listening=1")));
        // The new copy is the first one: a later start wakes it and exits.
        std::unique_ptr<QProcess> later = run.start();
        QVERIFY(later && later->waitForFinished(kCopyEndsMs));
        QCOMPARE(later->exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(run.count(newPid, QStringLiteral("sg_show")), 1, 10000);

        // Exit code 0 starts nothing.
        run.control(newPid, QStringLiteral("exit 0"));
        // stop() needs a child process, which this copy is not. Its log line and the wait until
        // the process is gone take the place of waitForFinished().
        QVERIFY(run.waitFor(newPid, QStringLiteral("exit code 0")));
        QVERIFY(ProbeRun::waitUntilGone(newPid));
        // Nothing can signal that no start happens, so an unwanted copy gets a second to appear.
        // The three ids expected are the old copy, the new one and the later one that woke it.
        QTest::qWait(1000);
        QCOMPARE(run.startedPids().size(), 3);
        QVERIFY(decoySurvived(run));
    }

    void aShutDownWithARecordingAnnouncesIdleBeforeTheTeardown()
    {
        ProbeRun run(QStringLiteral("record"));
        std::unique_ptr<QProcess> first = startFirst(run);
        QVERIFY(first);
        const qint64 pid = first->processId();
        run.control(pid, QStringLiteral("record"));
        // The exit is asked for only after the copy has logged the control word, so it cannot
        // overtake the recording.
        QVERIFY(run.waitFor(pid, QStringLiteral("control record")));
        QCOMPARE(stop(run, *first), 0);
        const QStringList events = run.events(pid);
        int idle = -1;
        int closed = -1;
        int last = -1;
        for (int i = 0; i < events.size(); ++i) {
            // Keeps the first idle announcement, but the last match for the closing of the
            // database and for the end of the application object. An event that is missing stays
            // at -1 and fails the comparisons below.
            if (idle < 0 && events.at(i).contains(QLatin1String("RECORD_STATUS old=32 new=0")))
                idle = i;
            if (events.at(i).contains(QLatin1String("db close succ")))
                closed = i;
            if (events.at(i).contains(QLatin1String("~single application")))
                last = i;
        }
        QVERIFY2(idle >= 0, qPrintable(events.join(QLatin1Char('\n'))));
        QVERIFY(closed > idle);
        QVERIFY(last > closed);
    }

    void theEnvironmentValuesAreExact_data()
    {
        // With nothing stored the factor is 1, a stored number is passed on as it is, and a text
        // that is no number comes out as 0, not as the 1 of the first row.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("scale");
        QTest::newRow("nothing stored") << QString() << QStringLiteral("1");
        QTest::newRow("one and a half") << QStringLiteral("1.5") << QStringLiteral("1.5");
        QTest::newRow("not a number") << QStringLiteral("large") << QStringLiteral("0");
    }

    void theEnvironmentValuesAreExact()
    {
        QFETCH(QString, stored);
        QFETCH(QString, scale);
        ProbeRun run(QStringLiteral("env"));
        // The first row writes nothing, so the copy starts without a stored value.
        if (!stored.isEmpty()) {
            const QString system = run.dataRoot() + QStringLiteral("/appdata/vorxsyscfg/system.ini");
            QDir().mkpath(QFileInfo(system).path());
            // Has to be written before the copy starts, as the copy takes its scale factor from it
            // at start-up. Only the system value is set; the other ini path just keeps this object
            // away from the copy's files.
            VorxSetting(QString(), run.root() + QStringLiteral("/unused.ini"), system)
                .setSystemValue(QStringLiteral("display_scale_value"), stored);
        }
        std::unique_ptr<QProcess> first = startFirst(run);
        QVERIFY(first);
        const qint64 pid = first->processId();
        const QStringList expected{
            QStringLiteral("env QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --disable-gpu-compositing "
                           "--disable-features=CanvasOopRasterization,Accelerated2dCanvas "
                           "--disable-background-timer-throttling --disable-backgrounding-occluded-windows "
                           "--disable-renderer-backgrounding --disable-ipc-flooding-protection"),
            QStringLiteral("env QT_WEBENGINE_DISABLE_GPU=1"),
            QStringLiteral("env QT_WEBENGINE_DISABLE_ANGLE=1"),
            QStringLiteral("env QT_MULTIMEDIA_PREFERRED_PLUGINS=windowsmediafoundation"),
            QStringLiteral("env QT_SCALE_FACTOR=") + scale,
            QStringLiteral("env QTWEBENGINE_DISABLE_SANDBOX=<unset>")};
        // Whole lines are compared, so a missing, added or reordered flag fails too, and the
        // message names the line that was not found.
        for (const QString &line : expected)
            QVERIFY2(run.events(pid).contains(line), qPrintable(line));
        QCOMPARE(stop(run, *first), 0);
    }

    // Start-up readies the multimedia back-end by itself, no library page opened, and the
    // shut-down ends with it.
    void theMultimediaBackEndIsReadiedFromTheStart()
    {
        ProbeRun run(QStringLiteral("media"));
        std::unique_ptr<QProcess> first = startFirst(run);
        QVERIFY(first);
        const qint64 pid = first->processId();
        // Uses the long limit in place of the default one, as the back-end gets ready in its own
        // time after the copy already listens. On failure the whole log is printed.
        QVERIFY2(run.waitFor(pid, QStringLiteral("multimedia back-end ready after"), kCopyEndsMs),
                 qPrintable(run.events(pid).join(QLatin1Char('\n'))));
        QCOMPARE(run.count(pid, QStringLiteral("multimedia back-end warm-up failed")), 0);
        QCOMPARE(stop(run, *first), 0);
    }

    void aCrashLeavesOneDumpAndTheProcessDiesByItsSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGSEGV") << int(SIGSEGV);
        QTest::newRow("SIGBUS") << int(SIGBUS);
        QTest::newRow("SIGFPE") << int(SIGFPE);
        QTest::newRow("SIGILL") << int(SIGILL);
        QTest::newRow("SIGABRT") << int(SIGABRT);
    }

    // The copy gets the signal number through its environment and is expected to die of it, so it
    // is started directly: startFirst() would wait for a ready line.
    void aCrashLeavesOneDumpAndTheProcessDiesByItsSignal()
    {
        QFETCH(int, signal);
        ProbeRun run(QStringLiteral("crash"));
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("NERBO_PROBE_CRASH"), QString::number(signal));
        // The sanitizers leave these signals to the program's own handler.
        const QString off = QStringLiteral("handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0");
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        // The options already set are kept and the new ones put behind them, since the sanitizers
        // let a later option win over an earlier one. Leak detection is an option of the address
        // sanitizer, so it is turned off only there.
        extra.insert(QStringLiteral("ASAN_OPTIONS"), system.value(QStringLiteral("ASAN_OPTIONS")) + QLatin1Char(':') + off
                                                          + QStringLiteral(":detect_leaks=0"));
        extra.insert(QStringLiteral("UBSAN_OPTIONS"), system.value(QStringLiteral("UBSAN_OPTIONS")) + QLatin1Char(':') + off);
        // One second of margin on either side of the copy's life, for the check of the time in the
        // dump's name.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        std::unique_ptr<QProcess> child = run.start(extra);
        QVERIFY(child);
        QVERIFY(child->waitForFinished(kCopyEndsMs));
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        // On Unix QProcess reports the signal that ended a crashed process as its exit code. A
        // handler that wrote the dump and then called exit() would fail here.
        QCOMPARE(child->exitStatus(), QProcess::CrashExit);
        QCOMPARE(child->exitCode(), signal);

        const QStringList dumps = QDir(run.dataRoot() + QStringLiteral("/log")).entryList({QStringLiteral("*.dmp")});
        QCOMPARE(dumps.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{14}\\.dmp$")).match(dumps.first()).hasMatch(),
                 qPrintable(dumps.first()));
        const QDateTime named = QDateTime::fromString(dumps.first().left(14), QStringLiteral("yyyyMMddHHmmss"));
        // The name holds whole seconds only, so the lower bound is rounded down as well. With a
        // start at 12:00:06.700, before is 12:00:05.700 and the bound 12:00:05.000; a dump named
        // for 12:00:06 lies inside.
        QVERIFY2(named >= before.addMSecs(-before.time().msec()) && named <= after, qPrintable(dumps.first()));
        QFile dump(run.dataRoot() + QStringLiteral("/log/") + dumps.first());
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QStringList text = QString::fromUtf8(dump.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(text.size() >= 4);
        QCOMPARE(text.first(), QStringLiteral("signal %1").arg(signal));
        // The program's name has to appear somewhere in the dump, so a dump with nothing but the
        // signal line does not pass.
        QVERIFY2(text.join(QLatin1Char('\n')).contains(QLatin1String("nerbo_startup_probe")), qPrintable(text.join('\n')));
    }
};

NERBO_TEST_MAIN(StartupProcessTest)
#include "tst_startupprocess.moc"
