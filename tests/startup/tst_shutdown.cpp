#include "startup/ShutDown.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

void say(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// A singleton made on first use, as the program's are: one first used in the event loop is
// destroyed before everything made earlier.
struct Late
{
    ~Late()
    {
        alive = false;
        say("~late");
    }
    bool alive = true;
};

Late &late()
{
    static Late object;
    return object;
}

struct Deferred : QObject
{
    ~Deferred() override { say("deferred delete"); }
};

void stage(const char *name)
{
    std::printf("stage %s%s\n", name, late().alive ? "" : " after ~late");
    std::fflush(stdout);
}

bool is(const char *road, const char *name)
{
    return std::strcmp(road, name) == 0;
}

// The child's road: the event loop returns, exit() inside it, exit() again in a stage, exit()
// in a stage after the loop returned or once the stages ran, exit() before the stages were
// armed, or exit() on a worker thread.
int child(int argc, char *argv[], const char *road)
{
    QCoreApplication app(argc, argv);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { say("aboutToQuit"); });
    if (is(road, "exit before arm")) {
        late();
        std::exit(6);
    }
    ShutDown::arm({
        {"first at exit", [] { stage("first at exit"); }, ShutDown::When::AtExit},
        {"always",
         [road] {
             stage("always");
             if (is(road, "exit again") || is(road, "exit in a stage after the loop"))
                 std::exit(4);
         }},
        {"after the loop", [] { stage("after the loop"); }, ShutDown::When::AfterEventLoop},
        {"last at exit", [] { stage("last at exit"); }, ShutDown::When::AtExit},
    });
    QTimer::singleShot(0, &app, [road] {
        late();
        (new Deferred)->deleteLater();
        if (is(road, "exit on a worker thread")) {
            // The GUI thread waits here until the process has ended.
            std::thread([] { std::exit(5); }).join();
        }
        if (is(road, "loop returns") || is(road, "exit in a stage after the loop") || is(road, "exit once the stages ran"))
            QCoreApplication::exit(0);
        else
            std::exit(3);
    });
    const int code = app.exec();
    say("loop returned");
    const bool ran = ShutDown::run();
    const bool again = ShutDown::run();
    std::printf("run %d %d\n", ran ? 1 : 0, again ? 1 : 0);
    std::fflush(stdout);
    if (is(road, "exit once the stages ran"))
        std::exit(7);
    return code;
}

} // namespace

// The shut-down's stages on each road that ends the process, in child processes of this test.
class ShutDownTest : public QObject
{
    Q_OBJECT

private slots:
    void theStagesRunOnceBeforeAnythingMadeInTheLoopGoes_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::newRow("loop returns") << QStringLiteral("loop returns") << 0
                                      << QStringLiteral("aboutToQuit\ndeferred delete\nloop returned\nstage always\n"
                                                        "stage after the loop\nrun 1 0\n~late\n");
        // Inside exit(): what the loop's return does, then the stages, while the singleton
        // made in the loop (after the stages were armed) still exists.
        QTest::newRow("exit in the loop") << QStringLiteral("exit in the loop") << 3
                                          << QStringLiteral("aboutToQuit\ndeferred delete\nstage first at exit\nstage always\n"
                                                            "stage last at exit\n~late\n");
        // An exit() in a stage: the stages after it run, and the process ends with its code.
        QTest::newRow("exit again") << QStringLiteral("exit again") << 4
                                    << QStringLiteral("aboutToQuit\ndeferred delete\nstage first at exit\nstage always\n"
                                                      "stage last at exit\n~late\n");
        // After the loop returned, an exit() in a stage runs the rest of the loop's road.
        QTest::newRow("exit in a stage after the loop")
            << QStringLiteral("exit in a stage after the loop") << 4
            << QStringLiteral("aboutToQuit\ndeferred delete\nloop returned\nstage always\nstage after the loop\n~late\n");
        QTest::newRow("exit once the stages ran")
            << QStringLiteral("exit once the stages ran") << 7
            << QStringLiteral("aboutToQuit\ndeferred delete\nloop returned\nstage always\nstage after the loop\n"
                              "run 1 0\n~late\n");
        // Nothing was armed, or the exit() comes from a thread that armed nothing: no stage runs.
        QTest::newRow("exit before arm") << QStringLiteral("exit before arm") << 6 << QStringLiteral("~late\n");
        QTest::newRow("exit on a worker thread") << QStringLiteral("exit on a worker thread") << 5
                                                 << QStringLiteral("~late\n");
    }

    void theStagesRunOnceBeforeAnythingMadeInTheLoopGoes()
    {
        QFETCH(QString, road);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--road"), road});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromLatin1(process.readAllStandardOutput()), output);
        QCOMPARE(process.exitCode(), exitCode);
    }
};

int main(int argc, char *argv[])
{
    if (argc > 2 && std::strcmp(argv[1], "--road") == 0)
        return child(argc, argv, argv[2]);
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::prepareApplication();
    ShutDownTest test;
    return QTest::qExec(&test, TestEnvironment::testArguments(argc, argv));
}

#include "tst_shutdown.moc"
