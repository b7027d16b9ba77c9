/*
 * Drives the fake hidapi and the simulated dongle through the plain hidapi calls, to pin down the
 * behaviour that the library's own tests rely on. Devices are registered on the one shared
 * FakeHidBus, opened by path, and then fed with reports, errors or unplugging from the device side
 * while the test reads and writes through the handle. The bus also counts open lists and records
 * misuse, so each case starts and ends with a reset.
 */
#include "support/TestMain.h"
#include "support/hid/FakeHidBus.h"
#include "support/hid/FakeHidDevice.h"
#include "support/hid/SimDongle.h"

#include <hidapi.h>

#include <QElapsedTimer>

#include <thread>

namespace {

// Only reads the list, which the caller must still free. A null list gives no paths.
QStringList listedPaths(hid_device_info *list)
{
    QStringList paths;
    for (hid_device_info *info = list; info; info = info->next)
        paths.append(QString::fromLatin1(info->path));
    return paths;
}

// The interface number is also put into the product string, so a test can tell that an entry's
// fields belong together.
std::shared_ptr<FakeHidDevice> addDevice(unsigned short vendor, unsigned short product, const char *path,
                                         int interfaceNumber = 0)
{
    FakeHidDevice::Identity identity;
    identity.path = path;
    identity.vendorId = vendor;
    identity.productId = product;
    identity.product = QStringLiteral("Interface %1").arg(interfaceNumber);
    identity.interfaceNumber = interfaceNumber;
    return FakeHidBus::instance().add(identity);
}

} // namespace

// The test kit's fake hidapi and simulated dongle, used directly through the hidapi functions.
class TestFakeHidApi : public QObject
{
    Q_OBJECT
private slots:
    // The bus outlives the test object, so devices left by one case would otherwise show up in the
    // next.
    void init() { FakeHidBus::instance().reset(); }
    void cleanup() { FakeHidBus::instance().reset(); }

    void enumerateFiltersByIds_data()
    {
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("product");
        QTest::addColumn<QStringList>("paths");
        // An id of 0 matches every device, as in hidapi itself.
        QTest::newRow("any") << 0 << 0 << QStringList{"/dev/a", "/dev/b", "/dev/c"};
        QTest::newRow("vendor only") << 0x1111 << 0 << QStringList{"/dev/a", "/dev/b"};
        QTest::newRow("product only") << 0 << 0x2222 << QStringList{"/dev/a", "/dev/c"};
        QTest::newRow("both") << 0x1111 << 0x3333 << QStringList{"/dev/b"};
        QTest::newRow("none") << 0x5555 << 0 << QStringList{};
    }

    void enumerateFiltersByIds()
    {
        QFETCH(int, vendor);
        QFETCH(int, product);
        QFETCH(QStringList, paths);
        // The devices are added in the order in which the rows list their paths, because the
        // comparison depends on order.
        addDevice(0x1111, 0x2222, "/dev/a", 1);
        addDevice(0x1111, 0x3333, "/dev/b", 2);
        addDevice(0x4444, 0x2222, "/dev/c", 3);
        hid_device_info *list = hid_enumerate(static_cast<unsigned short>(vendor), static_cast<unsigned short>(product));
        QCOMPARE(listedPaths(list), paths);
        // A search without a match returns a null list and leaves its reason in the global error
        // text, which is read with a null handle.
        if (!list)
            QVERIFY(QString::fromWCharArray(hid_error(nullptr)).contains(QLatin1String("No HID devices")));
        for (hid_device_info *info = list; info; info = info->next)
            QCOMPARE(QString::fromWCharArray(info->product_string), QStringLiteral("Interface %1").arg(info->interface_number));
        // A null list does not count as outstanding, so only a real one has to be balanced by the
        // free below.
        QCOMPARE(FakeHidBus::instance().outstandingEnumerations(), list ? 1 : 0);
        hid_free_enumeration(list);
        QCOMPARE(FakeHidBus::instance().outstandingEnumerations(), 0);
    }

