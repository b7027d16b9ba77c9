/*
 * Runs a recording against a local live share server and checks the frames the server gets, what
 * its replies do to sentences, signals and the database, and when a dropped session is opened
 * again. init() gives each test row a new database, server, fixture and network monitor, so
 * connection 0 is the row's first session. Tests feed recognition results, switch translation or
 * sharing, and then wait for frames or log lines. A frame at the server shows that the program
 * sent something; only the "living result handled" log line shows that a reply was processed.
 */
#include "RecordingFixture.h"

#include "cloud/entity/config/LanguageListEntiy.h"
#include "config/ConfigModel.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "recording/DBTaskThread.h"
#include "recording/engine/LivingEngine.h"
#include "recording/net/WebEngineManager.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"
#include "support/living/TestLiveShareServer.h"
#include "support/net/AnsweringEcho.h"
#include "support/net/SettableNetworkStatus.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <memory>

using E = EquipmentNamespace;

namespace {

const QString kToken = QStringLiteral("live-token-5f3e91");
// An upper limit, not a pause: each wait ends as soon as its condition holds, so only a failing
// test takes this long.
constexpr int kWaitMs = 10000;

QJsonObject paramOf(const QJsonObject &message)
{
    return message.value(QStringLiteral("param")).toObject();
}

// Keeps the order of arrival. A frame that is not JSON or has no numeric id counts as -1 instead
// of being skipped, so it still upsets a comparison of the order.
QList<int> logicIds(const QStringList &frames)
{
    QList<int> ids;
    for (const QString &frame : frames)
        ids << QJsonDocument::fromJson(frame.toUtf8()).object().value(QStringLiteral("logic_id")).toInt(-1);
    return ids;
}

// The handled replies of one kind among the log lines, "2" for authentications.
int handledReplies(const QStringList &lines, int logicId)
{
    // The blank after the number belongs to the search: without it, logic id 10 would also match a
    // line with 109.
    return lines.filter(QStringLiteral("living result handled logic_id=%1 ").arg(logicId)).size();
}

// The program's own time of a log line, ms since the epoch; -1 for a line without one.
qint64 stampOf(const QString &line)
{
    // Compiled once, as this runs for many lines. The group leaves out the quotes, so the captured
    // text fits the format given to fromString(). The result is used for differences between two
    // lines of the same log.
    static const QRegularExpression stamp(QStringLiteral("\"(\\d+-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3})\""));
    const QRegularExpressionMatch match = stamp.match(line);
    if (!match.hasMatch())
        return -1;
    return QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toMSecsSinceEpoch();
}

// One reconnection as the log shows it: the delay the program announced and the time from
// the announcement to the next opening (-1 when no opening followed before the next one).
struct Reconnection
{
    int delayMs = 0;
    qint64 waitedMs = -1;
};

// The reconnections among the log lines, in order; opening is the text of an opening's line.
QList<Reconnection> reconnections(const QStringList &lines, const QString &opening)
{
    static const QRegularExpression scheduled(QStringLiteral("living reconnect in (\\d+) ms"));
    QList<Reconnection> all;
    // The time of the announcement still waiting for its opening, or -1 when none waits.
    qint64 announcedAt = -1;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = scheduled.match(line);
        if (match.hasMatch()) {
            // Appended with -1 at once, so an announcement whose opening never comes stays in the
            // list. If a second announcement follows first, it takes over announcedAt and the
            // earlier entry keeps its -1.
            all << Reconnection{match.captured(1).toInt(), -1};
            announcedAt = stampOf(line);
        } else if (line.contains(opening) && announcedAt >= 0) {
            // The last entry exists here, because announcedAt leaves -1 only after an entry was
            // appended. An announcement stamped 1000 and an opening stamped 1105 give a wait of
            // 105 ms.
            all.last().waitedMs = stampOf(line) - announcedAt;
            // Closes the pair, so that a further opening without an announcement of its own cannot
            // overwrite the measured wait.
            announcedAt = -1;
        }
    }
    return all;
}

// The first count reconnections when each was followed by its opening, else empty.
QList<Reconnection> completedReconnections(const QStringList &lines, const QString &opening, int count)
{
    // Made for polling: an empty list means "not yet". With count 5 and the fifth opening still
    // due, the result stays empty until that opening is in the log.
    const QList<Reconnection> all = reconnections(lines, opening);
    if (all.size() < count)
        return {};
    for (int i = 0; i < count; ++i) {
        if (all.at(i).waitedMs < 0)
            return {};
    }
    return all.mid(0, count);
}

// One translation reply of a test row: its record ("own" or another id), text, final flag.
struct Translation
{
    QString record;
    QString text;
    int finalFlag = 0;
};
using Translations = QList<Translation>;

} // namespace

// Lets QTest carry the list as a column of row data. The macro specialises a Qt template and must
// stand outside other namespaces, hence after the unnamed one is closed.
Q_DECLARE_METATYPE(Translations)

class TestLivingShare : public QObject
{
    Q_OBJECT
private:
    // One cloud serves the whole class and is reset before each test, unlike the server, database
    // and fixture below, which are created anew.
    TestCloud m_cloud;
    std::unique_ptr<Dbmanager> m_db;
    std::unique_ptr<TestLiveShareServer> m_server;
    std::unique_ptr<RecordingFixture> m_fixture;
    // The built-in addresses as they were once the cloud had started. Tests change a copy of them,
    // so one row's server address does not carry over to the next.
    SystemConfig::BuiltInUrls m_urls;
    // Shared with the network status inside the monitor, which the manager owns. Writing to it
    // here changes what the monitor finds at its next check.
    std::shared_ptr<std::atomic<bool>> m_networkUp;

