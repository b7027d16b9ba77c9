// The firmware module libvorx_ota.so, built on the flasher's test build, loaded by its full
// path and run against the simulated audio chip on the fake HID bus.

#include "OtaContainer.h"

#include "platform/ota/vorx_ota.h"
#include "support/TestMain.h"
#include "support/hid/FakeHidBus.h"
#include "support/hid/SimChip.h"

#include <QFile>
#include <QLibrary>

#include <cerrno>
#include <thread>

namespace {

// Collects what one run reports. The three lists grow together, so the same index in each belongs
// to the same report. Set chip before the run starts, because otaRecord() reads it on each call.
struct OtaReports
{
    QList<int> percents;
    QList<int> confirmedAt; // the chip's confirmed image id at each report
    QList<std::thread::id> threads;
    const SimChip *chip = nullptr;
    // Called from within the first report, once.
    std::function<void()> during;
};

// The progress callback given to the module; context is the OtaReports of that run.
void otaRecord(void *context, int percent)
{
    auto *reports = static_cast<OtaReports *>(context);
    reports->percents << percent;
    reports->confirmedAt << reports->chip->confirmedId();
    reports->threads << std::this_thread::get_id();
    if (reports->during) {
        // Taken out and cleared before the call, so it cannot run a second time. The explicit
        // nullptr is needed because a moved-from std::function is left in an unspecified state.
        auto during = std::move(reports->during);
        reports->during = nullptr;
        during();
    }
}

} // namespace

class TestVorxOta : public QObject
{
    Q_OBJECT

    QLibrary m_module{QStringLiteral(NERBO_OTA_ONFAKE_FOLDER "/libvorx_ota.so")};
    vorxOta_createInst_fn m_create = nullptr;
    addfilePath_fn m_add = nullptr;
    hidOtaProgress_fn m_run = nullptr;
    std::unique_ptr<SimChip> m_chip;

    // Returns an empty path if the file cannot be opened or written in full.
    QString writeFile(const QByteArray &bytes)
    {
        const QString path = TestEnvironment::freshFolder(QStringLiteral("ota")) + QStringLiteral("/fw.bin");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }
    // The encoded name is a temporary that lives until the end of the statement, so the pointer is
    // good for the duration of the call only.
    bool add(void *instance, const QByteArray &container)
    {
        return m_add(instance, QFile::encodeName(writeFile(container)).constData());
    }

private slots:
    void initTestCase()
    {
        // Must come before the resolve() calls; on failure the loader's own message is shown.
        QVERIFY2(m_module.load(), qPrintable(m_module.errorString()));
        m_create = reinterpret_cast<vorxOta_createInst_fn>(m_module.resolve(VORX_OTA_CREATE_INST));
        m_add = reinterpret_cast<addfilePath_fn>(m_module.resolve(VORX_OTA_ADD_FILE_PATH));
        m_run = reinterpret_cast<hidOtaProgress_fn>(m_module.resolve(VORX_OTA_PROGRESS));
        QVERIFY(m_create && m_add && m_run);
        // only the three functions leave the module, not the flasher's
        QVERIFY(!m_module.resolve("Add_Bin_File"));
        QVERIFY(!m_module.resolve("hid_open"));
    }
    void init()
    {
        FakeHidBus::instance().reset();
        m_chip = std::make_unique<SimChip>();
    }
    void cleanup()
    {
        // The chip goes first, so the bus is judged with nothing left on it. No open handle may
        // remain, which also holds the failed and refused runs to closing what they opened.
        m_chip.reset();
        QCOMPARE(FakeHidBus::instance().violations(), QStringList());
        QCOMPARE(FakeHidBus::instance().openHandles(), 0);
        FakeHidBus::instance().reset();
    }

    void aContainerReachesTheChipWithOneRisingPercentage()
    {
        // Ids with a gap, and different lengths and seeds, make images that are swapped, cut or
        // given the wrong id visible.
        const QList<OtaContainerImage> images{{0x01, otaImageBytes(300, 1)}, {0x02, otaImageBytes(1000, 2)},
                                               {0x05, otaImageBytes(2600, 3)}};
        void *instance = m_create();
        QVERIFY(instance);
        QVERIFY(add(instance, otaContainer(images)));
        OtaReports reports;
        reports.chip = m_chip.get();
        std::thread::id worker;
        std::thread run([&] {
            // Written on the worker and read only after join(), so no lock is needed.
            worker = std::this_thread::get_id();
            m_run(instance, &otaRecord, &reports);
        });
        run.join();

        const QList<SimChip::Image> flashed = m_chip->images();
        QCOMPARE(flashed.size(), images.size());
        for (int i = 0; i < images.size(); ++i) {
            QCOMPARE(flashed.at(i).id, images.at(i).id);
            QCOMPARE(flashed.at(i).flashed, images.at(i).bytes);
            QVERIFY(flashed.at(i).checked);
        }
        QCOMPARE(m_chip->confirmedId(), 0xFF);
        QVERIFY(m_chip->faults().isEmpty());

        QVERIFY(!reports.percents.isEmpty());
        // Strictly rising, so a percentage may not be reported twice either.
        for (int i = 1; i < reports.percents.size(); ++i)
            QVERIFY2(reports.percents.at(i) > reports.percents.at(i - 1), qPrintable(QString::number(i)));
        // each image counts for a third: its end is a third of the whole
        QVERIFY(reports.percents.contains(33));
        QVERIFY(reports.percents.contains(66));
        QCOMPARE(reports.percents.last(), 100);
        // The list holds at least 33, 66 and 100 by now, so the index is valid.
        QCOMPARE(reports.percents.at(reports.percents.size() - 2), 99);
        // 100 only once the chip confirmed the images
        for (int i = 0; i + 1 < reports.confirmedAt.size(); ++i)
            QCOMPARE(reports.confirmedAt.at(i), -1);
        QCOMPARE(reports.confirmedAt.last(), 0xFF);
        // Reports arrive on the thread that called the run function, so a caller running it on a
        // worker must expect its callback there.
        for (const std::thread::id &thread : reports.threads)
            QVERIFY(thread == worker);
    }

