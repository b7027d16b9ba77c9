#include "RecordingFixture.h"

#include "core/paths/SystemConfig.h"
#include "device/equipment/EquipmentNamespace.h"
#include "hidImp.h"
#include "recording/UnfinishedRecords.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/LogCapture.h"
#include "support/SmallDisk.h"
#include "support/ToastRecorder.h"
#include "support/hid/FakeHidDevice.h"
#include "support/hid/SimDongleReadOut.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

using E = EquipmentNamespace;

namespace {

constexpr qint64 kDiskBytes = 8 * 1024 * 1024;
constexpr int kFramesBefore = 50; // one second
constexpr int kFramesAfter = 50;
const QString kDiskFull = QStringLiteral("2 Insufficient disk space. Retry after freeing up");

RowMap recordRow(const QString &id)
{
    return StoreFixture::rows(QStringLiteral("SELECT * FROM t_record WHERE ID = '%1'").arg(id)).value(0);
}

// The duration the stop logged for the recording, -1 when it logged none.
int loggedStopDuration(const LogCapture &log, const QString &id)
{
    const QRegularExpression line(QStringLiteral("Stop begin recordtype=3 recordid=%1 destruct=0 duration=(\\d+)").arg(id));
    for (const QString &message : log.messages()) {
        const QRegularExpressionMatch match = line.match(message);
        if (match.hasMatch())
            return match.captured(1).toInt();
    }
    return -1;
}

} // namespace

// A live scene recording whose disk fills while the simulated dongle streams: the audio
// folder, and in some cases the store's folder, on small file systems that are really full.
class TestRecordFullDisk : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SmallDisk> m_audioDisk;
    std::unique_ptr<SmallDisk> m_storeDisk;
    std::unique_ptr<Dbmanager> m_db;
    std::unique_ptr<RecordingFixture> m_fixture;
    QList<QByteArray> m_frames;

    RecordManager &manager() { return m_fixture->manager(); }
    VorxModel &model() { return m_fixture->model(); }

    void push(int from, int count)
    {
        for (int i = from; i < from + count; ++i)
            m_fixture->controller().dongle()->push(SimDongleReadOut::audioReport(true, m_frames.at(i)));
    }

