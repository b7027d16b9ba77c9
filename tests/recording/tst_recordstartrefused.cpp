#include "RecordingFixture.h"

#include "core/paths/SystemConfig.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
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
#include <QTimer>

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

// The dongle commands that stop what a start command began.
const QList<int> kStreamStops{CID_CALL_STOP, CID_SCENE_STOP, CID_CAPTIONS_STOP, CID_MUSIC_REGISTER};

// The commands of a recording's start and end, from index from on, up to the first mute
// command (the test's mark).
QList<int> recordingCommands(const QList<int> &ids, int from)
{
    static const QList<int> kept{CID_CALL_START,     CID_CALL_STOP,       CID_SCENE_START,        CID_SCENE_STOP,
                                 CID_CAPTIONS_START, CID_CAPTIONS_STOP,   CID_MUSIC_REGISTER,     CID_CALL_STATUS_SET,
                                 CID_CALL_STATUS_UNLOCK, CID_PLAY_TIP};
    QList<int> out;
    for (int i = from; i < ids.size() && ids.at(i) != CID_MUTE_SET; ++i) {
        if (kept.contains(ids.at(i)))
            out << ids.at(i);
    }
    return out;
}

void setManualChoose(bool on)
{
    VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::ManualChooseRecordType),
                                            on ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace

