#include "HidTestCase.h"
#include "Vorx_hid.h"
#include "hidImp.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/hid/FakeHidBus.h"
#include "support/hid/SimDongle.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <thread>

namespace {

constexpr int CpuWindowMs = 300;
// A reader that waits uses next to nothing; one that spins uses most of the window.
constexpr double IdleCpuLimitMs = CpuWindowMs * 0.1;

QByteArray frame(quint8 command)
{
    return SimDongle::padded(QByteArray::fromHex("5560") + QByteArray(1, 3) + QByteArray(1, char(command)));
}

QByteArray numbered(int n)
{
    return SimDongle::dongleReport(0x16, QByteArray::number(n));
}

// A frame asking for the numbered report n, and the dongle answering it.
QByteArray asking(int n)
{
    return SimDongle::padded(QByteArray::fromHex("5560") + QByteArray(1, 2) + QByteArray(1, 0x01) + QByteArray(1, char(n)));
}

void answerEveryAsking(SimDongle &dongle)
{
    dongle.onCommand(0x01, [](const QByteArray &frame) { return QList<QByteArray>{numbered(quint8(frame.at(4)))}; });
}

// Counts the hand-overs of reports to the owner's thread: the calls queued to the worker.
class HandOverCount : public QObject
{
public:
    HandOverCount() { QCoreApplication::instance()->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The library exports no meta-object of its worker: its class name tells it.
        if (event->type() == QEvent::MetaCall && qstrcmp(watched->metaObject()->className(), "hidImp") == 0)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

} // namespace

// Input reports, writes, closing and reopening on an open dongle.
class TestVorxHidIo : public HidTestCase
{
    Q_OBJECT
private slots:
    void reportsArriveAs64BytesOnTheOwnersThread_data()
    {
        QTest::addColumn<QByteArray>("read");
        QTest::newRow("full report") << SimDongle::dongleReport(0x16, QByteArray(40, '\x7f'));
        QTest::newRow("short read") << QByteArray::fromHex("0260050104");
        QTest::newRow("one byte") << QByteArray::fromHex("02");
    }

    void reportsArriveAs64BytesOnTheOwnersThread()
    {
        QFETCH(QByteArray, read);
        SimDongle dongle;
        Vorx_hid hid;
        QVERIFY(openAndWait(hid));

        QList<QThread *> threads;
        connect(&hid, &Vorx_hid::sg_receiveInfos, this, [&threads] { threads.append(QThread::currentThread()); });
        QSignalSpy reports(&hid, &Vorx_hid::sg_receiveInfos);
        dongle.commandInterface()->pushReport(read);
        QVERIFY(reports.wait(3000));
        QCOMPARE(reports.size(), 1);
        QByteArray expected = read;
        expected.append(QByteArray(64 - read.size(), '\0'));
        QCOMPARE(reports.at(0).at(0).toByteArray(), expected);
        QCOMPARE(threads, QList<QThread *>{QThread::currentThread()});
        QCOMPARE(dongle.commandInterface()->lastReadLength(), 64);
        QCOMPARE(dongle.commandInterface()->lastReadTimeout(), 50);
    }

    void timeOutsAndReadErrorsEmitNothing()
    {
        SimDongle dongle;
        Vorx_hid hid;
        QVERIFY(openAndWait(hid));
        const auto device = dongle.commandInterface();
        QSignalSpy reports(&hid, &Vorx_hid::sg_receiveInfos);

        // Let a few reads time out, then fail one, then deliver a burst in order.
        const int reads = device->readsTotal();
        QVERIFY(device->waitForReadsTotal(reads + 3, 3000));
        device->pushReadError();
        QList<QByteArray> burst;
        for (int i = 0; i < 20; ++i) {
            burst.append(SimDongle::dongleReport(0x16, QByteArray(1, char(i))));
            device->pushReport(burst.last());
        }
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), burst.size(), 3000);
        for (int i = 0; i < burst.size(); ++i)
            QCOMPARE(reports.at(i).at(0).toByteArray(), burst.at(i));
        QTest::qWait(60);
        QCOMPARE(reports.size(), burst.size());
    }

