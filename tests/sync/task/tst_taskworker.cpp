/*
 * Exercises the task building blocks of the sync services: a duplicate-free queue shared between
 * threads, and a worker thread that paces itself and posts each cycle's work to its owner's
 * thread. Service stands in for a real owner: its worker has doWork called in the owner's thread,
 * and the counters there are what the tests read. The timing tests choose intervals so long, or
 * bounds so loose, that only the behaviour under test can satisfy them.
 */
#include "sync/task/ITask.h"
#include "sync/task/TaskList.h"
#include "sync/task/TaskThread.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include <atomic>

namespace {

// A service as the background services are: a QObject on the GUI thread with ITask second.
class Service : public QObject, public ITask
{
    Q_OBJECT
public:
    explicit Service(int intervalMs, int pauseMs = TaskThread<Service>::PauseAfterPostMs)
    {
        m_worker.reset(new TaskThread<Service>(this, intervalMs, pauseMs));
    }
    // The worker holds a pointer to this object, so it has to end while the object is still whole.
    ~Service() override { stopWorker(); }

    Q_INVOKABLE void doWork() override
    {
        // No lock is needed on these members because the calls arrive in the thread that also
        // reads them.
        threads.append(QThread::currentThread());
        ++calls;
    }

    PacingThread *worker() const { return m_worker.get(); }

    QList<QThread *> threads;
    int calls = 0;
};

struct Job
{
    QString id;
    int role = -1;
};

} // namespace

class TestTaskWorker : public QObject
{
    Q_OBJECT
private slots:
    void listHoldsEachItemOnceOldestFirst()
    {
        TaskList<QString> list;
        QVERIFY(list.add(QStringLiteral("a")));
        QVERIFY(list.add(QStringLiteral("b")));
        QVERIFY(!list.add(QStringLiteral("a")));
        QCOMPARE(list.items(), (QList<QString>{"a", "b"}));
        QCOMPARE(list.takeFirstTask(), QStringLiteral("a"));
        QCOMPARE(list.takeFirstTask(), QStringLiteral("b"));
        QVERIFY(list.isEmpty());
        QCOMPARE(list.takeFirstTask(), QString());
        QVERIFY(list.add(QStringLiteral("a"))); // taken items may come again
    }

    void listComparesTypedItemsByTheGivenRule()
    {
        TaskList<Job> list;
        const auto sameId = [](const Job &a, const Job &b) { return a.id == b.id; };
        QVERIFY(list.add({QStringLiteral("r1"), -1}, sameId));
        // Same id but another role: the rule looks at the id alone, so this is refused, and the
        // first entry keeps its role -1.
        QVERIFY(!list.add({QStringLiteral("r1"), 3}, sameId));
        QVERIFY(list.add({QStringLiteral("r2"), 3}, sameId));
        QCOMPARE(list.takeFirstTask().role, -1);
        QCOMPARE(list.takeFirstTask().id, QStringLiteral("r2"));
        // An empty list hands out a default-built item, so the caller recognises it by the empty
        // id.
        const Job none = list.takeFirstTask();
        QVERIFY(none.id.isEmpty());
        QCOMPARE(none.role, -1);
    }

    void listStaysWholeUnderConcurrentWriters()
    {
        TaskList<QString> list;
        std::atomic<int> taken{0};
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            threads << QThread::create([&list, &taken, t] {
                for (int i = 0; i < 500; ++i) {
                    // The names differ between threads and rounds, so each add must succeed. A
                    // thread may take an item another one added; what counts is that 4 x 500
                    // additions equal the items taken plus those left.
                    list.add(QStringLiteral("%1-%2").arg(t).arg(i));
                    if (!list.takeFirstTask().isEmpty())
                        ++taken;
                }
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(10000));
            delete thread;
        }
        QCOMPARE(taken.load() + list.items().size(), 2000);
    }

    void workIsPostedToTheOwnersThreadEachCycle()
    {
        Service service(20);
        // ITask is the second base, so its address differs from that of the QObject; the cast by
        // name has to return the adjusted pointer.
        QCOMPARE(service.qt_metacast("ITask"), static_cast<void *>(static_cast<ITask *>(&service)));
        service.start();
        service.start(); // a second start keeps the one worker
        QTRY_VERIFY_WITH_TIMEOUT(service.calls >= 3, 5000);
        for (QThread *thread : service.threads)
            QCOMPARE(thread, QThread::currentThread());
        QVERIFY(service.worker()->isRunning());
    }

    void stopWakesALongSleep_data()
    {
        QTest::addColumn<int>("pauseMs");
        QTest::newRow("with the pause after posting") << 50;
        QTest::newRow("without a pause") << 0;
    }
    void stopWakesALongSleep()
    {
        QFETCH(int, pauseMs);
        // With a 60 s interval, a teardown below one second is possible only if stopping wakes the
        // sleep.
        auto service = std::make_unique<Service>(60000, pauseMs);
        service->start();
        QTRY_COMPARE_WITH_TIMEOUT(service->calls, 1, 5000);
        QTest::qWait(pauseMs + 100); // now in the long sleep
        QElapsedTimer timer;
        timer.start();
        service.reset();
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    }

    void checkFirstLoopPostsNothingOnceStopped()
    {
        std::atomic<int> posts{0};
        PacingThread thread([&posts] { ++posts; }, 10, 0, true);
        // Stopped before it starts: the final true makes the loop look at the stop before its
        // first post.
        thread.stop();
        thread.start();
        QVERIFY(thread.wait(5000));
        QCOMPARE(posts.load(), 0);
    }

    // The loop sleeps the interval between two posts; a loaded machine only stretches that.
    void intervalSpacesThePosts()
    {
        QMutex lock;
        QList<qint64> postedAt; // lock
        QElapsedTimer clock;
        clock.start();
        // Declared after the lock, list and clock its callback uses, so it is destroyed before
        // them.
        PacingThread thread(
            [&] {
                QMutexLocker locker(&lock);
                postedAt << clock.elapsed();
            },
            200, 0);
        thread.start();
        const auto posts = [&] {
            QMutexLocker locker(&lock);
            return postedAt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(posts().size() >= 3, 10000);
        thread.stop();
        QVERIFY(thread.wait(5000));
        const QList<qint64> at = posts();
        // 190 instead of 200 leaves 10 ms for timer rounding.
        for (int i = 1; i < at.size(); ++i)
            QVERIFY2(at.at(i) - at.at(i - 1) >= 190, qPrintable(QString::number(at.at(i) - at.at(i - 1))));
    }
};

NERBO_TEST_MAIN(TestTaskWorker)
#include "tst_taskworker.moc"
