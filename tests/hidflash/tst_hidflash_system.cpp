/*
 * Checks the built library from outside: the names it exports, the loading of hidapi at run time,
 * and the answers of its calls when the wanted device is absent. The tests share no fixture, but
 * hostEnumeratesThroughTheSystemLibrary looks at the process's memory map before and after its
 * first hid call, so nothing in this program may load hidapi ahead of it. upgradeWithoutAChipFails
 * then goes through the firmware calls with no file loaded.
 */
#include "hidflash/hidflash.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>

// The shipped libhidflash.so as a host sees it: linked alone, on the system's hidapi. No
// chip is attached here, so every open takes the path of an absent device.
class TestHidflashSystem : public QObject
{
    Q_OBJECT

    static bool mapped(const char *library)
    {
        // A substring match on the mapped paths, so a name without its version suffix is enough.
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
    }

private slots:
    void exportsAreExactlyTheInterface()
    {
        QProcess nm;
        nm.start(QStringLiteral("nm"), {"-D", "--defined-only", QStringLiteral(HIDFLASH_LIBRARY_FILE)});
        QVERIFY(nm.waitForFinished(30000));
        QCOMPARE(nm.exitCode(), 0);
        QStringList names;
        for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // nm prints address, type and name, so a symbol line has three fields. The empty piece
            // after the last line end has one and is skipped.
            if (fields.size() == 3)
                names << QString::fromLatin1(fields.at(2));
        }
        names.sort();
        QStringList expected{"Add_Bin_File",
                             "Start_ota_update",
                             "hid_close",
                             "hid_enumerate",
                             "hid_error",
                             "hid_exit",
                             "hid_free_enumeration",
                             "hid_get_feature_report",
                             "hid_get_indexed_string",
                             "hid_get_manufacturer_string",
                             "hid_get_product_string",
                             "hid_get_serial_number_string",
                             "hid_init",
                             "hid_open",
                             "hid_open_path",
                             "hid_read",
                             "hid_read_timeout",
                             "hid_send_feature_report",
                             "hid_set_nonblocking",
                             "hid_write",
                             "hid_write_timeout"};
        // With both lists sorted, a missing export and an extra one both fail the comparison.
        expected.sort();
        QCOMPARE(names, expected);
    }

    void hostEnumeratesThroughTheSystemLibrary()
    {
        // Not linked: the library opens the system's hidapi when first used.
        QVERIFY(!mapped("libhidapi-hidraw"));
        QCOMPARE(hid_init(), 0);
        QVERIFY(mapped("libhidapi-hidraw"));

        int listed = 0;
        hid_device_info *list = hid_enumerate(0, 0);
        for (hid_device_info *info = list; info; info = info->next) {
            QVERIFY(info->path);
            ++listed;
        }
        hid_free_enumeration(list);
        // The machine may have hidraw devices of its own, so the count is checked against sysfs
        // and not against zero.
        const int nodes = QDir(QStringLiteral("/sys/class/hidraw")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        QCOMPARE(listed, nodes);
        if (listed == 0)
            QVERIFY(hid_error(nullptr) && *hid_error(nullptr));

        QVERIFY(!hid_open(0xBE57, 0x0201, 0xFF88, nullptr));
        QVERIFY(!hid_open(0xBE57, 0x0201, 0xFF88, L"QC0001"));
        QVERIFY(!hid_open_path("/dev/hidraw-none"));
        const unsigned char report[2] = {0xA0, 1};
        QCOMPARE(hid_write_timeout(nullptr, report, sizeof report, 10), -1);
        QCOMPARE(hid_write(nullptr, report, sizeof report), -1);
        QCOMPARE(hid_exit(), 0);
    }

    void upgradeWithoutAChipFails()
    {
        QVERIFY(!Add_Bin_File("/nonexistent/firmware.bin"));
        // With no container loaded the result is -2. An absent chip with a container loaded gives
        // -1, as missingChipFailsToOpen in the upgrade tests shows.
        QCOMPARE(Start_ota_update(0xBE57, 0x0201, nullptr, 0, 0, 0, nullptr), -2);
    }
};

NERBO_TEST_MAIN(TestHidflashSystem)
#include "tst_hidflash_system.moc"