    void aStreamOfReportsWakesTheOwnerOnceAnInterval()
    {
        SimDongle dongle;
        Vorx_hid hid;
        QVERIFY(openAndWait(hid));
        QList<QByteArray> received;
        connect(&hid, &Vorx_hid::sg_receiveInfos, this, [&received](QByteArray info) { received.append(info); });
        HandOverCount handOvers;

        // A dongle streaming audio: a report every 5 ms, pushed from a thread of its own.
        constexpr int Reports = 40;
        QElapsedTimer streaming;
        streaming.start();
        std::thread dongleThread([&dongle] {
            for (int i = 0; i < Reports; ++i) {
                dongle.push(numbered(i));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        // No early return before the join: the count is compared below.
        const bool all = QTest::qWaitFor([&] { return received.size() == Reports; }, 10000);
        dongleThread.join();
        const qint64 took = streaming.elapsed();
        QVERIFY2(all, qPrintable(QString::number(received.size())));
        for (int i = 0; i < Reports; ++i)
            QCOMPARE(received.at(i), numbered(i));
        // A hand-over at the start, then one per interval the stream lasted; however slow
        // the machine, never one a report.
        const qint64 most = took / hidImp::DeliveryIntervalMs + 2;
        QVERIFY2(handOvers.count() <= most && handOvers.count() < Reports,
                 qPrintable(QStringLiteral("%1 hand-overs in %2 ms").arg(handOvers.count()).arg(took)));
    }

    void aLoneReportGoesAtOnceAndTheNextWaitsForTheInterval()
    {
        hidImp::setDeliveryIntervalForTesting(60000);
        SimDongle dongle;
        Vorx_hid hid;
        QVERIFY(openAndWait(hid));
        QSignalSpy reports(&hid, &Vorx_hid::sg_receiveInfos);
        dongle.push(numbered(1));
        QVERIFY(reports.wait(3000));
        dongle.push(numbered(2));
        dongle.push(numbered(3));
        QTRY_COMPARE_WITH_TIMEOUT(dongle.commandInterface()->pendingReports(), 0, 3000);
        QTest::qWait(200);
        QCOMPARE(reports.size(), 1);
        // Closing hands over what the reader keeps.
        hid.CloseDevice();
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 3, 3000);
        QCOMPARE(reports.at(1).at(0).toByteArray(), numbered(2));
        QCOMPARE(reports.at(2).at(0).toByteArray(), numbered(3));
    }

    void aSlotThatRunsTheEventLoopIsNotReenteredAndKeepsTheOrder()
    {
        constexpr int Interval = 300;
        hidImp::setDeliveryIntervalForTesting(Interval);
        SimDongle dongle;
        const auto device = dongle.commandInterface();
        Vorx_hid hid;
        QVERIFY(openAndWait(hid));
        QSignalSpy first(&hid, &Vorx_hid::sg_receiveInfos);
        dongle.push(numbered(-1));
        QVERIFY(first.wait(3000));

        QList<QByteArray> received;
        bool inSlot = false;
        bool reentered = false;
        bool laterHandedOver = false;
        HandOverCount handOvers;
        connect(&hid, &Vorx_hid::sg_receiveInfos, this, [&](QByteArray info) {
            reentered = reentered || inSlot;
            received.append(info);
            if (info != numbered(0))
                return;
            inSlot = true;
            // Later reports are handed over while this slot waits in a loop of its own.
            const int before = handOvers.count();
            for (int i = 3; i < 6; ++i)
                dongle.push(numbered(i));
            laterHandedOver = QTest::qWaitFor([&] { return handOvers.count() > before; }, 3 * Interval + 3000);
            inSlot = false;
        });
        // Within the interval of the first report's hand-over: these three go together.
        for (int i = 0; i < 3; ++i)
            dongle.push(numbered(i));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 6, 3 * Interval + 5000);
        QVERIFY(laterHandedOver);
        QVERIFY(!reentered);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(received.at(i), numbered(i));
    }

    void aSlotThatDestroysTheOwnerEndsTheDelivery()
    {
        hidImp::setDeliveryIntervalForTesting(60000);
        SimDongle dongle;
        auto *hid = new Vorx_hid;
        QVERIFY(openAndWait(*hid));
        int received = 0;
        connect(hid, &Vorx_hid::sg_receiveInfos, this, [&](QByteArray) {
            ++received;
            if (received == 2)
                delete hid;
        });
        dongle.push(numbered(0));
        QTRY_COMPARE_WITH_TIMEOUT(received, 1, 3000);
        for (int i = 1; i < 5; ++i)
            dongle.push(numbered(i));
        QTRY_COMPARE_WITH_TIMEOUT(dongle.commandInterface()->pendingReports(), 0, 3000);
        // The four kept reports go in one hand-over when the device closes, emitted in one
        // turn of the loop: a delivery that went on after the delete would be seen here.
        hid->CloseDevice();
        QTRY_COMPARE_WITH_TIMEOUT(received, 2, 3000);
    }

    // With an interval no test outlasts, a reply that waited for it would never come.
    void aChainOfCommandsAndRepliesNeverWaitsForTheInterval()
    {
        hidImp::setDeliveryIntervalForTesting(60000);
        SimDongle dongle;
        answerEveryAsking(dongle);
        Vorx_hid hid;
        QVERIFY(openAndWait(hid));
        constexpr int Rounds = 20;
        QList<QByteArray> received;
        HandOverCount handOvers;
        connect(&hid, &Vorx_hid::sg_receiveInfos, this, [&](QByteArray info) {
            received.append(info);
            if (received.size() < Rounds)
                hid.SendMsg(asking(received.size()));
        });
        QCOMPARE(hid.SendMsg(asking(0)), 0);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), Rounds, 10000);
        for (int i = 0; i < Rounds; ++i)
            QCOMPARE(received.at(i), numbered(i));
        // Each reply went in a hand-over of its own, right after it was read.
        QCOMPARE(handOvers.count(), Rounds);
    }

    void aReplyTakesTheHeldStreamAlongAndTheStreamGoesOnInBatches()
    {
        hidImp::setDeliveryIntervalForTesting(60000);
        SimDongle dongle;
        answerEveryAsking(dongle);
        const auto device = dongle.commandInterface();
        Vorx_hid hid;
        QVERIFY(openAndWait(hid));
        QList<QByteArray> received;
        connect(&hid, &Vorx_hid::sg_receiveInfos, this, [&received](QByteArray info) { received.append(info); });
        dongle.push(numbered(0));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 3000);
        dongle.push(numbered(1));
        dongle.push(numbered(2));
        QVERIFY(device->waitUntilReportsKept(3000));
        QCOMPARE(hid.SendMsg(asking(3)), 0);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 4, 3000);
        // Only the first report after the write goes at once: the stream is held again.
        dongle.push(numbered(4));
        dongle.push(numbered(5));
        QVERIFY(device->waitUntilReportsKept(3000));
        QTest::qWait(100);
        QCOMPARE(received.size(), 4);
        hid.FlushReports();
        QCOMPARE(received.size(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(received.at(i), numbered(i));
    }

    // A flush emits what the reader kept on the caller's thread, in order: from the owner's
    // loop at once, before the delivery already on its way (which then brings nothing);
    // from a slot of the signal once that slot has returned.
    void aFlushEmitsWhatTheReaderKeptOnceAndInOrder_data()
    {
        QTest::addColumn<bool>("fromSlot");
        QTest::newRow("a delivery on its way") << false;
        QTest::newRow("from a slot") << true;
    }

    void aFlushEmitsWhatTheReaderKeptOnceAndInOrder()
    {
        QFETCH(bool, fromSlot);
        hidImp::setDeliveryIntervalForTesting(60000);
        SimDongle dongle;
        const auto device = dongle.commandInterface();
        Vorx_hid hid;
        QVERIFY(openAndWait(hid));
        QList<QByteArray> received;
        int receivedInFlush = -1;
        HandOverCount handOvers;
        connect(&hid, &Vorx_hid::sg_receiveInfos, this, [&](QByteArray info) {
            received.append(info);
            if (!fromSlot || received.size() != 1)
                return;
            dongle.push(numbered(1));
            dongle.push(numbered(2));
            if (!device->waitUntilReportsKept(3000))
                return;
            hid.FlushReports();
            receivedInFlush = received.size();
        });
        // The first report goes at once; the owner's loop does not turn until it is kept.
        dongle.push(numbered(0));
        QVERIFY(device->waitUntilReportsKept(3000));
        if (fromSlot) {
            QTRY_COMPARE_WITH_TIMEOUT(received.size(), 3, 3000);
            QCOMPARE(receivedInFlush, 1);
        } else {
            dongle.push(numbered(1));
            dongle.push(numbered(2));
            QVERIFY(device->waitUntilReportsKept(3000));
            QCOMPARE(handOvers.count(), 0);
            hid.FlushReports();
            QCOMPARE(received.size(), 3);
        }
        QTRY_COMPARE_WITH_TIMEOUT(handOvers.count(), 1, 3000);
        QTest::qWait(100);
        QCOMPARE(received.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(received.at(i), numbered(i));
    }

    // A flush from another thread takes nothing: what the reader kept stays for the delivery
    // on its way, and a report read after the flush still comes behind the ones before it.
    void aFlushFromAnotherThreadLeavesTheReportsToTheOwner()
    {
        hidImp::setDeliveryIntervalForTesting(60000);
        SimDongle dongle;
        const auto device = dongle.commandInterface();
        Vorx_hid hid;
        QVERIFY(openAndWait(hid));
        QList<QByteArray> received;
        QList<QThread *> threads;
        connect(&hid, &Vorx_hid::sg_receiveInfos, this, [&](QByteArray info) {
            received.append(info);
            threads.append(QThread::currentThread());
        });
        // The owner's loop does not turn until the end: the first report's delivery waits.
        dongle.push(numbered(0));
        dongle.push(numbered(1));
        QVERIFY(device->waitUntilReportsKept(3000));
        std::thread([&hid] { hid.FlushReports(); }).join();
        dongle.push(numbered(2));
        QVERIFY(device->waitUntilReportsKept(3000));
        QVERIFY(received.isEmpty());

        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 3, 3000);
        QTest::qWait(100);
        QCOMPARE(received.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(received.at(i), numbered(i));
        QCOMPARE(threads, QList<QThread *>({thread(), thread(), thread()}));
    }

    void sendMsgWithoutAnOpenDeviceWritesNothing_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("before any open") << "new";
        QTest::newRow("after a failed open") << "failed";
        QTest::newRow("after close") << "closed";
    }

    void sendMsgWithoutAnOpenDeviceWritesNothing()
    {
        QFETCH(QString, state);
        SimDongle dongle;
        Vorx_hid hid;
        if (state == QLatin1String("failed")) {
            dongle.commandInterface()->setOpenable(false);
            QVERIFY(!openAndWait(hid));
        } else if (state == QLatin1String("closed")) {
            QVERIFY(openAndWait(hid));
            hid.CloseDevice();
        }
        const int writes = dongle.commandInterface()->writes().size();
        QCOMPARE(hid.SendMsg(frame(0x01)), 0);
        QCOMPARE(dongle.commandInterface()->writes().size(), writes);
        QCOMPARE(dongle.frames().size(), 0);
    }

    void sendMsgWritesTheBytesUnchanged_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("frame") << frame(0x01);
        QTest::newRow("unpadded bytes") << QByteArray::fromHex("55600301");
        QTest::newRow("report id other than 0x55") << SimDongle::padded(QByteArray::fromHex("00112233"));
    }

    void sendMsgWritesTheBytesUnchanged()
    {
        QFETCH(QByteArray, message);
        FakeHidDevice::Identity identity;
        identity.vendorId = SimDongle::VendorId;
        identity.productId = SimDongle::ProductId;
        const auto device = FakeHidBus::instance().add(identity);
        Vorx_hid hid;
        QVERIFY(openAndWait(hid));
        QCOMPARE(hid.SendMsg(message), 0);
        QCOMPARE(device->writes().size(), 2);
        QCOMPARE(device->writes().last(), message);
    }

    void dongleAnswersAWrittenFrame()
    {
        SimDongle dongle;
        const QByteArray answer = SimDongle::dongleReport(0x01, QByteArray::fromHex("0701112233445566"));
        dongle.onCommand(0x01, [answer](const QByteArray &) { return QList<QByteArray>{answer}; });
        Vorx_hid hid;
        QVERIFY(openAndWait(hid));
        QSignalSpy reports(&hid, &Vorx_hid::sg_receiveInfos);
        QCOMPARE(hid.SendMsg(frame(0x01)), 0);
        QVERIFY(reports.wait(3000));
        QCOMPARE(reports.at(0).at(0).toByteArray(), answer);
        QCOMPARE(dongle.frames(), QList<QByteArray>{frame(0x01)});
    }

    void failedWriteReturns4001AndKeepsTheDeviceOpen()
    {
        SimDongle dongle;
        Vorx_hid hid;
        QVERIFY(openAndWait(hid));
        const auto device = dongle.commandInterface();
        device->setWritesFail(true);
        QCOMPARE(hid.SendMsg(frame(0x01)), 4001);
        device->setWritesFail(false);
        QCOMPARE(hid.SendMsg(frame(0x02)), 0);
        QCOMPARE(dongle.frames(), QList<QByteArray>{frame(0x02)});
        QCOMPARE(device->openHandles(), 1);

        QSignalSpy reports(&hid, &Vorx_hid::sg_receiveInfos);
        dongle.push(SimDongle::dongleReport(0x02));
        QVERIFY(reports.wait(3000));
    }

    void closeDuringAReadReturnsAfterThatRead()
    {
        SimDongle dongle;
        Vorx_hid hid;
        QVERIFY(openAndWait(hid));
        const auto device = dongle.commandInterface();
        device->holdReads();
        QVERIFY(device->waitForReadInProgress(3000));
        static constexpr int ReadLastsMs = 80;
        std::thread release([device] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ReadLastsMs));
            device->releaseReads();
        });
        QElapsedTimer timer;
        timer.start();
        hid.CloseDevice();
        const qint64 elapsed = timer.elapsed();
        release.join();
        // The fake reports a close during a read as a violation (checked in cleanup).
        QVERIFY2(elapsed >= ReadLastsMs - 10, qPrintable(QString::number(elapsed)));
        QCOMPARE(device->openHandles(), 0);
        QCOMPARE(device->readsInProgress(), 0);
    }

    void closeWaitsForOneReadAtMost()
    {
        // Reads time out back to back; a close must not lose the lock to the next read.
        SimDongle dongle;
        Vorx_hid hid;
        const auto device = dongle.commandInterface();
        for (int attempt = 0; attempt < 8; ++attempt) {
            QVERIFY(openAndWait(hid));
            QVERIFY(device->waitForReadsTotal(device->readsTotal() + 2, 3000));
            const int reads = device->readsTotal();
            hid.CloseDevice();
            // The read under way may finish; at most one more may slip in before the close.
            const int later = device->readsTotal() - reads;
            QVERIFY2(later <= 1, qPrintable(QString::number(later)));
        }
    }

    void readerWaitsWithoutSpinningAfterClose()
    {
        SimDongle dongle;
        Vorx_hid hid;
        QVERIFY(openAndWait(hid));
        const auto device = dongle.commandInterface();
        QVERIFY(device->waitForReadsTotal(1, 3000));
        hid.CloseDevice();
        const int reads = device->readsTotal();
        const double cpu = readerCpuMsDuring(*device, CpuWindowMs);
        QVERIFY2(cpu >= 0 && cpu < IdleCpuLimitMs, qPrintable(QString::number(cpu)));
        QCOMPARE(device->readsTotal(), reads);
    }

    void readerBacksOffAfterReadErrors_data()
    {
        QTest::addColumn<bool>("unplug");
        QTest::newRow("reads fail") << false;
        QTest::newRow("dongle pulled out") << true;
    }

    void readerBacksOffAfterReadErrors()
    {
        QFETCH(bool, unplug);
        SimDongle dongle;
        Vorx_hid hid;
        QVERIFY(openAndWait(hid));
        const auto device = dongle.commandInterface();
        QSignalSpy reports(&hid, &Vorx_hid::sg_receiveInfos);
        if (unplug)
            dongle.unplug();
        else
            device->setReadsFail(true);

        const int readsBefore = device->readsTotal();
        QVERIFY(device->waitForReadsTotal(readsBefore + 1, 3000));
        const int reads = device->readsTotal();
        const double cpu = readerCpuMsDuring(*device, CpuWindowMs);
        const int failedReads = device->readsTotal() - reads;
        QVERIFY2(cpu >= 0 && cpu < IdleCpuLimitMs, qPrintable(QString::number(cpu)));
        // About one read per read time-out, and still reading.
        QVERIFY2(failedReads >= 1 && failedReads <= CpuWindowMs / hidImp::ReadTimeoutMs + 2,
                 qPrintable(QString::number(failedReads)));
        QCOMPARE(reports.size(), 0);

        // The same reader carries on once the link works again.
        if (unplug) {
            hid.CloseDevice();
            dongle.replug();
            QSignalSpy answers(&hid, &Vorx_hid::sg_openDevice);
            QCOMPARE(hid.ResetDevice(Vendor, Product, QString()), 0);
            QVERIFY(answers.wait(3000));
            QCOMPARE(answers.at(0).at(0).toBool(), true);
        } else {
            device->setReadsFail(false);
        }
        dongle.push(SimDongle::dongleReport(0x03));
        QVERIFY(reports.wait(3000));
    }

    void resetPicksUpTheNewHandleWithTheSameReader()
    {
        SimDongle dongle;
        const auto device = dongle.commandInterface();
        LogCapture log;
        Vorx_hid hid;
        QVERIFY(openAndWait(hid));
        QVERIFY(device->waitForReadsTotal(1, 3000));
        clockid_t before{};
        QVERIFY(device->lastReaderClock(&before));

        QSignalSpy answers(&hid, &Vorx_hid::sg_openDevice);
        QCOMPARE(hid.ResetDevice(Vendor, Product, QString()), 0);
        QCOMPARE(device->openHandles(), 0); // closed before the reopen
        QVERIFY(answers.wait(3000));
        QCOMPARE(answers.at(0).at(0).toBool(), true);
        QCOMPARE(device->opensTotal(), 2);
        QCOMPARE(device->openHandles(), 1);

        QSignalSpy reports(&hid, &Vorx_hid::sg_receiveInfos);
        dongle.push(SimDongle::dongleReport(0x04));
        QVERIFY(reports.wait(3000));
        clockid_t after{};
        QVERIFY(device->lastReaderClock(&after));
        QCOMPARE(after, before);
        QCOMPARE(log.messages().count(QStringLiteral("hidImp::Thread Start")), 1);
    }
};

NERBO_TEST_MAIN(TestVorxHidIo)
#include "tst_vorx_hid_io.moc"
