/*
 * Runs the summary and to-do services against a scripted TestCloud and checks which record a
 * worker cycle starts, what the signals carry and how streams end. A test first scripts the
 * replies for a path, then starts a service and queues records; the worker takes them cycle by
 * cycle, and a StreamRecorder or ObservedService keeps what happened. Services and recorders are
 * locals of the test functions, so they are gone before cleanup() waits for the shared cloud to
 * settle.
 */
#include "ai/service/SummaryService.h"
#include "ai/service/TodoService.h"
#include "core/session/UserManager.h"
#include "sync/task/TaskThread.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/AiStreamScript.h"
#include "support/cloud/TestCloud.h"

#include "ObservedService.h"
#include "StreamRecorder.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMetaMethod>
#include <QMutex>

#include <atomic>
#include <memory>

class TestAiServices : public QObject
{
    Q_OBJECT
private:
    // One cloud serves all tests. It is reset before each of them, so counts such as
    // requestCount() == 1 concern the current test alone.
    TestCloud m_cloud;

    void script(const QString &path, const AiStreamScript &stream, int pauseMs = 30)
    {
        // The handler outlives this call, so it holds its own copies of the script and the pause
        // and builds a reply for each request.
        m_cloud.on(path, [stream, pauseMs](const CloudRequest &) { return stream.reply(pauseMs); }, TestCloud::Route::Raw);
    }
    // Three records queued together before the worker starts, as the cycles that took them
    // and the cloud that received their streams' requests.
    struct ThreeQueued
    {
        QStringList taken;   // per cycle until the cloud saw the third record
        QStringList arrived; // record ids in the order their requests reached the cloud
        int interval = 0;    // the pacing thread's sleep
        qint64 gap = -1;     // from the cycle that took R2 to the one that took R3
    };
    // Queues R1 to R3, starts the service and waits until the handler has seen R3, for at most six
    // worker intervals plus 5 s: 6 * 2000 + 5000 = 17000 ms.
    template <typename Service>
    ThreeQueued threeQueuedRecords(const QString &path)
    {
        struct Arrivals
        {
            QMutex lock;
            QStringList ids;
        };
        // Shared ownership, because the handler stays installed in m_cloud after this function has
        // returned. The handler and the waiting test both reach the ids through the lock.
        auto arrivals = std::make_shared<Arrivals>();
        m_cloud.on(
            path,
            [arrivals](const CloudRequest &request) {
                const QJsonObject param = QJsonDocument::fromJson(request.body).object().value("param").toObject();
                QMutexLocker locker(&arrivals->lock);
                arrivals->ids << param.value("record_id").toString();
                return AiStreamScript::endFirst().reply();
            },
            TestCloud::Route::Raw);
        const auto arrivedIds = [arrivals] {
            QMutexLocker locker(&arrivals->lock);
            return arrivals->ids;
        };
        const QStringList ids{"R1", "R2", "R3"};
        ObservedService<Service> service(ids);
        // Queued before start(), so the first cycle already finds R1 and the expected list of
        // taken records begins without an empty entry.
        for (const QString &id : ids)
            service.addTask(id);
        service.start();
        ThreeQueued result;
        result.interval = service.workerInterval();
        // The handler's own record of R3, not the cloud's count, which runs ahead of it.
        const bool third = QTest::qWaitFor([&] { return arrivedIds().contains(QStringLiteral("R3")); },
                                           6 * Service::WorkerIntervalMs + 5000);
        // Copied before the timeout check, so that a failed wait still reports the ids that did
        // arrive; taken then stays empty and gap stays -1.
        result.arrived = arrivedIds();
        if (!third)
            return result;
        result.taken = service.taken();
        // indexOf gives -1 for a record no cycle took. The gap then keeps its -1, which fails the
        // caller's lower bound.
        const int tookSecond = result.taken.indexOf(QStringLiteral("R2"));
        const int tookThird = result.taken.indexOf(QStringLiteral("R3"));
        if (tookSecond >= 0 && tookThird >= 0)
            result.gap = service.cycles.at(tookThird).atMs - service.cycles.at(tookSecond).atMs;
        return result;
    }
    // Starts at methodOffset(), which leaves out the methods inherited from base classes. The
    // names come in the order moc stored them, with normalized signatures.
    static QStringList methodsOf(const QMetaObject &meta)
    {
        QStringList names;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            names << QString::fromLatin1(meta.method(i).methodSignature());
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        UserManager::instance()->setToken(QStringLiteral("session-AI2"));
    }
    void init() { m_cloud.reset(); }
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void metaObjectsListSignalsThenTheSlotThenDoWork()
    {
        // moc stores signals first, then slots, then invokable methods, whatever their order in
        // the class. doWork() has to be among them because the pacing thread calls it by name.
        const QStringList expected{"sg_info(QString,QString)", "sg_taskComplete(QString,QString)", "todoWork(QString)",
                                   "doWork()"};
        QCOMPARE(methodsOf(SummaryService::staticMetaObject), expected);
        QCOMPARE(methodsOf(TodoService::staticMetaObject), expected);
        SummaryService summary;
        // qt_metacast returns a void pointer, so it must already point at the ITask part of the
        // object; the static_cast supplies that address for comparison.
        QVERIFY(summary.qt_metacast("ITask") == static_cast<ITask *>(&summary));
    }

