/*
 * Tests AsrOfflineService from a queued job to the rows it leaves in the database, and its saving
 * of edited sentences. scriptCloud() answers a job's requests: the offline request, the repeated
 * completion poll, the detail and the group request. A test inserts a record, queues an
 * AsrTaskEntity, sets it going through doWork() or start() and waits for the line in m_done;
 * updateContent() reports through m_updates instead. init() provides empty tables, a fresh service
 * and short intervals, and cleanup() destroys the service before the cloud has to settle.
 */
#include "sync/offline/AsrOfflineService.h"

#include "account/UserAccount.h"
#include "core/settings/VorxSetting.h"
#include "store/db/Dbmanager.h"
#include "support/TestMain.h"
#include "support/ToastRecorder.h"
#include "support/cloud/TestCloud.h"
#include "sync/SyncFixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QMutex>

#include <atomic>
#include <memory>

// Lets the data-driven tests keep scripted replies in a QTest column.
Q_DECLARE_METATYPE(CloudReply)

using namespace SyncFixture;

namespace {

// The same paths register the scripted replies and look up the requests received, so the counts
// below depend on them matching what the service calls.
const QString kOffline = QStringLiteral("clientbizservice/transfer/content/offline");
const QString kComplete = QStringLiteral("clientbizservice/transfer/record/offline/complete");
const QString kDetail = QStringLiteral("clientbizservice/transfer/detail");
const QString kUpdate = QStringLiteral("clientbizservice/transfer/content/update");
const QString kGroup = QStringLiteral("clientbizservice/transfer/group");

// The end lies 900 after the start, so the section starting at 2000 must be stored with end 2900.
// The translation is built from the content, which shows whether the two stay together in one row.
QJsonObject section(const QString &id, qint64 start, const QString &role, const QString &content)
{
    return {{"sentence_id", id},
            {"paragraph_id", "p1"},
            {"start_time", start},
            {"end_time", start + 900},
            {"role_id", "2"},
            {"role_name", role},
            {"content", content},
            {"source", "mic"},
            {"sid", "s-9"},
            {"source_language", "en-US"},
            {"target_language", "zh-CN"},
            {"translation", "t " + content},
            {"summary", true},
            {"netstat", "good"},
            {"mark_list", QJsonArray{QJsonObject{{"begin_index", 0}, {"end_index", 3}}}}};
}

// The values are picked to show particular steps: quotes in title and summary must survive the
// SQL, padded to-do texts must be trimmed, and the second section has an empty role name, so the
// contact's name has to fill it. The two sub-items have sort values opposite to their order in the
// list.
QJsonObject detailOf(const QString &appRecordId)
{
    return {{"app_record_id", appRecordId},
            {"record_id", "c-" + appRecordId},
            {"contact_name", "Alice"},
            {"title", "It's the title"},
            {"subtitle", "sub"},
            {"languages", QJsonArray{"en-US", "zh-CN"}},
            {"only_record", 1},
            {"transfer_count", 4},
            {"url", "https://files.invalid/a.mp3?sig=1"},
            {"category_id", "cat7"},
            {"summary", "All 'quoted'"},
            {"update_time", 1765790555000LL},
            {"text_section_list", QJsonArray{section("1", 100, "Bob", "hello"), section("2", 2000, "", "world")}},
            {"todo_list", QJsonArray{QJsonObject{{"id", "t1"},
                                                 {"text", "  call back  "},
                                                 {"check", 1},
                                                 {"sort", 1},
                                                 {"sub_list", QJsonArray{QJsonObject{{"id", "t1a"}, {"text", " a "}, {"sort", 2}},
                                                                         QJsonObject{{"id", "t1b"}, {"text", "b"}, {"sort", 1}}}}}}}};
}

// The title and de-DE differ from what the tasks and the scripted detail carry, so a test can tell
// whether a job has written to the record. An empty remoteId makes a record the cloud does not
// know.
RecordEntity synced(const QString &id, const QString &remoteId)
{
    RecordEntity record;
    record.ID = id;
    record.USERID = QStringLiteral("u1");
    record.TITLE = QStringLiteral("Meeting");
    record.REMOTEID = remoteId;
    record.LANGUAGE = QStringLiteral("de-DE");
    return record;
}

// The ID has the form the service gives the sentences it stores: record r1 and sentence 1 make
// "r1_1".
SentenceEntity sentence(const QString &recordId, const QString &id, const QString &content)
{
    SentenceEntity s;
    s.RECORDID = recordId;
    s.SENTENCEID = id;
    s.ID = recordId + QLatin1Char('_') + id;
    s.STARTTIME = id;
    s.CONTENT = content;
    return s;
}

} // namespace

