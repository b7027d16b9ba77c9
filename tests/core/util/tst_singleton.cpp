/*
 * Checks objects that are made on first use and then shared: one construction under racing
 * callers, a fresh one after destruction, and the order of deletion at process exit. Deletion
 * after main cannot be checked from inside the process, so the last test starts this same
 * executable with a flag and compares what it prints. main looks for the flag before it sets up
 * the application, and the destructors of the small types report to standard output.
 */
#include "core/util/SharedInstance.h"
#include "core/util/Singleton.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Atomic because two threads could be in the constructor at once if the singleton failed to keep
// them apart.
std::atomic<int> g_constructions{0};

struct Slow
{
    Slow()
    {
        ++g_constructions;
        QThread::msleep(50); // widen the window in which a second caller could slip in
    }
};

// The counters are static and never reset, so the numbers expected from them hold only while a
// single test function uses this type, once per run.
struct Counted
{
    Counted() { ++made; }
    ~Counted() { ++gone; }
    static int made;
    static int gone;
};
int Counted::made = 0;
int Counted::gone = 0;

struct First
{
    ~First() { std::printf("~First\n"); std::fflush(stdout); }
};
struct Second
{
    ~Second() { std::printf("~Second\n"); std::fflush(stdout); }
};

} // namespace

class TestSingleton : public QObject
{
    Q_OBJECT
private slots:
    void racingThreadsShareOneObject()
    {
        std::atomic<bool> go{false};
        Slow *seen[2] = {nullptr, nullptr};
        QThread *threads[2];
        for (int i = 0; i < 2; ++i) {
            threads[i] = QThread::create([&, i] {
                // Both threads spin here until go is set, so they reach instance() almost together
                // instead of staggered by their start-up.
                while (!go.load()) {
                }
                seen[i] = Singleton<Slow>::instance();
            });
            threads[i]->start();
        }
        go = true;
        for (QThread *t : threads) {
            // Joining first makes the thread's write to seen visible here.
            QVERIFY(t->wait(5000));
            delete t;
        }
        QVERIFY(seen[0] != nullptr);
        QCOMPARE(seen[0], seen[1]);
        QCOMPARE(g_constructions.load(), 1);
        QCOMPARE(Singleton<Slow>::instance(), seen[0]);
    }

    // Made once, deleted by destroy, made anew afterwards; one deleted elsewhere is forgotten.
    void aSharedInstanceIsMadeAgainAfterItGoes()
    {
        SharedInstance<Counted> shared;
        const auto make = [] { return new Counted; };
        QVERIFY(!shared.exists());
        Counted *first = shared.get(make);
        QCOMPARE(shared.get(make), first);
        QCOMPARE(Counted::made, 1);

        shared.destroy();
        QCOMPARE(Counted::gone, 1);
        QVERIFY(!shared.exists());
        Counted *second = shared.get(make);
        QCOMPARE(Counted::made, 2);

        // Raises made to 3 but leaves gone alone until the function returns, after the last check.
        Counted other;
        shared.forget(&other); // not the one it holds
        QCOMPARE(shared.get(make), second);
        // Forgetting does not delete: the test still owns second and deletes it itself, and the
        // destroy that follows must not delete it again.
        shared.forget(second);
        QVERIFY(!shared.exists());
        delete second;
        shared.destroy(); // nothing left to delete
        // One deletion came from destroy, one from the explicit delete.
        QCOMPARE(Counted::gone, 2);
    }

    void destroyedAfterMainInReverseOrder_data()
    {
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("output");
        QTest::newRow("left to the exit") << QStringLiteral("--destruction-order")
                                          << QStringLiteral("main returned\n~Second\n~First\n");
        // Deleted at once by destroy, made anew by a later instance(), and at the exit only
        // what exists then is deleted: each object once.
        QTest::newRow("destroyed before") << QStringLiteral("--destroyed-before")
                                          << QStringLiteral("~First\n~Second\nexists 0 0\nmain returned\n~First\n");
    }
    void destroyedAfterMainInReverseOrder()
    {
        QFETCH(QString, child);
        QFETCH(QString, output);
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), {child});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromLatin1(process.readAllStandardOutput()), output);
    }
};

static int destructionOrderChild()
{
    // First is made before Second, so an exit in reverse order prints ~Second, then ~First.
    Singleton<First>::instance();
    Singleton<Second>::instance();
    std::printf("main returned\n");
    std::fflush(stdout);
    return 0;
}

static int destroyedBeforeChild()
{
    Singleton<First>::instance();
    Singleton<Second>::instance();
    // Destroyed in the order they were made, the opposite of the exit order, so the output tells
    // the two apart.
    Singleton<First>::destroy();
    Singleton<Second>::destroy();
    std::printf("exists %d %d\n", Singleton<First>::exists() ? 1 : 0, Singleton<Second>::exists() ? 1 : 0);
    // Only First is made again, so the exit must print one more ~First and no second ~Second.
    Singleton<First>::instance();
    std::printf("main returned\n");
    std::fflush(stdout);
    return 0;
}

int main(int argc, char *argv[])
{
    // The child modes return before any test runs, since the parent compares the whole of their
    // standard output.
    if (argc > 1 && std::strcmp(argv[1], "--destruction-order") == 0)
        return destructionOrderChild();
    if (argc > 1 && std::strcmp(argv[1], "--destroyed-before") == 0)
        return destroyedBeforeChild();
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::prepareApplication();
    TestSingleton test;
    return QTest::qExec(&test, TestEnvironment::testArguments(argc, argv));
}

#include "tst_singleton.moc"