    RecordManager &manager() { return m_fixture->manager(); }

    void open()
    {
        // The scene status is set on the model before start(), which the tests call with record
        // type 3 throughout.
        m_fixture->model().setRecordStatus(E::RS_SCENE, false);
        manager().start(3);
        QVERIFY(manager().isRecording());
    }
    // The translation target as the language picker sets it; empty turns translation off.
    static void translateTo(const QString &key)
    {
        LanguageListEntiy language;
        language.key = key;
        ConfigModel::instance()->setTranslateLanguage(language);
    }
    void mic(const QString &text, bool final)
    {
        // The first argument tells the sides apart: true for the microphone, false for the
        // speaker. The times are the same for each call, so sentences differ by side, text and
        // final flag. A result that follows an open one on its side continues that sentence.
        manager().onMicrosoftResultParse(true, text, 10000, 20000, final, QStringLiteral("en-US"), QString());
    }
    void speaker(const QString &text, bool final)
    {
        manager().onMicrosoftResultParse(false, text, 10000, 20000, final, QStringLiteral("en-US"), QString());
    }
    QList<SentenceEntity *> sentences()
    {
        // Flattens the paragraphs in transcript order; without paragraphs the list is empty. The
        // pointers lead to the manager's own sentences, not copies, so a test can keep one and
        // read from it what a later reply has changed. They must not be used once the fixture is
        // gone.
        QList<SentenceEntity *> all;
        if (const auto paragraphs = manager().paragraphs())
            for (const TranscriptParagraph &paragraph : *paragraphs)
                all << paragraph;
        return all;
    }
    // Waits until the session's authentication of connection index was answered.
    bool authenticated(int index)
    {
        return QTest::qWaitFor(
            [&] {
                // The request at the server is not enough, as its reply may still be on the way.
                // The heartbeat timer, a direct child of the engine, appears when an accepted
                // reply was handled. Exactly one request is demanded, so a repeated authentication
                // on the same connection lets the wait run out.
                return m_server->messages(index, 2).size() == 1 && manager().livingEngine()
                    && manager().livingEngine()->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
            },
            kWaitMs);
    }
    // Runs the network monitor until its state is the wanted one.
    bool networkChecked(int state)
    {
        // Until this has run, the monitor's state is Unknown, and in that state a dropped session
        // is not opened again. Tests that expect a reconnection therefore call this first.
        manager().webEngineManager()->startNetCheck();
        return QTest::qWaitFor([&] { return manager().webEngineManager()->netState() == state; }, kWaitMs);
    }
    QList<RowMap> storedSentence(const QString &id)
    {
        // Reads the database itself, so the writes queued in the database thread must be flushed
        // before. The row is found by ID, not by the SENTENCEID that the service is told.
        return StoreFixture::rows(QStringLiteral("SELECT * FROM t_sentence WHERE ID = '%1'").arg(id));
    }

private slots:
    void initTestCase()
    {
        TestCertificates::trustInThisProcess();
        QVERIFY(m_cloud.startAsBuiltIn());
        // Taken after the cloud was started as built-in, so the copies made in init() keep the
        // addresses in force from then on.
        m_urls = SystemConfig::builtInUrls();
        // Only this host is named as allowed. The sign-in address test relies on it: "localhost"
        // leads to the same machine but is outside the policy.
        CloudUrlPolicy::setAllowedForTesting({QStringLiteral("127.0.0.1")}, true);
        // Recognition is not started by the recording, since the tests hand in the results
        // themselves and compare exact counts of sentences and messages.
        SystemConfig::setRecordAutoStartAsr(false);
        SystemConfig::setRecordRoleAuto(false);
        UserManager::instance()->setToken(kToken);
    }
    void cleanupTestCase() { CloudUrlPolicy::resetForTesting(); }
    void init()
    {
        m_cloud.reset();
        m_db = StoreFixture::openFreshDatabase();
        QVERIFY(m_db);
        // A new server also means empty counters, so connection indexes, frames and messages start
        // at zero in each row.
        m_server.reset(new TestLiveShareServer(kToken));
        QVERIFY(m_server->isListening());
        SystemConfig::BuiltInUrls urls = m_urls;
        // Only the live share address is replaced, and before the fixture exists, so no session
        // can go to the earlier one.
        urls.transWs = m_server->url();
        SystemConfig::setBuiltInUrlsForTests(urls);
        // With no sign-in address stored, the session uses the built-in one, here m_server. The
        // setting outlives a test, so it is cleared each time.
        VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin),
                                          QLatin1String(SettingKeys::UserWsDomain), QString());
        m_fixture.reset(new RecordingFixture);
        m_networkUp = std::make_shared<std::atomic<bool>>(true);
        auto monitor = std::make_unique<WebEngineManager>(std::make_unique<SettableNetworkStatus>(m_networkUp),
                                                          std::make_unique<AnsweringEcho>());
        monitor->setHosts({QStringLiteral("127.0.0.1")});
        monitor->setIntervals(100, 50);
        // Ownership passes to the manager here, so hosts and intervals have to be set before; the
        // local pointer is empty afterwards.
        manager().setWebEngineManagerForTesting(std::move(monitor));
        // A dropped session is opened again within the tests' waits.
        manager().setLivingReconnectDelays(50, 200);
    }
    void cleanup()
    {
        // The fixture goes first, so the manager ends its sessions itself. With the order reversed
        // it would see the server vanish and could take that for a dropped session.
        m_fixture.reset();
        m_server.reset();
        // The engines hand their sockets to deleteLater.
        QTest::qWait(50);
        // Closed after the fixture, whose manager writes sentences to this database.
        StoreFixture::closeDatabase(m_db);
        QVERIFY(m_cloud.settle());
    }

    void authenticationCarriesTheTokenWhichNoLogLineHolds_data()
    {
        QTest::addColumn<QString>("serverToken");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the session's token") << kToken << true;
        QTest::newRow("a token the service does not know") << QStringLiteral("other-token") << false;
    }
    void authenticationCarriesTheTokenWhichNoLogLineHolds()
    {
        QFETCH(QString, serverToken);
        QFETCH(bool, accepted);
        // This server knows the row's token and has its own address, so the built-in address has
        // to be set again before a recording opens its session.
        m_server.reset(new TestLiveShareServer(serverToken));
        SystemConfig::BuiltInUrls urls = m_urls;
        urls.transWs = m_server->url();
        SystemConfig::setBuiltInUrlsForTests(urls);

        // Capturing begins before the recording, so the search for the token also covers the lines
        // written while the session is opened.
        LogCapture log;
        open();
        translateTo(QStringLiteral("de"));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->messages(0, 2).size(), 1, kWaitMs);
        const QJsonObject param = paramOf(m_server->messages(0, 2).at(0));
        QCOMPARE(param, (QJsonObject{{"cver", "0"},
                                     {"fver", SystemConfig::appVersion()},
                                     {"platform", "windows"},
                                     {"token", kToken}}));
        // The server has the request by now, but timers may be counted only after its reply was
        // processed; otherwise the refused row would find no timer simply by looking too early.
        QTRY_COMPARE_WITH_TIMEOUT(handledReplies(log.messages(), 2), 1, kWaitMs);
        LivingEngine *engine = manager().livingEngine();
        QVERIFY(engine);
        // Looks at direct children only, so timers belonging to objects nested deeper in the
        // engine are not counted.
        const QList<QTimer *> timers = engine->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(timers.size(), accepted ? 1 : 0);
        if (accepted) {
            QVERIFY(timers.at(0)->isActive());
            QCOMPARE(timers.at(0)->interval(), RecordManager::LivingHeartbeatMs);
        }
        // A refused authentication is only logged: the session stays.
        QVERIFY(engine->isConnected());
        // The stop message is sent in both rows, thus also on a session whose authentication was
        // refused.
        manager().Stop(false);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->messages(0, 4).size(), 1, kWaitMs);
        for (const QString &line : log.messages())
            QVERIFY2(!line.contains(kToken), qPrintable(line.left(200)));
        // Also shows that the capture worked: an empty log would pass the token search above. Type
        // 8 stands for the session opened for translation; the tests pass 9 when they share.
        QVERIFY(log.contains(QStringLiteral("beginLiving type=8")));
    }

    void oneHeartbeatTimerBeatsAfterReconnections()
    {
        // Short enough that the three beats awaited below take about 3 x 150 = 450 ms.
        manager().setLivingHeartbeatInterval(150);
        open();
        QVERIFY(networkChecked(WebEngineManager::Connected));
        LogCapture log;
        translateTo(QStringLiteral("de"));
        // The first session ends right after its authentication was answered, the second
        // a while later.
        m_server->closeAfterFrames(1);
        // Three sessions in a row: the server ends the first after its single frame, the test ends
        // the second, and the third stays open for the counting.
        for (int connection = 0; connection < 3; ++connection) {
            QVERIFY(authenticated(connection));
            if (connection == 1) {
                // Longer than one interval of 150 ms, so the second session's timer has time to
                // beat before the connection is cut.
                QTest::qWait(200);
                m_server->closeNewest();
            }
            if (connection < 2)
                QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), connection + 2, kWaitMs);
        }
        // Three handled replies mean that the last session's authentication was processed too, so
        // a timer it added by mistake would be in the count.
        QTRY_COMPARE_WITH_TIMEOUT(handledReplies(log.messages(), 2), 3, kWaitMs);
        LivingEngine *engine = manager().livingEngine();
        const QList<QTimer *> timers = engine->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(timers.size(), 1);
        QVERIFY(timers.at(0)->isActive());
        QCOMPARE(timers.at(0)->interval(), 150);

        // Each beat of the timer sends one heartbeat: the beats between two sentences on the
        // session are as many as the timer's time-outs between them.
        QSignalSpy timeouts(timers.at(0), &QTimer::timeout);
        mic(QStringLiteral("before the beats"), true);
        QTRY_VERIFY_WITH_TIMEOUT(timeouts.count() >= 3, kWaitMs);
        // Stopped before the second sentence, so the number of time-outs is final and no beat can
        // slip in behind it.
        timers.at(0)->stop();
        mic(QStringLiteral("after the beats"), true);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->messages(2, 3).size(), 2, kWaitMs);
        // Each sentence appends a zero, and beats count only while there is exactly one entry,
        // that is between the two sentences. Frames 2, 1, 3, 1, 1, 1, 3 give 3 and 0, and the
        // first value is compared.
        QList<int> between;
        for (const int id : logicIds(m_server->frames(2))) {
            if (id == 3)
                between << 0;
            else if (id == 1 && between.size() == 1)
                ++between[0];
        }
        QCOMPARE(between.value(0), timeouts.count());
        for (const QJsonObject &beat : m_server->messages(2, 1))
            QCOMPARE(paramOf(beat), QJsonObject());
    }

    void aShareGetsItsLinkThenTheTranscriptInBatchesThenEachState_data()
    {
        QTest::addColumn<int>("closed");
        QTest::addColumn<QList<int>>("batches");
        // 43 finished sentences and one open on each side make 45, hence batches of 20, 20 and 5.
        // The value -1 stands for a recording in which nothing was said, not even an open
        // sentence.
        QTest::newRow("45 sentences, both sides open") << 43 << QList<int>{20, 20, 5};
        QTest::newRow("an empty transcript") << -1 << QList<int>{};
    }
    void aShareGetsItsLinkThenTheTranscriptInBatchesThenEachState()
    {
        QFETCH(int, closed);
        QFETCH(QList<int>, batches);
        m_server->setShareLink(QStringLiteral("https://share.nerbo.invalid/s/q7"), QStringLiteral("2468"));
        open();
        // Even numbers go to the microphone and odd ones to the speaker, so the transcript mixes
        // both sides. With -1 the loop does not run.
        for (int i = 0; i < closed; ++i) {
            if (i % 2 == 0)
                mic(QStringLiteral("mic %1").arg(i), true);
            else
                speaker(QStringLiteral("speaker %1").arg(i), true);
        }
        if (closed >= 0) {
            mic(QStringLiteral("mic open"), false);
            speaker(QStringLiteral("speaker open"), false);
        }
        // Taken before sharing starts; this is the order that the ids in the batches must repeat.
        const QList<SentenceEntity *> walk = sentences();
        QCOMPARE(walk.size(), closed < 0 ? 0 : closed + 2);

        QSignalSpy dialog(&manager(), &RecordManager::sg_showLiveShareDialog);
        LogCapture log;
        manager().beginLiving(9);
        // The dialog signal carries the service's reply as JSON text, so url and pwd are read from
        // its data object.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.count(), 1, kWaitMs);
        const QJsonObject link = QJsonDocument::fromJson(dialog.at(0).at(0).toString().toUtf8()).object();
        QCOMPARE(link.value("data").toObject(), (QJsonObject{{"url", "https://share.nerbo.invalid/s/q7"}, {"pwd", "2468"}}));
        // The share start's answer sends every batch at once.
        QTRY_COMPARE_WITH_TIMEOUT(handledReplies(log.messages(), 109), 1, kWaitMs);
        // For the empty transcript this compares 0 with 0 at once. It has weight because the share
        // start's answer, which triggers the batches, was awaited just before.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->messages(0, 100).size(), batches.size(), kWaitMs);
        QCOMPARE(paramOf(m_server->messages(0, 5).at(0)), (QJsonObject{{"app_record_id", manager().recordId()}}));
        QCOMPARE(paramOf(m_server->messages(0, 109).at(0)), (QJsonObject{{"app_record_id", manager().recordId()}}));

        QList<int> sizes;
        QStringList sentIds;
        QStringList openIds;
        for (const QJsonObject &batch : m_server->messages(0, 100)) {
            const QJsonArray data = paramOf(batch).value("data").toArray();
            sizes << data.size();
            for (const QJsonValue &value : data) {
                const QJsonObject item = value.toObject();
                QVERIFY(item.value("translate").isString());
                QCOMPARE(item.value("app_record_id").toString(), manager().recordId());
                sentIds << item.value("sentence_id").toString();
                // Only the sentences not yet final are collected here, by text: the last state of
                // each side must be in the batch, flagged 0.
                if (item.value("final_flag").toInt() == 0)
                    openIds << item.value("message").toString();
            }
        }
        QCOMPARE(sizes, batches);
        QStringList walkIds;
        for (const SentenceEntity *sentence : walk)
            walkIds << sentence->SENTENCEID;
        // Comparing ids across all batches shows that nothing was lost, doubled or reordered where
        // one batch ends and the next begins.
        QCOMPARE(sentIds, walkIds);
        QCOMPARE(openIds, closed < 0 ? QStringList() : (QStringList{"mic open", "speaker open"}));

        // From now on every state goes to the share, without its translation.
        mic(QStringLiteral("mic open, longer"), false);
        // In the long row these two results continue the open microphone sentence; in the empty
        // one the first of them begins a sentence. Either way both states must share one sentence
        // id, which is checked below.
        mic(QStringLiteral("mic open, longer."), true);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->messages(0, 3).size(), 2, kWaitMs);
        const QJsonObject partial = paramOf(m_server->messages(0, 3).at(0));
        const QJsonObject final = paramOf(m_server->messages(0, 3).at(1));
        QCOMPARE(partial.value("message").toString(), QStringLiteral("mic open, longer"));
        QCOMPARE(partial.value("final_flag").toInt(), 0);
        QCOMPARE(final.value("final_flag").toInt(), 1);
        QVERIFY(!final.contains("translate"));
        QCOMPARE(final.value("sentence_id").toString(), partial.value("sentence_id").toString());

        // Nothing else went between: the states came after the last batch.
        QList<int> expectedOrder{2, 5, 109};
        // One 100 for each batch: the long row expects 2, 5, 109, 100, 100, 100, 3, 3 and the
        // empty one 2, 5, 109, 3, 3.
        for (int i = 0; i < batches.size(); ++i)
            expectedOrder << 100;
        expectedOrder << 3 << 3;
        QCOMPARE(logicIds(m_server->frames(0)), expectedOrder);
    }

    void translationsReachTheOpenRecordsSentence_data()
    {
        QTest::addColumn<Translations>("replies");
        // What the sentence holds in memory and what its database row holds are separate columns,
        // because the two can differ.
        QTest::addColumn<QString>("memory");
        QTest::addColumn<int>("markedFinal");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("redraws");
        QTest::newRow("a final one") << Translations{{"own", "Guten Morgen", 1}} << "Guten Morgen" << 1
                                     << "Guten Morgen" << 1;
        QTest::newRow("partial, then final") << Translations{{"own", "Guten", 0}, {"own", "Guten Morgen", 1}}
                                             << "Guten Morgen" << 1 << "Guten Morgen" << 2;
        // Once a sentence is marked final, a late partial changes neither memory nor database and
        // causes no redraw.
        QTest::newRow("a partial after the final is ignored")
            << Translations{{"own", "Guten Morgen", 1}, {"own", "Guten", 0}} << "Guten Morgen" << 1 << "Guten Morgen"
            << 1;
        // The empty final text clears the translation in memory and marks it final, but it is not
        // written, so the row keeps "Guten". Only the first of the two replies causes a redraw.
        QTest::newRow("an empty final stays in memory") << Translations{{"own", "Guten", 0}, {"own", "", 1}} << "" << 1
                                                        << "Guten" << 1;
        QTest::newRow("another record's reply changes nothing")
            << Translations{{"1600000000000", "Fremd", 1}} << "" << 0 << "" << 0;
        QTest::newRow("a reply without record changes nothing") << Translations{{"", "Fremd", 1}} << "" << 0 << ""
                                                                 << 0;
    }
    void translationsReachTheOpenRecordsSentence()
    {
        QFETCH(Translations, replies);
        QFETCH(QString, memory);
        QFETCH(int, markedFinal);
        QFETCH(QString, stored);
        QFETCH(int, redraws);
        open();
        translateTo(QStringLiteral("de"));
        QVERIFY(authenticated(0));
        mic(QStringLiteral("Good morning"), true);
        SentenceEntity *sentence = sentences().value(0);
        QVERIFY(sentence);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->messages(0, 3).size(), 1, kWaitMs);
        QCOMPARE(paramOf(m_server->messages(0, 3).at(0)).value("sentence_id").toString(), sentence->SENTENCEID);

        QSignalSpy redrawn(&manager(), &RecordManager::recordResult);
        LogCapture log;
        for (const Translation &reply : replies) {
            // The record's id is known only after open(), so the rows write "own" and it is
            // replaced here.
            const QString record = reply.record == QLatin1String("own") ? manager().recordId() : reply.record;
            QVERIFY(m_server->sendTranslation(record, sentence->SENTENCEID, reply.text, QStringLiteral("de"),
                                              reply.finalFlag));
        }
        // Ignored replies are logged as handled too. Waiting for as many lines as replies makes
        // sure that the rows expecting no change are not checked before the reply was looked at.
        QTRY_COMPARE_WITH_TIMEOUT(log.messages().filter(QStringLiteral("living result handled")).size(), replies.size(),
                                  kWaitMs);
        QCOMPARE(sentence->TRANSLATION, memory);
        QCOMPARE(sentence->translationFinal, markedFinal);
        QCOMPARE(redrawn.count(), redraws);
        // Sentences are written by the database thread; without the flush the query could still
        // read an earlier state.
        QVERIFY(manager().dbThread()->flush(5000));
        const QList<RowMap> rows = storedSentence(sentence->ID);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).value("TRANSLATION"), stored);
        // The target language is expected in each row of the test, even where no translation was
        // accepted.
        QCOMPARE(rows.at(0).value("TARLANGUAGE"), QStringLiteral("de"));
    }

    void repliesOfOtherShapesChangeNothing_data()
    {
        // %1 becomes the sentence id and %2 the record id. Each text uses both, since arg() with
        // two values warns when a placeholder is missing.
        QTest::addColumn<QString>("reply");
        QTest::newRow("numeric logic id")
            << R"({"code":200,"logic_id":3,"data":{"translate":"X","sentence_id":"%1","app_record_id":"%2","target_lang":"de","final_flag":1}})";
        QTest::newRow("code as text")
            << R"({"code":"200","logic_id":"3","data":{"translate":"X","sentence_id":"%1","app_record_id":"%2","target_lang":"de","final_flag":1}})";
        QTest::newRow("refused")
            << R"({"code":1001,"logic_id":"3","data":{"translate":"X","sentence_id":"%1","app_record_id":"%2","target_lang":"de","final_flag":1}})";
        // The 9 put before the real id makes an id that no sentence has; everything else in this
        // reply would be accepted.
        QTest::newRow("unknown sentence")
            << R"({"code":200,"logic_id":"3","data":{"translate":"X","sentence_id":"9%1","app_record_id":"%2","target_lang":"de","final_flag":1}})";
        QTest::newRow("numeric authentication reply") << R"({"code":200,"logic_id":2,"x":"%1%2"})";
        QTest::newRow("no JSON") << "translate %1 for %2";
    }
    void repliesOfOtherShapesChangeNothing()
    {
        QFETCH(QString, reply);
        open();
        translateTo(QStringLiteral("de"));
        QVERIFY(authenticated(0));
        mic(QStringLiteral("Good morning"), true);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->messages(0, 3).size(), 1, kWaitMs);
        SentenceEntity *sentence = sentences().value(0);
        // The heartbeat timer of the session's real authentication.
        QTimer *heartbeat = manager().livingEngine()->findChild<QTimer *>();
        // Compared again at the end. The pause of 50 ms lets the timer run down, so a restart
        // would show as a jump back towards the full interval.
        const int remaining = heartbeat->remainingTime();
        QTest::qWait(50);

        QSignalSpy redrawn(&manager(), &RecordManager::recordResult);
        QSignalSpy dialog(&manager(), &RecordManager::sg_showLiveShareDialog);
        LogCapture log;
        QVERIFY(m_server->send(reply.arg(sentence->SENTENCEID, manager().recordId())));
        // The line is written even for a text that is no JSON, which gives this test a fixed point
        // after which the absence of changes can be checked.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("living result handled")), kWaitMs);
        QCOMPARE(sentence->TRANSLATION, QString());
        QCOMPARE(sentence->translationFinal, 0);
        QCOMPARE(redrawn.count(), 0);
        QCOMPARE(dialog.count(), 0);
        // Not taken as an authentication: the heartbeat was not restarted.
        QVERIFY(heartbeat->remainingTime() < remaining);
        QVERIFY(manager().livingEngine()->isConnected());
    }

    void aServiceMarkSendsTheSentenceBeforeAgainAsFinal()
    {
        const auto said = [](const QString &text) {
            // One recognition result with a single word, whose text is filled in for %1.
            return QStringLiteral(R"({"seg_id":1,"cn":{"st":{"bg":"0","ed":"800","type":"0","rt":[{"ws":[{"cw":[{"w":"%1","wp":"n","rl":"0"}]}]}]}}})")
                .arg(text);
        };
        open();
        translateTo(QStringLiteral("de"));
        QVERIFY(authenticated(0));
        manager().onQVResultMic(said(QStringLiteral("Hello")));
        // This result consists of a full stop alone. It is joined to the sentence before it, which
        // is why "Hello" goes out a second time, as final and under the same id, with the mark
        // attached.
        manager().onQVResultMic(said(QStringLiteral("\u3002")));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->messages(0, 3).size(), 2, kWaitMs);
        const QJsonObject first = paramOf(m_server->messages(0, 3).at(0));
        const QJsonObject again = paramOf(m_server->messages(0, 3).at(1));
        QCOMPARE(first.value("message").toString(), QStringLiteral("Hello"));
        QCOMPARE(again.value("message").toString(), QStringLiteral("Hello\u3002"));
        QCOMPARE(again.value("final_flag").toInt(), 1);
        QCOMPARE(again.value("sentence_id").toString(), first.value("sentence_id").toString());
        // The mark must not become a sentence of its own.
        QCOMPARE(sentences().size(), 1);
    }

    void translationRepliesCountOnlyWhileTranslating()
    {
        open();
        mic(QStringLiteral("Good morning"), true);
        // The session is opened by sharing alone, with no target language set.
        manager().beginLiving(9);
        QVERIFY(authenticated(0));
        SentenceEntity *sentence = sentences().value(0);
        LogCapture log;
        // A complete, final reply for the right record and sentence, as it is accepted elsewhere
        // while translating. Only the missing translation target makes the difference.
        QVERIFY(m_server->sendTranslation(manager().recordId(), sentence->SENTENCEID, QStringLiteral("Guten Morgen"),
                                          QStringLiteral("de"), 1));
        QTRY_COMPARE_WITH_TIMEOUT(handledReplies(log.messages(), 3), 1, kWaitMs);
        QCOMPARE(sentence->TRANSLATION, QString());
    }

    void theNoDataNoticeComesOnlyWhileSharing_data()
    {
        QTest::addColumn<bool>("sharing");
        QTest::addColumn<QString>("logicId");
        QTest::addColumn<int>("notices");
        // The notice depends on the code 1030 and on sharing, not on which message the reply
        // belongs to; hence the rows with 109 and 5.
        QTest::newRow("sharing, after the share start") << true << "109" << 1;
        QTest::newRow("sharing, any message kind") << true << "5" << 1;
        QTest::newRow("translating only") << false << "109" << 0;
    }
    void theNoDataNoticeComesOnlyWhileSharing()
    {
        QFETCH(bool, sharing);
        QFETCH(QString, logicId);
        QFETCH(int, notices);
        open();
        if (sharing)
            manager().beginLiving(9);
        else
            translateTo(QStringLiteral("de"));
        QVERIFY(authenticated(0));
        QSignalSpy noData(&manager(), &RecordManager::sg_liveShareNoData);
        LogCapture log;
        QVERIFY(m_server->sendNoData(logicId));
        // Both filters apply to the same line: the reply must be handled and have the code. Only
        // then does a count of 0 in the translating row mean that the notice was held back.
        QTRY_COMPARE_WITH_TIMEOUT(log.messages().filter(QStringLiteral("living result handled")).filter(
                                      QStringLiteral("code=1030")).size(),
                                  1, kWaitMs);
        QCOMPARE(noData.count(), notices);
    }

    void onlyTheRecordingsEndStopsAShare_data()
    {
        QTest::addColumn<bool>("sharing");
        QTest::addColumn<int>("stopsWhenTranslationGoes");
        // The expected number of stop messages once translation is switched off: none while the
        // share still needs the session, one when translation was its only use.
        QTest::newRow("sharing and translating") << true << 0;
        QTest::newRow("translating only") << false << 1;
    }
    void onlyTheRecordingsEndStopsAShare()
    {
        QFETCH(bool, sharing);
        QFETCH(int, stopsWhenTranslationGoes);
        open();
        // Kept from before the stop, because the last stop message is compared with it after the
        // recording has ended.
        const QString id = manager().recordId();
        translateTo(QStringLiteral("de"));
        if (sharing)
            manager().beginLiving(9);
        QVERIFY(authenticated(0));
        LogCapture log;
        translateTo(QString());
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("translate off")), kWaitMs);
        // A heartbeat sent after the switch comes after any stop the switch sent.
        manager().livingSendHeartbeat();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->messages(0, 1).size(), 1, kWaitMs);
        QCOMPARE(m_server->messages(0, 4).size(), stopsWhenTranslationGoes);
        manager().Stop(false);
        // The recording's end adds one stop in both rows: 0 + 1 when sharing, 1 + 1 when only
        // translating.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->messages(0, 4).size(), stopsWhenTranslationGoes + 1, kWaitMs);
        // Gives a surplus stop message time to arrive; the count is then compared a second time.
        QTest::qWait(300);
        QCOMPARE(m_server->messages(0, 4).size(), stopsWhenTranslationGoes + 1);
        QCOMPARE(paramOf(m_server->messages(0, 4).last()), (QJsonObject{{"app_record_id", id}}));
        QVERIFY(!manager().engineConfig().living);
    }

    void aShareBegunWithin2sOfAStopKeepsItsSession()
    {
        open();
        manager().beginLiving(9);
        QVERIFY(authenticated(0));
        manager().Stop(false);
        // The manager lets go of its engine at once, although that engine's connection stays open
        // for a while. The next recording therefore gets a new engine and the connection index 1.
        QVERIFY(!manager().livingEngine());
        QTest::qWait(20);
        open();
        const QString second = manager().recordId();
        manager().beginLiving(9);
        QVERIFY(authenticated(1));
        LivingEngine *engine = manager().livingEngine();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->messages(1, 5).size(), 1, kWaitMs);
        QCOMPARE(paramOf(m_server->messages(1, 5).at(0)), (QJsonObject{{"app_record_id", second}}));

        // The first recording's engine goes 2 s after its stop, the second stays.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnectionCount(), 1, kWaitMs);
        // Extra time after the first connection has gone, so that a clean-up which wrongly hits
        // the second engine would show.
        QTest::qWait(500);
        QCOMPARE(manager().livingEngine(), engine);
        QVERIFY(engine->isConnected());
        mic(QStringLiteral("still shared"), true);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->messages(1, 3).size(), 1, kWaitMs);
        QCOMPARE(paramOf(m_server->messages(1, 3).at(0)).value("app_record_id").toString(), second);
        // The sentence spoken in the second recording must not have reached the first recording's
        // session either.
        QCOMPARE(m_server->messages(0, 3).size(), 0);
    }

    void theSessionReconnectsOnlyWhileRecordingForwardingAndOnline_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("translating");
        QTest::addColumn<bool>("sharing");
        QTest::addColumn<int>("network");
        // Connections the server has seen at the end: 2 when the dropped session was opened again,
        // 1 when it was not.
        QTest::addColumn<int>("connections");
        // Held as an int because a value streamed into a row must have exactly the column's type;
        // the enum values further down are cast for the same reason.
        const int up = WebEngineManager::Connected;
        QTest::newRow("recording and translating") << true << true << false << up << 2;
        QTest::newRow("recording and sharing") << true << false << true << up << 2;
        QTest::newRow("recording, neither") << true << false << false << up << 1;
        QTest::newRow("not recording") << false << true << false << up << 1;
        QTest::newRow("network down") << true << true << false << int(WebEngineManager::Down) << 1;
        QTest::newRow("network not checked yet") << true << true << false << int(WebEngineManager::Unknown) << 1;
    }
    void theSessionReconnectsOnlyWhileRecordingForwardingAndOnline()
    {
        QFETCH(bool, recording);
        QFETCH(bool, translating);
        QFETCH(bool, sharing);
        QFETCH(int, network);
        QFETCH(int, connections);
        if (recording)
            open();
        // Works on a copy of the configuration, which takes effect when it is handed back. The
        // target is set here directly, so beginLiving() below opens the session in each row, even
        // in the one with neither translation nor sharing.
        TransferConfigEngine config = manager().engineConfig();
        config.translateLanguage = translating ? QStringLiteral("de") : QString();
        manager().setEngineConfig(config);
        manager().beginLiving(sharing ? 9 : 8);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->messages(0, 2).size(), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(manager().livingEngine()->isConnected(), kWaitMs);
        *m_networkUp = network != WebEngineManager::Down;
        // The unchecked row skips this, so its monitor keeps the state Unknown.
        if (network != WebEngineManager::Unknown)
            QVERIFY(networkChecked(network));
        LogCapture log;
        m_server->closeNewest();
        // The engine announces the drop, and the manager decides, in one call.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("disconnected successful")), kWaitMs);
        QVERIFY(!manager().livingEngine()->isConnected());
        if (connections == 2) {
            QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), connections, kWaitMs);
        } else {
            // No attempt was planned at the drop, and none comes for ten first delays.
            QVERIFY(!log.contains(QStringLiteral("living reconnect in")));
            QTest::qWait(500);
            QCOMPARE(m_server->connectionCount(), connections);
        }
        if (connections == 2) {
            // A new session: authentication again, and the share link when sharing.
            QTRY_COMPARE_WITH_TIMEOUT(m_server->messages(1, 2).size(), 1, kWaitMs);
            // For a session that only translates this compares 0 with 0; the second session asks
            // for a link only when sharing.
            QTRY_COMPARE_WITH_TIMEOUT(m_server->messages(1, 5).size(), sharing ? 1 : 0, kWaitMs);
        }
    }

    void aServiceThatIsDownIsTriedAgainAfterADoublingDelay()
    {
        // The first delay and the cap: doubling from 100 gives 200 and then 400, where it stays.
        manager().setLivingReconnectDelays(100, 400);
        open();
        QVERIFY(networkChecked(WebEngineManager::Connected));
        // Built while the server still exists, because the address is needed later to recognise
        // the log lines of the openings.
        const QString opening = QStringLiteral("url=") + m_server->url();
        m_server.reset(); // every opening is refused from now on
        LogCapture log;
        translateTo(QStringLiteral("de"));
        // Each refusal plans one attempt, the delay doubling up to its cap; an attempt opens
        // no earlier than its delay (the timer may end 5 % early).
        QList<Reconnection> attempts;
        // The assignment inside the condition is repeated with each poll, and the last, non-empty
        // result is used below. The five delays add up to 1500 ms, well within the limit.
        QTRY_VERIFY_WITH_TIMEOUT(!(attempts = completedReconnections(log.messages(), opening, 5)).isEmpty(),
                                 3 * kWaitMs);
        const QList<int> delays{100, 200, 400, 400, 400};
        for (int i = 0; i < delays.size(); ++i) {
            QCOMPARE(attempts.at(i).delayMs, delays.at(i));
            // Compared with nine tenths of the delay, so 90 ms is enough for 100 and 360 for 400.
            // There is no upper bound, since a busy machine may be late.
            QVERIFY2(attempts.at(i).waitedMs >= delays.at(i) * 9 / 10,
                     qPrintable(QStringLiteral("opening %1 after %2 ms").arg(i + 1).arg(attempts.at(i).waitedMs)));
        }
    }

    void anAcceptedAuthenticationStartsTheDelayAgain()
    {
        // The first delay and the cap lie far apart, so a delay that was not reset would be plain
        // to see: 300, 600, 1200 instead of 300 three times.
        manager().setLivingReconnectDelays(300, 2400);
        open();
        QVERIFY(networkChecked(WebEngineManager::Connected));
        const QString opening = QStringLiteral("url=") + m_server->url();
        LogCapture log;
        translateTo(QStringLiteral("de"));
        // Each session is closed by the service after its authentication was answered; the
        // next opening is planned with the first delay again, not a doubled one.
        for (int connection = 0; connection < 3; ++connection) {
            // The session is closed only after its authentication was handled, because it is the
            // accepted reply that sets the delay back.
            QTRY_COMPARE_WITH_TIMEOUT(handledReplies(log.messages(), 2), connection + 1, kWaitMs);
            m_server->closeNewest();
            QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), connection + 2, kWaitMs);
        }
        const QList<Reconnection> attempts = reconnections(log.messages(), opening);
        // Each of the three closings must lead to exactly one announced attempt; a second one for
        // the same drop would make the list longer.
        QCOMPARE(attempts.size(), 3);
        for (int i = 0; i < attempts.size(); ++i) {
            QCOMPARE(attempts.at(i).delayMs, 300);
            // Nine tenths of 300 ms, the same margin as in the test before.
            QVERIFY2(attempts.at(i).waitedMs >= 270,
                     qPrintable(QStringLiteral("session %1 after %2 ms").arg(i + 1).arg(attempts.at(i).waitedMs)));
        }
    }

    void theSignInAddressIsContactedOnlyWhenThePolicyAcceptsIt_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("stored");
        QTest::newRow("accepted host") << "127.0.0.1" << true;
        QTest::newRow("host outside the policy") << "localhost" << false;
    }
    void theSignInAddressIsContactedOnlyWhenThePolicyAcceptsIt()
    {
        QFETCH(QString, host);
        QFETCH(bool, stored);
        // A second server beside m_server. Both are reachable, so which of them gets a connection
        // depends on the address the program chose.
        TestLiveShareServer signInServer(kToken);
        QString url = signInServer.url();
        // Changes the name only: "localhost" would reach the same server, so it is the policy and
        // not the network that keeps the session away.
        url.replace(QStringLiteral("127.0.0.1"), host);
        VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin),
                                          QLatin1String(SettingKeys::UserWsDomain), url);
        LogCapture log;
        open();
        translateTo(QStringLiteral("de"));
        // The rows swap the roles: the stored address is used when accepted, else the session goes
        // to m_server as the built-in one.
        TestLiveShareServer &contacted = stored ? signInServer : *m_server;
        TestLiveShareServer &spared = stored ? *m_server : signInServer;
        QTRY_COMPARE_WITH_TIMEOUT(contacted.messages(0, 2).size(), 1, kWaitMs);
        // Time for a wrong connection to appear before the other server's count is taken.
        QTest::qWait(300);
        QCOMPARE(spared.connectionCount(), 0);
        QCOMPARE(log.contains(QStringLiteral("refused, built-in base used")), !stored);
        // The recording ends while signInServer still exists, as that server is destroyed when
        // this method returns.
        manager().Stop(false);
        QTRY_COMPARE_WITH_TIMEOUT(contacted.messages(0, 4).size(), 1, kWaitMs);
        VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin),
                                          QLatin1String(SettingKeys::UserWsDomain), QString());
    }
};

NERBO_TEST_MAIN(TestLivingShare)
#include "tst_livingshare.moc"
