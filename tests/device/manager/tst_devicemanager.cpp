/*
 * Feeds plug states to DeviceManager and checks the commands it sends, its status, its signals and
 * its records. State 1 is an arrival, 2 an unsettled removal and 0 a settled one, after which the
 * controller enumerates again to see whether the dongle is really gone. The status is 0 at the
 * start, 1 once a dongle is enumerated and 3 once it has been read out. Each test builds its own
 * ManagerFixture and scripts the answers before calling arrive(). Results that come later are
 * awaited through frames, signals or log texts.
 */
#include "ManagerFixture.h"

#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/manager/DeviceManager.h"
#include "device/monitor/DeviceMonitorWidget.h"
#include "platform/udev/HidrawWatcher.h"
#include "device/record/ConnectDeviceCache.h"
#include "device/record/VorxInfo.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/hid/SimDongleReadOut.h"
#include "support/hid/SimEarbuds.h"
#include "support/hid/FakeHidBus.h"
#include "support/udev/HidrawFixtures.h"

#include <QSignalSpy>

namespace {

// Time allowed for an unwanted reaction to show up. That nothing happens raises no signal, so
// these tests can only wait and compare counts.
const int SettleMs = 400;

// Keeps the first occurrence of each id and so the order of first sending: {1, 2, 2, 3} becomes
// {1, 2, 3}.
QList<int> withoutRepeats(const QList<int> &ids)
{
    QList<int> out;
    for (int id : ids) {
        if (!out.contains(id))
            out.append(id);
    }
    return out;
}

} // namespace

// Plug handling, enumeration, open and teardown of the second controller on the fake
// hidapi, with the arrival states fed as the monitor sends them.
class TestDeviceManager : public QObject
{
    Q_OBJECT
private slots:
    // The serial's prefix alone decides the generation, and its case counts: "w12A0001" is treated
    // as first generation.
    void arrivalReadsTheDongleOut_data()
    {
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<bool>("vorx2");
        QTest::newRow("second generation") << QByteArray("W12A0001") << true;
        QTest::newRow("first generation") << QByteArray("A10B0001") << false;
        QTest::newRow("prefix in lower case") << QByteArray("w12A0001") << false;
    }

    // Follows one read-out from the plug state to the stored settings. The serial answer decides
    // isVorx2() and is what emits VorxUsingVorx2.
    void arrivalReadsTheDongleOut()
    {
        QFETCH(QByteArray, serial);
        QFETCH(bool, vorx2);
        ManagerFixture fixture(serial);
        // Command 6 is left unanswered, so the read-out stops there and no earbud traffic mixes
        // into the ids compared below.
        fixture.setBoundEarbuds(QByteArray(), false);
        // The spy has to exist before arrive(), or an emission during the arrival would be missed.
        QSignalSpy vorx2Spy(&fixture.manager(), &DeviceManager::VorxUsingVorx2);

        QVERIFY(fixture.arrive());
        QVERIFY(fixture.waitForDongleId(6));
        // This is the order of sending, not of number: the list (10) is asked for before the bound
        // address (6).
        QCOMPARE(withoutRepeats(fixture.dongleIds()), (QList<int>{1, 2, 3, 10, 6}));
        // Both times are those of the first sending. With 10 written at 40 ms and 6 at 345 ms the
        // gap is 305 ms and passes.
        QVERIFY2(fixture.dongleIdAt(6) - fixture.dongleIdAt(10) >= 290,
                 qPrintable(QStringLiteral("bound address asked %1 ms after the list")
                                .arg(fixture.dongleIdAt(6) - fixture.dongleIdAt(10))));
        QCOMPARE(fixture.manager().status(), 3);
        QCOMPARE(fixture.manager().isVorx2(), vorx2);
        QCOMPARE(vorx2Spy.count(), vorx2 ? 1 : 0);
        if (vorx2)
            QCOMPARE(vorx2Spy.constFirst().constFirst().toBool(), true);
        QVERIFY(fixture.manager().vorxInfo());
        QCOMPARE(fixture.manager().vorxInfo()->mac, ManagerFixture::DongleMac);
        // The serial differs from row to row, so here and in the settings below a value left by an
        // earlier row would not match.
        QCOMPARE(fixture.manager().vorxInfo()->sn, QString::fromLatin1(serial));
        QCOMPARE(fixture.manager().vorxInfo()->version, QStringLiteral("1.2.3"));
        VorxSetting *settings = VorxSetting::instance();
        QCOMPARE(settings->getCommonValue(QLatin1String(SettingKeys::VorxLastMac)), ManagerFixture::DongleMac);
        QCOMPARE(settings->getCommonValue(QLatin1String(SettingKeys::VorxLastSn)), QString::fromLatin1(serial));
        QCOMPARE(settings->getCommonValue(QLatin1String(SettingKeys::VorxLastVersion)), QStringLiteral("1.2.3"));

        // A second serial answer emits once more.
        fixture.dongle().push(SimDongle::dongleReport(2, SimDongleReadOut::attribute(1, serial)));
        // Each serial answer makes the controller ask for the version, so a second command 3 shows
        // that the pushed report was handled. Only then does the signal count mean anything, above
        // all where it must stay 0.
        QVERIFY(QTest::qWaitFor([&] { return fixture.dongleIds().count(3) == 2; }, 3000));
        QCOMPARE(vorx2Spy.count(), vorx2 ? 2 : 0);
    }

