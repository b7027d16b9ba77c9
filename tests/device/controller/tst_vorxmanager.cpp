/*
 * Drives the controller through plugging in, read-out, link reports, removal, failed opens and
 * destruction, with the dongle, the bus and the cloud simulated. Each test makes its own fixture,
 * causes an event with feed(), push() or a change of the model, and then checks model values, log
 * lines and the frames the dongle received. A LogCapture has to exist before the event whose lines
 * it counts. Several tests prove that something does not happen, by waiting longer than the timer
 * that would cause it. finish() destroys the controller, so checks on the model come before it.
 */
#include "ControllerFixture.h"

#include "cloud/http/HttpService.h"
#include "device/protocol/CommandIdNamespace.h"
#include "device/protocol/HeadsetFamilyProvider.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"
#include "support/hid/FakeHidBus.h"
#include "support/hid/FakeHidDevice.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QMutex>

using E = EquipmentNamespace;
using namespace CommandIdNamespace;

namespace {

// Counts messages that contain the text, not occurrences: a message with the text twice counts
// once.
int count(const LogCapture &log, const QString &text)
{
    int n = 0;
    for (const QString &message : log.messages())
        n += message.contains(text) ? 1 : 0;
    return n;
}

} // namespace

class TestVorxManager : public QObject
{
    Q_OBJECT
private:
    // One cloud serves the whole class; init() resets it and scripts it again before every test
    // function and data row, so replies changed by one test do not reach the next.
    TestCloud m_cloud;

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
    }

    void init()
    {
        m_cloud.reset();
        ControllerFixture::scriptCloud(m_cloud);
    }
    // Qt Test runs this after a failed test as well, so requests still under way are settled
    // before the next reset.
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void pluggingInOpensAndReadsTheDongleOutInOrder()
    {
        ControllerFixture fixture;
        LogCapture log;
        QVERIFY(fixture.plugInAndReadOut());
        // Both interfaces arrive; the dongle is reset once.
        QCOMPARE(fixture.statuses(), (QList<int>{E::PLUGIN, E::OPENED}));
        QCOMPARE(count(log, QStringLiteral("device plugin reset")), 1);
        // Two arrival events must still lead to a single open of the command interface.
        QCOMPARE(fixture.dongle()->commandInterface()->opensTotal(), 1);
        // The whole list is compared, so an extra, missing or reordered query fails. It ends with
        // the broadcast-status query because this dongle reports no earbuds.
        QCOMPARE(fixture.commandIds(), (QList<int>{CID_DONGLE_MAC, CID_DONGLE_SN, CID_DONGLE_VERSION,
                                                   CID_INQUIRE_SHORTPRESS, CID_DONGLE_DEVICE_MAC,
                                                   CID_QUERY_BLUETOOTH}));
        QCOMPARE(fixture.model().mac(), QStringLiteral("112233445566"));
        QCOMPARE(fixture.model().sn(), QStringLiteral("W12A0001"));
        QCOMPARE(fixture.model().version(), QStringLiteral("1.2.3"));
        QCOMPARE(int(fixture.model().equipmentType()), int(E::W12));

        // The request parameters now describe this dongle.
        const QJsonArray devices = HttpService::baseParam().value(QStringLiteral("headset_info")).toArray();
        QCOMPARE(devices.at(0).toObject().value(QStringLiteral("sn")).toString(), QStringLiteral("W12A0001"));
        QCOMPARE(devices.at(0).toObject().value(QStringLiteral("firmware_ver")).toString(), QStringLiteral("1.2.3"));
        QCOMPARE(fixture.finish(), QStringList());
    }

    void connectedEarbudsAreReadOutIn300msSteps()
    {
        ControllerFixture fixture;
        QVERIFY(fixture.plugInAndReadOut(true));
        // The cloud names the earbuds; the dongle is told their family.
        QVERIFY(QTest::qWaitFor([&] { return fixture.commandIds().contains(CID_DONGLE_DEVICE_TYPE); }, 5000));
        // The type comes from the scripted cloud entry, whose "headset_type" is "H23" under the
        // address the dongle reported.
        QCOMPARE(int(fixture.model().connectDevice()->equipmentType()), int(E::H23));
        QCOMPARE(HeadsetFamilyProvider::family(), 3);
        const QList<QByteArray> written = fixture.dongle()->frames();
        // Only the first seven bytes are compared; the seventh, 03, equals the family checked
        // above.
        QCOMPARE(written.last().left(7), QByteArray("\x55\x60\x06\x08\x02\x01\x03", 7));

        // The handlers append to the list while the test reads it, so both sides take this mutex.
        QMutex mutex;
        QList<QPair<int, qint64>> seen;
        QElapsedTimer clock;
        const int ids[] = {CID_HEADSET_INFO_GET, CID_HEADSET_DENOISE_MODE_GET, CID_HEADSET_PAIR_LIST,
                           CID_HEADSET_VERSION_GET, CID_HEADSET_SN_GET};
        for (int id : ids) {
            // The id is captured by value because the loop variable is gone when the handler runs.
            // The handler gives back no frames, so the five queries are timed without any answers
            // from the earbuds.
            fixture.earbuds()->on(quint16(id), [&, id](const QByteArray &) {
                QMutexLocker lock(&mutex);
                seen.append({id, clock.elapsed()});
                return QList<QByteArray>();
            });
        }
        // Started before the report is pushed, so the time of the first query is measured from no
        // later than the link.
        clock.start();
        fixture.dongle()->push(SimDongleReadOut::linkReport(true));
        QVERIFY(fixture.waitForStatus(E::SPP_CONNECTED));
        QVERIFY(QTest::qWaitFor([&] { QMutexLocker lock(&mutex); return seen.size() == 5; }, 5000));
        // Longer than one 300 ms step, so a sixth query would arrive in time to break the count
        // below.
        QTest::qWait(400);
        QMutexLocker lock(&mutex);
        QCOMPARE(seen.size(), 5);
        // Each query waits for its own step after the link report. A busy machine can
        // delay one query and not the next, so each is checked against the link time,
        // never against its neighbour.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(seen.at(i).first, ids[i]);
            const qint64 at = seen.at(i).second;
            const qint64 due = 300 * i;
            // For i = 3 the step is due at 900 ms, and arrivals from 880 ms to just under 2400 ms
            // pass.
            QVERIFY2(at >= due - 20 && at < due + 1500, qPrintable(QStringLiteral("query %1 at %2 ms").arg(i).arg(at)));
            // Counted from the first query, which went out with the link, each step is near
            // its own due time: scheduling slack only, well short of a step more.
            const qint64 sinceFirst = at - seen.at(0).second;
            // A tighter bound than the one above: query 3 must come less than 1150 ms after the
            // first, while a step too many would put it at about 1200 ms.
            QVERIFY2(sinceFirst < due + 250, qPrintable(QStringLiteral("query %1 %2 ms after the first").arg(i).arg(sinceFirst)));
        }
        // Released before finish(), since a handler waiting for this mutex could otherwise hold up
        // the destruction of the controller.
        lock.unlock();
        QCOMPARE(fixture.finish(), QStringList());
    }

    void removalClosesAtOnceAndSettlesToPlugout()
    {
        ControllerFixture fixture;
        QVERIFY(fixture.plugInAndReadOut());
        LogCapture log;
        fixture.dongle()->unplug();
        QElapsedTimer clock;
        clock.start();
        fixture.feed(QStringLiteral("remove"));
        // Checked without a wait: the handles must be closed by the time feed() returns.
        QCOMPARE(FakeHidBus::instance().openHandles(), 0);
        QCOMPARE(count(log, QStringLiteral("device close")), 2);
        // The status lags behind the close. It stays OPENED until the removal has settled, which
        // leaves time for a quick replug.
        QCOMPARE(int(fixture.model().status()), int(E::OPENED));

        QVERIFY(fixture.waitForStatus(E::PLUGOUT, 3000));
        // The clock started before the removal was fed, so at least the full second of settling
        // must have passed.
        QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(fixture.statuses().last(), int(E::PLUGOUT));
        // The address, serial and version were cleared; their queries are dropped.
        QVERIFY(log.contains(QStringLiteral("hid send plugout cm = CID_DONGLE_SN")));

        // Commands while not open are dropped with their line, and nothing is written.
        const int frames = fixture.dongle()->frames().size();
        // The frame count taken above is compared after both commands, so a write by either of
        // them would show.
        fixture.manager().setMute(true);
        fixture.manager().startCallRecord();
        QVERIFY(log.contains(QStringLiteral("hid send plugout cm = CID_MUTE_SET")));
        QVERIFY(log.contains(QStringLiteral("hid send plugout cm = CID_CALL_START")));
        QCOMPARE(fixture.dongle()->frames().size(), frames);
        QCOMPARE(fixture.finish(), QStringList());
    }

    void commandsBeforeTheOpenAreDropped()
    {
        // Plugged in but not open (PLUGIN): a command is dropped with its line, unwritten.
        ControllerFixture fixture;
        LogCapture log;
        fixture.manager().init();
        // The attempt made by init() has to fail before the dongle is attached, or it could meet
        // the dongle and blur the count of failures below.
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("open hid fail")); }, 3000));
        fixture.attach();
        for (const auto &device : fixture.dongle()->interfaces())
            device->setOpenable(false);
        fixture.feed(QStringLiteral("add"));
        QVERIFY(fixture.waitForStatus(E::PLUGIN, 3000));
        // The first failure is the one from init(), so the second shows that the arrival was
        // followed by an attempt of its own.
        QVERIFY(QTest::qWaitFor([&] { return count(log, QStringLiteral("open hid fail")) >= 2; }, 3000));
        QCOMPARE(int(fixture.model().status()), int(E::PLUGIN));
        fixture.manager().setMute(true);
        QVERIFY(log.contains(QStringLiteral("hid send plugout cm = CID_MUTE_SET")));
        // The two log lines stand for different ends: "plugout" means dropped before any write,
        // "err" means a write that failed. Only the first may appear here.
        QVERIFY(!log.contains(QStringLiteral("hid send err cm = CID_MUTE_SET")));
        QVERIFY(fixture.dongle()->frames().isEmpty());
        fixture.dongle()->unplug();
        fixture.feed(QStringLiteral("remove"));
        QVERIFY(fixture.waitForStatus(E::PLUGOUT, 3000));
        QCOMPARE(fixture.finish(), QStringList());
    }

    void noEarbudsAskForTheBroadcastStatusOnlyWhenNotRecording_data()
    {
        QTest::addColumn<int>("recordStatus");
        QTest::addColumn<int>("queries");
        QTest::newRow("idle") << int(E::RS_IDLE) << 1;
        QTest::newRow("call recording") << int(E::RS_CALL) << 0;
    }

    void noEarbudsAskForTheBroadcastStatusOnlyWhenNotRecording()
    {
        QFETCH(int, recordStatus);
        QFETCH(int, queries);
        ControllerFixture fixture;
        QVERIFY(fixture.plugInAndReadOut(true));
        // The family is known once the cloud's answer has been handled. Without this wait, that
        // answer could set the type to H23 after the test has set it to UNDETERMINED.
        QVERIFY(QTest::qWaitFor([&] { return HeadsetFamilyProvider::family() == 3; }, 5000));
        fixture.model().setRecordStatus(E::RecordStatus(recordStatus), false);
        const int before = fixture.dongle()->frames().size();
        // The earbuds' type becomes undetermined (their link went).
        fixture.model().connectDevice()->setEquipmentType(E::UNDETERMINED);
        // commandIds() has one id per frame, so mid(before) leaves just the commands sent since
        // the count was taken.
        const auto asked = [&] { return int(fixture.commandIds().mid(before).count(CID_QUERY_BLUETOOTH)); };
        if (queries > 0)
            QVERIFY(QTest::qWaitFor([&] { return asked() == queries; }, 3000));
        // With no query expected there is nothing to wait for, so this pause is what would reveal
        // one; in the idle case it would reveal a second.
        QTest::qWait(300);
        QCOMPARE(asked(), queries);
        fixture.model().setRecordStatus(E::RS_IDLE, false);
        QCOMPARE(fixture.finish(), QStringList());
    }

    void replugWithinTheSettleTimeNeverSetsPlugout()
    {
        ControllerFixture fixture;
        QVERIFY(fixture.plugInAndReadOut());
        fixture.dongle()->unplug();
        fixture.feed(QStringLiteral("remove"));
        // Half of the one-second settle time, so the removal is still pending when the dongle
        // returns.
        QTest::qWait(500);
        fixture.dongle()->replug();
        fixture.feed(QStringLiteral("add"));
        // Runs well past the moment at which the first removal would have settled, about 500 ms
        // after the replug, so a PLUGOUT that was not cancelled would be in the list below.
        QTest::qWait(1500);
        QCOMPARE(fixture.statuses(), (QList<int>{E::PLUGIN, E::OPENED, E::PLUGIN, E::OPENED}));
        // The dongle is the same object before and after, so its frames cover both read-outs: two
        // address queries mean the read-out started again.
        QCOMPARE(fixture.commandIds().count(CID_DONGLE_MAC), 2);
        QCOMPARE(fixture.finish(), QStringList());
    }

    void failedOpenIsRetriedEvery3000msOnlyWhilePlugin()
    {
        ControllerFixture fixture;
        LogCapture log;
        // Absent at the start: one attempt, no retries.
        fixture.manager().init();
        // The second call is deliberate: a repeated init() must not start another attempt.
        fixture.manager().init();
        QCOMPARE(count(log, QStringLiteral("open hid start")), 1);
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("open hid fail")); }, 3000));
        // Longer than the 3000 ms retry interval, so a retry without a plugged-in dongle would
        // raise the count.
        QTest::qWait(3300);
        QCOMPARE(count(log, QStringLiteral("open hid start")), 1);

        fixture.attach();
        for (const auto &device : fixture.dongle()->interfaces())
            device->setOpenable(false);
        QElapsedTimer clock;
        clock.start();
        fixture.feed(QStringLiteral("add"));
        QVERIFY(QTest::qWaitFor([&] { return count(log, QStringLiteral("open hid start")) == 3; }, 8000));
        // The re-open timer is coarse: Qt may fire it up to 5 % early.
        QVERIFY2(clock.elapsed() >= 2 * 2850 - 20, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(int(fixture.model().status()), int(E::PLUGIN));

        // The removal settles to PLUGOUT, which ends the attempts.
        fixture.dongle()->unplug();
        fixture.feed(QStringLiteral("remove"));
        QVERIFY(fixture.waitForStatus(E::PLUGOUT, 3000));
        const int attempts = count(log, QStringLiteral("open hid start"));
        // Again longer than one interval; a retry timer that survived PLUGOUT would fire within
        // this wait.
        QTest::qWait(3500);
        QCOMPARE(count(log, QStringLiteral("open hid start")), attempts);
        QCOMPARE(fixture.finish(), QStringList());
    }

    void reactionsToDongleReports()
    {
        ControllerFixture fixture;
        QVERIFY(fixture.plugInAndReadOut(true));
        QVERIFY(QTest::qWaitFor([&] { return HeadsetFamilyProvider::family() == 3; }, 5000));
        LogCapture log;
        const int before = fixture.dongle()->frames().size();

        // A call starting asks for the mute state; a call ending asks nothing.
        fixture.dongle()->push(SimDongle::dongleReport(CID_CALL_STATUS, SimDongleReadOut::attribute(1, "\x01")));
        // Value 01 in the attribute starts the call and 02, pushed next, ends it. Everything sent
        // since the count is compared, not just the last command.
        QVERIFY(QTest::qWaitFor([&] { return fixture.commandIds().mid(before) == QList<int>{CID_MUTE_GET}; }, 3000));
        fixture.dongle()->push(SimDongle::dongleReport(CID_CALL_STATUS, SimDongleReadOut::attribute(1, "\x02")));
        QVERIFY(QTest::qWaitFor([&] { return !fixture.model().calling(); }, 3000));

        // A confirmed noise-control change is read back with the frame the parser returns.
        fixture.dongle()->push(SimEarbuds::report(CID_HEADSET_DENOISE_MODE_SET_RESULT, QByteArray(1, '\0')));
        // This also proves that the end of the call asked nothing: a query sent for it would stand
        // between these two ids.
        QVERIFY(QTest::qWaitFor(
            [&] { return fixture.commandIds().mid(before) == QList<int>{CID_MUTE_GET, CID_HEADSET_DENOISE_MODE_GET}; },
            3000));

        // A failing write of that frame is logged with the frame.
        fixture.dongle()->commandInterface()->setWritesFail(true);
        fixture.dongle()->push(SimEarbuds::report(CID_HEADSET_DENOISE_MODE_SET_RESULT, QByteArray(1, '\0')));
        // The frame returned by the parser is logged as its bytes after "cmd =", while a command
        // called on the manager is logged by name after "cm =", as the next check shows.
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("hid send err cmd = 55 61 04 55 04 5a 54 00")); },
                                3000));
        fixture.manager().getMute();
        QVERIFY(log.contains(QStringLiteral("hid send err cm = CID_MUTE_GET")));
        fixture.dongle()->commandInterface()->setWritesFail(false);

        // Commands the model builds nothing for.
        fixture.model().connectDevice()->setEquipmentType(E::H21);
        fixture.manager().getHeadsetInfo();
        // Writes work again by now, so this line means that no frame was built, not that sending
        // one failed.
        QVERIFY(log.contains(QStringLiteral("hid send nothing cm = CID_HEADSET_INFO_GET")));
        QCOMPARE(fixture.finish(), QStringList());
    }

    void errorStatusesStopARecording_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("recordStatus");
        QTest::newRow("network error") << int(E::SPP_NET_ERR) << int(E::RS_IDLE);
        QTest::newRow("no stock") << int(E::SPP_NO_STOCK) << int(E::RS_IDLE);
        QTest::newRow("connection error") << int(E::SPP_CONN_ERR) << int(E::RS_IDLE);
        // The contrast to the three errors above: losing the earbuds leaves the call recording
        // running.
        QTest::newRow("earbuds gone") << int(E::SPP_DISCONNECTED) << int(E::RS_CALL);
    }

    void errorStatusesStopARecording()
    {
        QFETCH(int, status);
        QFETCH(int, recordStatus);
        ControllerFixture fixture;
        QVERIFY(fixture.plugInAndReadOut());
        fixture.model().setRecordStatus(E::RS_CALL, true);
        // Created after the recording was started, so the notices of that change are not among
        // those compared.
        QSignalSpy changes(&fixture.model(), &EquipmentModel::notifyPropertyIDChanged);
        fixture.model().setStatus(E::EquipmentStatus(status));
        QCOMPARE(int(fixture.model().recordStatus()), recordStatus);
        QList<int> ids;
        for (const QList<QVariant> &change : qAsConst(changes))
            ids << change.at(0).toInt();
        // The order matters to listeners: they hear that the recording has stopped before they
        // hear of the error status. When the recording goes on, STATUS is the only notice.
        if (recordStatus == E::RS_IDLE)
            QCOMPARE(ids, (QList<int>{E::RECORD_ENABLE, E::RECORD_STATUS, E::STATUS}));
        else
            QCOMPARE(ids, QList<int>{E::STATUS});
        QCOMPARE(fixture.finish(), QStringList());
    }

    void destroyedControllerLeavesNothingRunning()
    {
        int frames = 0;
        {
            ControllerFixture fixture;
            QVERIFY(fixture.plugInAndReadOut(true));
            QVERIFY(QTest::qWaitFor([&] { return HeadsetFamilyProvider::family() == 3; }, 5000));
            // The earbud read-out steps are pending, and a failed open is waiting for its retry.
            fixture.dongle()->push(SimDongleReadOut::linkReport(true));
            QVERIFY(fixture.waitForStatus(E::SPP_CONNECTED));
            for (const auto &device : fixture.dongle()->interfaces())
                device->setOpenable(false);
            // Setting PLUGIN by hand makes the controller try an open, which fails because the
            // interfaces were just made unopenable.
            fixture.model().setStatus(E::PLUGIN);
            // Long enough for that attempt, yet short of the 300 ms step, so later earbud queries
            // are normally still pending when finish() destroys the controller.
            QTest::qWait(100);
            frames = fixture.dongle()->frames().size();
            QCOMPARE(fixture.finish(), QStringList());
            // Outlasts both the last read-out step, due 1200 ms after the link, and the 3000 ms
            // retry. The dongle is still alive here, so a late write or open would be counted.
            QTest::qWait(3500);
            QCOMPARE(fixture.dongle()->frames().size(), frames);
            QCOMPARE(fixture.dongle()->commandInterface()->opensTotal(), 1);
        }
        // The family is process-wide, so a value left behind would leak into the next controller.
        QCOMPARE(HeadsetFamilyProvider::family(), 0);
        const QJsonArray devices = HttpService::baseParam().value(QStringLiteral("headset_info")).toArray();
        // QJsonArray::at() gives an undefined value when the index is out of range, so this passes
        // for an empty list as well as for an empty first entry.
        QCOMPARE(devices.at(0).toObject(), QJsonObject());
    }
};

NERBO_TEST_MAIN(TestVorxManager)
#include "tst_vorxmanager.moc"
