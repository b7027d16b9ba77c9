#include "RecordingFixture.h"

#include "core/paths/SystemConfig.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/protocol/CommandIdNamespace.h"
#include "recording/UnfinishedRecords.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/SmallDisk.h"
#include "support/ToastRecorder.h"
#include "support/hid/SimDongleReadOut.h"

#include <QDir>
#include <QSignalSpy>

#include <memory>

using E = EquipmentNamespace;
using namespace CommandIdNamespace;

namespace {

constexpr qint64 kDiskBytes = 8 * 1024 * 1024;
constexpr qint64 kPlentyFree = qint64(64) * 1024 * 1024 * 1024;
const QString kDiskFull = QStringLiteral("2 Insufficient disk space. Retry after freeing up");
const QString kNotWritable =
    QStringLiteral("2 Recording folder cannot be written. Retry after checking its permissions");

// The dongle commands that start a recording on it, from index from on.
QList<int> startCommands(const QList<int> &ids, int from)
{
    static const QList<int> starts{CID_CALL_START, CID_SCENE_START, CID_CAPTIONS_START, CID_MUSIC_REGISTER};
    QList<int> out;
    for (int i = from; i < ids.size(); ++i) {
        if (starts.contains(ids.at(i)))
            out << ids.at(i);
    }
    return out;
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

} // namespace

// A recording asked for on a folder that takes no new file: from the screen, during a call,
// and by the dongle once its prompt tone played. Nothing starts and the user is told why.
class TestRecordStartRefused : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SmallDisk> m_audioDisk;
    std::unique_ptr<Dbmanager> m_db;
    std::unique_ptr<RecordingFixture> m_fixture;

    RecordManager &manager() { return m_fixture->manager(); }
    VorxModel &model() { return m_fixture->model(); }
    VorxManager &controller() { return m_fixture->controller().manager(); }

private slots:
    void init()
    {
        if (!SmallDisk::available())
            QSKIP(qPrintable(SmallDisk::why()));
        m_db = StoreFixture::openFreshDatabase();
        QVERIFY(m_db);
        for (const QString &id : UnfinishedRecords::ids())
            UnfinishedRecords::markClosed(id);
        SystemConfig::setPlaytipEnable(false);
    }
    void cleanup()
    {
        m_fixture.reset();
        if (m_db)
            StoreFixture::closeDatabase(m_db);
        m_audioDisk.reset();
        SystemConfig::setPlaytipEnable(false);
    }

    void aStartWhoseFilesCannotBeMadeIsRefused_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("toast");

        QTest::newRow("read-only folder, a live scene from the screen") << "read-only" << "scene" << kNotWritable;
        QTest::newRow("no inodes left, a live scene from the screen") << "no file" << "scene" << kDiskFull;
        QTest::newRow("read-only folder, playback captions from the screen")
            << "read-only" << "captions" << kNotWritable;
        QTest::newRow("read-only folder, a call from the screen during the call") << "read-only" << "call"
                                                                                  << kNotWritable;
        QTest::newRow("one inode left, a call's second file refused: the first goes again")
            << "one file" << "call" << kDiskFull;
        QTest::newRow("no inodes left, the call the dongle starts after its prompt tone")
            << "no file" << "call after tone" << kDiskFull;
        QTest::newRow("read-only folder, the call the dongle starts after its prompt tone")
            << "read-only" << "call after tone" << kNotWritable;
    }
    void aStartWhoseFilesCannotBeMadeIsRefused()
    {
        QFETCH(QString, folder);
        QFETCH(QString, start);
        QFETCH(QString, toast);
        const QString dir = SystemConfig::audioPath();
        m_audioDisk = std::make_unique<SmallDisk>();
        if (folder == "read-only")
            QVERIFY2(m_audioDisk->bindReadOnly(dir), qPrintable(m_audioDisk->error()));
        else
            QVERIFY2(m_audioDisk->mount(dir, kDiskBytes, SmallDisk::Kind::Tmpfs, folder == "one file" ? 1 : 0),
                     qPrintable(m_audioDisk->error()));
        const QStringList filesBefore = filesIn(dir);

        m_fixture = std::make_unique<RecordingFixture>();
        QVERIFY(m_fixture->controller().plugInAndReadOut());
        model().setSn(QStringLiteral("W35A0201")); // not an Asia-Pacific dongle: a call waits for its tone
        // A large disk whose folder takes no file: the start guard lets it pass.
        controller().setFreeSpaceSource([] { return kPlentyFree; });
        m_fixture->controller().dongle()->onCommand(CID_PLAY_TIP, [](const QByteArray &) {
            return QList<QByteArray>{SimDongle::dongleReport(CID_PLAY_TIP, SimDongleReadOut::attribute(1, "\x01"))};
        });
        const int commandsBefore = m_fixture->controller().commandIds().size();
        ToastRecorder toasts;
        QSignalSpy starts(&manager(), &RecordManager::recordStart);

        QString refusal;
        if (start == "scene") {
            refusal = controller().startRecord(3);
        } else if (start == "captions") {
            refusal = controller().startRecord(1);
        } else {
            model().setCalling(true);
            SystemConfig::setPlaytipEnable(start == "call after tone");
            refusal = controller().startRecord(0);
        }
        // The dongle's start comes after its tone; the status goes back to idle after the refusal.
        QTRY_VERIFY_WITH_TIMEOUT(!toasts.lines().isEmpty() && model().recordStatus() == E::RS_IDLE, 20000);
        QCoreApplication::processEvents();
        // What a screen shows of the answer counts with the toasts.
        QStringList told = toasts.lines();
        if (!refusal.isEmpty())
            told << QStringLiteral("2 ") + refusal;

        // Once, and nothing else of the disk (no cloud answers here: a network-error toast of
        // the idle stop's time report may follow).
        QCOMPARE(told.count(toast), 1);
        QCOMPARE(told.count(kDiskFull) + told.count(kNotWritable), 1);
        QCOMPARE(model().recordStatus(), E::RS_IDLE);
        QVERIFY(!manager().isRecording());
        QCOMPARE(manager().recordType(), -1);
        QCOMPARE(manager().recordId(), QString());
        QCOMPARE(starts.count(), 0);
        QCOMPARE(StoreFixture::rows(QStringLiteral("SELECT ID FROM t_record")).size(), 0);
        QVERIFY(UnfinishedRecords::ids().isEmpty());
        QCOMPARE(filesIn(dir), filesBefore);
        QCOMPARE(startCommands(m_fixture->controller().commandIds(), commandsBefore), QList<int>());
        if (start == "call after tone")
            QVERIFY(m_fixture->controller().commandIds().mid(commandsBefore).contains(CID_PLAY_TIP));
    }
};

NERBO_TEST_MAIN_WITH_SMALL_DISKS(TestRecordStartRefused)
#include "tst_recordstartrefused.moc"