class TestAsrOfflineService : public QObject
{
    Q_OBJECT
private:
    // Declared before the service and the listeners, so it is destroyed after them.
    TestCloud m_cloud;
    std::unique_ptr<AsrOfflineService> m_service;
    std::unique_ptr<SignalLines> m_done;
    std::unique_ptr<SignalLines> m_updates;

    // Completion statuses per cloud id, one per poll, the last one repeated.
    QMutex m_statusLock;
    // Used by scriptCloud() and by the completion handler, both while holding m_statusLock.
    QMap<QString, QStringList> m_statuses;

    // Sets up a job that succeeds. A test that needs another answer registers its own for the same
    // path afterwards, in place of the one set here; the order matters, since a later
    // scriptCloud() would put the standard answers back.
    void scriptCloud(const QStringList &statuses, const QStringList &remoteIds = {"c-r1"})
    {
        {
            QMutexLocker lock(&m_statusLock);
            m_statuses.clear();
            for (const QString &remote : remoteIds)
                m_statuses.insert(remote, statuses);
        }
        m_cloud.on(kOffline, [](const CloudRequest &request) {
            return CloudReply::envelope("000000", {{"record_id", request.param().value("record_id")}});
        });
        m_cloud.on(kComplete, [this](const CloudRequest &request) {
            QMutexLocker lock(&m_statusLock);
            // An id that was not listed gets an empty list here, which the next line answers with
            // "0".
            QStringList &list = m_statuses[request.param().value("record_id").toString()];
            // With {"0", "0", "1"} the first two polls each remove a "0". The third finds one
            // entry left and reads it without removing it, so it and any later poll get "1".
            const QString status = list.size() > 1 ? list.takeFirst() : list.value(0, "0");
            return CloudReply::envelope("000000", {{"status", status}});
        });
        m_cloud.on(kDetail, [](const CloudRequest &request) {
            const QString remote = request.param().value("record_id").toString();
            // Cuts off the "c-" prefix: a request for c-r1 gets the detail of r1.
            return CloudReply::envelope("000000", detailOf(remote.mid(2)));
        });
        m_cloud.reply(kGroup, CloudReply::envelope("000000"));
    }