// A recording asked for on a folder that takes no new file: from the screen, during a call,
// and by the dongle with its prompt tone. Nothing starts, the user is told why, the record
// status goes back to idle and the dongle is left as a recording's stop leaves it.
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
    QList<int> commandIds() { return m_fixture->controller().commandIds(); }

    // A dongle during a call, read out, not of the Asia-Pacific kind, whose disk looks large.
    bool makeFixture()
    {
        m_fixture = std::make_unique<RecordingFixture>();
        if (!m_fixture->controller().plugInAndReadOut())
            return false;
        model().setSn(QStringLiteral("W35A0201"));
        controller().setFreeSpaceSource([] { return kPlentyFree; });
        model().setCalling(true);
        model().setCanRecordEnable(true);
        return true;
    }

    // The commands of a recording's end, once whatever its stop sends later was sent: a mute
    // command marks the end, sent after the longest such delay, started after the stop.
    QList<int> endCommands(int from)
    {
        const int marks = commandIds().count(CID_MUTE_SET);
        QTimer::singleShot(RecordManager::UnlockDelayMs, Qt::PreciseTimer, &controller(),
                           [this] { controller().setMute(false); });
        if (!QTest::qWaitFor([&] { return commandIds().count(CID_MUTE_SET) > marks; }, 20000))
            return {-1};
        return recordingCommands(commandIds(), from);
    }

    // Starts a recording of the kind ("scene" or "call") as the screen starts it.
    QString startFromScreen(const QString &kind) { return controller().startRecord(kind == "scene" ? 3 : 0); }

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
        setManualChoose(false);
    }

    void aStartWhoseFilesCannotBeMadeIsRefused_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("tone");

        QTest::newRow("read-only folder, a live scene from the screen")
            << "read-only" << "scene" << kNotWritable << false;
        QTest::newRow("no inodes left, a live scene from the screen") << "no file" << "scene" << kDiskFull << false;
        QTest::newRow("read-only folder, playback captions from the screen")
            << "read-only" << "captions" << kNotWritable << false;
        QTest::newRow("read-only folder, a call from the screen during the call")
            << "read-only" << "call" << kNotWritable << false;
        QTest::newRow("one inode left, a call's second file refused: the first goes again")
            << "one file" << "call" << kDiskFull << false;
        QTest::newRow("no inodes left, a call with the prompt tone: refused before the tone")
            << "no file" << "call after tone" << kDiskFull << false;
        QTest::newRow("one inode left, a call with the prompt tone: refused before the tone")
            << "one file" << "call after tone" << kDiskFull << false;
        QTest::newRow("read-only folder, a call with the prompt tone: refused before the tone")
            << "read-only" << "call after tone" << kNotWritable << false;
        QTest::newRow("folder made read-only after the tone: the dongle's call after it is refused")
            << "read-only after the tone" << "call after tone" << kNotWritable << true;
    }
    void aStartWhoseFilesCannotBeMadeIsRefused()
    {
        QFETCH(QString, folder);
        QFETCH(QString, start);
        QFETCH(QString, toast);
        QFETCH(bool, tone);
        const QString dir = SystemConfig::audioPath();
        QVERIFY(QDir().mkpath(dir));
        m_audioDisk = std::make_unique<SmallDisk>();
        if (folder == "read-only")
            QVERIFY2(m_audioDisk->bindReadOnly(dir), qPrintable(m_audioDisk->error()));
        else if (folder != "read-only after the tone")
            QVERIFY2(m_audioDisk->mount(dir, kDiskBytes, SmallDisk::Kind::Tmpfs, folder == "one file" ? 1 : 0),
                     qPrintable(m_audioDisk->error()));
        const QStringList filesBefore = filesIn(dir);

        m_fixture = std::make_unique<RecordingFixture>();
        QVERIFY(m_fixture->controller().plugInAndReadOut());
        model().setSn(QStringLiteral("W35A0201")); // not an Asia-Pacific dongle: a call waits for its tone
        // A large disk whose folder takes no file: the start guard lets it pass.
        controller().setFreeSpaceSource([] { return kPlentyFree; });
        // The tone's answer allows the call recording; held when the folder changes after the tone.
        const QByteArray toneAnswer = SimDongle::dongleReport(CID_PLAY_TIP, SimDongleReadOut::attribute(1, "\x01"));
        const bool holdAnswer = folder == "read-only after the tone";
        m_fixture->controller().dongle()->onCommand(CID_PLAY_TIP, [toneAnswer, holdAnswer](const QByteArray &) {
            return holdAnswer ? QList<QByteArray>() : QList<QByteArray>{toneAnswer};
        });
        const int commandsBefore = commandIds().size();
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
        if (holdAnswer) {
            QTRY_VERIFY_WITH_TIMEOUT(commandIds().mid(commandsBefore).contains(CID_PLAY_TIP), 20000);
            QVERIFY(toasts.lines().isEmpty());
            QVERIFY2(m_audioDisk->bindReadOnly(dir), qPrintable(m_audioDisk->error()));
            m_fixture->controller().dongle()->push(toneAnswer);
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
        QCOMPARE(startCommands(commandIds(), commandsBefore), QList<int>());
        // The caller hears the tone only for a call whose files the folder took before it.
        QCOMPARE(commandIds().mid(commandsBefore).contains(CID_PLAY_TIP), tone);
    }

    // A change of the record status in the turn of the loop between a refused call and its
    // return to idle: only a stop or another start keeps what it made; after anything else
    // nothing is left that looks like a call being recorded.
    void aChangeBeforeTheReturnToIdle_data()
    {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("ends");

        QTest::newRow("recording disabled: the call is paused")
            << QStringList{"disable"} << int(E::RS_IDLE) << -1 << 1;
        QTest::newRow("the dongle pauses the call") << QStringList{"status 34"} << int(E::RS_IDLE) << -1 << 1;
        QTest::newRow("the dongle's captions interrupt: the call waits")
            << QStringList{"status 33"} << int(E::RS_IDLE) << -1 << 1;
        QTest::newRow("the dongle resumes the call") << QStringList{"status 40"} << int(E::RS_IDLE) << -1 << 1;
        QTest::newRow("a stop by hand: one end only") << QStringList{"stop"} << int(E::RS_IDLE) << -1 << 1;
        QTest::newRow("another start: a live scene that the folder takes")
            << QStringList{"scene"} << int(E::RS_SCENE) << 3 << 0;
        QTest::newRow("paused, then the call asked for again once it ended: a delayed call")
            << QStringList{"status 34", "call over", "status 32"} << int(E::RS_DELAY_CALL) << -1 << 0;
    }
    void aChangeBeforeTheReturnToIdle()
    {
        QFETCH(QStringList, changes);
        QFETCH(int, status);
        QFETCH(int, type);
        QFETCH(int, ends);
        const QString dir = SystemConfig::audioPath();
        // One inode: a call's two files are refused, a scene's one is taken.
        m_audioDisk = std::make_unique<SmallDisk>();
        QVERIFY2(m_audioDisk->mount(dir, kDiskBytes, SmallDisk::Kind::Tmpfs, 1), qPrintable(m_audioDisk->error()));
        QVERIFY(makeFixture());
        const int commandsBefore = commandIds().size();
        ToastRecorder toasts;
        QSignalSpy endsSeen(&manager(), &RecordManager::recordEnd);

        QCOMPARE(controller().startRecord(0), QString());
        QCOMPARE(model().recordStatus(), E::RS_CALL);
        QVERIFY(!manager().isRecording());
        // In the same turn of the loop as the refusal.
        for (const QString &change : changes) {
            if (change == "disable")
                model().setCanRecordEnable(false);
            else if (change == "stop")
                controller().stopRecord();
            else if (change == "scene")
                QCOMPARE(controller().startRecord(3), QString());
            else if (change == "call over")
                model().setCalling(false);
            else
                model().setRecordStatus(E::RecordStatus(change.mid(7).toInt()), true);
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        QCOMPARE(int(model().recordStatus()), status);
        QCOMPARE(manager().recordType(), type);
        QCOMPARE(manager().isRecording(), type != -1);
        QCOMPARE(endsSeen.count(), ends);
        QCOMPARE(toasts.lines().count(kDiskFull), 1);
        QCOMPARE(startCommands(commandIds(), commandsBefore),
                 type == 3 ? QList<int>{CID_SCENE_START} : QList<int>());
        if (manager().isRecording())
            controller().stopRecord();
    }

    // The end of a refused start sends the dongle what the end of a finished recording's stop
    // sends after the commands that stop what its start began; in the manual-choose mode the
    // dongle is unlocked.
    void aRefusedStartLeavesTheDongleAsAFinishedStopDoes_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("kind");

        QTest::newRow("manual choice, a live scene") << true << "scene";
        QTest::newRow("manual choice, a call") << true << "call";
        QTest::newRow("automatic choice, a live scene") << false << "scene";
        QTest::newRow("automatic choice, a call") << false << "call";
    }
    void aRefusedStartLeavesTheDongleAsAFinishedStopDoes()
    {
        QFETCH(bool, manual);
        QFETCH(QString, kind);
        setManualChoose(manual);
        const QString dir = SystemConfig::audioPath();
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(makeFixture());
        ToastRecorder toasts;

        // A recording that starts and is stopped by hand.
        QCOMPARE(startFromScreen(kind), QString());
        QVERIFY(manager().isRecording());
        const int finishedFrom = commandIds().size();
        controller().stopRecord();
        QVERIFY(!manager().isRecording());
        QList<int> finishedEnd = endCommands(finishedFrom);
        QVERIFY(!finishedEnd.contains(-1));
        QCOMPARE(finishedEnd.contains(CID_CALL_STATUS_UNLOCK), manual);
        for (int stop : kStreamStops)
            finishedEnd.removeAll(stop);

        // The same start on a folder that takes no file.
        m_audioDisk = std::make_unique<SmallDisk>();
        QVERIFY2(m_audioDisk->bindReadOnly(dir), qPrintable(m_audioDisk->error()));
        const int refusedFrom = commandIds().size();
        QCOMPARE(startFromScreen(kind), QString());
        QTRY_COMPARE_WITH_TIMEOUT(model().recordStatus(), E::RS_IDLE, 20000);
        QCOMPARE(toasts.lines().count(kNotWritable), 1);
        QCOMPARE(endCommands(refusedFrom), finishedEnd);
    }
};

NERBO_TEST_MAIN_WITH_SMALL_DISKS(TestRecordStartRefused)
#include "tst_recordstartrefused.moc"