    void queuedRecordStreamsWithinOneWorkerCycle()
    {
        const AiStreamScript stream = AiStreamScript::cutEverywhere();
        script(TodoService::Path, stream);
        ObservedService<TodoService> service({QStringLiteral("R1")});
        StreamRecorder recorder(&service, &TodoService::sg_info, &TodoService::sg_taskComplete);
        service.start();
        // Queuing right after an empty cycle makes R1 wait for the next one. No events are
        // processed between the addTask calls and the two checks after them, so doWork cannot run
        // in between and R1 is still waiting, not running.
        QVERIFY(service.waitForCycles(1, 5000)); // the first cycle found nothing
        service.addTask(QStringLiteral("R1"));
        service.addTask(QStringLiteral("R1"));
        QVERIFY(!service.hasTask(QStringLiteral("R1")));
        QVERIFY(service.isWaiting(QStringLiteral("R1")));
        // Two intervals plus 5 s of slack, 9000 ms in all, for the second cycle.
        QVERIFY(service.waitForCycles(2, 2 * TodoService::WorkerIntervalMs + 5000));
        QCOMPARE(service.taken().mid(0, 2), (QStringList{"", "R1"}));
        QVERIFY(!service.isWaiting(QStringLiteral("R1"))); // the second addTask queued nothing
        QVERIFY(m_cloud.waitForRequests(1, 5000));

        // value(0) gives a default request if the list is empty, so a missing request fails the
        // comparisons below instead of an index assertion.
        const CloudRequest request = m_cloud.requests(TodoService::Path).value(0);
        QCOMPARE(request.queryNames(), (QStringList{"v", "aid", "v", "t"}));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.value("base").toObject().value("token").toString(), QStringLiteral("session-AI2"));
        QCOMPARE(body.value("param").toObject(), (QJsonObject{{"record_id", "R1"}}));

