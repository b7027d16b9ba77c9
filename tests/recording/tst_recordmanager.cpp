/*
 * Drives a RecordManager as dongle, user, cloud and speech service would, and checks the signals,
 * database rows, audio files, transcript, dongle commands and time reports that come of it. A test
 * usually scripts the cloud's engine configuration, sets a record status on the model to open a
 * recording, feeds tone frames and goes back to idle to close it. Engines are either built from
 * that configuration against the scripted speech service or replaced by the fixture's own, which
 * count their closes. Settings and language choices live in process-wide objects, so init sets
 * them before the manager is built. Cloud, database thread and dongle answer later, hence the many
 * timed waits.
 */
#include "RecordingFixture.h"

#include "cloud/entity/config/LanguageListEntiy.h"
#include "cloud/entity/config/MoreLanguageInfo.h"
#include "cloud/entity/config/NewLanguageListEntiy.h"
#include "cloud/entity/quota/TransferPackageBean.h"
#include "config/ConfigModel.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "device/protocol/CommandIdNamespace.h"
#include "recording/DBTaskThread.h"
#include "recording/UnfinishedRecords.h"
#include "recording/engine/IBaseEngine.h"
#include "recording/net/WebEngineManager.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/LogCapture.h"
#include "support/MissedTicks.h"
#include "support/TestMain.h"
#include "support/ToastRecorder.h"
#include "support/cloud/TestCloud.h"
#include "support/net/AnsweringEcho.h"
#include "support/net/SettableNetworkStatus.h"
#include "support/speech/TestSpeechService.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>

using E = EquipmentNamespace;
using namespace CommandIdNamespace;

namespace {

// The cloud calls the tests script and count: the first brings the engines' configuration, the
// second takes the reports of transcription time.
const QString kEngine = QStringLiteral("clientbizservice/base/config/pull/engine");
const QString kTimeUpload = QStringLiteral("clientbizservice/transfer/time/upload");
// The configuration hands this key to the engines and init gives the same one to the speech
// service. A test that wants its sessions refused sets another key on the service.
const QString kSpeechKey = QStringLiteral("scripted-speech-key-4711");

// What the manager announced, as readable lines.
class Recorder : public QObject
{
public:
    // Only what is emitted after construction is kept, so a test that wants a clean list builds
    // its recorder after the set-up. Signals from the manager's own thread are in the lists as
    // soon as the call that caused them returns.
    explicit Recorder(RecordManager *manager)
    {
        connect(manager, &RecordManager::recordStart, this, [this](const QString &id) { starts << id; });
        // Joins the id and the flag, written as 1 or 0. A recording dropped for want of audio has
        // an empty id and gives " 1"; a stop without a recording gives " 0".
        connect(manager, &RecordManager::recordEnd, this,
                [this](const QString &id, bool record) { ends << QStringLiteral("%1 %2").arg(id).arg(record); });
        connect(manager, &RecordManager::sg_EngineState, this,
                [this](RecordManager::RecordingErrorType type, const QString &text) {
                    // The trimming matters for a state without text: it leaves the bare number,
                    // such as "4", where a warning reads "4 Signal interference...".
                    states << QStringLiteral("%1 %2").arg(int(type)).arg(text).trimmed();
                });
        connect(manager, &RecordManager::sg_transInsufficient, this, [this] { ++usedUp; });
        connect(manager, &RecordManager::gradeLow, this, [this] { ++lowGrade; });
    }
    QStringList starts;
    QStringList ends;
    QStringList states;
    int usedUp = 0;
    int lowGrade = 0;
};

// The dongle commands that open and close recordings, in order, as ids.
QString recordCommands(const QList<int> &ids, int from)
{
    // Commands not in this list are left out, so other traffic with the dongle cannot break a
    // comparison of the order.
    static const QList<int> kept{CID_CALL_START,  CID_CALL_STOP,     CID_MUSIC_REGISTER, CID_SCENE_START,
                                 CID_SCENE_STOP,  CID_PLAY_TIP,      CID_CAPTIONS_START, CID_CAPTIONS_STOP};
    QStringList out;
    // Begins at the index init noted, which leaves out what plugging in and reading out the dongle
    // had already sent.
    for (int i = from; i < ids.size(); ++i) {
        if (kept.contains(ids.at(i)))
            out << QString::number(ids.at(i));
    }
    return out.join(QLatin1Char(' '));
}

// The speech service's own address goes in as the region, which leads the engines to the scripted
// service. The transfer time is what is left for transcription: 600 lets engines be built, 0
// closes them and signals that the time is used up.
QJsonObject engineResult(const QString &region, qint64 transferTime = 600)
{
    return {{"transfer_engine", QJsonObject{{"config", QJsonObject{{"key", region}, {"secret", kSpeechKey}}}}},
            {"transfer_time", transferTime},
            {"target_languages", QJsonArray{"en-US"}}};
}

// Writes the languages a recording starts with when none have been chosen. Opening for writing
// truncates the file, so each test begins with exactly the list init gives it.
void writeLanguageCache(const QStringList &keys)
{
    QJsonArray array;
    for (const QString &key : keys) {
        MoreLanguageInfo info;
        info.en = key;
        info.lang = key;
        array << info.toJson();
    }
    QFile file(SystemConfig::cachePath() + QStringLiteral("asr_curr_lang.tsn"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(array).toJson());
}

QList<MoreLanguageInfo> languages(const QStringList &keys)
{
    QList<MoreLanguageInfo> list;
    for (const QString &key : keys) {
        MoreLanguageInfo info;
        // Only this field is filled, and it is enough: the tests find the same code again in the
        // engine request and in the record's LANGUAGE.
        info.en = key;
        list << info;
    }
    return list;
}

RowMap recordRow(const QString &id)
{
    // Gives an empty map when there is no such record, which is how a dropped recording is
    // recognised.
    return StoreFixture::rows("SELECT * FROM t_record WHERE ID = '" + id + "'").value(0);
}

int count(const QString &statement)
{
    // The statement has to name its count n. A missing row or column would read as 0, the same as
    // a count of nothing.
    return StoreFixture::rows(statement).value(0).value("n").toInt();
}

// Writes a transcript as one line: sentences of a paragraph joined by a comma, paragraphs by a
// slash, the role after a hash. Two sentences of speaker 1 after one of the microphone read "hello
// there / how are you#1, good#1".
QString shape(const TranscriptParagraphs &paragraphs)
{
    QStringList out;
    for (const TranscriptParagraph &paragraph : paragraphs) {
        QStringList sentences;
        for (const SentenceEntity *sentence : paragraph)
            sentences << sentence->CONTENT + (sentence->ROLEID.isEmpty() ? QString() : "#" + sentence->ROLEID);
        out << sentences.join(QStringLiteral(", "));
    }
    return out.join(QStringLiteral(" / "));
}

// A phrase over the next 6400 bytes of a side, "text" or "text@Guest-n".
SpeechPhrase phrase(const QString &script, int index)
{
    SpeechPhrase p;
    const QStringList parts = script.split(QLatin1Char('@'));
    // 6400 bytes are the 10 frames that feedUntil sends, so one feed covers one phrase. Index 2,
    // for example, reaches from byte 12800 to 19200.
    p.fromByte = index * 6400;
    p.toByte = p.fromByte + 6400;
    p.text = parts.at(0);
    // The first two letters serve as the provisional text before the final one; "hello there" is
    // announced as "he".
    p.interims = QStringList{parts.at(0).left(2)};
    p.language = QStringLiteral("en-US");
    if (parts.size() > 1)
        p.speaker = parts.at(1);
    return p;
}

SpeechScript script(const QStringList &phrases)
{
    // Phrases follow each other without gaps in the order given, so feeding the side in steps of
    // 6400 bytes brings them out one at a time.
    SpeechScript s;
    for (int i = 0; i < phrases.size(); ++i)
        s.phrases << phrase(phrases.at(i), i);
    return s;
}

// The delays the engines planned for their next attempts, in ms, in order.
QList<int> plannedDelays(const LogCapture &log)
{
    // Reads the delays from the engines' log lines. They show how the back-off was planned without
    // waiting it out, and in the order in which the sides planned.
    static const QRegularExpression line(QStringLiteral("reconnect=\\d+ in (\\d+) ms"));
    QList<int> out;
    for (const QString &message : log.messages()) {
        const QRegularExpressionMatch match = line.match(message);
        if (match.hasMatch())
            out << match.captured(1).toInt();
    }
    return out;
}

// The attempts the engines made: each creates a plug-in instance.
int attemptsMade(const LogCapture &log)
{
    return log.messages().filter(QStringLiteral("create microsoft engine")).size();
}

} // namespace

// Every test starts from the same state: a call can be recorded, the dongle is connected,
// transcription starts by itself and no prompt tone is played. Tests that look only at the
// recording switch the automatic transcription off and call the manager's engine slots themselves.
class TestRecordManager : public QObject
{
    Q_OBJECT
private:
    // The cloud serves the whole run and is only reset between tests, while speech service,
    // database and fixture are made anew. A request of an earlier test can therefore still reach
    // it, and reports are picked by record id.
    TestCloud m_cloud;
    std::unique_ptr<TestSpeechService> m_speech;
    std::unique_ptr<Dbmanager> m_db;
    std::unique_ptr<RecordingFixture> m_fixture;
    // How many commands the dongle had received when init was done; the comparisons begin there.
    int m_commandsBefore = 0;