private slots:
    void init()
    {
        if (!SmallDisk::available())
            QSKIP(qPrintable(SmallDisk::why()));
        m_audioDisk = std::make_unique<SmallDisk>();
        m_storeDisk = std::make_unique<SmallDisk>();
        QVERIFY2(m_audioDisk->mount(SystemConfig::audioPath(), kDiskBytes), qPrintable(m_audioDisk->error()));
        QVERIFY2(m_storeDisk->mount(SystemConfig::dbPath(), kDiskBytes), qPrintable(m_storeDisk->error()));
        m_db = StoreFixture::openFreshDatabase();
        QVERIFY(m_db);
        for (const QString &id : UnfinishedRecords::ids())
            UnfinishedRecords::markClosed(id);
        m_fixture = std::make_unique<RecordingFixture>();
        QVERIFY(m_fixture->controller().plugInAndReadOut());
        m_frames = ToneFrames::encode(kFramesBefore + kFramesAfter, 440, 8000);
    }
    void cleanup()
    {
        m_fixture.reset();
        if (m_db)
            StoreFixture::closeDatabase(m_db);
        m_audioDisk.reset();
        m_storeDisk.reset();
    }

    void aRecordingWhoseDiskFillsEndsWithWhatItsFilesHold_data()
    {
        QTest::addColumn<bool>("storeFull");
        QTest::newRow("the audio's disk full: the stop completes the row") << false;
        QTest::newRow("the store's disk full too: the next start completes the row") << true;
    }
    void aRecordingWhoseDiskFillsEndsWithWhatItsFilesHold()
    {
        QFETCH(bool, storeFull);
        ToastRecorder toasts;
        LogCapture log;
        model().setRecordStatus(E::RS_SCENE, true);
        QVERIFY(manager().isRecording());
        const QString id = manager().recordId();
        const QString micFile = manager().micFileName();
        push(0, kFramesBefore);
        QTRY_COMPARE(manager().durationMs(), kFramesBefore * 640 / 32);

        if (storeFull) {
            // An empty write-ahead log: the stop's row write needs new blocks.
            QVERIFY(StoreFixture::run({QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")}));
            QVERIFY(m_storeDisk->fill());
        }
        // Room for a few more frames, the last of them cut short.
        QVERIFY(m_audioDisk->fillLeaving(4096));
        push(kFramesBefore, kFramesAfter);
        QTRY_VERIFY_WITH_TIMEOUT(!manager().isRecording(), 10000);
        QCOMPARE(model().recordStatus(), E::RS_IDLE);
        QCOMPARE(toasts.lines().count(kDiskFull), 1);

        // The file keeps every frame written before the disk was full, in order.
        const QByteArray written = RecordingFixture::fileBytes(micFile);
        const QByteArray decoded = ToneFrames::decode(m_frames);
        QVERIFY2(written.size() > kFramesBefore * 640 && written.size() < decoded.size(),
                 qPrintable(QString::number(written.size())));
        QVERIFY(written == decoded.left(written.size()));
        // The clock stopped at what the file holds.
        QCOMPARE(loggedStopDuration(log, id), written.size() / 32);

        RowMap row = recordRow(id);
        if (storeFull) {
            QCOMPARE(row.value("DURATION"), QStringLiteral("0"));
            QCOMPARE(row.value("ENDTIME"), QString());
            QCOMPARE(UnfinishedRecords::ids(), QStringList{id});
            m_storeDisk->release();
            m_audioDisk->release();
            QCOMPARE(UnfinishedRecords::completeAll(), 1);
            row = recordRow(id);
        }
        QVERIFY(UnfinishedRecords::ids().isEmpty());
        QCOMPARE(row.value("FILESIZEMIC"), QString::number(written.size()));
        QCOMPARE(row.value("DURATION"), QString::number(written.size() / 32));
        QVERIFY(row.value("ENDTIME").toLongLong() >= id.toLongLong());

        // Frames the dongle still sends find the recording closed.
        push(0, 10);
        const auto device = m_fixture->controller().dongle()->commandInterface();
        QVERIFY(device->waitUntilNothingKept(hidImp::ReadTimeoutMs, 5000));
        QCoreApplication::processEvents();
        QCOMPARE(toasts.lines().count(kDiskFull), 1);
        QCOMPARE(RecordingFixture::fileBytes(micFile).size(), written.size());
    }

    // The reader holds the last frames until the stop by hand hands them over, while the
    // recording still runs; the full disk refuses them.
    void aStopByHandWhoseHeldFramesAreRefusedTellsOnce()
    {
        struct IntervalBack
        {
            ~IntervalBack() { hidImp::setDeliveryIntervalForTesting(hidImp::DeliveryIntervalMs); }
        } intervalBack;
        ToastRecorder toasts;
        model().setRecordStatus(E::RS_SCENE, true);
        QVERIFY(manager().isRecording());
        const QString id = manager().recordId();
        const QString micFile = manager().micFileName();
        push(0, kFramesBefore);
        QTRY_COMPARE(manager().durationMs(), kFramesBefore * 640 / 32);

        hidImp::setDeliveryIntervalForTesting(60000);
        QVERIFY(m_audioDisk->fill());
        push(kFramesBefore, 10);
        const auto device = m_fixture->controller().dongle()->commandInterface();
        QVERIFY(device->waitUntilReportsKept(5000));
        QCOMPARE(manager().durationMs(), kFramesBefore * 640 / 32);

        m_fixture->controller().manager().stopRecord();
        QVERIFY(!manager().isRecording());
        QCOMPARE(model().recordStatus(), E::RS_IDLE);
        QTRY_COMPARE(toasts.lines().count(kDiskFull), 1);
        // Whatever the stop queued has run: still one.
        QCoreApplication::processEvents();
        QCOMPARE(toasts.lines(), QStringList{kDiskFull});
        // The row keeps what the file holds: the frames before, and of the held ones only what
        // the last block of the file still took.
        const int written = RecordingFixture::fileBytes(micFile).size();
        QVERIFY2(written >= kFramesBefore * 640 && written < (kFramesBefore + 10) * 640,
                 qPrintable(QString::number(written)));
        QCOMPARE(recordRow(id).value("DURATION"), QString::number(written / 32));
    }

    // A call without the link: the microphone the echo job still holds (too little to pass
    // without a reference) is written by the stop by hand, once the recording has ended; the
    // full disk refuses it.
    void aCallsMicrophoneRefusedAtTheStopTellsOnce()
    {
        ToastRecorder toasts;
        model().setStatus(E::OPENED);
        model().setRecordStatus(E::RS_CALL, false);
        manager().start(0);
        QVERIFY(manager().isRecording());
        QVERIFY(m_audioDisk->fill());
        manager().onMicAudio(QByteArray(RecordManager::BypassBytes, '\x11'));
        QCoreApplication::processEvents();
        QVERIFY(toasts.lines().isEmpty());

        m_fixture->controller().manager().stopRecord();
        QVERIFY(!manager().isRecording());
        QTRY_COMPARE(toasts.lines().count(kDiskFull), 1);
        QCoreApplication::processEvents();
        QCOMPARE(toasts.lines(), QStringList{kDiskFull});
    }
};

NERBO_TEST_MAIN_WITH_SMALL_DISKS(TestRecordFullDisk)
#include "tst_recordfulldisk.moc"
