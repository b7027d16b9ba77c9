/*
 * Drives a DeviceMonitorWidget with hidraw events and checks the states it signals for one vendor
 * and product: 1 for an arrival, 2 for a removal, 0 once removals have been quiet for a second,
 * and -1 when the watch cannot start. The tests build udev-style text, parse it into properties
 * and feed these to the widget's own watcher, so no device has to be plugged in or pulled out. A
 * spy collects the emissions in order. startMonitor must come before the events, because nothing
 * is reported until the ids are set.
 */
#include "device/monitor/DeviceMonitorWidget.h"
#include "platform/udev/HidrawWatcher.h"
#include "support/TestMain.h"
#include "support/udev/HidrawFixtures.h"

#include <libudev.h>

#include <QElapsedTimer>
#include <QSignalSpy>

namespace {

using Properties = QMap<QString, QString>;

// A HID id reads bus:vendor:product.instance, so this one is vendor 0xBE57 and product 0x0201 on
// bus 0003.
const QString kDongle = QStringLiteral("0003:BE57:0201.0004");

Properties hidraw(const QString &action, const QString &hidId, int node = 3)
{
    return HidrawFixtures::parse(HidrawFixtures::dongleBlock(action, hidId, node, 3));
}

// Each spy entry is the argument list of one emission. Its first argument is the state, so the
// result shows which states were signalled and in what order.
QList<int> values(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &call : spy)
        out << call.at(0).toInt();
    return out;
}

// Every device udev knows on this machine, as an arrival of a hidraw interface at its path.
QList<Properties> machineDevicesAsArrivals()
{
    QList<Properties> out;
    udev *context = udev_new();
    if (!context)
        return out;
    udev_enumerate *enumeration = udev_enumerate_new(context);
    udev_enumerate_scan_devices(enumeration);
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration))
    {
        // The entry's name is the device's syspath. A device can vanish between the scan and this
        // lookup; it then yields null and is skipped.
        udev_device *device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (!device)
            continue;
        Properties properties = HidrawWatcher::properties(device);
        udev_device_unref(device);
        // An enumerated device carries no action, and with its real subsystem the event would be
        // ignored whatever its path. Overwriting both leaves the ids in the path to decide.
        properties.insert(QStringLiteral("ACTION"), QStringLiteral("add"));
        properties.insert(QStringLiteral("SUBSYSTEM"), QStringLiteral("hidraw"));
        out << properties;
    }
    // The list entries belong to the enumeration, so it can be released only after the loop.
    udev_enumerate_unref(enumeration);
    udev_unref(context);
    return out;
}

} // namespace

class TestDeviceMonitorWidget : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DeviceMonitorWidget> m_monitor;
    std::unique_ptr<QSignalSpy> m_spy;

    void feed(const Properties &properties) { m_monitor->watcher()->feed(properties); }