    // Connected entries move to the front and both groups keep their received order: a, b, c, d
    // with b and d connected becomes b, d, a, c. The signal comes once for the whole list, not
    // once per entry.
    void boundListPutsConnectedEntriesFirst()
    {
        ManagerFixture fixture;
        fixture.setBoundEarbuds(QByteArray(), false);
        fixture.setBoundList({ManagerFixture::listEntry(1, QByteArray("\x01\x01\x01\x01\x01\x01", 6), false, "a"),
                              ManagerFixture::listEntry(1, QByteArray("\x02\x02\x02\x02\x02\x02", 6), true, "b"),
                              ManagerFixture::listEntry(1, QByteArray("\x03\x03\x03\x03\x03\x03", 6), false, "c"),
                              ManagerFixture::listEntry(1, QByteArray("\x04\x04\x04\x04\x04\x04", 6), true, "d")});
        QSignalSpy listSpy(&fixture.manager(), &DeviceManager::vorxBindDeviceList);
        QVERIFY(fixture.arrive());
        QVERIFY(listSpy.wait(3000));
        QStringList names;
        for (const VorxBindDeviceListBean &entry : fixture.manager().bindDeviceList())
            names << entry.name;
        QCOMPARE(names, (QStringList{"b", "d", "a", "c"}));
        QCOMPARE(listSpy.count(), 1);
    }

    void repeatedStateActsNot()
    {
        ManagerFixture fixture;
        fixture.setBoundEarbuds(QByteArray(), false);
        LogCapture log;
        QVERIFY(fixture.arrive());
        const int opens = fixture.dongle().commandInterface()->opensTotal();
        // The same state twice in a row is dropped inside the call itself, which is why the log
        // can be checked without waiting.
        fixture.manager().onDeviceChanged(1);
        QVERIFY(log.contains(QStringLiteral("state is same, return")));
        QTest::qWait(SettleMs);
        QCOMPARE(fixture.dongle().commandInterface()->opensTotal(), opens);
        QCOMPARE(fixture.dongleIds().count(1), 1);
    }

    // Here the arrival is ignored because the dongle is already identified, not because the state
    // is a repeat.
    void arrivalWhileIdentifiedSendsNothing()
    {
        ManagerFixture fixture;
        fixture.setBoundEarbuds(QByteArray(), false);
        QVERIFY(fixture.arrive());
        QVERIFY(fixture.waitForDongleId(6));
        QCOMPARE(fixture.manager().status(), 3);
        // State 2 comes between the two arrivals so that the second 1 differs from the last state
        // and gets past the repeat check. The counts are taken after it, so they cover the second
        // arrival alone.
        fixture.manager().onDeviceChanged(2);
        const int frames = fixture.dongle().frames().size();
        const int opens = fixture.dongle().commandInterface()->opensTotal();
        fixture.manager().onDeviceChanged(1);
        QTest::qWait(SettleMs);
        QCOMPARE(fixture.dongle().frames().size(), frames);
        QCOMPARE(fixture.dongle().commandInterface()->opensTotal(), opens);
        QCOMPARE(fixture.manager().status(), 3);
    }