    RecordManager &manager() { return m_fixture->manager(); }
    VorxModel &model() { return m_fixture->model(); }
    QString commands() { return recordCommands(m_fixture->controller().commandIds(), m_commandsBefore); }
    void answerEngineRequests(qint64 transferTime = 600)
    {
        // Needs the speech service to be running, since its address is part of the answer. A
        // second call replaces the answer for the requests that follow, which is how a test lets
        // the time run out in mid-call.
        m_cloud.reply(kEngine, CloudReply::envelope("000000", engineResult(m_speech->url(), transferTime)));
    }
    // The time reports of one record (a report of an earlier test may still arrive).
    QList<QJsonObject> timeReports(const QString &recordId)
    {
        QList<QJsonObject> out;
        // An empty id finds the reports sent without a record, such as the one of a stop when
        // nothing was recording.
        for (const CloudRequest &request : m_cloud.requests(kTimeUpload)) {
            if (request.param().value("app_record_id").toString() == recordId)
                out << request.param();
        }
        return out;
    }
    // A call during a call, prompt tone off, with the languages of the cache.
    void openCall()
    {
        // The call has to be in progress before the status says so; otherwise the status becomes a
        // delayed call and nothing opens.
        model().setCalling(true);
        model().setRecordStatus(E::RS_CALL, true);
        QCOMPARE(manager().recordType(), 0);
    }
    // Feeds a side's audio and waits until the transcript holds the text.
    bool feedUntil(bool mic, const QString &text)
    {
        // Ten frames are 6400 bytes, one scripted phrase, so the side gets exactly the audio that
        // brings its next text out.
        m_fixture->feed(mic, ToneFrames::encode(10, mic ? 440 : 880, 8000));
        return QTest::qWaitFor(
            [this, text] {
                // Asked for anew on every poll, because the transcript grows while the event loop
                // runs and does not exist before the first result.
                const auto paragraphs = manager().paragraphs();
                if (!paragraphs)
                    return false;
                for (const TranscriptParagraph &paragraph : *paragraphs) {
                    for (const SentenceEntity *sentence : paragraph) {
                        if (sentence->CONTENT == text)
                            return true;
                    }
                }
                return false;
            },
            10000);
    }

    // The steps of a reaction table: what the dongle, the user or the settings do.
    void runSteps(const QStringList &steps)
    {
        // A step is a word and, for some, a value. Status values follow from the rows: 16 is
        // captions, 32 a call, 64 a live scene; a pause adds 2, as in 18, 34 and 66, and a resume
        // adds 8, as in 24 and 72. 0 is idle and 4 interrupted. An unknown word fails the test, so
        // a misspelt step cannot pass as doing nothing.
        for (const QString &step : steps) {
            const QStringList word = step.split(QLatin1Char(' '));
            if (word[0] == "calling")
                model().setCalling(true);
            else if (word[0] == "apac")
                model().setSn(QStringLiteral("W12A0001"));
            else if (word[0] == "tone")
                SystemConfig::setPlaytipEnable(true);
            else if (word[0] == "status")
                model().setRecordStatus(E::RecordStatus(word[1].toInt()), true);
            else if (word[0] == "enable")
                model().setCanRecordEnable(word[1] == "1");
            else if (word[0] == "callEnable")
                model().setCallRecordEnable(true);
            else if (word[0] == "wait")
                QTest::qWait(word[1].toInt());
            else if (word[0] == "check")
                QCOMPARE(manager().recordType(), -1);
            else if (word[0] == "audio")
                m_fixture->feed(true, ToneFrames::encode(5, 440, 8000));
            else if (word[0] == "mute")
                model().setMute(true);
            else if (word[0] == "musicReg")
                model().setMusicReg(word[1] == "1");
            else if (word[0] == "playing")
                model().setMusicStatus(word[1] == "1");
            else if (word[0] == "language")
                ConfigModel::instance()->setRecordLanguages(languages({word[1]}));
            else
                QFAIL(qPrintable("unknown step " + step));
        }
    }

private slots:
    void initTestCase()
    {
        // Started once for all tests. The URL policy changed next to it belongs to the process, so
        // cleanupTestCase puts it back.
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({}, true);
    }
    void cleanupTestCase() { CloudUrlPolicy::resetForTesting(); }
    void init()
    {
        // The order matters: old answers and requests go first, then come the fixture's basic
        // script and the answer to the time reports, so that everything asked while the manager is
        // built already finds an answer.
        m_cloud.reset();
        ControllerFixture::scriptCloud(m_cloud);
        m_cloud.reply(kTimeUpload, CloudReply::envelope("000000"));
        m_speech.reset(new TestSpeechService);
        QVERIFY(m_speech->start());
        m_speech->setKey(kSpeechKey);
        m_db = StoreFixture::openFreshDatabase();
        QVERIFY(m_db);
        // Marks of recordings an earlier test left open.
        for (const QString &id : UnfinishedRecords::ids())
            UnfinishedRecords::markClosed(id);
        // These settings outlive a test, so each one is set here again, also those only a single
        // test changes. Languages are cleared before the cache is written, which leaves the cache
        // to decide.
        SystemConfig::setRecordAutoStartAsr(true);
        SystemConfig::setRecordRoleAuto(true);
        SystemConfig::setPlaytipEnable(false);
        SystemConfig::setMusicRecordAutoBuildRecord(true);
        ConfigModel::instance()->setRecordLanguages({});
        writeLanguageCache({QStringLiteral("en-US")});
        m_fixture.reset(new RecordingFixture);
        // Takes out the fixture's own engines, so that the manager builds real ones from the
        // configuration. Tests that count closes put them back.
        manager().setEnginesForTesting(nullptr, nullptr);
        QVERIFY(m_fixture->controller().plugInAndReadOut());
        model().setStatus(E::SPP_CONNECTED);
        model().setSn(QStringLiteral("W35A0201")); // not an Asia-Pacific dongle
        model().setCanRecordEnable(true);
        // Comes last, after the plug-in and the status changes above have sent their commands.
        m_commandsBefore = m_fixture->controller().commandIds().size();
    }
    void cleanup()
    {
        // The manager goes first, so no new requests are made while the cloud settles and the
        // database is closed.
        m_fixture.reset();
        // requests still on their way land before the next test, and before the database closes
        const bool settled = m_cloud.settle();
        m_speech.reset();
        StoreFixture::closeDatabase(m_db);
        // Checked only at the end: a failed check returns at once, and the database would then
        // stay open for the next test.
        QVERIFY(settled);
    }

    void statusReactionsDriveTheRecording_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("dongleCommands");

        const QString start = QString::number(CID_CALL_START);
        const QString stop = QString::number(CID_CALL_STOP);
        const QString tip = QString::number(CID_PLAY_TIP);
        // Without a call the manager turns the status into a delayed call itself; no row is
        // written and the dongle hears nothing.
        QTest::newRow("no call in progress: a delayed call, silently")
            << QStringList{"status 32"} << int(E::RS_DELAY_CALL) << -1 << 0 << "";
        QTest::newRow("Asia-Pacific dongle: a call recording without a call")
            << QStringList{"apac", "status 32"} << int(E::RS_CALL) << 0 << 1 << start;
        QTest::newRow("prompt tone: the tone only")
            << QStringList{"calling", "tone", "status 32"} << int(E::RS_CALL) << -1 << 0 << tip;
        // The recording is due 1500 ms after it is enabled. The check after 1000 ms must find
        // none; another 1500 ms later, at 2500, it must be open.
        QTest::newRow("prompt tone, then call recording enabled: the recording 1500 ms later")
            << QStringList{"calling", "tone", "status 32", "callEnable", "wait 1000", "check none", "wait 1500"}
            << int(E::RS_CALL) << 0 << 1 << tip + " " + start;
        // The stop comes 300 ms into the delay, and the wait of 1700 ms goes on past the 1500 at
        // which the recording would have opened.
        QTest::newRow("prompt tone, call recording enabled, then a stop: nothing opens")
            << QStringList{"calling", "tone", "status 32", "callEnable", "wait 300", "status 0", "wait 1700"}
            << int(E::RS_IDLE) << -1 << 0 << tip;
        QTest::newRow("a call opens a call recording") << QStringList{"calling", "status 32"} << int(E::RS_CALL) << 0
                                                       << 1 << start;
        // The type stays 0 through the pause: the recording is still open, and no stop command
        // goes to the dongle.
        QTest::newRow("recording disabled pauses with the kind kept")
            << QStringList{"calling", "status 32", "enable 0"} << int(E::RS_PAUSE_CALL) << 0 << 1 << start;
        QTest::newRow("disabled while idle changes nothing")
            << QStringList{"enable 0"} << int(E::RS_IDLE) << -1 << 0 << "";
        // The dongle sees start, stop, start, yet the count stays at one record, because the
        // resumed call goes on in the row it already has.
        QTest::newRow("resumed: the call restarts without a new record")
            << QStringList{"calling", "status 32", "enable 0", "enable 1", "status 32"} << int(E::RS_CALL) << 0 << 1
            << start + " " + stop + " " + start;
        QTest::newRow("call recording enabled during an open call recording changes nothing")
            << QStringList{"calling", "status 32", "callEnable", "wait 1700"} << int(E::RS_CALL) << 0 << 1 << start;
        // The audio step is what keeps the record: a call closed without audio is dropped, and the
        // count would be 0. The same holds for the interrupted row.
        QTest::newRow("idle closes the recording")
            << QStringList{"calling", "status 32", "audio", "status 0"} << int(E::RS_IDLE) << -1 << 1
            << start + " " + stop;
        QTest::newRow("interrupted closes the recording")
            << QStringList{"calling", "status 32", "audio", "status 4"} << int(E::RS_INTERRUPT) << -1 << 1
            << start + " " + stop;
        QTest::newRow("a live scene") << QStringList{"status 64"} << int(E::RS_SCENE) << 3 << 1
                                      << QString::number(CID_SCENE_START);
        QTest::newRow("mute changes nothing") << QStringList{"mute"} << int(E::RS_IDLE) << -1 << 0 << "";
    }
    void statusReactionsDriveTheRecording()
    {
        QFETCH(QStringList, steps);
        Recorder recorder(&manager());
        answerEngineRequests();
        runSteps(steps);
        QTEST(int(model().recordStatus()), "status");
        QTEST(manager().recordType(), "type");
        QTEST(count("SELECT COUNT(*) AS n FROM t_record"), "records");
        // One start signal per row written: a resume must neither announce a second recording nor
        // store one.
        QTEST(recorder.starts.size(), "records");
        QFETCH(QString, dongleCommands);
        // The commands reach the simulated dongle later than the status changes, so they are
        // waited for.
        QTRY_COMPARE_WITH_TIMEOUT(commands(), dongleCommands, 3000);
    }