private slots:
    // Runs before every data row too, so ids, a running quiet time and recorded emissions do not
    // carry over.
    void init()
    {
        m_monitor = std::make_unique<DeviceMonitorWidget>();
        m_spy = std::make_unique<QSignalSpy>(m_monitor.get(), &DeviceMonitorWidget::sg_deviceChanged);
    }

    void cleanup()
    {
        // Reverse of the order in init: the spy goes while the widget it listens to still exists.
        m_spy.reset();
        m_monitor.reset();
    }

    void recordedEventsAreRead_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("product");

        QTest::newRow("dongle interface added")
            << HidrawFixtures::dongleBlock(QStringLiteral("add"), kDongle, 3, 3) << int(HidrawEvent::Added) << 0xBE57
            << 0x0201;
        QTest::newRow("dongle interface removed")
            << HidrawFixtures::dongleBlock(QStringLiteral("remove"), kDongle, 3, 3) << int(HidrawEvent::Removed)
            << 0xBE57 << 0x0201;
        QTest::newRow("ids in lower case") << HidrawFixtures::dongleBlock(QStringLiteral("add"),
                                                                        QStringLiteral("0003:be57:0201.000A"), 5, 3)
                                           << int(HidrawEvent::Added) << 0xBE57 << 0x0201;
        // The path holds matching ids, yet the event reads as None and both ids stay 0.
        QTest::newRow("change is no arrival")
            << HidrawFixtures::dongleBlock(QStringLiteral("change"), kDongle, 3, 3) << int(HidrawEvent::None) << 0
            << 0;
        QTest::newRow("other subsystem")
            << HidrawFixtures::dongleBlock(QStringLiteral("add"), kDongle, 3, 3).replace(
                   QStringLiteral("SUBSYSTEM=hidraw"), QStringLiteral("SUBSYSTEM=usb"))
            << int(HidrawEvent::None) << 0 << 0;
        // The node is called hidraw9, but no part of the path has the bus:vendor:product form, so
        // there are no ids to read.
        QTest::newRow("path without a HID device")
            << QStringLiteral("UDEV  [1.0] add /devices/virtual/misc/uhid (misc)\nACTION=add\n"
                              "DEVPATH=/devices/virtual/misc/hidraw9\nSUBSYSTEM=hidraw\n")
            << int(HidrawEvent::None) << 0 << 0;
    }

    void recordedEventsAreRead()
    {
        QFETCH(QString, block);
        QFETCH(int, kind);
        QFETCH(int, vendor);
        QFETCH(int, product);
        const HidrawEvent read = HidrawEvent::fromProperties(HidrawFixtures::parse(block));
        QCOMPARE(int(read.kind), kind);
        QCOMPARE(int(read.vendorId), vendor);
        QCOMPARE(int(read.productId), product);
    }

    void matchesTheIdsAsNumbers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("matches");
        QTest::newRow("upper case") << QStringLiteral("/devices/x/0003:BE57:0201.0004/hidraw/hidraw3") << true;
        QTest::newRow("lower case") << QStringLiteral("/devices/x/0003:be57:0201.0004/hidraw/hidraw3") << true;
        // Bus 0005 instead of 0003 still matches: only vendor and product are compared.
        QTest::newRow("bluetooth bus") << QStringLiteral("/devices/x/0005:BE57:0201.0001/hidraw/hidraw0") << true;
        QTest::newRow("other vendor") << QStringLiteral("/devices/x/0003:BE58:0201.0004/hidraw/hidraw3") << false;
        QTest::newRow("other product") << QStringLiteral("/devices/x/0003:BE57:0202.0004/hidraw/hidraw3") << false;
        QTest::newRow("ids only in a name") << QStringLiteral("/devices/x/BE57_0201/hidraw/hidraw3") << false;
    }

    void matchesTheIdsAsNumbers()
    {
        QFETCH(QString, path);
        QFETCH(bool, matches);
        // Without ids no path matches, not even those that do after startMonitor.
        QVERIFY(!m_monitor->matchDevice(path));
        m_monitor->startMonitor(QStringLiteral("BE57"), QStringLiteral("0201"));
        QCOMPARE(m_monitor->matchDevice(path), matches);
    }

    void nothingBeforeStartMonitor()
    {
        feed(hidraw(QStringLiteral("add"), kDongle));
        feed(hidraw(QStringLiteral("remove"), kDongle));
        // Longer than the one-second quiet time, so a delayed 0 after the removal would be seen as
        // well.
        QTest::qWait(1200);
        QCOMPARE(m_spy->count(), 0);
        QVERIFY(m_monitor->isHidden());
    }

    void eachInterfaceAtOnceThenOneSettledRemoval()
    {
        m_monitor->startMonitor(QStringLiteral("BE57"), QStringLiteral("0201"));
        QVERIFY(m_monitor->watcher()->isWatching());
        for (const Properties &arrival : HidrawFixtures::dongleInterfaces(QStringLiteral("add")))
            feed(arrival);
        QCOMPARE(values(*m_spy), (QList<int>{1, 1}));
        QElapsedTimer clock;
        // Stays -1 if no 0 is signalled, which fails the lower bound below.
        qint64 settled = -1;
        QObject timing; // the connection ends with this test
        connect(m_monitor.get(), &DeviceMonitorWidget::sg_deviceChanged, &timing, [&](int state) {
            if (state == 0)
                settled = clock.elapsed();
        });
        for (const Properties &removal : HidrawFixtures::dongleInterfaces(QStringLiteral("remove")))
            feed(removal);
        // Started after the last removal, so settled measures from there and not from the first
        // one.
        clock.start();
        // No event loop has run since the removals, so each 2 was emitted inside feed itself.
        QCOMPARE(values(*m_spy), (QList<int>{1, 1, 2, 2}));
        QVERIFY(QTest::qWaitFor([&] { return m_spy->count() == 5; }, 3000));
        // A second after the last removal, with room for a busy machine's scheduling only.
        QVERIFY2(settled >= 1000 && settled < 1300, qPrintable(QString::number(settled)));
        // Gives a second 0, one for each removed interface, time to show up.
        QTest::qWait(300);
        QCOMPARE(values(*m_spy), (QList<int>{1, 1, 2, 2, 0}));
    }

    // The removal at 0 ms would settle at 1000 ms. The arrival at 500 ms cancels that, and by 2000
    // ms there is still no 0.
    void arrivalStopsTheSettling()
    {
        m_monitor->startMonitor(QStringLiteral("BE57"), QStringLiteral("0201"));
        feed(hidraw(QStringLiteral("remove"), kDongle));
        QTest::qWait(500);
        feed(hidraw(QStringLiteral("add"), kDongle));
        QTest::qWait(1500);
        QCOMPARE(values(*m_spy), (QList<int>{2, 1}));
    }

    // Removals at 0 and 600 ms must settle at 1600 ms or later. If the second one did not restart
    // the quiet time, the 0 would come at about 1000 ms.
    void removalWhileSettlingRestartsTheQuietTime()
    {
        m_monitor->startMonitor(QStringLiteral("BE57"), QStringLiteral("0201"));
        QElapsedTimer clock;
        clock.start();
        feed(hidraw(QStringLiteral("remove"), kDongle));
        QTest::qWait(600);
        feed(hidraw(QStringLiteral("remove"), QStringLiteral("0003:BE57:0201.0005"), 4));
        QVERIFY(QTest::qWaitFor([&] { return m_spy->count() == 3; }, 3000));
        QVERIFY2(clock.elapsed() >= 1600, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(300);
        QCOMPARE(values(*m_spy), (QList<int>{2, 2, 0}));
    }

    // Each made-up event differs from the watched ids in one number, vendor or product. The
    // devices of the machine follow, so the test needs a machine without a real BE57:0201 device
    // attached.
    void otherDevicesGiveNothing()
    {
        m_monitor->startMonitor(QStringLiteral("BE57"), QStringLiteral("0201"));
        feed(hidraw(QStringLiteral("add"), QStringLiteral("0003:1234:0201.0007")));
        feed(hidraw(QStringLiteral("add"), QStringLiteral("0003:BE57:0301.0008")));
        feed(hidraw(QStringLiteral("remove"), QStringLiteral("0003:1234:0201.0007")));
        const QList<Properties> machine = machineDevicesAsArrivals();
        // With an empty list the loop below would pass without testing anything.
        QVERIFY(!machine.isEmpty());
        for (const Properties &device : machine)
            feed(device);
        QTest::qWait(1200);
        QCOMPARE(m_spy->count(), 0);
    }

    void watchThatCannotStartReportsMinusOne()
    {
        // The source has to be set before startMonitor, which opens the watch and signals the
        // failure before it returns.
        m_monitor->watcher()->setNetlinkSource("no such source");
        m_monitor->startMonitor(QStringLiteral("BE57"), QStringLiteral("0201"));
        QCOMPARE(values(*m_spy), QList<int>{-1});
        QVERIFY(!m_monitor->watcher()->isWatching());
        QVERIFY(!m_monitor->watcher()->error().isEmpty());
    }

    void realMonitorStarts()
    {
        HidrawWatcher watcher;
        QVERIFY2(watcher.start(), qPrintable(watcher.error()));
        QVERIFY(watcher.isWatching());
        // Starting a watcher that already runs succeeds again.
        QVERIFY(watcher.start());
    }
};

NERBO_TEST_MAIN(TestDeviceMonitorWidget)
#include "tst_devicemonitorwidget.moc"