    void aChipFailingASegmentEndsShortOfHundred()
    {
        void *instance = m_create();
        QVERIFY(add(instance, otaContainer({{0x01, otaImageBytes(800, 4)}, {0x02, otaImageBytes(800, 5)}})));
        m_chip->setMismatches(1000);
        OtaReports reports;
        reports.chip = m_chip.get();
        m_run(instance, &otaRecord, &reports);
        // How far the run gets before it gives up is left open, so no report at all is fine too;
        // that case is tested first because last() needs an element.
        QVERIFY(reports.percents.isEmpty() || reports.percents.last() < 100);
        QCOMPARE(m_chip->confirmedId(), -1);
    }

    void aChipNodeRefusedToThisUserEndsTheRunShortOfHundred()
    {
        // As without the udev rule: the flasher cannot open the chip's node.
        void *instance = m_create();
        QVERIFY(add(instance, otaContainer({{0x01, otaImageBytes(300, 7)}})));
        // Set after the file was added, so only the run meets the error, not the reading of the
        // container.
        m_chip->chipInterface()->setOpenError(EACCES);
        OtaReports refused;
        refused.chip = m_chip.get();
        m_run(instance, &otaRecord, &refused);
        QVERIFY(refused.percents.isEmpty());
        QVERIFY(m_chip->requests().isEmpty());
        // A refused open does not count as an open.
        QCOMPARE(m_chip->chipInterface()->opensTotal(), 0);

        // Once the node may be opened, the same file is flashed.
        m_chip->chipInterface()->setOpenError(0);
        // No second add(): the instance keeps its file across a run that failed. The fresh
        // OtaReports holds the reports of the second run alone.
        OtaReports allowed;
        allowed.chip = m_chip.get();
        m_run(instance, &otaRecord, &allowed);
        QVERIFY(!allowed.percents.isEmpty());
        QCOMPARE(allowed.percents.last(), 100);
    }

    void refusedFilesAreNotFlashed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A count of zero and a 4-byte tail: complete in form, but with nothing to flash.
        QTest::newRow("no images") << QByteArray(8, '\0');
        // The whole container has 4 + 8 + 900 + 4 = 916 bytes. The first 400 keep the count, the
        // entry and 388 image bytes, while the entry still announces 900.
        QTest::newRow("cut off inside an image") << otaContainer({{0x01, otaImageBytes(900, 6)}}).left(400);
        // Two bytes, where the count alone takes four.
        QTest::newRow("shorter than the count") << QByteArray("\x01\x00", 2);
    }
    void refusedFilesAreNotFlashed()
    {
        QFETCH(QByteArray, bytes);
        void *instance = m_create();
        QVERIFY(!add(instance, bytes));
        QVERIFY(!m_add(instance, "/nonexistent/firmware.bin"));
        OtaReports reports;
        reports.chip = m_chip.get();
        // No file was accepted, so the run must return without a report and without a single
        // request to the chip.
        m_run(instance, &otaRecord, &reports);
        QVERIFY(reports.percents.isEmpty());
        QVERIFY(m_chip->requests().isEmpty());
    }

    void oneUpgradeAtATime()
    {
        void *instance = m_create();
        const QList<OtaContainerImage> images{{0x07, otaImageBytes(1200, 7)}};
        QVERIFY(add(instance, otaContainer(images)));
        OtaReports reports;
        reports.chip = m_chip.get();
        // Both start with values that fail the checks below, so the test cannot pass if the
        // callback never ran.
        bool addedDuring = true;
        int secondReports = -1;
        // Written before the run, so that the second thread has only the add call itself to make.
        const QString secondFile = writeFile(otaContainer({{0x09, otaImageBytes(500, 9)}}));
        reports.during = [&] {
            // a second upgrade or another file from another thread while this one runs:
            // refused at once (the running thread itself holds the module's run lock)
            std::thread other([&] {
                OtaReports second;
                second.chip = m_chip.get();
                m_run(instance, &otaRecord, &second);
                secondReports = second.percents.size();
                addedDuring = m_add(instance, QFile::encodeName(secondFile).constData());
            });
            // The first run waits inside its own report until the other thread is done, so the two
            // calls surely overlap. A module that made the second caller wait instead of refusing
            // it would hang here.
            other.join();
        };
        m_run(instance, &otaRecord, &reports);
        QCOMPARE(secondReports, 0);
        QVERIFY(!addedDuring);
        QCOMPARE(reports.percents.last(), 100);
        // One image, with the first file's bytes: nothing of the second file got through.
        QCOMPARE(m_chip->images().size(), 1);
        QCOMPARE(m_chip->images().first().flashed, images.first().bytes);
    }
};

NERBO_TEST_MAIN(TestVorxOta)
#include "tst_vorxota.moc"