    void aRecordingIsClosedAsItsAudioSays_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("autoBuild");
        QTest::addColumn<int>("micFrames");
        QTest::addColumn<int>("speakerFrames");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("record");

        QTest::newRow("a call with audio is kept") << 0 << true << 20 << 10 << true << true;
        // A dropped record still announces its end, with an empty id, so listeners learn that the
        // recording is over without being sent to a row that is gone.
        QTest::newRow("a call without audio is dropped") << 0 << true << 0 << 0 << false << true;
        QTest::newRow("playback captions are kept") << 1 << true << 0 << 10 << true << true;
        // The files and the row stay, but the row is written with DELETE_FLAG 1 from the start and
        // the end signal carries a 0.
        QTest::newRow("playback captions not to become a record") << 1 << false << 0 << 10 << true << false;
        QTest::newRow("a live scene is kept") << 3 << true << 10 << 0 << true << true;
    }
    void aRecordingIsClosedAsItsAudioSays()
    {
        QFETCH(int, type);
        QFETCH(bool, autoBuild);
        QFETCH(int, micFrames);
        QFETCH(int, speakerFrames);
        QFETCH(bool, kept);
        QFETCH(bool, record);
        // Without transcription no language is used and no engine is built, hence ONLYRECORD 1 and
        // an empty LANGUAGE below.
        SystemConfig::setRecordAutoStartAsr(false);
        SystemConfig::setMusicRecordAutoBuildRecord(autoBuild);
        Recorder recorder(&manager());
        const E::RecordStatus status = type == 0 ? E::RS_CALL : type == 1 ? E::RS_CAPTION : E::RS_SCENE;
        // Both conditions are set whatever the type: the call needs a call in progress, the
        // captions belong to playing music.
        model().setCalling(true);
        model().setMusicStatus(true);
        model().setRecordStatus(status, true);
        QCOMPARE(recorder.starts.size(), 1);
        const QString id = recorder.starts.at(0);
        QCOMPARE(manager().recordId(), id);
        // The start marks the record as open until its stop has checked it.
        QCOMPARE(UnfinishedRecords::ids(), QStringList{id});
        // A sign-in meanwhile leaves the mark of the recording still open to its stop.
        QCOMPARE(UnfinishedRecords::completeAll(), 0);
        QCOMPARE(UnfinishedRecords::ids(), QStringList{id});

        // Read at once: the row is complete in its fixed fields from the start, while sizes,
        // duration and end time come only with the stop.
        RowMap row = recordRow(id);
        const QString mic = m_fixture->manager().micFileName();
        const QString speaker = m_fixture->manager().speakerFileName();
        // The id is the start time in milliseconds; it serves as key and creation time, gives the
        // title its date and is a part of both file names.
        QCOMPARE(row.value("CREATETIME"), id);
        QCOMPARE(row.value("TITLE"), QDateTime::fromMSecsSinceEpoch(id.toLongLong()).toString("MM dd HH:mm"));
        QCOMPARE(row.value("USERID"), QStringLiteral("u1"));
        QCOMPARE(row.value("DELETE_FLAG"), autoBuild ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(row.value("RECORDTYPE"), QString::number(type));
        QCOMPARE(row.value("CALLTYPE"), type == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(row.value("ONLYRECORD"), QStringLiteral("1"));
        QCOMPARE(row.value("LANGUAGE"), QString());
        QCOMPARE(row.value("HEADSETMODEL"), model().equipmentTypeDesc());
        QCOMPARE(row.value("FILEPATHMIC"), type == 1 ? QString() : mic);
        QCOMPARE(row.value("FILEPATHSPEAKER"), type == 3 ? QString() : speaker);
        // A call has two files, so the single path stays empty; the one-sided kinds repeat the
        // path of their only file here.
        QCOMPARE(row.value("FILEPATH"), type == 0 ? QString() : type == 1 ? speaker : mic);
        QCOMPARE(mic.isEmpty(), type == 1);
        QCOMPARE(speaker.isEmpty(), type == 3);
        QVERIFY(mic.isEmpty() || mic.endsWith(id + "_mic.pcm"));
        QVERIFY(speaker.isEmpty() || speaker.endsWith(id + "_spk.pcm"));
        const QList<RowMap> events = StoreFixture::rows("SELECT EVENTVALUE FROM t_op_code WHERE EVENTID = 'K0099'");
        QCOMPARE(events.size(), 1);
        const QString mode = type == 0 ? "call" : type == 1 ? "audio" : "live";
        QCOMPARE(events.at(0).value("EVENTVALUE"), "{\"mode\":\"" + mode + "\"}");

        m_fixture->feed(true, ToneFrames::encode(micFrames, 440, 8000));
        m_fixture->feed(false, ToneFrames::encode(speakerFrames, 880, 8000));
        // The result is handed to the manager directly, on the side the type records, and marked
        // final, which makes it the subtitle later. In the dropped call it shows that the
        // sentences go with their record.
        manager().onMicrosoftResultParse(type == 3, QStringLiteral("first words"), 0, 10000, true, "en-US", QString());
        model().setRecordStatus(E::RS_IDLE, true);

        QCOMPARE(recorder.ends, QStringList{QStringLiteral("%1 %2").arg(kept ? id : QString()).arg(record)});
        QVERIFY(!manager().isRecording());
        QVERIFY(UnfinishedRecords::ids().isEmpty());
        QCOMPARE(manager().recordType(), -1);
        row = recordRow(id);
        // An existing file must mean both that the record was kept and that the type stores this
        // side; for a dropped call both files are gone.
        QCOMPARE(!mic.isEmpty() && QFile::exists(mic), kept && type != 1);
        QCOMPARE(!speaker.isEmpty() && QFile::exists(speaker), kept && type != 3);
        if (!kept) {
            QVERIFY(row.isEmpty());
            QCOMPARE(count("SELECT COUNT(*) AS n FROM t_sentence"), 0);
            return;
        }
        const int micBytes = type == 1 ? 0 : micFrames * 640;
        const int speakerBytes = type == 3 ? 0 : speakerFrames * 640;
        QCOMPARE(row.value("FILESIZEMIC"), QString::number(micBytes));
        QCOMPARE(row.value("FILESIZESPEAKER"), QString::number(speakerBytes));
        // The single size is filled for the captions alone; a call and a live scene leave it at 0
        // and use the sizes per side.
        QCOMPARE(row.value("FILESIZE"), type == 1 ? QString::number(speakerBytes) : QStringLiteral("0"));
        // The longer side over 32 bytes per millisecond: the call's 20 and 10 frames are 12800 and
        // 6400 bytes, so 12800 / 32 = 400 ms.
        QCOMPARE(row.value("DURATION"), QString::number(qMax(micBytes, speakerBytes) / 32));
        QVERIFY(row.value("ENDTIME").toLongLong() >= id.toLongLong());
        QCOMPARE(row.value("SUBTITLE"), QStringLiteral("first words"));
        QCOMPARE(count("SELECT COUNT(*) AS n FROM t_sentence WHERE RECORDID = '" + id + "'"), 1);
    }

    void stopWithoutARecordingStillReportsAndEnds()
    {
        Recorder recorder(&manager());
        // The stop is not ignored when nothing is open: it signals an end and sends a closing
        // report, status 2 with duration 0 and no record id.
        manager().Stop(false);
        QCOMPARE(recorder.ends, QStringList{" 0"});
        QTRY_COMPARE_WITH_TIMEOUT(timeReports(QString()).size(), 1, 5000);
        QCOMPARE(timeReports(QString()).at(0), (QJsonObject{{"app_record_id", ""}, {"duration", 0}, {"status", 2}}));
    }

    void startIsRefusedForUnknownTypesAndOnTopOfAnOpenRecording()
    {
        Recorder recorder(&manager());
        // 2 is no known type, so the start is given up before a recording opens or a configuration
        // is asked for.
        manager().start(2);
        QVERIFY(!manager().isRecording());
        QCOMPARE(manager().recordType(), -1);
        QCOMPARE(m_cloud.requests(kEngine).size(), 0);
        model().setRecordStatus(E::RS_SCENE, true);
        const QString id = manager().recordId();
        const QString file = manager().micFileName();
        // A second start must not touch the open recording: type, id and file stay those of the
        // live scene, and neither a signal nor a row is added.
        manager().start(0);
        QCOMPARE(manager().recordType(), 3);
        QCOMPARE(manager().recordId(), id);
        QCOMPARE(manager().micFileName(), file);
        QCOMPARE(recorder.starts.size(), 1);
        QCOMPARE(count("SELECT COUNT(*) AS n FROM t_record"), 1);
    }

    // The whole recording: engines from the cloud's configuration on the scripted speech
    // service, its results into the transcript, the row completed at the end.
    void aCallRecordingRunsEndToEnd_data()
    {
        QTest::addColumn<QStringList>("micPhrases");
        QTest::addColumn<QStringList>("speakerPhrases");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("paragraphs");

        QTest::newRow("the sides take turns")
            << QStringList{"hello there", "fine thanks"} << QStringList{"how are you@Guest-1", "good@Guest-1"}
            << QStringList{"mic", "spk", "spk", "mic"} << "hello there / how are you#1, good#1 / fine thanks";
        QTest::newRow("the far end has three speakers")
            << QStringList{} << QStringList{"alpha@Guest-1", "beta@Guest-2", "gamma@Guest-1"}
            << QStringList{"spk", "spk", "spk"} << "alpha#1 / beta#2 / gamma#1";
    }
    void aCallRecordingRunsEndToEnd()
    {
        QFETCH(QStringList, micPhrases);
        QFETCH(QStringList, speakerPhrases);
        QFETCH(QStringList, steps);
        const SpeechScript micScript = script(micPhrases);
        const SpeechScript speakerScript = script(speakerPhrases);
        // The mode tells the sides apart: the speaker's engine separates voices and opens a
        // transcription session, the microphone's a recognition one. The scripts are captured by
        // value, so the chooser depends on nothing local to this function.
        m_speech->setScriptChooser([micScript, speakerScript](const SpeechSession &session) {
            return session.mode == "transcription" ? speakerScript : micScript;
        });
        answerEngineRequests();
        // Short enough for at least two reports to arrive while the call is still open.
        manager().setTransferReportInterval(300);
        Recorder recorder(&manager());
        QElapsedTimer clock;
        clock.start();
        openCall();
        const QString id = manager().recordId();
        // The language comes from the cache init wrote, and ONLYRECORD is 0 because this recording
        // is transcribed.
        QCOMPARE(recordRow(id).value("LANGUAGE"), QStringLiteral("en-US"));
        QCOMPARE(recordRow(id).value("ONLYRECORD"), QStringLiteral("0"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_cloud.requests(kEngine).isEmpty(), 5000);
        const QJsonObject asked = m_cloud.requests(kEngine).last().param();
        QCOMPARE(asked.value("languages").toArray(), QJsonArray{"en-US"});
        QCOMPARE(asked.value("record_type").toInt(), 0);

        // A separating speaker engine and a plain microphone engine.
        QVERIFY(m_speech->waitForSessions(2, 10000));
        QStringList modes;
        for (const SpeechSession &session : m_speech->sessions()) {
            modes << session.mode;
            QCOMPARE(session.key, kSpeechKey);
        }
        // Sorted because the two engines connect independently and either may come first.
        modes.sort();
        QCOMPARE(modes, (QStringList{"recognition", "transcription"}));

        int micIndex = 0;
        int speakerIndex = 0;
        QStringList finals;
        for (const QString &step : steps) {
            // Each phrase is in the transcript before the next side speaks, so the order of the
            // steps is the order of the turns. Feeding ahead would let the two sessions answer in
            // a changing order.
            const bool mic = step == "mic";
            // Drops the speaker mark: "how are you@Guest-1" is looked for as "how are you", while
            // the guest's number comes back as the role.
            const QString text = (mic ? micPhrases.at(micIndex++) : speakerPhrases.at(speakerIndex++)).section('@', 0, 0);
            QVERIFY2(feedUntil(mic, text), qPrintable(text));
            finals << text;
        }
        QTEST(shape(*manager().paragraphs()), "paragraphs");
        QTRY_VERIFY_WITH_TIMEOUT(timeReports(id).size() >= 2, 5000);

        model().setRecordStatus(E::RS_IDLE, true);
        QCOMPARE(recorder.ends, QStringList{id + " 1"});
        const RowMap row = recordRow(id);
        // The indexes have counted the phrases fed per side, 6400 bytes each. Two phrases on both
        // sides give 12800 / 32 = 400 ms; three on the speaker alone give 600 ms.
        const int micBytes = micIndex * 6400;
        const int speakerBytes = speakerIndex * 6400;
        QCOMPARE(row.value("FILESIZEMIC"), QString::number(micBytes));
        QCOMPARE(row.value("FILESIZESPEAKER"), QString::number(speakerBytes));
        QCOMPARE(row.value("DURATION"), QString::number(qMax(micBytes, speakerBytes) / 32));
        QVERIFY(!row.value("ENDTIME").isEmpty());
        // The first text spoken becomes the subtitle. It has to be compared before the finals are
        // sorted below, which would put another text first.
        QCOMPARE(row.value("SUBTITLE"), finals.first());
        QStringList stored;
        for (const RowMap &sentence : StoreFixture::rows("SELECT CONTENT FROM t_sentence WHERE RECORDID = '" + id + "'"))
            stored << sentence.value("CONTENT");
        stored.sort();
        finals.sort();
        QCOMPARE(stored, finals);

        // The closing report is sent at the stop but arrives later; once it is there, the list is
        // complete and can be checked as a whole.
        QTRY_COMPARE_WITH_TIMEOUT(timeReports(id).last().value("status").toInt(), 2, 5000);
        const QList<QJsonObject> reports = timeReports(id);
        QCOMPARE(reports.first(), (QJsonObject{{"app_record_id", id}, {"duration", 0}, {"status", 1}}));
        // An upper limit for the seconds a single report may claim: the whole seconds since before
        // the call was opened, plus one for the part cut off.
        const int seconds = int(clock.elapsed() / 1000) + 1;
        for (const QJsonObject &report : reports) {
            QCOMPARE(report.keys(), (QStringList{"app_record_id", "duration", "status"}));
            QCOMPARE(report.value("app_record_id").toString(), id);
            QVERIFY(report.value("duration").toInt() >= 0 && report.value("duration").toInt() <= seconds);
        }
        QCOMPARE(reports.last().value("status").toInt(), 2);
        // Status 1 marks a running transcription and 2 the end of the recording, so 2 may stand
        // only in the last report.
        for (int i = 0; i < reports.size() - 1; ++i)
            QCOMPARE(reports.at(i).value("status").toInt(), 1);
        // A session counts as ended when it was closed or asked to stop; one still running would
        // mean that the stop left an engine behind.
        QTRY_VERIFY_WITH_TIMEOUT(m_speech->waitFor([](const QList<SpeechSession> &sessions) {
            for (const SpeechSession &session : sessions) {
                if (!session.closed && session.stopMessages == 0)
                    return false;
            }
            return true;
        }), 10000);
    }

    void aLanguageChangeMidCallRebuildsBothEngines()
    {
        answerEngineRequests();
        openCall();
        QVERIFY(m_speech->waitForSessions(2, 10000));
        // The number so far, so that the wait below needs a request made after the language change
        // and not one of the start.
        const int asked = m_cloud.requests(kEngine).size();
        ConfigModel::instance()->setRecordLanguages(languages({QStringLiteral("de-DE")}));
        QCOMPARE(recordRow(manager().recordId()).value("ONLYRECORD"), QStringLiteral("0"));
        QCOMPARE(recordRow(manager().recordId()).value("LANGUAGE"), QStringLiteral("de-DE"));
        // The first two entries are the sessions of the old language. Both have to be ended, not
        // just joined by new ones; the four sessions at the end are two old and two new.
        QVERIFY(m_speech->waitFor([](const QList<SpeechSession> &sessions) {
            return sessions.size() >= 2 && (sessions.at(0).closed || sessions.at(0).stopMessages > 0)
                && (sessions.at(1).closed || sessions.at(1).stopMessages > 0);
        }, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(m_cloud.requests(kEngine).size() > asked, 5000); // the network monitor may ask too
        QCOMPARE(m_cloud.requests(kEngine).last().param().value("languages").toArray(), QJsonArray{"de-DE"});
        QVERIFY(m_speech->waitForSessions(4, 10000));
    }

    // Whatever closes a call's two engines, the GUI thread never waits for the service, which
    // here never answers their stop: judged by the ticks it misses until the service saw both
    // connections go (a close that waited would miss both waits, some six seconds).
    void closingTheEnginesNeverWaitsForTheService_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("the call paused") << "status 34";
        QTest::newRow("the call stopped") << "status 0";
        QTest::newRow("a new recognition language") << "language de-DE";
        QTest::newRow("the network lost") << "network lost";
    }
    void closingTheEnginesNeverWaitsForTheService()
    {
        QFETCH(QString, step);
        SpeechScript script;
        script.stopReplyDelayMs = -1;
        m_speech->setScript(script);
        answerEngineRequests();
        openCall();
        QVERIFY(m_speech->waitForSessions(2, 10000));
        // Both engines are fully connected first. Only then does closing them mean a stop that the
        // service leaves unanswered.
        QTRY_VERIFY_WITH_TIMEOUT(manager().micEngine() && manager().micEngine()->isConnected()
                                     && manager().speakerEngine() && manager().speakerEngine()->isConnected(),
                                 10000);

        // Started just before the step, so that ticks missed while the call was being set up do
        // not count.
        MissedTicks ticks;
        // The monitor's signal is emitted directly, which gives the manager the loss at a known
        // moment and leaves the real network out of it.
        if (step == "network lost")
            emit manager().webEngineManager()->sg_netConnectState(false);
        else
            runSteps({step});
        QVERIFY(m_speech->waitFor([](const QList<SpeechSession> &s) { return s.at(0).closed && s.at(1).closed; },
                                  15000));
        QVERIFY2(ticks.longestMiss() < 50, qPrintable(ticks.describe()));
        // One stop for each session: the engines said goodbye properly and did not simply drop the
        // connection to save the wait.
        QCOMPARE(m_speech->sessions().at(0).stopMessages, 1);
        QCOMPARE(m_speech->sessions().at(1).stopMessages, 1);
    }

    // A captions recording whose speech service refuses every session. A pause, and the
    // play after it, build the speaker engine anew; the new engine keeps to the side's
    // back-off: one attempt per step of it, the delays doubling on, and one toast for all.
    void aPlayAfterAPauseKeepsTheSidesBackOff()
    {
        ToastRecorder toasts;
        LogCapture log;
        m_speech->setKey(QStringLiteral("a-key-the-service-refuses"));
        // The first delay and the largest: 400 doubles to 800, 1600 and 3200 and stays below the
        // limit of 6400.
        manager().setEngineReconnectDelays(400, 6400);
        answerEngineRequests();
        model().setRecordStatus(E::RS_CAPTION, true);
        QCOMPARE(manager().recordType(), 1);
        const auto planned = [&log] { return plannedDelays(log); };
        QTRY_COMPARE_WITH_TIMEOUT(planned().size(), 2, 10000);
        for (int round = 0; round < 2; ++round) {
            // Paused and played again while the side waits out its next attempt.
            const int attempts = m_speech->sessions().size();
            // Paused, resumed, then the music off and on again, so that the play builds the
            // engine. An engine that forgot the side's back-off would connect at once and plan 400
            // again.
            runSteps({"status 18", "status 24", "playing 0", "playing 1"});
            QVERIFY(m_speech->waitForSessions(attempts + 1, 15000));
            // Each round adds one refused session and one planned delay: two before the loop,
            // three after the first round, four after the second.
            QTRY_COMPARE_WITH_TIMEOUT(planned().size(), attempts + 1, 15000);
        }
        model().setRecordStatus(E::RS_IDLE, true);
        // The fourth delay of 3200 ms is still running at the stop; the pause shows that no
        // attempt or plan is added once the recording has ended.
        QTest::qWait(300);
        QCOMPARE(planned(), (QList<int>{400, 800, 1600, 3200}));
        QCOMPARE(m_speech->sessions().size(), 4);
        QCOMPARE(toasts.lines(), QStringList{"2 The transcription engine has a launch issue. Try again."});
        // Without this line in the log the right delays could be mere chance: it shows that a new
        // engine did wait for an attempt already planned.
        QVERIFY(!log.messages().filter(QStringLiteral("for the side's planned attempt")).isEmpty());
    }

    // A recording whose speech service refuses every session until the network is lost,
    // by its link (the engines are closed, and built anew on its return) or by every echo
    // (they are left running), and is back. Each side then waits out its third attempt, 6 s
    // off; the return drops it: the first attempt comes within two turns of the loop of
    // the moment it can (the return itself, or the configuration the return asked for),
    // the delays start again, and the launch-issue toast shows again only when the
    // attempt fails.
    void theNetworksReturnTriesAtOnce_data()
    {
        QTest::addColumn<bool>("call");
        QTest::addColumn<QString>("lost");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("captions, the link lost and back, then accepted") << false << "link" << true;
        QTest::newRow("captions, the link lost and back, then refused again") << false << "link" << false;
        QTest::newRow("captions, every echo lost and back, then accepted") << false << "echoes" << true;
        QTest::newRow("captions, every echo lost and back, then refused again") << false << "echoes" << false;
        QTest::newRow("a call, the link lost and back, then accepted") << true << "link" << true;
    }
    void theNetworksReturnTriesAtOnce()
    {
        QFETCH(bool, call);
        QFETCH(QString, lost);
        QFETCH(bool, accepted);
        ToastRecorder toasts;
        LogCapture log;
        // Link and echo are switched from the test while the monitor, owned by the manager, reads
        // them. Shared ownership keeps the switches alive as long as either needs them, and the
        // atomics allow reads from another thread.
        auto linkUp = std::make_shared<std::atomic<bool>>(true);
        auto echoes = std::make_shared<std::atomic<bool>>(true);
        auto monitor = std::make_unique<WebEngineManager>(std::make_unique<SettableNetworkStatus>(linkUp),
                                                          std::make_unique<AnsweringEcho>(echoes));
        monitor->setHosts({QStringLiteral("127.0.0.1")});
        // Short intervals let the monitor notice a loss and a return quickly, well within the 6 s
        // a side still has to wait.
        monitor->setIntervals(100, 50);
        manager().setWebEngineManagerForTesting(std::move(monitor));
        WebEngineManager *network = manager().webEngineManager();
        network->startNetCheck();
        QTRY_COMPARE_WITH_TIMEOUT(network->netState(), int(WebEngineManager::Connected), 10000);

        m_speech->setKey(QStringLiteral("a-key-the-service-refuses"));
        // The delays go 3000, 6000, 12000. The second is long enough to lose the network and get
        // it back while it is still running.
        manager().setEngineReconnectDelays(3000, 64000);
        answerEngineRequests();
        if (call) {
            openCall();
        } else {
            model().setRecordStatus(E::RS_CAPTION, true);
            QCOMPARE(manager().recordType(), 1);
        }
        const int sides = call ? 2 : 1;
        QTRY_COMPARE_WITH_TIMEOUT(plannedDelays(log).count(6000), sides, 20000);
        // Two plans per side, 3000 and 6000, and a single toast for each side although two
        // attempts have failed.
        QCOMPARE(plannedDelays(log).size(), 2 * sides);
        QCOMPARE(toasts.lines().size(), sides);

        if (lost == "link") {
            *linkUp = false;
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("webenginemanager conn=0")), 10000);
        } else {
            *echoes = false;
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("webenginemanager fluc=1")), 10000);
        }
        // The service's key is put right while the sides wait, so only an attempt made after this
        // point can succeed.
        if (accepted)
            m_speech->setKey(kSpeechKey);

        // The attempts made two turns after the moment the first can come: the report of the
        // return; with the link lost, the configuration it asked for.
        int attemptsThen = -1;
        // Context for the connections and timers below, whose lambdas refer to local variables. It
        // is declared after attemptsThen and so is destroyed before it, and nothing can fire into
        // a variable that is gone.
        QObject marks;
        const auto markTwoTurnsLater = [&] {
            // A zero timer fires on a later turn of the loop, and the one started inside it on a
            // turn after that. Attempts made at once are therefore counted, while one left to its
            // 6 s delay is not.
            QTimer::singleShot(0, &marks, [&] {
                QTimer::singleShot(0, &marks, [&] { attemptsThen = attemptsMade(log); });
            });
        };
        bool marked = false;
        connect(&manager(), &RecordManager::sg_EngineState, &marks,
                [&](RecordManager::RecordingErrorType type, const QString &text) {
                    // A network state without text is the monitor's all clear. The flag lets only
                    // the first one count, since later reports would move the moment of measuring.
                    if (lost == "echoes" && type == RecordManager::REC_ERR_NETWORK && text.isEmpty() && !marked) {
                        marked = true;
                        markTwoTurnsLater();
                    }
                });
        // With the link lost the engines were closed, so the first attempt has to wait for the
        // configuration; this signal with false comes with it.
        connect(&manager(), &RecordManager::sg_inOtherTransfer, &marks, [&](bool other) {
            if (lost == "link" && !other && !marked) {
                marked = true;
                markTwoTurnsLater();
            }
        });
        // All three counts are taken before the network returns, so that the checks below see only
        // what the return brought.
        const int attempts = attemptsMade(log);
        const int sessions = m_speech->sessions().size();
        const int planned = plannedDelays(log).size();
        if (lost == "link")
            *linkUp = true;
        else
            *echoes = true;
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("webenginemanager conn=1")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(attemptsThen >= 0, 10000);
        QVERIFY2(attemptsThen >= attempts + sides,
                 qPrintable(QStringLiteral("%1 attempts before the return, %2 two turns after it")
                                .arg(attempts)
                                .arg(attemptsThen)));
        // No engine may have held back for a planned attempt, the opposite of what a play after a
        // pause has to do.
        QVERIFY(log.messages().filter(QStringLiteral("for the side's planned attempt")).isEmpty());
        QVERIFY(m_speech->waitForSessions(sessions + sides, 10000));

        if (accepted) {
            QTRY_VERIFY_WITH_TIMEOUT(manager().speakerEngine() && manager().speakerEngine()->isConnected(), 10000);
            if (call)
                QTRY_VERIFY_WITH_TIMEOUT(manager().micEngine() && manager().micEngine()->isConnected(), 10000);
            // A successful attempt plans no further delay and shows no toast, so both counts stay
            // where they were.
            QCOMPARE(plannedDelays(log).size(), planned);
            QCOMPARE(toasts.lines().size(), sides);
        } else {
            // The attempt failed: the first delay again, and the toast again.
            QTRY_COMPARE_WITH_TIMEOUT(plannedDelays(log).size(), planned + sides, 10000);
            // The back-off has started over: had it gone on, the next delay would be 12000 instead
            // of 3000.
            for (int delayMs : plannedDelays(log).mid(planned))
                QCOMPARE(delayMs, 3000);
            QTRY_COMPARE_WITH_TIMEOUT(toasts.lines().size(), 2 * sides, 10000);
        }
        for (const QString &toast : toasts.lines())
            QCOMPARE(toast, QStringLiteral("2 The transcription engine has a launch issue. Try again."));
        model().setRecordStatus(E::RS_IDLE, true);
    }

    void lateAndStaleConfigurationsBuildNothing_data()
    {
        QTest::addColumn<bool>("stale");
        QTest::newRow("a reply after the stop") << false;
        QTest::newRow("a reply to an older request") << true;
    }
    void lateAndStaleConfigurationsBuildNothing()
    {
        QFETCH(bool, stale);
        // The start asks twice (the cached languages, then the start itself); those two
        // replies wait, a later one is answered at once.
        auto asked = std::make_shared<std::atomic<int>>(0);
        const QJsonObject result = engineResult(m_speech->url());
        m_cloud.on(kEngine, [asked, result](const CloudRequest &) {
            const CloudReply reply = CloudReply::envelope("000000", result);
            // The counter returns its value before the increase, so the requests numbered 0 and 1
            // are held and number 2 is answered at once.
            return asked->fetch_add(1) < 2 ? CloudReply::heldBackUntilReleased(reply) : reply;
        });
        openCall();
        const QString id = manager().recordId();
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.heldCount(), 2, 5000);
        // The new language makes a third request. Its answer builds the two engines and brings the
        // one report, while the two older replies are still on hold.
        if (stale) {
            ConfigModel::instance()->setRecordLanguages(languages({QStringLiteral("fr-FR")}));
            QVERIFY(m_speech->waitForSessions(2, 10000));
            QTRY_COMPARE_WITH_TIMEOUT(timeReports(id).size(), 1, 5000);
        } else {
            model().setRecordStatus(E::RS_IDLE, true);
            QTRY_COMPARE_WITH_TIMEOUT(timeReports(id).size(), 1, 5000);
            // The stop sends its closing report although no engine was ever built, so one report
            // is the expected number in both rows.
            QCOMPARE(timeReports(id).at(0).value("status").toInt(), 2);
        }
        m_cloud.releaseHeld();
        // Nothing is supposed to happen now, so there is only time to give: a second for a reply
        // to build an engine it should not.
        QTest::qWait(1000);
        QCOMPARE(m_speech->sessions().size(), stale ? 2 : 0);
        QCOMPARE(timeReports(id).size(), 1);
        QCOMPARE(timeReports(QString()).size(), 0);
        // The engines of the newer request stay in the stale row; after the stop there are none,
        // and no side may still be waiting for one.
        QCOMPARE(manager().micEngine() != nullptr, stale);
        QVERIFY(!manager().micEngineWanted());
        QVERIFY(!manager().speakerEngineWanted());
    }

    void usedUpTimeClosesTheEnginesAndRecordingGoesOn()
    {
        answerEngineRequests();
        Recorder recorder(&manager());
        openCall();
        QVERIFY(m_speech->waitForSessions(2, 10000));
        QVERIFY(manager().micEngine() && manager().speakerEngine());
        // The next configuration will say that no time is left. The engines are running by then,
        // so the answer has to close them and not merely keep them from being built.
        answerEngineRequests(0);
        // Pause, resume and call again make the manager ask for the configuration anew, which
        // brings the changed answer.
        model().setRecordStatus(E::RS_PAUSE_CALL, true);
        model().setRecordStatus(E::RS_CONTINUE_CALL, true);
        model().setRecordStatus(E::RS_CALL, true);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.usedUp, 1, 5000);
        QVERIFY(!manager().micEngine());
        QVERIFY(!manager().speakerEngine());
        QVERIFY(manager().isRecording());
        QVERIFY(manager().transInsufficient());
        // The state is remembered, so asking signals it once more, without another session being
        // opened.
        manager().queryTransInsufficient();
        QCOMPARE(recorder.usedUp, 2);
        QCOMPARE(m_speech->sessions().size(), 2);
    }

    void aGradeTooLowOnlySignals()
    {
        // This answer code leads to the low grade signal. No engine, session or time report may
        // follow from it.
        m_cloud.reply(kEngine, CloudReply::envelope("010618"));
        Recorder recorder(&manager());
        openCall();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.lowGrade, 1, 5000);
        QTest::qWait(300);
        QVERIFY(!manager().micEngine());
        QCOMPARE(m_speech->sessions().size(), 0);
        QVERIFY(timeReports(manager().recordId()).isEmpty());
    }

    void anEngineDropIsReportedUnlessPaused_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("states");
        const QString poor = QStringLiteral("2 Poor network. Transcription will be affected");
        QTest::newRow("while recording") << int(E::RS_CALL) << QStringList{poor};
        QTest::newRow("during a pause") << int(E::RS_PAUSE_CALL) << QStringList{};
    }
    void anEngineDropIsReportedUnlessPaused()
    {
        QFETCH(int, status);
        SystemConfig::setRecordAutoStartAsr(false);
        openCall();
        // Called by hand, as no engine is built here; it starts the period of time reports that
        // the drop has to end.
        manager().onEngineConnect();
        QVERIFY(manager().transferTimerActive());
        // The status is only set, with false, so the drop is what the manager has to judge by it.
        // The recorder comes after it and sees nothing of the change itself.
        model().setRecordStatus(E::RecordStatus(status), false);
        Recorder recorder(&manager());
        manager().onSpeakerEngineDisconnect();
        // The timer stops in both rows; the pause silences the warning, not the end of the period.
        QVERIFY(!manager().transferTimerActive());
        QTEST(recorder.states, "states");
    }

    void aDroppedSessionOfTheServiceReachesTheScreens()
    {
        SpeechScript drop;
        // 1280 bytes are two frames. The four fed below, 2560 bytes, carry the microphone's
        // session past the point where the service cuts it.
        drop.dropAtBytes = 1280;
        m_speech->setScript(drop);
        answerEngineRequests();
        Recorder recorder(&manager());
        openCall();
        QVERIFY(m_speech->waitForSessions(2, 10000));
        m_fixture->feed(true, ToneFrames::encode(4, 440, 8000));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.states.contains("2 Poor network. Transcription will be affected"), 10000);
    }

    void theTimeLimitEndsTheRecordingAfterThe481stAnsweredReport_data()
    {
        QTest::addColumn<int>("answered");
        QTest::addColumn<bool>("ended");
        QTest::newRow("480 answered reports") << 480 << false;
        QTest::newRow("481 answered reports") << 481 << true;
    }
    void theTimeLimitEndsTheRecordingAfterThe481stAnsweredReport()
    {
        QFETCH(int, answered);
        QFETCH(bool, ended);
        auto replies = std::make_shared<std::atomic<int>>(0);
        m_cloud.on(kTimeUpload, [replies, answered](const CloudRequest &) {
            // Past the answered ones the server fails: no reply reaches the manager.
            return replies->fetch_add(1) < answered ? CloudReply::envelope("000000") : CloudReply::httpStatus(503);
        });
        SystemConfig::setRecordAutoStartAsr(false);
        // A report every 5 ms brings some four hundred and eighty answers within seconds, yet each
        // still counts for 30 s of transcription.
        manager().setTransferReportInterval(5);
        openCall();
        manager().onEngineConnect();
        if (ended) {
            QTRY_VERIFY_WITH_TIMEOUT(!manager().isRecording(), 90000);
            // At least, not exactly: with reports this close together, more may have reached the
            // server before the answer that ended the recording was handled.
            QVERIFY(replies->load() >= answered);
            QCOMPARE(model().recordStatus(), E::RS_IDLE);
            return;
        }
        // 480 * 30000 ms is 14400000 ms, four hours. Reaching the limit is allowed; the 481st
        // answer goes beyond it and sets the status to idle.
        QTRY_COMPARE_WITH_TIMEOUT(manager().transferElapsedMs(), qint64(answered) * 30000, 90000);
        QTest::qWait(500); // a hundred ticks more
        QVERIFY(manager().isRecording());
        QCOMPARE(manager().transferElapsedMs(), qint64(answered) * 30000);
        QCOMPARE(model().recordStatus(), E::RS_CALL);
    }

    void audioFlowTicksWarnAfterSixPoorOnes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QString>("warning");
        QTest::newRow("a quiet call") << 0 << false << "4 Signal interference. Recording will be affected";
        // The captions get the state without a text while nothing plays, since silence is then no
        // sign of a bad connection.
        QTest::newRow("playback captions while nothing plays") << 1 << false << "4";
    }
    void audioFlowTicksWarnAfterSixPoorOnes()
    {
        QFETCH(int, type);
        QFETCH(bool, playing);
        QFETCH(QString, warning);
        SystemConfig::setRecordAutoStartAsr(false);
        model().setMusicStatus(playing);
        Recorder recorder(&manager());
        manager().start(type);
        // The ticks are called directly instead of waiting for the timer. Five poor ones stay
        // silent and the sixth gives the warning, once.
        for (int tick = 0; tick < 5; ++tick)
            manager().statisticsDataLength();
        QCOMPARE(recorder.states, QStringList{});
        manager().statisticsDataLength();
        QCOMPARE(recorder.states, QStringList{warning});
        // A tick that saw enough audio clears the state at once.
        emit manager().recordAudio(true, QByteArray(type == 0 ? 64001 : 32001, '\0'));
        manager().statisticsDataLength();
        QCOMPARE(recorder.states, (QStringList{warning, "4"}));
    }

    void musicReactionsDriveTheCaptions_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("dongleCommands");
        const QString reg = QString::number(CID_MUSIC_REGISTER);
        const QString on = QString::number(CID_CAPTIONS_START);
        const QString off = QString::number(CID_CAPTIONS_STOP);
        // Registration and captions are two steps: the status sends the registration, and the
        // captions start only when it is confirmed and music plays, whichever comes last.
        QTest::newRow("registered while nothing plays: the captions wait")
            << QStringList{"status 16", "musicReg 1"} << reg;
        QTest::newRow("registered while nothing plays: the captions start with the music")
            << QStringList{"status 16", "musicReg 1", "playing 1"} << reg + " " + on;
        QTest::newRow("registered while music plays: the captions start at once")
            << QStringList{"playing 1", "status 16", "musicReg 1"} << reg + " " + on;
        // The waiting start is used up by the first play; the second one sends nothing, so the
        // start command appears once.
        QTest::newRow("the waiting start is taken once")
            << QStringList{"status 16", "musicReg 1", "playing 1", "playing 0", "playing 1"} << reg + " " + on;
        QTest::newRow("registration released: the captions stop")
            << QStringList{"status 16", "musicReg 1", "musicReg 0"} << reg + " " + off;
        // The stop has to take back the waiting start; otherwise the music that begins afterwards
        // would turn on captions for no recording.
        QTest::newRow("stopped before the music: no captions start after the recording")
            << QStringList{"status 16", "musicReg 1", "status 0", "playing 1"} << reg + " " + reg;
    }
    void musicReactionsDriveTheCaptions()
    {
        QFETCH(QStringList, steps);
        SystemConfig::setRecordAutoStartAsr(false);
        runSteps(steps);
        QFETCH(QString, dongleCommands);
        QTRY_COMPARE_WITH_TIMEOUT(commands(), dongleCommands, 3000);
        // The first comparison is met as soon as the expected commands are there; the second, 200
        // ms later, catches one too many.
        QTest::qWait(200);
        QCOMPARE(commands(), dongleCommands);
    }

    // Pause, resume and a language change of the one-sided recordings.
    void oneSidedRecordingsPauseResumeAndChangeLanguage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("dongleCommands");
        QTest::addColumn<int>("closes");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("wanted");

        const QString reg = QString::number(CID_MUSIC_REGISTER);
        const QString scene = QString::number(CID_SCENE_START);
        const QString sceneStop = QString::number(CID_SCENE_STOP);
        QTest::newRow("captions paused") << 1 << QStringList{"status 18"} << int(E::RS_PAUSE_CAPTION) << reg << 1
                                         << 0 << false;
        // The steps set the resume status 24, but the row ends in the captions status 16: the
        // manager moves on by itself. No second close and no request come of it.
        QTest::newRow("captions resumed: registered again, the status set silently")
            << 1 << QStringList{"status 18", "status 24"} << int(E::RS_CAPTION) << reg + " " + reg << 1 << 0 << false;
        QTest::newRow("captions in a new language") << 1 << QStringList{"language de-DE"} << int(E::RS_CAPTION) << reg
                                                    << 1 << 1 << true;
        QTest::newRow("live scene paused") << 3 << QStringList{"status 66"} << int(E::RS_PAUSE_SCENE) << scene << 1
                                           << 0 << false;
        // The resume sends the stop command and the status 64 after it the start, which also asks
        // for the configuration. The pause has closed the engine, so closes stays at one.
        QTest::newRow("live scene resumed: stopped, then started again with its engine")
            << 3 << QStringList{"status 66", "status 72", "status 64"} << int(E::RS_SCENE)
            << scene + " " + sceneStop + " " + scene << 1 << 1 << true;
        QTest::newRow("live scene in a new language") << 3 << QStringList{"language de-DE"} << int(E::RS_SCENE)
                                                      << scene << 1 << 1 << true;
    }
    void oneSidedRecordingsPauseResumeAndChangeLanguage()
    {
        QFETCH(int, type);
        QFETCH(QStringList, steps);
        SystemConfig::setRecordAutoStartAsr(false);
        // A configuration without an engine: the wanted side stays wanted.
        m_cloud.reply(kEngine, CloudReply::envelope("000000"));
        model().setRecordStatus(type == 1 ? E::RS_CAPTION : E::RS_SCENE, true);
        QCOMPARE(manager().recordType(), type);
        const QString id = manager().recordId();
        // With transcription off the configuration holds no languages of its own, so one is put in
        // by hand before the steps ask for engines.
        TransferConfigEngine config = manager().engineConfig();
        config.languages = QStringList{QStringLiteral("en-US")};
        manager().setEngineConfig(config);
        // The side's engine only, as the record type builds it.
        RecordingEngine &engine = type == 1 ? m_fixture->speakerEngine : m_fixture->micEngine;
        RecordingEngine &other = type == 1 ? m_fixture->micEngine : m_fixture->speakerEngine;
        // Only the side the type records gets an engine. The other one is kept out of the manager,
        // and its count of closes has to stay at 0.
        manager().setEnginesForTesting(type == 3 ? &engine : nullptr, type == 1 ? &engine : nullptr);
        runSteps(steps);
        QTEST(int(model().recordStatus()), "status");
        // Pause, resume and language change all go on in the same recording: neither id nor type
        // may change.
        QCOMPARE(manager().recordId(), id);
        QCOMPARE(manager().recordType(), type);
        QTEST(engine.closes, "closes");
        QCOMPARE(other.closes, 0);
        QFETCH(int, requests);
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kEngine).size(), requests, 3000);
        if (requests > 0) {
            const QJsonObject asked = m_cloud.requests(kEngine).last().param();
            QVERIFY2(asked.value("record_type").toInt() == type, QJsonDocument(asked).toJson().constData());
        }
        // Wanted means that the side still waits for an engine. The answer above brings none, so a
        // side that asked stays wanted; after a mere pause it is not.
        QTEST(type == 1 ? manager().speakerEngineWanted() : manager().micEngineWanted(), "wanted");
        QVERIFY(!(type == 1 ? manager().micEngineWanted() : manager().speakerEngineWanted()));
        QFETCH(QString, dongleCommands);
        QTRY_COMPARE_WITH_TIMEOUT(commands(), dongleCommands, 3000);
    }

    void aQuotaGroupChangeAsksForTheConfigurationOnlyWhileRecordingAListedGroup_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<int>("requests");
        QTest::newRow("recording, listed group") << true << true << 1;
        QTest::newRow("recording, group not listed") << true << false << 0;
        QTest::newRow("no recording") << false << true << 0;
    }
    void aQuotaGroupChangeAsksForTheConfigurationOnlyWhileRecordingAListedGroup()
    {
        QFETCH(bool, recording);
        QFETCH(bool, listed);
        QFETCH(int, requests);
        SystemConfig::setRecordAutoStartAsr(false);
        m_cloud.reply(kEngine, CloudReply::envelope("000000"));
        if (recording)
            model().setRecordStatus(E::RS_SCENE, true);
        TransferConfigEngine engineConfig = manager().engineConfig();
        engineConfig.languages = QStringList{QStringLiteral("en-US")};
        manager().setEngineConfig(engineConfig);
        ConfigModel *config = ConfigModel::instance();
        // The language model is shared by all tests, so catalogue and package are noted here and
        // put back below.
        const NewLanguageListEntiy catalogueBefore = config->languageBaseList();
        const TransferPackageBean packageBefore = config->transferPackage();
        NewLanguageListEntiy catalogue = catalogueBefore;
        // The recording is equal in the first two rows; whether the new package's group stands in
        // this list is the only difference.
        catalogue.groups = listed ? QStringList{QStringLiteral("g2")} : QStringList{};
        config->setLanguageBaseList(catalogue);
        LogCapture log;
        TransferPackageBean package;
        package.current_group.group_level = QStringLiteral("g2");
        config->setTransferPackage(package);
        QTest::qWait(300);
        // Copied before the old values return, because putting the package back is a change too
        // and could ask again. The old values are back before the comparisons, so a failure leaves
        // nothing changed.
        const QList<CloudRequest> sent = m_cloud.requests(kEngine);
        config->setTransferPackage(packageBefore);
        config->setLanguageBaseList(catalogueBefore);
        QCOMPARE(sent.size(), requests);
        QCOMPARE(log.contains(QStringLiteral("update group level=g2")), requests > 0);
        if (requests > 0) {
            QCOMPARE(sent.at(0).param().value("record_type").toInt(), 3);
            // The reply refreshes the configuration only: no engine is wanted for it.
            QVERIFY(!manager().micEngineWanted());
        }
    }

    void anUndeterminedEarbudTypeRechecksTheRecording_data()
    {
        QTest::addColumn<int>("earbuds");
        QTest::addColumn<bool>("checked");
        QTest::newRow("undetermined") << int(E::UNDETERMINED) << true;
        QTest::newRow("any other type") << 1 << false;
    }
    void anUndeterminedEarbudTypeRechecksTheRecording()
    {
        QFETCH(int, earbuds);
        QFETCH(bool, checked);
        // Moves the type to another value first, outside the log, so that the setting below is a
        // change for both rows.
        model().connectDevice()->setEquipmentType(E::UNKNOW);
        LogCapture log;
        model().connectDevice()->setEquipmentType(E::EquipmentType(earbuds));
        // The device link checks on its own; the manager's check follows its own log line.
        const QStringList lines = log.messages();
        int at = -1;
        // Runs through all lines and keeps the last match, so the line after it belongs to the
        // most recent change of type.
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).contains(QLatin1String("RecordManagerEngines.cpp"))
                && lines.at(i).contains(QLatin1String("DEVICE_TYPE old=")))
                at = i;
        }
        QVERIFY(at >= 0);
        // The check has to follow directly on the manager's line and to be absent for other types;
        // a canrecord line further down may come from the device link.
        QCOMPARE(at + 1 < lines.size() && lines.at(at + 1).contains(QLatin1String("canrecord=")), checked);
    }

    // The languages chosen during a recording: the translation switched on or off, a
    // recognition language chosen.
    void languageChoicesAreReportedAsUsageEvents_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("value");
        // The two mode texts are the Chinese words for on and off, stored as they are. The call
        // reports the same under the name state.
        const QJsonObject on{{"language", "de"}, {"mode", QStringLiteral("开启")}};
        const QJsonObject off{{"language", "de"}, {"mode", QStringLiteral("关闭")}};
        QTest::newRow("captions, translation switched on") << 1 << "translation on" << "K0058" << on;
        QTest::newRow("captions, translation switched off") << 1 << "translation off" << "K0058" << off;
        QTest::newRow("call, translation switched on")
            << 0 << "translation on" << "K0053" << QJsonObject{{"language", "de"}, {"state", QStringLiteral("开启")}};
        QTest::newRow("live scene, translation switched off") << 3 << "translation off" << "K0098" << off;
        QTest::newRow("call, a recognition language chosen")
            << 0 << "recognition" << "K0052" << QJsonObject{{"language", "de-DE"}};
        QTest::newRow("captions, a recognition language chosen")
            << 1 << "recognition" << "K0057" << QJsonObject{{"language", "de-DE"}};
        // Several languages go into one event, joined by a comma, and the live scene shares its
        // event with the captions.
        QTest::newRow("live scene, two recognition languages chosen")
            << 3 << "recognition two" << "K0057" << QJsonObject{{"language", "de-DE,fr-FR"}};
    }
    void languageChoicesAreReportedAsUsageEvents()
    {
        QFETCH(int, type);
        QFETCH(QString, choice);
        QFETCH(QString, event);
        QFETCH(QJsonObject, value);
        SystemConfig::setRecordAutoStartAsr(false);
        model().setCalling(true);
        model().setRecordStatus(type == 0 ? E::RS_CALL : type == 1 ? E::RS_CAPTION : E::RS_SCENE, true);
        QCOMPARE(manager().recordType(), type);
        const QString others = "SELECT EVENTID FROM t_op_code WHERE EVENTID IN "
                               "('K0052', 'K0053', 'K0057', 'K0058', 'K0098')";
        // Opening the recording must not count as a choice: none of the five events may be there
        // yet.
        QCOMPARE(StoreFixture::rows(others).size(), 0);
        int expected = 1;
        if (choice.startsWith("recognition")) {
            QStringList keys{QStringLiteral("de-DE")};
            if (choice == "recognition two")
                keys << QStringLiteral("fr-FR");
            ConfigModel::instance()->setRecordLanguages(languages(keys));
            // The same languages again are no new choice.
            ConfigModel::instance()->setRecordLanguages(languages(keys));
        } else {
            LanguageListEntiy language;
            language.key = QStringLiteral("de");
            ConfigModel::instance()->setTranslateLanguage(language);
            if (choice == "translation off") {
                // Switching off is only possible after switching on, so two events are expected.
                // The second still names "de", the language switched off, although the one set now
                // is empty.
                ConfigModel::instance()->setTranslateLanguage(LanguageListEntiy());
                expected = 2;
            }
        }
        const QList<RowMap> events =
            StoreFixture::rows("SELECT EVENTVALUE FROM t_op_code WHERE EVENTID = '" + event + "'");
        QCOMPARE(events.size(), expected);
        // The same number over all five ids: the choice was reported under the expected event and
        // under no other.
        QCOMPARE(StoreFixture::rows(others).size(), expected);
        // Compared as JSON objects, so the order of the keys in the stored text does not matter.
        QCOMPARE(QJsonDocument::fromJson(events.last().value("EVENTVALUE").toUtf8()).object(), value);
    }

    void aRecordWithoutAFinalTextTakesItsOpenSentenceAsSubtitle()
    {
        SystemConfig::setRecordAutoStartAsr(false);
        model().setRecordStatus(E::RS_SCENE, true);
        const QString id = manager().recordId();
        m_fixture->feed(true, ToneFrames::encode(10, 440, 8000));
        // Handed over as not final, so the running recording has a sentence but no subtitle yet;
        // the stop falls back on it.
        manager().onMicrosoftResultParse(true, QStringLiteral("words still open"), 0, 10000, false, "en-US", QString());
        QVERIFY(manager().subtitle().isEmpty());
        model().setRecordStatus(E::RS_IDLE, true);
        QCOMPARE(recordRow(id).value("SUBTITLE"), QStringLiteral("words still open"));
    }

    void theSentenceLanguageIsMappedBackToTheRecordingLanguage_data()
    {
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<QString>("engineLanguage");
        QTest::addColumn<QString>("source");
        QTest::newRow("an engine code of the map") << true << "en-US" << "en";
        QTest::newRow("a code the map does not know") << true << "fr-FR" << "fr-FR";
        QTest::newRow("no code: the map's first language") << true << "" << "de";
        QTest::newRow("no map") << false << "en-US" << "en-US";
    }
    void theSentenceLanguageIsMappedBackToTheRecordingLanguage()
    {
        QFETCH(bool, mapped);
        QFETCH(QString, engineLanguage);
        SystemConfig::setRecordAutoStartAsr(false);
        model().setRecordStatus(E::RS_SCENE, true);
        TransferConfigEngine config = manager().engineConfig();
        config.language_mapping.clear();
        if (mapped) {
            // Recording language to engine code. The search goes the other way, from "en-US" back
            // to "en". Without a code the first key decides, which is "de", although it is put in
            // second.
            config.language_mapping.insert(QStringLiteral("en"), QStringLiteral("en-US"));
            config.language_mapping.insert(QStringLiteral("de"), QStringLiteral("de-DE"));
        }
        manager().setEngineConfig(config);
        manager().onMicrosoftResultParse(true, QStringLiteral("hello"), 0, 10000, true, engineLanguage, QString());
        const auto paragraphs = manager().paragraphs();
        // Checked before the access below, which takes the first sentence of the first paragraph
        // and needs both to exist.
        QVERIFY(paragraphs && !paragraphs->isEmpty() && !paragraphs->first().isEmpty());
        QTEST(paragraphs->first().first()->SRCLANGUAGE, "source");
    }

    void anAudioFlowTickChainEndsWithItsRecording()
    {
        SystemConfig::setRecordAutoStartAsr(false);
        manager().start(3);
        // Stops halfway between the old recording's start and its first tick, so the two chains
        // would run a second apart.
        QTest::qWait(1000);
        manager().Stop(false);
        manager().start(3);
        LogCapture log;
        // The new recording's ticks come 2 s and 4 s after its start; the old one's would
        // have come between them.
        QTest::qWait(4600);
        // Two lines are the new chain alone. A surviving old one would add ticks about 1 s and 3 s
        // after the second start, four lines in all.
        QCOMPARE(log.messages().filter(QStringLiteral("data length=")).size(), 2);
    }

    // The engines closed by the manager itself send no drop notice: the period ends with them.
    void theTranscriptionPeriodEndsWithTheEngines_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("periodReports");
        QTest::newRow("a pause") << "pause" << 1;
        QTest::newRow("the transcription time used up") << "quota" << 1;
        QTest::newRow("the network lost") << "network" << 1;
        // A drop ends the period without another running report; the three closings by the manager
        // send one more, status 1, for the time since the last.
        QTest::newRow("an engine drop") << "drop" << 0;
    }
    void theTranscriptionPeriodEndsWithTheEngines()
    {
        QFETCH(QString, trigger);
        QFETCH(int, periodReports);
        SystemConfig::setRecordAutoStartAsr(false);
        manager().setTransferReportInterval(200);
        openCall();
        const QString id = manager().recordId();
        // The fixture's engines take the place of real ones, so that their closes can be counted
        // and no speech service is needed.
        manager().setEnginesForTesting(&m_fixture->micEngine, &m_fixture->speakerEngine);
        manager().onEngineConnect();
        QTRY_VERIFY_WITH_TIMEOUT(timeReports(id).size() >= 2, 5000);

        LogCapture log;
        if (trigger == "pause") {
            model().setRecordStatus(E::RS_PAUSE_CALL, true);
        } else if (trigger == "quota") {
            // A configuration with a region and no time left; the query below then finds the time
            // used up and closes the engines.
            TransferConfigEngine config = manager().engineConfig();
            config.key = QStringLiteral("region");
            config.transfer_time = 0;
            manager().setEngineConfig(config);
            manager().queryTransInsufficient();
        } else if (trigger == "network") {
            emit manager().webEngineManager()->sg_netConnectState(false);
        } else {
            manager().onSpeakerEngineDisconnect();
        }
        // Counted from the log directly after the trigger, before the event loop turns, so no
        // report of the timer can mix in.
        QCOMPARE(log.messages().filter(QStringLiteral("status=1")).size(), periodReports);
        QVERIFY(!manager().transferTimerActive());
        // Each engine is closed once. A drop comes from the engine itself, so the manager's closes
        // are not asked for there.
        if (trigger != "drop")
            QCOMPARE(m_fixture->micEngine.closes + m_fixture->speakerEngine.closes, 2);
        QTest::qWait(300); // reports on their way land
        const int quiet = timeReports(id).size();
        // More than seven intervals of 200 ms: a timer still running would have sent several
        // reports by then.
        QTest::qWait(1500);
        QCOMPARE(timeReports(id).size(), quiet);

        // The next engine connection starts a new period.
        manager().onEngineConnect();
        QVERIFY(manager().transferTimerActive());
        QTRY_VERIFY_WITH_TIMEOUT(timeReports(id).size() >= quiet + 2, 5000);
        // The recording was never stopped, so no report may carry the 2 that marks its end, not
        // even around the break.
        for (const QJsonObject &report : timeReports(id))
            QCOMPARE(report.value("status").toInt(), 1);
    }

    void eachReportCarriesTheSecondsSinceTheOneBefore()
    {
        SystemConfig::setRecordAutoStartAsr(false);
        // Deliberately less than a second. At 0, 700, 1400, 2100, 2800 and 3500 ms the whole
        // seconds are 0, 0, 1, 2, 2 and 3, so the differences are 0, 0, 1, 1, 0 and 1, and they
        // add up to 3. Cutting each 700 ms down on its own would lose them all.
        manager().setTransferReportInterval(700);
        openCall();
        const QString id = manager().recordId();
        QElapsedTimer clock;
        clock.start();
        manager().onEngineConnect();
        QTRY_VERIFY_WITH_TIMEOUT(timeReports(id).size() >= 6, 10000);
        const qint64 seconds = clock.elapsed() / 1000;
        int sum = 0;
        // Takes the first six, since more may have arrived by the time the list is read again.
        for (const QJsonObject &report : timeReports(id).mid(0, 6)) {
            QCOMPARE(report.value("status").toInt(), 1);
            const int duration = report.value("duration").toInt();
            QVERIFY2(duration == 0 || duration == 1, qPrintable(QString::number(duration)));
            sum += duration;
        }
        // The sum may differ from the clock by one second either way, as both are cut to whole
        // seconds and the last report is seen a little late.
        QVERIFY2(sum >= seconds - 1 && sum <= seconds + 1, qPrintable(QStringLiteral("%1 s in %2 s").arg(sum).arg(seconds)));
    }

    void destructionWithARecordingOpenLeavesTheRowForTheNextStart()
    {
        answerEngineRequests();
        openCall();
        QVERIFY(m_speech->waitForSessions(2, 10000));
        m_fixture->feed(true, ToneFrames::encode(10, 440, 8000));
        manager().onMicrosoftResultParse(true, QStringLiteral("last words"), 0, 10000, false, "en-US", QString());
        // Noted while the manager exists; after its destruction only the database and the marks
        // are asked.
        const QString id = manager().recordId();
        m_fixture->destroyManager();
        RowMap row = recordRow(id);
        QCOMPARE(row.value("ID"), id);
        // The row stays as the start wrote it, without duration or end time, but the sentence
        // still open has been stored.
        QCOMPARE(row.value("DURATION"), QStringLiteral("0"));
        QCOMPARE(row.value("ENDTIME"), QString());
        QCOMPARE(count("SELECT COUNT(*) AS n FROM t_sentence WHERE RECORDID = '" + id + "'"), 1);

        // The next start finds the mark and completes the row from the audio written.
        QCOMPARE(UnfinishedRecords::ids(), QStringList{id});
        QCOMPARE(UnfinishedRecords::completeAll(), 1);
        QVERIFY(UnfinishedRecords::ids().isEmpty());
        row = recordRow(id);
        QCOMPARE(row.value("FILESIZEMIC"), QString::number(10 * 640));
        QCOMPARE(row.value("FILESIZESPEAKER"), QStringLiteral("0"));
        // Ten frames of 640 bytes are 6400, and 6400 / 32 = 200 ms. The sizes come from the files,
        // so the speaker, which got no audio, has 0.
        QCOMPARE(row.value("DURATION"), QString::number(10 * 640 / 32));
        QVERIFY(row.value("ENDTIME").toLongLong() >= id.toLongLong());
        // The sentence was never final, yet it becomes the subtitle, as it would at an ordinary
        // stop.
        QCOMPARE(row.value("SUBTITLE"), QStringLiteral("last words"));
        QCOMPARE(count("SELECT COUNT(*) AS n FROM t_sentence WHERE RECORDID = '" + id + "'"), 1);
    }
};

NERBO_TEST_MAIN(TestRecordManager)
#include "tst_recordmanager.moc"
