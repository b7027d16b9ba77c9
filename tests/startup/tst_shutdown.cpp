#include "startup/ShutDown.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The child's road: the event loop returns, exit() inside it, or exit() again in a stage.
int child(int argc, char *argv[], const char *road)
{
    QCoreApplication app(argc, argv);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { say("aboutToQuit"); });
    ShutDown::arm({
        {"first at exit", [] { stage("first at exit"); }, ShutDown::When::AtExit},
        {"always",
         [road] {
             stage("always");
             if (std::strcmp(road, "exit again") == 0)
                 std::exit(4);
         }},
        {"after the loop", [] { stage("after the loop"); }, ShutDown::When::AfterEventLoop},
        {"last at exit", [] { stage("last at exit"); }, ShutDown::When::AtExit},
    });
    QTimer::singleShot(0, &app, [road] {
        late();
        (new Deferred)->deleteLater();
        if (std::strcmp(road, "loop returns") == 0)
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
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shutdown.moc"