    void readsFollowHidrawSemantics()
    {
        const auto device = addDevice(0x1111, 0x2222, "/dev/a");
        hid_device *handle = hid_open_path("/dev/a");
        QVERIFY(handle);
        QCOMPARE(QString::fromWCharArray(hid_get_device_info(handle)->product_string), QStringLiteral("Interface 0"));
        unsigned char buffer[64] = {};

        QElapsedTimer timer;
        timer.start();
        // A read that times out returns 0, which sets it apart from an error, reported as -1.
        QCOMPARE(hid_read_timeout(handle, buffer, sizeof buffer, 40), 0);
        // The limit lies a little under the 40 ms asked for, to allow for timer rounding.
        QVERIFY(timer.elapsed() >= 35);

        QCOMPARE(hid_set_nonblocking(handle, 1), 0);
        timer.restart();
        QCOMPARE(hid_read(handle, buffer, sizeof buffer), 0);
        QVERIFY(timer.elapsed() < 30);

        device->pushReport(QByteArray::fromHex("0102030405"));
        QCOMPARE(hid_read_timeout(handle, buffer, 3, 0), 3); // cut to the buffer
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), 3), QByteArray::fromHex("010203"));

        device->pushReadError();
        // One read consumes a whole report: of 01 02 03 04 05 the first three bytes were returned,
        // and the next read meets the error, not the remaining 04 05.
        QCOMPARE(hid_read_timeout(handle, buffer, sizeof buffer, 0), -1);

        // A blocking read waits for the next report, however long it takes.
        QCOMPARE(hid_set_nonblocking(handle, 0), 0);
        // The lambda holds its own shared pointer to the device. The delay gives the read below
        // time to start before there is anything to return.
        std::thread sender([device] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            device->pushReport(QByteArray::fromHex("aa"));
        });
        QCOMPARE(hid_read(handle, buffer, sizeof buffer), 1);
        sender.join();
        QCOMPARE(buffer[0], 0xaa);
        hid_close(handle);
        QCOMPARE(device->openHandles(), 0);
        // A pushed read error is normal device behaviour and does not count as misuse.
        QVERIFY(FakeHidBus::instance().violations().isEmpty());
    }

    void unpluggedInterfaceFailsAtOnce()
    {
        const auto device = addDevice(0x1111, 0x2222, "/dev/a");
        hid_device *handle = hid_open_path("/dev/a");
        QVERIFY(handle);
        // The handle stays open across the unplugging, so both new opens and calls on an old
        // handle are covered.
        device->unplug();
        hid_device_info *list = hid_enumerate(0x1111, 0x2222);
        QVERIFY(!list);
        QVERIFY(!hid_open_path("/dev/a"));
        unsigned char buffer[64] = {};
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(hid_read_timeout(handle, buffer, sizeof buffer, 1000), -1);
        // The read was allowed 1000 ms, so coming back in under 500 shows that it failed at once
        // and did not run into its time-out.
        QVERIFY(timer.elapsed() < 500);
        QCOMPARE(hid_write(handle, buffer, sizeof buffer), -1);
        // A handle to an unplugged device must still be closed by its holder.
        hid_close(handle);

        device->replug();
        list = hid_enumerate(0x1111, 0x2222);
        QCOMPARE(listedPaths(list), QStringList{"/dev/a"});
        hid_free_enumeration(list);
    }

    // Three misuses are expected: a read on a closed handle, a second close of it, and freeing a
    // list entry that hid_enumerate() never returned. They are recorded and do not stop the test,
    // so the count can be checked afterwards.
    void misuseIsRecorded()
    {
        addDevice(0x1111, 0x2222, "/dev/a");
        hid_device *handle = hid_open_path("/dev/a");
        QVERIFY(handle);
        hid_close(handle);
        unsigned char buffer[64] = {};
        QCOMPARE(hid_read_timeout(handle, buffer, sizeof buffer, 0), -1);
        hid_close(handle);
        hid_device_info stray{};
        hid_free_enumeration(&stray);
        QCOMPARE(FakeHidBus::instance().violations().size(), 3);
        FakeHidBus::instance().reset();
        QVERIFY(FakeHidBus::instance().violations().isEmpty());
    }

    void simulatedDongleTakesTheProbeAndAnswersFrames()
    {
        // Creates two interfaces, of which the one at index 1 takes the commands.
        SimDongle dongle(2, 1);
        const QByteArray answer = SimDongle::dongleReport(0x01, QByteArray::fromHex("0401aabbcc"));
        // After 02 60 come 05, the length of the payload, the command 01 and the five payload
        // bytes 04 01 aa bb cc; zeros fill the rest up to 64. fromHex() skips the space.
        QCOMPARE(answer, QByteArray::fromHex("0260050104 01aabbcc").leftJustified(64, '\0'));
        dongle.onCommand(0x01, [answer](const QByteArray &) { return QList<QByteArray>{answer}; });
        // Takes frames that no command handler matches. It returns only four bytes, and the dongle
        // pads them to a full report.
        dongle.onOtherFrame([](const QByteArray &frame) { return QList<QByteArray>{frame.left(4)}; });

        hid_device_info *list = hid_enumerate(SimDongle::VendorId, SimDongle::ProductId);
        const QStringList paths = listedPaths(list);
        hid_free_enumeration(list);
        QCOMPARE(paths.size(), 2);
        hid_device *other = hid_open_path(qPrintable(paths.at(0)));
        hid_device *command = hid_open_path(qPrintable(paths.at(1)));
        QVERIFY(other && command);

        QByteArray probe(64, '\0');
        probe[0] = 0x55;
        const auto bytes = [](const QByteArray &a) { return reinterpret_cast<const unsigned char *>(a.constData()); };
        // The other interface refuses the write, and so does the command interface for 63 bytes,
        // so only one of the three attempts counts as a probe.
        QCOMPARE(hid_write(other, bytes(probe), 64), -1);
        QCOMPARE(hid_write(command, bytes(probe), 64), 64);
        QCOMPARE(hid_write(command, bytes(probe), 63), -1);
        QCOMPARE(dongle.probes(), 1);
        // A probe is counted separately and never appears among the frames.
        QVERIFY(dongle.frames().isEmpty());

        const QByteArray frame = QByteArray::fromHex("55600301").leftJustified(64, '\0');
        QCOMPARE(hid_write(command, bytes(frame), 64), 64);
        unsigned char buffer[64] = {};
        // A time-out of 0 is enough, because the answer is already queued when hid_write()
        // returns.
        QCOMPARE(hid_read_timeout(command, buffer, 64, 0), 64);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), 64), answer);

        // The second byte is 61 and not 60, so this frame goes to the onOtherFrame() handler.
        const QByteArray relayed = QByteArray::fromHex("556108ff0100").leftJustified(64, '\0');
        QCOMPARE(hid_write(command, bytes(relayed), 64), 64);
        QCOMPARE(hid_read_timeout(command, buffer, 64, 0), 64);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), 64), SimDongle::padded(relayed.left(4)));
        QCOMPARE(dongle.frames(), (QList<QByteArray>{frame, relayed}));

        hid_close(other);
        hid_close(command);
        // The two refused writes above are not misuse either, so the list must still be empty.
        QVERIFY(FakeHidBus::instance().violations().isEmpty());
    }
};

NERBO_TEST_MAIN(TestFakeHidApi)
#include "tst_fakehidapi.moc"
