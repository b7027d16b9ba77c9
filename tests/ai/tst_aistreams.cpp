/*
 * Drives an AiStreams object against a scripted TestCloud and checks the request it sends, the
 * infos it emits and that a record completes once. init() builds the network manager, the streams
 * and the recorder for each test, and cleanup() takes them down in reverse. A test installs its
 * reply before calling start(), then lets the event loop run until the recorder holds a
 * completion. The later tests cover a restarted record, two records at once and destruction during
 * a stream.
 */
#include "ai/stream/AiStreams.h"
#include "cloud/entity/ai/TodoBean.h"
#include "core/session/UserManager.h"
#include "support/TestMain.h"
#include "support/cloud/AiStreamScript.h"
#include "support/cloud/TestCloud.h"
#include "StreamRecorder.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <atomic>

// Lets QTest hold these types in data table columns and hand them back through QFETCH.
Q_DECLARE_METATYPE(AiStreamScript)
Q_DECLARE_METATYPE(CloudReply)

namespace {

// Both the cloud route and the AiStreams object use this path; if they differed, the scripted
// handler would not be reached.
const QString kPath = QStringLiteral("clientbizservice/todo/stream");

} // namespace

class TestAiStreams : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<AiStreams> m_streams;
    std::unique_ptr<StreamRecorder> m_recorder;

    void script(const AiStreamScript &stream)
    {
        m_cloud.on(kPath, [stream](const CloudRequest &) { return stream.reply(); }, TestCloud::Route::Raw);
    }
    // Waits for the completion, then a little longer for any second one.
    QStringList completionsOf(const QString &id)
    {
        // A placeholder that matches no expected code, so a timeout appears in the caller's
        // QCOMPARE as a readable mismatch.
        if (!m_recorder->waitForCompletion(id))
            return {QStringLiteral("<none>")};
        // A repeated completion arriving within 150 ms lengthens the returned list, which callers
        // compare with a list of one.
        QTest::qWait(150);
        return m_recorder->completions.value(id);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        UserManager::instance()->setToken(QStringLiteral("session-AI1"));
    }
    void init()
    {
        m_cloud.reset();
        // Built in order of dependence: the streams take the network manager, and the recorder
        // connects to the streams.
        m_network.reset(new QNetworkAccessManager);
        m_streams.reset(new AiStreams(kPath, &AiStreamPiece::read<TodoBean>, false, m_network.get()));
        m_recorder.reset(new StreamRecorder(m_streams.get(), &AiStreams::info, &AiStreams::completed));
    }
    void cleanup()
    {
        // The recorder goes first, which drops its connections, and the streams go before the
        // network manager they were given. Held replies are released ahead of settle(), since a
        // stalled script may still be open.
        m_recorder.reset();
        m_streams.reset();
        m_network.reset();
        m_cloud.releaseHeld();
        QVERIFY(m_cloud.settle());
    }

    void requestIsPlainJsonOnTheStampedPath()
    {
        script(AiStreamScript::noEndEvent());
        m_streams->start(QStringLiteral("R1"));
        QVERIFY(m_cloud.waitForRequests(1));
        const CloudRequest request = m_cloud.requests(kPath).value(0);
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.api, CloudRequest::Api::Business);
        QCOMPARE(request.queryNames(), (QStringList{"v", "aid", "v", "t"}));
        // The query carries "v" twice, so the first one is checked by position; a lookup by name
        // could not say which of the two it found.
        QCOMPARE(request.queryItems.value(0).second, QStringLiteral("1.0"));
        QCOMPARE(request.queryValue(QStringLiteral("aid")), QStringLiteral("nerbovorx"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{14}$")).match(request.queryValue(QStringLiteral("t"))).hasMatch());
        QCOMPARE(request.headers.value(QStringLiteral("content-type")), QStringLiteral("application/json"));
        // The header counts bytes, as QByteArray::size() does, not characters.
        QCOMPARE(request.headers.value(QStringLiteral("content-length")), QString::number(request.body.size()));
        QJsonParseError error{};
        const QJsonObject body = QJsonDocument::fromJson(request.body, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // QJsonObject keeps its keys sorted, so this checks which keys exist and not their order
        // in the body.
        QCOMPARE(body.keys(), (QStringList{"base", "param"}));
        QCOMPARE(body.value("base").toObject().value("token").toString(), QStringLiteral("session-AI1"));
        QCOMPARE(body.value("base").toObject().value("appid").toString(), QStringLiteral("nerbovorx"));
        QCOMPARE(body.value("param").toObject(), (QJsonObject{{"record_id", "R1"}}));
        // Compact JSON has no line breaks, while QJsonDocument's indented form would put some in.
        QVERIFY(!request.body.contains('\n'));
        // Without an end event the stream completes with the code of its last event, here that of
        // a text event.
        QCOMPARE(completionsOf(QStringLiteral("R1")), QStringList{AiStreamScript::TextCode});
    }

    void scriptedStreamsCompleteOnce_data()
    {
        QTest::addColumn<AiStreamScript>("stream");
        QTest::newRow("events cut everywhere") << AiStreamScript::cutEverywhere();
        QTest::newRow("events after an end event") << AiStreamScript::endThenMore();
        QTest::newRow("failure code, then the body ends") << AiStreamScript::failureThenEndOfBody();
        QTest::newRow("no end event") << AiStreamScript::noEndEvent();
        QTest::newRow("end event first") << AiStreamScript::endFirst();
    }
    void scriptedStreamsCompleteOnce()
    {
        QFETCH(AiStreamScript, stream);
        script(stream);
        m_streams->start(QStringLiteral("R1"));
        // The record is registered within start() itself, before any network event is processed,
        // and is gone again once the completion has been seen.
        QVERIFY(m_streams->contains(QStringLiteral("R1")));
        QCOMPARE(completionsOf(QStringLiteral("R1")), QStringList{stream.expectedCompletion()});
        QCOMPARE(m_recorder->infos.value(QStringLiteral("R1")), stream.expectedInfos());
        QVERIFY(!m_streams->contains(QStringLiteral("R1")));
    }

    void failedRepliesCompleteOnceWithTheErrorNumber_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QStringList>("infos");
        QTest::addColumn<int>("error");
        // Each row expects the number of a QNetworkReply error as text: "2" for the closed
        // connection, "401" for HTTP 500 and "5" for the cancelled stall.
        const AiStreamScript cut = AiStreamScript::abruptClose();
        QTest::newRow("closed before the end") << cut.reply() << cut.expectedInfos()
                                               << int(QNetworkReply::RemoteHostClosedError);
        // The body of the HTTP 500 reply is a well-formed event, yet no infos are expected: the
        // body of an error reply must not be read as stream text.
        const QByteArray page = AiStreamScript::encode(AiStreamScript::text(QStringLiteral("not a stream")));
        QTest::newRow("HTTP 500") << CloudReply::httpStatus(500, page) << QStringList()
                                  << int(QNetworkReply::InternalServerError);
        const AiStreamScript stalled = AiStreamScript::stall();
        QTest::newRow("stopped sending") << stalled.reply() << stalled.expectedInfos()
                                         << int(QNetworkReply::OperationCanceledError);
    }
    void failedRepliesCompleteOnceWithTheErrorNumber()
    {
        QFETCH(CloudReply, reply);
        QFETCH(QStringList, infos);
        QFETCH(int, error);
        m_cloud.reply(kPath, reply, TestCloud::Route::Raw);
        // Set for all rows, but only the stalled reply depends on it to finish.
        m_streams->setIdleTimeout(400);
        m_streams->start(QStringLiteral("R1"));
        QCOMPARE(completionsOf(QStringLiteral("R1")), QStringList{QString::number(error)});
        QCOMPARE(m_recorder->infos.value(QStringLiteral("R1")), infos);
        QVERIFY(!m_streams->contains(QStringLiteral("R1")));
    }

    void newerStreamOwnsTheRecord()
    {
        AiStreamScript first = AiStreamScript::oneEventPerRead(
            {AiStreamScript::text("old 1 "), AiStreamScript::text("old 2 "), AiStreamScript::text("old 3 "),
             AiStreamScript::text("old 4 "), AiStreamScript::endEvent()});
        const AiStreamScript second = AiStreamScript::oneEventPerRead(
            {AiStreamScript::text("new 1 "), AiStreamScript::text("new 2"), AiStreamScript::endEvent()});
        // Counts requests across copies of the handler: the first gets the slow script, later ones
        // the second.
        auto calls = std::make_shared<std::atomic<int>>(0);
        m_cloud.on(kPath, [=](const CloudRequest &) { return (*calls)++ == 0 ? first.reply(150) : second.reply(); },
                   TestCloud::Route::Raw);
        const QString id = QStringLiteral("R1");
        m_streams->start(id);
        QTRY_VERIFY_WITH_TIMEOUT(!m_recorder->infos.value(id).isEmpty(), 5000);
        // No events are processed between this count and the second start(), so every info after
        // the count must come from the newer stream.
        const int before = m_recorder->infos.value(id).size();
        m_streams->start(id);
        QCOMPARE(completionsOf(id), QStringList{QStringLiteral("0")});
        // Four pauses of 150 ms, 600 ms together, separate the five old events, so 800 ms is
        // enough for leftovers to show up.
        QTest::qWait(800); // the older script would have gone on for this long
        QCOMPARE(m_recorder->completions.value(id).size(), 1);
        const QStringList after = m_recorder->infos.value(id).mid(before);
        QCOMPARE(after, second.expectedInfos());
        QVERIFY(!m_streams->contains(id));
    }

    void twoRecordsStreamSideBySide()
    {
        // Both bodies are cut at awkward places, so mixing the unfinished bytes or the text of the
        // two records would spoil at least one list.
        const AiStreamScript stream = AiStreamScript::cutEverywhere();
        script(stream);
        m_streams->start(QStringLiteral("R1"));
        m_streams->start(QStringLiteral("R2"));
        QVERIFY(m_recorder->waitForCompletion(QStringLiteral("R1")));
        QVERIFY(m_recorder->waitForCompletion(QStringLiteral("R2")));
        QCOMPARE(m_recorder->infos.value(QStringLiteral("R1")), stream.expectedInfos());
        QCOMPARE(m_recorder->infos.value(QStringLiteral("R2")), stream.expectedInfos());
    }

    void destroyingEndsRunningStreamsSilently()
    {
        script(AiStreamScript::stall());
        m_streams->start(QStringLiteral("R1"));
        // The first info proves that the stream is running, so the reset below ends a live reply
        // and not one still connecting.
        QTRY_VERIFY_WITH_TIMEOUT(!m_recorder->infos.value(QStringLiteral("R1")).isEmpty(), 5000);
        QElapsedTimer clock;
        clock.start();
        // The recorder stays alive, so a completion emitted during destruction would still be
        // noted.
        m_streams.reset();
        QVERIFY(clock.elapsed() < 1000);
        QTest::qWait(200);
        // The wait before this gives late signals a chance to arrive. The map has no keys at all,
        // because only a completion signal adds one.
        QVERIFY(m_recorder->completions.isEmpty());
    }
};

NERBO_TEST_MAIN(TestAiStreams)
#include "tst_aistreams.moc"
