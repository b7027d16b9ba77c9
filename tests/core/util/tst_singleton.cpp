#include "core/util/Singleton.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<int> g_constructions{0};

struct Slow
{
    Slow()
    {
        ++g_constructions;
        QThread::msleep(50); // widen the window in which a second caller could slip in
    }
};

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
                while (!go.load()) {
                }
                seen[i] = Singleton<Slow>::instance();
            });
            threads[i]->start();
        }
        go = true;
        for (QThread *t : threads) {
            QVERIFY(t->wait(5000));
            delete t;
        }
        QVERIFY(seen[0] != nullptr);
        QCOMPARE(seen[0], seen[1]);
        QCOMPARE(g_constructions.load(), 1);
        QCOMPARE(Singleton<Slow>::instance(), seen[0]);
    }

    void destroyedAfterMainInReverseOrder()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--destruction-order")});
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitCode(), 0);
        const QString out = QString::fromLatin1(child.readAllStandardOutput());
        QCOMPARE(out, QStringLiteral("main returned\n~Second\n~First\n"));
    }
};

static int destructionOrderChild()
{
    Singleton<First>::instance();
    Singleton<Second>::instance();
    std::printf("main returned\n");
    std::fflush(stdout);
    return 0;
}

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--destruction-order") == 0)
        return destructionOrderChild();
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::prepareApplication();
    TestSingleton test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleton.moc"
