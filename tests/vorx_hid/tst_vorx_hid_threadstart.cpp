#include "HidTestCase.h"
#include "Vorx_hid.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/hid/FakeHidBus.h"
#include "support/hid/SimDongle.h"

#include <QSignalSpy>
#include <QThread>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> g_refuseThreads{false};

// Refuses new threads while armed, as the system does when it is out of them.
class RefusedThreads
{
public:
    RefusedThreads() { g_refuseThreads = true; }
    ~RefusedThreads() { g_refuseThreads = false; }
    RefusedThreads(const RefusedThreads &) = delete;
    RefusedThreads &operator=(const RefusedThreads &) = delete;
};

} // namespace

// Takes the place of the C library's thread creation for the whole process (Qt included).
extern "C" int pthread_create(pthread_t *__restrict thread, const pthread_attr_t *__restrict attr,
                              void *(*start)(void *), void *__restrict arg) noexcept
{
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (g_refuseThreads.load())
        return EAGAIN;
    return next(thread, attr, start, arg);
}

// The reader thread that cannot be started.
class TestVorxHidThreadStart : public HidTestCase
{
    Q_OBJECT
private slots:
    void refusedReaderFailsTheOpenAtOnce_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("result");
        QTest::newRow("OpenDevice") << false << 3001;
        QTest::newRow("ResetDevice") << true << 0;
    }

    void refusedReaderFailsTheOpenAtOnce()
    {
        QFETCH(bool, reset);
        QFETCH(int, result);
        SimDongle dongle;
        LogCapture log;
        Vorx_hid hid;
        QList<QThread *> threads;
        connect(&hid, &Vorx_hid::sg_openDevice, this, [&threads] { threads.append(QThread::currentThread()); });
        QSignalSpy answers(&hid, &Vorx_hid::sg_openDevice);
        {
            RefusedThreads refused;
            const int returned = reset ? hid.ResetDevice(Vendor, Product, QString())
                                       : hid.OpenDevice(Vendor, Product, QString());
            QCOMPARE(returned, result);
        }
        // Answered before the call returned, on the caller's thread, and nothing was queued.
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.at(0).at(0).toBool(), false);
        QCOMPARE(threads, QList<QThread *>{QThread::currentThread()});
        QVERIFY(!log.contains(QStringLiteral("hidImp::OpenDevice 2")));
        QTest::qWait(20);
        QCOMPARE(FakeHidBus::instance().enumerateCalls(), 0);

        // A later request starts the reader and opens.
        QVERIFY(openAndWait(hid));
        QSignalSpy reports(&hid, &Vorx_hid::sg_receiveInfos);
        dongle.push(SimDongle::dongleReport(0x01));
        QVERIFY(reports.wait(3000));
    }
};

NERBO_TEST_MAIN(TestVorxHidThreadStart)
#include "tst_vorx_hid_threadstart.moc"