    // The status left behind depends on the generation: 1 after a second-generation dongle, 0
    // after a first-generation one. A dongle that is still listed keeps 3.
    void settledRemoval_data()
    {
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<int>("status");
        QTest::newRow("dongle still listed") << QByteArray("W12A0001") << false << 3;
        QTest::newRow("second generation gone") << QByteArray("W12A0001") << true << 1;
        QTest::newRow("first generation gone") << QByteArray("A10B0001") << true << 0;
    }

    void settledRemoval()
    {
        QFETCH(QByteArray, serial);
        QFETCH(bool, gone);
        QFETCH(int, status);
        ManagerFixture fixture(serial);
        fixture.setBoundEarbuds(QByteArray(), false);
        fixture.setBoundList({ManagerFixture::listEntry(1, QByteArray("\x01\x01\x01\x01\x01\x01", 6), true, "a")});
        QVERIFY(fixture.arrive());
        QVERIFY(fixture.waitForDongleId(6));
        // An earbud record from a battery report.
        fixture.manager().onHidResult(SimEarbuds::report(0x5504, QByteArray("\x02\x01\x40", 3)));
        // Both records are filled beforehand, so that finding them empty afterwards proves the
        // teardown cleared them.
        QVERIFY(fixture.manager().connectDevice());
        QCOMPARE(fixture.manager().bindDeviceList().size(), 1);

        // Capturing starts after the arrival, so that its own log lines cannot satisfy the wait
        // below.
        LogCapture log;
        QSignalSpy pulled(&fixture.manager(), &DeviceManager::vorxPullingOut);
        // The unplugging falls between the two states: the enumeration started by the settled
        // state 0 must already find the dongle missing.
        fixture.manager().onDeviceChanged(2);
        if (gone)
            fixture.dongle().unplug();
        fixture.manager().onDeviceChanged(0);
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QLatin1String(gone ? "enum fail" : "enum succ")); }, 3000));
        // The log text may appear before the controller has acted on the result, so the event loop
        // gets a little more time.
        QTest::qWait(50);
        QCOMPARE(pulled.count(), gone ? 1 : 0);
        QCOMPARE(fixture.manager().status(), status);
        QCOMPARE(fixture.manager().vorxInfo() == nullptr, gone);
        QCOMPARE(fixture.manager().connectDevice() == nullptr, gone);
        QCOMPARE(fixture.manager().bindDeviceList().isEmpty(), gone);
        // Teardown must close the handle; a dongle that is still there keeps its one handle and is
        // not opened a second time.
        QCOMPARE(fixture.dongle().commandInterface()->openHandles(), gone ? 0 : 1);

        // The normal handler is back and the removal handler gone: a later removal tears
        // down once, and no open follows it.
        if (!gone) {
            // The last state was 0, so another 0 alone would be dropped as a repeat. The 2 in
            // between makes it count.
            fixture.manager().onDeviceChanged(2);
            fixture.dongle().unplug();
            fixture.manager().onDeviceChanged(0);
            QVERIFY(pulled.wait(3000));
            QTest::qWait(100);
            QCOMPARE(pulled.count(), 1);
            // The log has run since before the first removal, so this covers both: neither finding
            // the dongle nor losing it opens anything.
            QVERIFY(!log.contains(QStringLiteral("open succ")));
        }
    }

    // The dongle is listed but refuses to open. The controller must end at status 0, send no
    // command and be ready for the same state again.
    void failedOpenLeavesTheStatus()
    {
        ManagerFixture fixture;
        fixture.setBoundEarbuds(QByteArray(), false);
        for (const auto &device : fixture.dongle().interfaces())
            device->setOpenable(false);
        LogCapture log;
        fixture.manager().onDeviceChanged(1);
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("open fail")); }, 3000));
        QCOMPARE(fixture.manager().status(), 0);
        QVERIFY(fixture.dongleIds().isEmpty());

        // The next arrival is handled again, and opens.
        for (const auto &device : fixture.dongle().interfaces())
            device->setOpenable(true);
        log.clear();
        QVERIFY(fixture.arrive());
        // The second arrival repeats state 1. That it is not dropped shows the failed open also
        // cleared the remembered state.
        QVERIFY(!log.contains(QStringLiteral("state is same, return")));
        // arrive() may return before the serial is handled, so the status can be 2 or already 3.
        QVERIFY(fixture.manager().status() >= 2);
    }

    // The send path depends on the status alone: at 0 a frame is dropped with a log line, from 1
    // on it is passed to the library.
    void sendPathDropsOnlyWithoutDongle()
    {
        ManagerFixture fixture;
        LogCapture log;
        fixture.manager().sendMsg(QByteArray(64, '\x55'));
        QVERIFY(log.contains(QStringLiteral("device out, return")));

        // Enumerated, not yet open: the frame goes to the library.
        log.clear();
        // Calling the enumeration result directly stops at status 1. It is checked before the
        // event loop runs, since the open that follows would raise it.
        fixture.manager().onEnumDevices(true);
        QCOMPARE(fixture.manager().status(), 1);
        fixture.manager().sendMsg(QByteArray(64, '\x55'));
        QVERIFY(!log.contains(QStringLiteral("device out, return")));
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("open succ")); }, 3000));
    }

    // Covers the whole chain from udev event to teardown, with the states produced by the monitor
    // and not by the test.
    void monitorEventsDriveThePlugHandling()
    {
        ManagerFixture fixture;
        fixture.setBoundEarbuds(QByteArray(), false);
        DeviceMonitorWidget *monitor = fixture.manager().monitor();
        QVERIFY(monitor);
        monitor->startMonitor(QStringLiteral("BE57"), QStringLiteral("0201"));
        LogCapture log;
        QSignalSpy pulled(&fixture.manager(), &DeviceManager::vorxPullingOut);

        // Both interfaces arrive: one arrival state, then a repeated one.
        for (const auto &event : HidrawFixtures::dongleInterfaces(QStringLiteral("add")))
            monitor->watcher()->feed(event);
        // The second interface's event gives the same state as the first, so it is dropped and the
        // address is asked for only once.
        QVERIFY(log.contains(QStringLiteral("state is same, return")));
        QVERIFY(fixture.waitForDongleId(6));
        QCOMPARE(fixture.dongleIds().count(1), 1);

        // Unplugged: removal states, and once settled the dongle is found gone.
        fixture.dongle().unplug();
        // The dongle was unplugged before these events, so the enumeration after settling cannot
        // find it.
        for (const auto &event : HidrawFixtures::dongleInterfaces(QStringLiteral("remove")))
            monitor->watcher()->feed(event);
        // The settled state comes only after the monitor's own interval, so that is added to the
        // usual three seconds.
        QVERIFY(pulled.wait(DeviceMonitorWidget::SettleIntervalMs + 3000));
        QTest::qWait(100);
        // Two removal events lead to one teardown; the wait before this gives a second signal time
        // to appear.
        QCOMPARE(pulled.count(), 1);
        QVERIFY(!fixture.manager().vorxInfo());
        // The fixture's default serial starts with W12, hence 1 as for the second generation in
        // settledRemoval().
        QCOMPARE(fixture.manager().status(), 1);
    }

    // The comparison at the end covers misuse up to that point. Misuse during the deletion itself
    // is reported by the fixture's destructor.
    void destroyedWhileOpen()
    {
        ManagerFixture fixture;
        fixture.setBoundEarbuds(QByteArray(), false);
        QVERIFY(fixture.arrive());
        QVERIFY(fixture.waitForDongleId(6));
        // The fixture deletes the controller with the dongle open and a timer pending;
        // the sanitizers and the fake hidapi check what is left.
        QCOMPARE(FakeHidBus::instance().violations(), QStringList());
    }
};

NERBO_TEST_MAIN(TestDeviceManager)
#include "tst_devicemanager.moc"