    // Runs on the test's thread without the worker, so a test decides when a queued job begins.
    // The tests call it at least once for each job they want begun.
    void doWork() { QVERIFY(QMetaObject::invokeMethod(m_service.get(), "doWork", Qt::DirectConnection)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        UserAccount::install();
    }
    void init()
    {
        QVERIFY(resetDatabase());
        signIn(QStringLiteral("u1"));
        m_cloud.reset();
        m_service.reset(new AsrOfflineService);
        // The second value is the poll interval in milliseconds; the fixed waits in the tests,
        // such as 400 ms for four intervals, are chosen to match it.
        m_service->setIntervals(20, 100);
        m_done.reset(new SignalLines(m_service.get(), &AsrOfflineService::sg_asrComplete));
        m_updates.reset(new SignalLines(m_service.get(), &AsrOfflineService::sg_updateComplete));
    }
    void cleanup()
    {
        m_done.reset();
        m_updates.reset();
        m_service.reset();
        // A test that failed before its own releaseHeld() leaves a reply waiting, so it is let go
        // before settle().
        m_cloud.releaseHeld();
        QVERIFY(m_cloud.settle());
    }

    // Follows a successful job through its requests and then checks what was stored. The language
    // list changes on the way: "en-US,,zh-CN" is stored as given when the job begins, sent as an
    // array of two without the empty part, and finally replaced by the detail's "en-US,zh-CN".
    void statusesWalkToAWrittenDetail()
    {
        scriptCloud({"0", "0", "1"});
        QVERIFY(insertRecord(synced("r1", "c-r1")));
        m_service->addTask(AsrTaskEntity(QStringLiteral("r1"), QStringLiteral("en-US,,zh-CN"), -1));
        QVERIFY(!m_service->hasTask(QStringLiteral("r1")));
        doWork();
        QVERIFY(m_service->hasTask(QStringLiteral("r1")));
        QCOMPARE(loadRecord("r1").LANGUAGE, QStringLiteral("en-US,,zh-CN")); // before any reply
        // A line reads id|success|flag. In these tests the flag is false for a job with role -1
        // and true for roles 0, 2 and 3, whether or not the job succeeds.
        QTRY_COMPARE_WITH_TIMEOUT(m_done->lines(), QStringList{"r1|true|false"}, 10000);
        QVERIFY(!m_service->hasTask(QStringLiteral("r1")));

        QCOMPARE(m_cloud.requests(kOffline).value(0).param(),
                 (QJsonObject{{"record_id", "c-r1"}, {"languages", QJsonArray{"en-US", "zh-CN"}}, {"tc", false},
                              {"role_size", -1}}));
        // One poll for each scripted status: "0", "0" and "1". The detail is asked for once, after
        // the last.
        QCOMPARE(m_cloud.requests(kComplete).size(), 3);
        QCOMPARE(m_cloud.requests(kComplete).value(0).param(), (QJsonObject{{"record_id", "c-r1"}}));
        QCOMPARE(m_cloud.requests(kDetail).size(), 1);
        // Waited for separately, since this request may reach the cloud after the completion
        // signal.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kGroup).size(), 1, 5000);

        const RecordEntity record = loadRecord("r1");
        QCOMPARE(record.TITLE, QStringLiteral("It's the title"));
        QCOMPARE(record.SUBTITLE, QStringLiteral("sub"));
        QCOMPARE(record.LANGUAGE, QStringLiteral("en-US,zh-CN"));
        QCOMPARE(record.UPDATETIME, QStringLiteral("1765790555000"));
        // Both times take the detail's update_time, not the clock of this machine.
        QCOMPARE(record.UPDATETIMELOCAL, QStringLiteral("1765790555000"));
        QCOMPARE(record.ONLYRECORD, 1);
        QCOMPARE(record.TRANSFER_COUNT, 4);
        QCOMPARE(record.FILEURL, QStringLiteral("https://files.invalid/a.mp3?sig=1"));
        QCOMPARE(record.CATEGORYID, QStringLiteral("cat7"));
        QCOMPARE(record.SUMMARY, QStringLiteral("All 'quoted'"));

        const QList<SentenceEntity> sentences = Dbmanager::instance()->sentenceDAO("main", false).loadByRecord("r1");
        QCOMPARE(sentences.size(), 2);
        QCOMPARE(sentences[0].ID, QStringLiteral("r1_1"));
        QCOMPARE(sentences[0].ROLENAME, QStringLiteral("Bob"));
        // This section came with an empty role name and gets the contact's; the first one keeps
        // its own "Bob".
        QCOMPARE(sentences[1].ROLENAME, QStringLiteral("Alice"));
        QCOMPARE(sentences[1].WP, QStringLiteral("n"));
        QCOMPARE(sentences[1].ENDTIME, QStringLiteral("2900"));
        QCOMPARE(sentences[1].TRANSLATION, QStringLiteral("t world"));
        QCOMPARE(sentences[1].SESSIONID, QStringLiteral("s-9"));
        QVERIFY(sentences[1].SUMMARY);
        QCOMPARE(sentences[1].marks, (QList<MarkIndex>{MarkIndex(0, 3)}));

        // Ordering by rowid shows the order of insertion: the parent, then its sub-items as the
        // reply lists them, although t1a has sort 2 and t1b has sort 1.
        const QList<RowMap> todos = rows("SELECT RECORDREMOTEID, ID, PID, TEXT, CHECKED, SORT FROM t_record_todo ORDER BY rowid");
        QCOMPARE(todos.size(), 3);
        // The top-level item has an empty PID, its sub-items carry "t1", and the blanks around
        // "call back" are gone.
        QCOMPARE(todos[0], (RowMap{{"RECORDREMOTEID", "c-r1"}, {"ID", "t1"}, {"PID", ""}, {"TEXT", "call back"},
                                   {"CHECKED", "1"}, {"SORT", "1"}}));
        QCOMPARE(todos[1].value("ID"), QStringLiteral("t1a"));
        QCOMPARE(todos[1].value("PID"), QStringLiteral("t1"));
        QCOMPARE(todos[1].value("TEXT"), QStringLiteral("a"));
        QCOMPARE(todos[2].value("ID"), QStringLiteral("t1b"));

        QTest::qWait(400); // the job's poller has stopped
        QCOMPARE(m_cloud.requests(kComplete).size(), 3);
        QCOMPARE(m_done->lines().size(), 1);
    }

    // Both jobs are under way together, each with its own status list, so the polls of one do not
    // use up the answers of the other. The roles differ to show that each job reports its own
    // flag.
    void twoJobsAtOnceBothFinish()
    {
        scriptCloud({"0", "0", "1"}, {"c-r1", "c-r2"});
        QVERIFY(insertRecord(synced("r1", "c-r1")));
        QVERIFY(insertRecord(synced("r2", "c-r2")));
        m_service->addTask(AsrTaskEntity(QStringLiteral("r1"), QStringLiteral("en-US"), -1));
        m_service->addTask(AsrTaskEntity(QStringLiteral("r2"), QStringLiteral("en-US"), 2));
        doWork();
        doWork();
        QVERIFY(m_service->hasTask("r1") && m_service->hasTask("r2"));
        QTRY_COMPARE_WITH_TIMEOUT(m_done->lines().size(), 2, 10000);
        QStringList done = m_done->lines();
        // Either job may finish first.
        done.sort();
        QCOMPARE(done, (QStringList{"r1|true|false", "r2|true|true"}));
        QCOMPARE(Dbmanager::instance()->sentenceDAO("main", false).loadByRecord("r2").size(), 2);
    }

    // A new poll must not go out while the last one is unanswered, however many intervals pass.
    // Otherwise a slow cloud would collect a growing number of open requests from a single job.
    void onePollWaitsForItsAnswer()
    {
        scriptCloud({"1"});
        // The first poll is answered "not yet"; the next one goes unanswered until released.
        auto polls = std::make_shared<std::atomic<int>>(0); // the script outlives this function
        m_cloud.on(kComplete, [polls](const CloudRequest &) {
            // fetch_add() returns the value before the addition, so only the first poll sees 0;
            // later ones are held back.
            if (polls->fetch_add(1) == 0)
                return CloudReply::envelope("000000", {{"status", "0"}});
            return CloudReply::heldBackUntilReleased(CloudReply::envelope("000000", {{"status", "1"}}));
        });
        QVERIFY(insertRecord(synced("r1", "c-r1")));
        m_service->addTask(AsrTaskEntity(QStringLiteral("r1"), QStringLiteral("en-US"), -1));
        doWork();
        // One held reply means that the second poll has reached the cloud, so the wait below
        // starts from a known state.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.heldCount(), 1, 10000);
        QTest::qWait(800); // eight poll intervals
        // The answered poll and the held one. Polling on regardless would have brought this to
        // about ten.
        QCOMPARE(m_cloud.requests(kComplete).size(), 2);
        QVERIFY(m_done->lines().isEmpty());
        m_cloud.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(m_done->lines(), QStringList{"r1|true|false"}, 10000);
        // The released answer itself completes the job, without a further poll.
        QCOMPARE(m_cloud.requests(kComplete).size(), 2);
    }

    // The detail names r9 as its record, but r1's job asked for it, so it must be stored under r1.
    // r9 exists in the table so that a write to the wrong row would find its target and be
    // noticed.
    void detailIsWrittenUnderTheJobsRecord()
    {
        scriptCloud({"1"});
        m_cloud.on(kDetail, [](const CloudRequest &) { return CloudReply::envelope("000000", detailOf("r9")); });
        QVERIFY(insertRecord(synced("r1", "c-r1")));
        QVERIFY(insertRecord(synced("r9", "c-r9")));
        m_service->addTask(AsrTaskEntity(QStringLiteral("r1"), QStringLiteral("en-US"), -1));
        doWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_done->lines(), QStringList{"r1|true|false"}, 10000);
        QCOMPARE(loadRecord("r1").TITLE, QStringLiteral("It's the title"));
        QCOMPARE(loadRecord("r9").TITLE, QStringLiteral("Meeting"));
        const QList<SentenceEntity> sentences = Dbmanager::instance()->sentenceDAO("main", false).loadByRecord("r1");
        QCOMPARE(sentences.size(), 2);
        QCOMPARE(sentences[0].ID, QStringLiteral("r1_1"));
        QVERIFY(Dbmanager::instance()->sentenceDAO("main", false).loadByRecord("r9").isEmpty());
    }

