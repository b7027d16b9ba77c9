/*
 * Feeds encoded tone frames, PC sound blocks and microphone blocks into a RecordManager and checks
 * where their bytes end up: in the side's file, in its engine and in the signals. Each test gets a
 * new fixture; it sets link and record status, starts, notes the file names, feeds, stops, and
 * then reads the files. Blocks announced by signal are counted through queued connections, so the
 * event loop has to turn before they are compared. Sizes follow from 640 bytes per frame and 32
 * bytes per millisecond, so one frame is 20 ms of a side.
 */
#include "RecordingFixture.h"

#include "core/settings/VorxSetting.h"
#include "recording/DBTaskThread.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "device/equipment/EquipmentNamespace.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"


using E = EquipmentNamespace;

namespace {

QByteArray pcmBlock(int bytes, char fill = 1)
{
    return QByteArray(bytes, fill);
}

// The manager's blocks as they reach the test's thread: the echo job emits from its own
// thread, so everything is queued here.
class BlockLog : public QObject
{
public:
    // Connected before the recording starts in these tests, so the counts cover the recording from
    // its first block. The log must live in the test's thread, since queued slots run in the
    // thread of their context object.
    explicit BlockLog(RecordManager *manager)
    {
        // The conditional picks the counter itself, not a copy, so the block's size is added to
        // the side it came from. Since the slots run in the test's thread, the plain counters need
        // no lock.
        connect(manager, &RecordManager::recordAudio, this,
                [this](bool mic, const QByteArray &data) { (mic ? m_mic : m_speaker) += data.size(); ++m_recorded; },
                Qt::QueuedConnection);
        connect(manager, &RecordManager::sg_dealMicData, this,
                [this](const QByteArray &data) { m_dealt << data.size(); }, Qt::QueuedConnection);
    }
    int bytes(bool mic) const { return mic ? m_mic : m_speaker; }
    int recorded() const { return m_recorded; }
    QList<int> dealt() const { return m_dealt; }

private:
    int m_mic = 0;
    int m_speaker = 0;
    int m_recorded = 0;
    QList<int> m_dealt;
};

// The dongle's record status for a record type, as the status reactions leave it.
E::RecordStatus statusFor(int type)
{
    // Type 0 is the call and 1 the captions; the remaining value takes the scene status, which
    // these tests use with type 3.
    return type == 0 ? E::RS_CALL : type == 1 ? E::RS_CAPTION : E::RS_SCENE;
}

} // namespace

class TestRecordAudio : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<RecordingFixture> m_fixture;

    RecordManager &manager() { return m_fixture->manager(); }
    // Puts link and kind into the model first, so the manager finds both in place when start(type)
    // opens the recording. The link decides the microphone's path in a call: without it the blocks
    // pass through the echo job.
    void startRecording(int type, bool link)
    {
        m_fixture->model().setStatus(link ? E::SPP_CONNECTED : E::OPENED);
        m_fixture->model().setRecordStatus(statusFor(type), false);
        manager().start(type);
        QVERIFY(manager().isRecording());
    }