        QVERIFY(recorder.waitForCompletion(QStringLiteral("R1")));
        QVERIFY(!service.hasTask(QStringLiteral("R1")));
        QCOMPARE(recorder.infos.value(QStringLiteral("R1")), stream.expectedInfos());
        QCOMPARE(recorder.completions.value(QStringLiteral("R1")), QStringList{"0"});
        // Cycles from this index on ran after the completion. Idle ones add empty strings, so the
        // joined text is empty only if none of them took R1 again.
        const int cyclesBefore = service.cycles.size();
        QVERIFY(service.waitForCycles(cyclesBefore + 1, 2 * TodoService::WorkerIntervalMs + 5000));
        QCOMPARE(service.taken().mid(cyclesBefore).join(QString()), QString());
        QCOMPARE(m_cloud.requestCount(), 1);
    }

    // One record per cycle, a cycle being the 50 ms pause and the 2000 ms sleep, on both
    // services. The pacing thread posts no sooner than that, so only a late start of the
    // earlier cycle can shorten the gap a little; a loaded machine otherwise only stretches it.
    void workersTakeTheNextRecordTwoSecondsLater_data()
    {
        QTest::addColumn<bool>("summary");
        QTest::newRow("summary") << true;
        QTest::newRow("to-do") << false;
    }
    void workersTakeTheNextRecordTwoSecondsLater()
    {
        // Both template versions are compiled and the row picks the one to run, since the service
        // type cannot be chosen at run time.
        QFETCH(bool, summary);
        QCOMPARE(summary ? SummaryService::WorkerIntervalMs : TodoService::WorkerIntervalMs, 2000);
        const ThreeQueued run = summary ? threeQueuedRecords<SummaryService>(SummaryService::Path)
                                        : threeQueuedRecords<TodoService>(TodoService::Path);
        QCOMPARE(run.arrived, (QStringList{"R1", "R2", "R3"}));
        QCOMPARE(run.taken.mid(0, 3), (QStringList{"R1", "R2", "R3"}));
        QCOMPARE(run.taken.mid(3).join(QString()), QString()); // later cycles found nothing
        QCOMPARE(run.interval, 2000);
        // With the 50 ms pause the bound is 2000 + 50 - 150 = 1900 ms. The 150 ms are the
        // allowance for a late start of the cycle that took R2.
        QVERIFY2(run.gap >= 2000 + TaskThread<SummaryService>::PauseAfterPostMs - 150,
                 qPrintable(QString::number(run.gap)));
    }

    void requeuedRunningRecordLeavesOneStream()
    {
        const AiStreamScript first = AiStreamScript::oneEventPerRead(
            {AiStreamScript::text("old 1 "), AiStreamScript::text("old 2 "), AiStreamScript::text("old 3 "),
             AiStreamScript::text("old 4 "), AiStreamScript::endEvent()});
        const AiStreamScript second = AiStreamScript::oneEventPerRead(
            {AiStreamScript::text("new 1 "), AiStreamScript::text("new 2"), AiStreamScript::endEvent()});
        // The first request gets the slow script and later ones get the second. The counter sits
        // behind a shared pointer so that copies of the handler count together.
        auto calls = std::make_shared<std::atomic<int>>(0);
        m_cloud.on(SummaryService::Path,
                   [=](const CloudRequest &) { return (*calls)++ == 0 ? first.reply(400) : second.reply(); },
                   TestCloud::Route::Raw);
        SummaryService service;
        // Half of the 400 ms pause in the old script, so the worker can start the newer stream
        // before the next old event is due. An old info arriving after the count below would spoil
        // the final comparison.
        service.setWorkerInterval(200);
        StreamRecorder recorder(&service, &SummaryService::sg_info, &SummaryService::sg_taskComplete);
        service.start();
        service.addTask(QStringLiteral("R1"));
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.infos.value("R1").isEmpty(), 5000);
        const int before = recorder.infos.value("R1").size();
        service.addTask(QStringLiteral("R1"));
        // Requeuing does not drop the running stream at once: the record still counts as a running
        // task here.
        QVERIFY(service.hasTask(QStringLiteral("R1")));
        QVERIFY(recorder.waitForCompletion(QStringLiteral("R1")));
        QTest::qWait(1500); // the older script would have gone on for this long
        QCOMPARE(recorder.completions.value("R1"), QStringList{"0"});
        // The expected infos are built from the second script alone, so the new stream's text must
        // start afresh and not continue the old text.
        QCOMPARE(recorder.infos.value("R1").mid(before), second.expectedInfos());
        QVERIFY(!service.hasTask(QStringLiteral("R1")));
    }

    void summaryAndTodoOfOneRecordRunSideBySide()
    {
        const AiStreamScript summaryStream =
            AiStreamScript::oneEventPerRead({AiStreamScript::text("摘要"), AiStreamScript::text(" done"),
                                             AiStreamScript::endEvent()});
        const AiStreamScript todoStream = AiStreamScript::failureThenEndOfBody();
        // Pauses of 200 ms against worker intervals of 100 ms keep both streams open long enough
        // to be seen running at the same moment.
        script(SummaryService::Path, summaryStream, 200);
        script(TodoService::Path, todoStream, 200);
        SummaryService summary;
        TodoService todo;
        summary.setWorkerInterval(100);
        todo.setWorkerInterval(100);
        StreamRecorder summaries(&summary, &SummaryService::sg_info, &SummaryService::sg_taskComplete);
        StreamRecorder todos(&todo, &TodoService::sg_info, &TodoService::sg_taskComplete);
        LogCapture log;
        summary.start();
        todo.start();
        summary.addTask(QStringLiteral("R1"));
        todo.addTask(QStringLiteral("R1"));
        // Both conditions must hold in one poll; checking them one after the other would also pass
        // if the streams ran in turn.
        QTRY_VERIFY_WITH_TIMEOUT(summary.hasTask("R1") && todo.hasTask("R1"), 5000);
        QVERIFY(summaries.waitForCompletion(QStringLiteral("R1")));
        QVERIFY(todos.waitForCompletion(QStringLiteral("R1")));
        QCOMPARE(summaries.infos.value("R1"), summaryStream.expectedInfos());
        QCOMPARE(summaries.completions.value("R1"), QStringList{"0"});
        QCOMPARE(todos.infos.value("R1"), todoStream.expectedInfos());
        // A failure code from the stream is itself the completion value, whereas a stream that
        // reached its end event completes with "0".
        QCOMPARE(todos.completions.value("R1"), QStringList{"010602"});
        QCOMPARE(m_cloud.requests(SummaryService::Path).size(), 1);
        QCOMPARE(m_cloud.requests(TodoService::Path).size(), 1);
        // Only the summary service logs the events it reads.
        QVERIFY(log.contains(QStringLiteral("DESC: ok CODE: 000000 TEXT: 摘要")));
        QVERIFY(!log.contains(QStringLiteral("DESC: 内容不足 CODE: 010602")));
        // The session token travels in the request body and must not show up in the log.
        QVERIFY(!log.contains(QStringLiteral("session-AI2")));
    }

    void stalledStreamTimesOutOnce()
    {
        script(TodoService::Path, AiStreamScript::stall());
        TodoService service;
        service.setWorkerInterval(100);
        // Shortens the wait for a silent stream to 400 ms. The cancelled reply then completes with
        // Qt's error number as text, "5" for OperationCanceledError.
        service.setIdleTimeout(400);
        StreamRecorder recorder(&service, &TodoService::sg_info, &TodoService::sg_taskComplete);
        service.start();
        service.addTask(QStringLiteral("R1"));
        QVERIFY(recorder.waitForCompletion(QStringLiteral("R1")));
        // Leaves time for a second completion, which would make the list below longer than one.
        QTest::qWait(300);
        QCOMPARE(recorder.completions.value("R1"), QStringList{QString::number(QNetworkReply::OperationCanceledError)});
        QVERIFY(!service.hasTask(QStringLiteral("R1")));
    }

    void destroyingRunningServicesReturnsPromptly()
    {
        script(SummaryService::Path, AiStreamScript::stall());
        // Declared outside the inner block so that it still captures the lines logged by the
        // service destructors.
        LogCapture log;
        QElapsedTimer clock;
        {
            SummaryService summary;
            TodoService todo;
            summary.setWorkerInterval(100);
            StreamRecorder recorder(&summary, &SummaryService::sg_info, &SummaryService::sg_taskComplete);
            summary.start();
            todo.start();
            summary.addTask(QStringLiteral("R1"));
            QTRY_VERIFY_WITH_TIMEOUT(!recorder.infos.value("R1").isEmpty(), 5000);
            todo.setWorkerInterval(TodoService::WorkerIntervalMs);
            QTest::qWait(200); // both workers asleep
            // Started as the last statement of the block, so the elapsed time covers just the
            // destructors: the recorder first, then the to-do service, then the summary service.
            clock.start();
        }
        // The limit is half the to-do worker's 2000 ms sleep, so destructors that sat out a sleep
        // just begun would exceed it.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(log.contains(QStringLiteral("~SummaryService end")));
        QVERIFY(log.contains(QStringLiteral("~TodoService end")));
    }
};

NERBO_TEST_MAIN(TestAiServices)
#include "tst_aiservices.moc"