    // Apart from the first, each row replaces one answer of the successful script and so breaks
    // the job at a different step, either by a refusal, by an HTTP error or by a status that
    // reports failure. The first row has no remote id and ends before any of them. The roles vary
    // so that the flag in the expected line is seen with both values.
    void failuresEndTheJobOnce_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("remoteId");
        QTest::addColumn<QString>("expected");
        const CloudReply refused = CloudReply::envelope("010001", {}, "refused");
        const CloudReply broken = CloudReply::httpStatus(502, "bad gateway");
        QTest::newRow("never synced") << QString() << CloudReply() << 0 << "" << "r1|false|true";
        QTest::newRow("offline refused") << kOffline << refused << -1 << "c-r1" << "r1|false|false";
        QTest::newRow("offline transport") << kOffline << broken << 3 << "c-r1" << "r1|false|true";
        QTest::newRow("poll transport") << kComplete << broken << -1 << "c-r1" << "r1|false|false";
        QTest::newRow("poll says failed") << kComplete << CloudReply::envelope("000000", {{"status", "2"}}) << -1
                                          << "c-r1" << "r1|false|false";
        QTest::newRow("detail refused") << kDetail << refused << -1 << "c-r1" << "r1|false|false";
        QTest::newRow("detail transport") << kDetail << broken << -1 << "c-r1" << "r1|false|false";
    }
    void failuresEndTheJobOnce()
    {
        QFETCH(QString, path);
        QFETCH(CloudReply, reply);
        QFETCH(int, role);
        QFETCH(QString, remoteId);
        QFETCH(QString, expected);
        // The first poll says "not yet" and the second "done", so the rows that break the detail
        // get as far as asking for it.
        scriptCloud({"0", "1"});
        if (!path.isEmpty())
            m_cloud.reply(path, reply);
        QVERIFY(insertRecord(synced("r1", remoteId)));
        // Stored before the job, to show that a failed job leaves the sentences already there in
        // place.
        Dbmanager::instance()->sentenceDAO("main", false).insertList({sentence("r1", "1", "kept")});
        m_service->addTask(AsrTaskEntity(QStringLiteral("r1"), QStringLiteral("en-US"), qint16(role)));
        doWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_done->lines(), QStringList{expected}, 10000);
        QVERIFY(!m_service->hasTask(QStringLiteral("r1")));
        // The count is taken once the job has ended. Four poll intervals later neither it nor the
        // list of signals may have grown, so the poller has stopped and the failure was reported
        // once.
        const int polls = m_cloud.requests(kComplete).size();
        QTest::qWait(400);
        QCOMPARE(m_done->lines(), QStringList{expected});
        QCOMPARE(m_cloud.requests(kComplete).size(), polls);
        QCOMPARE(Dbmanager::instance()->sentenceDAO("main", false).loadByRecord("r1").value(0).CONTENT,
                 QStringLiteral("kept"));
        // Without a remote id there is nothing to ask the cloud for, so not even the first request
        // goes out.
        if (remoteId.isEmpty())
            QCOMPARE(m_cloud.requestCount(), 0);
    }

    // A job is identified by its record and its languages, not by its role. The second add is
    // therefore dropped and the first one's role -1 stays, while the third, with another language,
    // is a job of its own. Three calls of doWork() find two jobs.
    void sameJobIsQueuedOnceWhateverItsRole()
    {
        scriptCloud({"1"});
        QVERIFY(insertRecord(synced("r1", "c-r1")));
        m_service->addTask(AsrTaskEntity(QStringLiteral("r1"), QStringLiteral("en-US"), -1));
        m_service->addTask(AsrTaskEntity(QStringLiteral("r1"), QStringLiteral("en-US"), 2));
        m_service->addTask(AsrTaskEntity(QStringLiteral("r1"), QStringLiteral("ja-JP"), 2));
        doWork();
        doWork();
        doWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kOffline).size(), 2, 10000);
        // The two requests go out together and may arrive in either order.
        QStringList sent;
        for (const CloudRequest &request : m_cloud.requests(kOffline)) {
            const QJsonObject param = request.param();
            // Makes one comparable text per request, such as "en-US -1".
            sent << param.value("languages").toArray().at(0).toString() + QLatin1Char(' ')
                        + QString::number(param.value("role_size").toInt());
        }
        sent.sort();
        QCOMPARE(sent, (QStringList{"en-US -1", "ja-JP 2"}));
        QVERIFY(AsrTaskEntity().recordId.isEmpty());
        // Leaving the role out thus means the same as passing -1.
        QCOMPARE(AsrTaskEntity().role, qint16(-1));
    }

    // Here the worker takes the job from the queue, not a direct doWork(). The second start() must
    // not get in the way of the job.
    void workerStartsTheQueuedJobs()
    {
        scriptCloud({"1"});
        QVERIFY(insertRecord(synced("r1", "c-r1")));
        // qt_metacast() looks a class up by name and returns null when the object has no base or
        // declared interface of that name.
        QVERIFY(m_service->qt_metacast("ITask"));
        m_service->addTask(AsrTaskEntity(QStringLiteral("r1"), QStringLiteral("en-US"), -1));
        m_service->start();
        m_service->start();
        QTRY_COMPARE_WITH_TIMEOUT(m_done->lines(), QStringList{"r1|true|false"}, 10000);
    }

    // The status stays "0", so the job is still polling when the service is destroyed.
    void teardownIsPromptWhilePolling()
    {
        scriptCloud({"0"});
        // With intervals of a minute, a destructor that waited for the next poll would far exceed
        // the half second allowed below.
        m_service->setIntervals(60000, 60000);
        QVERIFY(insertRecord(synced("r1", "c-r1")));
        m_service->addTask(AsrTaskEntity(QStringLiteral("r1"), QStringLiteral("en-US"), -1));
        m_service->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_cloud.requests(kComplete).size() >= 2, 10000); // the poller runs
        QElapsedTimer timer;
        timer.start();
        // The clock covers the listeners and the service; cleanup() then finds the pointers null.
        m_done.reset();
        m_updates.reset();
        m_service.reset();
        QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    }

    // A record without a remote id is saved on this machine alone. The signal is checked right
    // after the call, without waiting, so everything has to be done before updateContent()
    // returns.
    void updateContentOfALocalRecord()
    {
        ToastRecorder toasts;
        RecordEntity record = synced("r1", QString());
        QVERIFY(insertRecord(record));
        Dbmanager::instance()->sentenceDAO("main", false).insertList({sentence("r1", "9", "old")});
        // Seven sentences in three paragraphs. The subtitle "ab'cde" joins the contents of the
        // first five across the paragraph borders and leaves out f and g; the quote has to reach
        // the database intact.
        QList<QList<SentenceEntity>> paragraphs{{sentence("r1", "1", "a"), sentence("r1", "2", "b'")},
                                               {sentence("r1", "3", "c"), sentence("r1", "4", "d")},
                                               {sentence("r1", "5", "e"), sentence("r1", "6", "f"), sentence("r1", "7", "g")}};
        m_service->updateContent(record, paragraphs);
        QCOMPARE(m_updates->lines(), QStringList{"r1|true"});
        QCOMPARE(toasts.lines(), QStringList{"0 Modification saved"});
        QCOMPARE(m_cloud.requestCount(), 0);
        QCOMPARE(loadRecord("r1").SUBTITLE, QStringLiteral("ab'cde"));
        // The list replaces what was stored: had the old sentence "9" remained, there would be
        // eight.
        QCOMPARE(Dbmanager::instance()->sentenceDAO("main", false).loadByRecord("r1").size(), 7);

        m_updates->clear();
        // An empty list is a valid edit that removes the sentences and clears the subtitle.
        m_service->updateContent(record, {});
        QCOMPARE(loadRecord("r1").SUBTITLE, QString());
        QVERIFY(Dbmanager::instance()->sentenceDAO("main", false).loadByRecord("r1").isEmpty());
    }

    void updateContentOfASyncedRecord_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<bool>("success");
        QTest::newRow("accepted") << CloudReply::envelope("000000", {{"update_time", 1765799000111LL}}) << true;
        QTest::newRow("refused") << CloudReply::envelope("010002", {}, "no") << false;
        QTest::newRow("transport") << CloudReply::httpStatus(500) << false;
    }
    // For a record the cloud knows, the cloud decides first. The new sentences, the subtitle and
    // the update time are stored only when it accepts the change; a refusal or an HTTP error
    // leaves the local rows as they were.
    void updateContentOfASyncedRecord()
    {
        QFETCH(CloudReply, reply);
        QFETCH(bool, success);
        ToastRecorder toasts;
        // A known starting value, so that the end of the test can tell an update from no change.
        VorxSetting::instance()->setCommonValue("cloud_record_list_update_time", "1");
        m_cloud.reply(kUpdate, reply);
        RecordEntity record = synced("r1", "c-r1");
        QVERIFY(insertRecord(record));
        Dbmanager::instance()->sentenceDAO("main", false).insertList({sentence("r1", "9", "old")});
        m_service->updateContent(record, {{sentence("r1", "1", "new")}});
        // The result depends on the cloud's reply, so unlike the local case it has to be waited
        // for.
        QTRY_COMPARE_WITH_TIMEOUT(m_updates->lines(), QStringList{success ? "r1|true" : "r1|false"}, 10000);

        const QJsonObject body = m_cloud.requests(kUpdate).value(0).param();
        QCOMPARE(body.value("record_id").toString(), QStringLiteral("c-r1"));
        QCOMPARE(body.value("app_record_id").toString(), QStringLiteral("r1"));
        QCOMPARE(body.value("upload_state"), QJsonValue(0));
        QCOMPARE(body.value("call_record_details").toArray().size(), 1);

        const QList<SentenceEntity> stored = Dbmanager::instance()->sentenceDAO("main", false).loadByRecord("r1");
        QCOMPARE(stored.value(0).CONTENT, success ? QStringLiteral("new") : QStringLiteral("old"));
        // synced() sets no update time, so after a failure it is still empty.
        QCOMPARE(loadRecord("r1").UPDATETIME, success ? QStringLiteral("1765799000111") : QString());
        QCOMPARE(loadRecord("r1").SUBTITLE, success ? QStringLiteral("new") : QString());
        // On success the common setting takes the same update_time as the record; otherwise it
        // keeps the "1" from above.
        QCOMPARE(VorxSetting::instance()->getCommonValue("cloud_record_list_update_time"),
                 success ? QStringLiteral("1765799000111") : QStringLiteral("1"));
        // Only a saved change shows a toast; a failure is reported by the signal alone.
        QCOMPARE(toasts.lines(), success ? QStringList{"0 Modification saved"} : QStringList());
    }
};

NERBO_TEST_MAIN(TestAsrOfflineService)
#include "tst_asrofflineservice.moc"
