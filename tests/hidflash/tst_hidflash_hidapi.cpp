/*
 * Drives the hid_ functions of libhidflash against fake interfaces and checks return values,
 * printed text and what reached the device. Each test plugs its interfaces in through
 * FakeBus::add(), opens one by ids or path and closes it again, since cleanup() fails on any
 * handle left open. Console output is gathered in m_printed by a sink that init() installs, and
 * printed() reads it under the same lock.
 */
#include "Console.h"
#include "FakeBus.h"
#include "hidflash/hidflash.h"
#include "support/TestMain.h"

#include <mutex>

// libhidflash's hidapi functions on the fake bus, as a host calls them.
class TestHidflashHidapi : public QObject
{
    Q_OBJECT

    std::mutex m_lock;
    QString m_printed;

    QString printed()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_printed;
    }

private slots:
    void init()
    {
        FakeBus::reset();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_printed.clear();
        }
        hidflash::Console::setSinkForTesting([this](hidflash::Console::Stream, const std::string &text) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_printed += QString::fromStdString(text);
        });
    }

    // Takes the bus's findings before resetting it and checks them last, as a failed check returns
    // at once and would leave the sink and the interfaces in place for the next test.
    void cleanup()
    {
        hidflash::Console::setSinkForTesting(nullptr);
        const QStringList violations = FakeBus::violations();
        const int open = FakeBus::openHandles();
        FakeBus::reset();
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join('\n')));
        QCOMPARE(open, 0);
    }

    void openPicksTheInterface_data()
    {
        QTest::addColumn<int>("usagePage");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("opened"); // index of the interface, -1 for none
        QTest::newRow("usage page of the second interface") << 0xFF88 << QString() << 1;
        QTest::newRow("usage page of the first interface") << 0xFF00 << QString() << 0;
        QTest::newRow("usage page nobody has") << 0x0001 << QString() << -1;
        // A serial number replaces the usage page as the criterion: B-2 is opened although no
        // interface with this product id has usage page 0x0001.
        QTest::newRow("serial number, usage page ignored") << 0x0001 << "B-2" << 2;
        QTest::newRow("serial number nobody has") << 0xFF88 << "C-3" << -1;
    }

    // The second and third interfaces share usage page 0xFF88, so index 1 shows that the first
    // match in plug order is taken. The fourth has usage page 0x0001 and serial C-3 but another
    // product id, so the two rows asking for those must open nothing.
    void openPicksTheInterface()
    {
        QFETCH(int, usagePage);
        QFETCH(QString, serial);
        QFETCH(int, opened);
        const QList<QByteArray> paths{FakeBus::add({0xBE57, 0x0201, 0xFF00, "A-1", 64}),
                                      FakeBus::add({0xBE57, 0x0201, 0xFF88, "A-1", 64}),
                                      FakeBus::add({0xBE57, 0x0201, 0xFF88, "B-2", 64}),
                                      FakeBus::add({0xBE57, 0x0202, 0x0001, "C-3", 64})};
        const std::wstring wide = serial.toStdWString();
        QCOMPARE(hid_init(), 0);
        hid_device *device = hid_open(0xBE57, 0x0201, quint16(usagePage), serial.isEmpty() ? nullptr : wide.c_str());
        QCOMPARE(device != nullptr, opened >= 0);
        // Counts opens on every interface, so trying one and closing it again would fail here even
        // if the right one is returned in the end.
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(FakeBus::opensTotal(paths.at(i)), i == opened ? 1 : 0);
        // The usage page is printed, in decimal, only when no serial number is given: 0xFF88
        // appears as 65416.
        QCOMPARE(printed().contains(QStringLiteral("usage_page is :  %1\n").arg(usagePage)), serial.isEmpty());
        // Rows that open nothing pass null here, so hid_close has to accept it.
        hid_close(device);
    }

    // hid_write reports the 4 bytes it was given and does not count up to the report length of 33.
    // The printed text is compared exactly, so its wording, double spaces and line order are part
    // of what is tested.
    void writePrintsWhatItDid()
    {
        const QByteArray path = FakeBus::add({0xBE57, 0x0201, 0xFF88, QString(), 33});
        hid_device *device = hid_open_path(path.constData());
        QVERIFY(device);
        const unsigned char report[4] = {0, 1, 2, 3};
        QCOMPARE(hid_write(device, report, sizeof report), 4);
        QCOMPARE(printed(), QStringLiteral("output_report_length:  33\nWriteFile:  4\nGetOverlappedResult:  4\n"));
        FakeBus::setWritesFail(path, true);
        QCOMPARE(hid_write(device, report, sizeof report), -1);
        QVERIFY(printed().endsWith("WriteFile:  -1\nGetOverlappedResult:  0\n"));
        hid_close(device);
    }

    // Unlike hid_write, this call fills the report up to the interface's output length and returns
    // that: 4 bytes become 33, the last 29 of them zero.
    void writeTimeoutPadsAndRecordsItsError()
    {
        const QByteArray path = FakeBus::add({0xBE57, 0x0201, 0xFF88, QString(), 33});
        hid_device *device = hid_open_path(path.constData());
        QVERIFY(device);
        const unsigned char report[4] = {0, 1, 2, 3};
        QCOMPARE(hid_write_timeout(device, report, sizeof report, 100), 33);
        // The explicit length 4 is needed because the report starts with a zero byte, which would
        // otherwise end the literal. value(0) gives an empty array if nothing was written, so the
        // comparison fails instead of reading past the list.
        QCOMPARE(FakeBus::writes(path).value(0), QByteArray("\0\1\2\3", 4).leftJustified(33, '\0'));

        FakeBus::setWritesFail(path, true);
        QCOMPARE(hid_write_timeout(device, report, sizeof report, 100), -1);
        QCOMPARE(QString::fromWCharArray(hid_error(device)), QStringLiteral("hid_write: Broken pipe"));
        // The next call on the device replaces the error.
        FakeBus::setWritesFail(path, false);
        QCOMPARE(hid_write_timeout(device, report, sizeof report, 100), 33);
        QCOMPARE(QString::fromWCharArray(hid_error(device)), QStringLiteral("Success"));
        QCOMPARE(hid_write_timeout(nullptr, report, sizeof report, 100), -1);
        hid_close(device);
    }

    void listsAndStringsPassThrough()
    {
        FakeBus::add({0xBE57, 0x0201, 0xFF88, "S-9", 64});
        hid_device_info *list = hid_enumerate(0xBE57, 0x0201);
        QVERIFY(list);
        QCOMPARE(list->usage_page, quint16(0xFF88));
        QCOMPARE(QString::fromWCharArray(list->serial_number), QStringLiteral("S-9"));
        QVERIFY(!list->next);
        // The path belongs to the list, so the device is opened before the list is freed.
        hid_device *device = hid_open_path(list->path);
        hid_free_enumeration(list);
        QVERIFY(device);
        wchar_t text[16];
        QCOMPARE(hid_get_serial_number_string(device, text, 16), 0);
        QCOMPARE(QString::fromWCharArray(text), QStringLiteral("S-9"));
        QCOMPARE(hid_set_nonblocking(device, 1), 0);
        unsigned char in[64];
        // With non-blocking mode set and no report waiting, a read returns 0 at once, which is not
        // an error.
        QCOMPARE(hid_read(device, in, sizeof in), 0);
        const unsigned char feature[3] = {0xA0, 1, 2};
        QCOMPARE(hid_send_feature_report(device, feature, sizeof feature), 3);
        // Byte 0 names the report to fetch, and the zeros behind it make sure that the 2 checked
        // below comes from the device.
        unsigned char back[3] = {0xA0, 0, 0};
        QCOMPARE(hid_get_feature_report(device, back, sizeof back), 3);
        QCOMPARE(back[2], quint8(2));
        hid_close(device);
        QCOMPARE(hid_exit(), 0);
    }
};

NERBO_TEST_MAIN(TestHidflashHidapi)
#include "tst_hidflash_hidapi.moc"