private slots:
    void init() { m_fixture.reset(new RecordingFixture); }
    void cleanup() { m_fixture.reset(); }

    void framesLandWhereTheRoutingTableSays_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("micFile");
        QTest::addColumn<int>("speakerFile");
        QTest::addColumn<int>("micSignalled");
        QTest::addColumn<int>("speakerSignalled");

        // 10 microphone and 10 speaker frames (6400 bytes each), and 10 PC blocks of 640
        // where the PC capture runs (no link; call or audio).
        QTest::newRow("call without link") << 0 << false << false << 6400 << 6400 << 6400 << 6400;
        QTest::newRow("call with link") << 0 << true << false << 6400 << 6400 << 6400 << 6400;
        QTest::newRow("audio while music plays") << 1 << true << true << 0 << 6400 << 6400 << 6400;
        // The captions keep the speaker side alone on disk: the microphone's 10 frames are still
        // signalled, 10 * 640 = 6400 bytes, but its file stays empty. The live scene below is the
        // mirror image, with the speaker signalled and not stored.
        QTest::newRow("audio while nothing plays") << 1 << false << false << 0 << 6400 << 6400 << 6400;
        QTest::newRow("live") << 3 << false << false << 6400 << 0 << 6400 << 6400;
    }
    void framesLandWhereTheRoutingTableSays()
    {
        QFETCH(int, type);
        QFETCH(bool, link);
        QFETCH(bool, playing);
        QFETCH(int, micFile);
        QFETCH(int, speakerFile);
        QFETCH(int, micSignalled);
        QFETCH(int, speakerSignalled);

        BlockLog recorded(&manager());
        startRecording(type, link);
        m_fixture->model().setMusicStatus(playing);
        // Both names are noted while the recording is open, because the files are read only after
        // Stop. A side that is not stored counts as a file of 0 bytes.
        const QString micName = manager().micFileName();
        const QString speakerName = manager().speakerFileName();

        const QList<QByteArray> micFrames = ToneFrames::encode(10, 440, 8000);
        const QList<QByteArray> speakerFrames = ToneFrames::encode(10, 1000, 6000);
        m_fixture->feed(true, micFrames);
        m_fixture->feed(false, speakerFrames);
        // In a call without link 6400 bytes arrive from each of three sources, 19200 in all, while
        // the row expects 6400 per side, 12800 together. A source counted twice would show as
        // 12800 on one side.
        if (!link && type != 3)
            for (int i = 0; i < 10; ++i)
                manager().onWinspeakerDataComing(pcmBlock(640, char(i + 1)), 640, false);
        // Here the microphone comes back from the echo job's own thread, so its bytes are awaited
        // before Stop ends the recording. The other rows need no wait: their blocks are handled
        // within the feeding calls.
        if (type == 0 && !link)
            QTRY_COMPARE_WITH_TIMEOUT(recorded.bytes(true), micSignalled, 5000);
        manager().Stop(false);
        // Delivers the block signals still queued for the log; without this turn of the loop the
        // counts below would be short.
        QCoreApplication::processEvents();

        QCOMPARE(recorded.bytes(true), micSignalled);
        QCOMPARE(recorded.bytes(false), speakerSignalled);
        QCOMPARE(RecordingFixture::fileBytes(micName).size(), micFile);
        QCOMPARE(RecordingFixture::fileBytes(speakerName).size(), speakerFile);
        if (type == 0 && link) {
            // Each side decoded with its own decoder state, straight into its file and engine.
            QCOMPARE(RecordingFixture::fileBytes(micName), ToneFrames::decode(micFrames));
            QCOMPARE(RecordingFixture::fileBytes(speakerName), ToneFrames::decode(speakerFrames));
            QCOMPARE(m_fixture->micEngine.bytes, ToneFrames::decode(micFrames));
            QCOMPARE(m_fixture->speakerEngine.bytes, ToneFrames::decode(speakerFrames));
        }
        // The row began with the music status false, so the flag must have turned true while the
        // sound was being fed.
        if (type == 1 && !link)
            QVERIFY(m_fixture->model().playing());
    }

    void durationIsTheLongerSide()
    {
        // 100 microphone frames are 64000 bytes, 64000 / 32 = 2000 ms; the speaker's 50 frames
        // make 1000 ms. The longer side counts, not the sum of 3000, and Stop sets the clock back
        // to 0.
        startRecording(3, false);
        m_fixture->feed(true, ToneFrames::encode(100, 440, 8000));
        m_fixture->feed(false, ToneFrames::encode(50, 440, 8000));
        QCOMPARE(manager().durationMs(), 2000);
        manager().Stop(false);
        QCOMPARE(manager().durationMs(), 0);
    }

    void theBlockPastTheLimitGoesToIdle_data()
    {
        QTest::addColumn<bool>("mic");
        QTest::addColumn<int>("fileBytes");
        QTest::addColumn<int>("signalled");
        // One second allowed: 50 frames fit, the 51st crosses.
        QTest::newRow("microphone: tested before use") << true << 32000 << 32000;
        // 51 frames are 51 * 640 = 32640 bytes. The speaker's last block is in the file before the
        // limit is noticed but is no longer signalled, so file and signal differ by exactly one
        // frame of 640.
        QTest::newRow("speaker: tested after engine and file") << false << 32640 << 32000;
    }
    void theBlockPastTheLimitGoesToIdle()
    {
        QFETCH(bool, mic);
        QFETCH(int, fileBytes);
        QFETCH(int, signalled);
        TransferConfigEngine config;
        // The limit is in seconds and is set before the start: 1 s is 32000 bytes, or 50 frames.
        config.record_time = 1;
        manager().setEngineConfig(config);
        BlockLog recorded(&manager());
        startRecording(0, true);
        const QString name = mic ? manager().micFileName() : manager().speakerFileName();
        m_fixture->feed(mic, ToneFrames::encode(51, 440, 8000));
        // Checked with no wait in between: the crossing block sets the status to idle within the
        // feeding call itself.
        QCOMPARE(m_fixture->model().recordStatus(), E::RS_IDLE);
        QCoreApplication::processEvents();
        QCOMPARE(recorded.bytes(mic), signalled);
        manager().Stop(false);
        QCOMPARE(RecordingFixture::fileBytes(name).size(), fileBytes);
    }

    void aCallBlockWithoutLinkBecomesTwoEchoCancelledBlocks()
    {
        BlockLog recorded(&manager());
        startRecording(0, false);
        // The playback goes in first, so the echo job has its reference when the microphone
        // arrives. It works in blocks of 320 bytes, so 640 bytes against 640 give two blocks,
        // which together reach the recording as 640.
        manager().onWinspeakerDataComing(pcmBlock(640, 0), 640, true);
        manager().onMicAudio(pcmBlock(640, 3));
        QTRY_COMPARE_WITH_TIMEOUT(recorded.dealt().size(), 2, 5000);
        QCOMPARE(recorded.dealt(), (QList<int>{320, 320}));
        QTRY_COMPARE(recorded.bytes(true), 640);
        manager().Stop(false);
    }

    void untreatedMicrophoneNeedsAnEmptyReferenceAndMoreThan3190Bytes_data()
    {
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("passed");
        QTest::newRow("3190 bytes wait") << 3190 << 0;
        QTest::newRow("3191 bytes let one block through") << 3191 << 1;
        // After each block of 320 the rest is tested again: 3830 is more than 3190, then 3510 is,
        // then 3190 is not, which makes two blocks. With 3191 the rest after one block is 2871,
        // and it waits.
        QTest::newRow("3830 bytes let two blocks through") << 3830 << 2;
    }
    void untreatedMicrophoneNeedsAnEmptyReferenceAndMoreThan3190Bytes()
    {
        QFETCH(int, waiting);
        QFETCH(int, passed);
        BlockLog recorded(&manager());
        startRecording(0, false);
        manager().onMicAudio(pcmBlock(waiting));
        // In the waiting row there is no event to wait for, so each row gets the same fixed time
        // for the echo job to pass whatever it is going to pass.
        QTest::qWait(400);
        QCOMPARE(recorded.dealt().size(), passed);
        manager().Stop(false);
    }

    void aStuckReferenceDelaysTheMicrophoneOnlyUntilThePadding()
    {
        BlockLog recorded(&manager());
        startRecording(0, false);
        const QString micName = manager().micFileName();
        QElapsedTimer clock;
        clock.start();
        // 100 bytes of playback are less than a block of 320, so the reference is neither empty
        // nor usable. The microphone is held until the stall time has passed and the reference is
        // padded.
        manager().onWinspeakerDataComing(pcmBlock(100, 0), 100, true);
        manager().onMicAudio(pcmBlock(640, 5));
        QTRY_COMPARE_WITH_TIMEOUT(recorded.dealt().size(), 1, 5000);
        // The clock started before the blocks went in, so it cannot read less than the stall time
        // if the job waited; the 20 ms allow for coarse timers.
        QVERIFY2(clock.elapsed() >= RecordManager::ReferenceStallMs - 20, qPrintable(QString::number(clock.elapsed())));
        // The other half waits for more playback; Stop records it untreated.
        QTest::qWait(100);
        QCOMPARE(recorded.dealt().size(), 1);
        manager().Stop(false);
        const QByteArray file = RecordingFixture::fileBytes(micName);
        // Nothing is lost: the treated block and the one Stop adds make 320 + 320 = 640 bytes. The
        // second half still carries the fill value 5, which shows it was written as it came in.
        QCOMPARE(file.size(), 640);
        QCOMPARE(file.right(320), pcmBlock(320, 5));
    }

    void theEchoJobIdlesWhileTheStatusIsPaused()
    {
        BlockLog recorded(&manager());
        startRecording(0, false);
        m_fixture->model().setRecordStatus(E::RS_PAUSE_CALL, true);
        // Exactly one block of each, enough to be treated at once if the job were not idle. Both
        // are kept through the pause and come out as one block when the status returns to the
        // call.
        manager().onWinspeakerDataComing(pcmBlock(320, 0), 320, true);
        manager().onMicAudio(pcmBlock(320, 2));
        QTest::qWait(200);
        QCOMPARE(recorded.dealt().size(), 0);
        m_fixture->model().setRecordStatus(E::RS_CALL, true);
        QTRY_COMPARE_WITH_TIMEOUT(recorded.dealt().size(), 1, 5000);
        manager().Stop(false);
    }

    void blocksAfterStopAreDropped()
    {
        BlockLog recorded(&manager());
        startRecording(3, false);
        manager().Stop(false);
        // Tries both ways in after the stop, the dongle's frames and a speaker block handed over
        // directly. Neither may be signalled or move the clock.
        m_fixture->feed(true, ToneFrames::encode(3, 440, 8000));
        manager().onSpeakAudio(pcmBlock(640));
        QCoreApplication::processEvents();
        QCOMPARE(recorded.recorded(), 0);
        QCOMPARE(manager().durationMs(), 0);
    }

    void stopWritesTheLastSentencesAtOnce()
    {
        std::unique_ptr<Dbmanager> db = StoreFixture::openFreshDatabase();
        QVERIFY(db);
        startRecording(3, false);
        // A record without audio is dropped with its sentences at stop.
        m_fixture->feed(true, ToneFrames::encode(3, 440, 8000));
        for (const char *id : {"11", "21"}) {
            SentenceEntity sentence;
            sentence.RECORDID = manager().recordId();
            sentence.SENTENCEID = QLatin1String(id);
            sentence.ID = sentence.RECORDID + QLatin1Char('_') + sentence.SENTENCEID;
            manager().insertOrUpdate(sentence, false);
        }
        // The sentences are held back while the recording runs: after 200 ms the table is still
        // empty. The two rows found later are therefore the work of the stop.
        QTest::qWait(200);
        const QString count = QStringLiteral("SELECT COUNT(*) AS n FROM t_sentence");
        QCOMPARE(StoreFixture::rows(count).value(0).value("n"), QStringLiteral("0"));
        manager().Stop(false);
        QTRY_COMPARE_WITH_TIMEOUT(StoreFixture::rows(count).value(0).value("n"), QStringLiteral("2"), 5000);
        // The database thread has to give up its own connection before the database is closed
        // under it. The release is queued behind the writes, and flush waits until the queue has
        // run.
        manager().dbThread()->addTask(RecordManager::DBTaskThread::releaseConnectionTask());
        QVERIFY(manager().dbThread()->flush(5000));
        StoreFixture::closeDatabase(db);
    }

    void theCancellerIsSetUpFromTheRawSettings_data()
    {
        QTest::addColumn<QString>("storedFilter");
        QTest::addColumn<QString>("line");
        QTest::newRow("defaults") << QString() << "aec setAECPara type=2 level=1 denoise=0 delay=60 filterlen=160";
        // A value stored the encoded way is no number when read raw.
        QTest::newRow("encoded value reads as 0") << "1024" << "aec setAECPara type=2 level=1 denoise=0 delay=60 filterlen=0";
    }
    void theCancellerIsSetUpFromTheRawSettings()
    {
        QFETCH(QString, storedFilter);
        QFETCH(QString, line);
        if (!storedFilter.isEmpty())
            VorxSetting::instance()->setCommonValue(QStringLiteral("speex_filter"), storedFilter);
        LogCapture log;
        startRecording(0, false);
        manager().Stop(false);
        // The setting is shared by the whole process, so it is cleared before the check; a failing
        // row then leaves no filter length behind for the next one.
        VorxSetting::instance()->setCommonValue(QStringLiteral("speex_filter"), QString());
        QVERIFY2(log.contains(line), qPrintable(log.messages().filter("aec setAECPara").join('\n')));
    }
};

// The class with Q_OBJECT is defined in a source and not in a header, so its moc output has to be
// included here, after the class.
NERBO_TEST_MAIN(TestRecordAudio)
#include "tst_recordaudio.moc"
