#include "ai/service/SummaryService.h"
#include "ai/service/TodoService.h"
#include "core/session/UserManager.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/AiStreamScript.h"
#include "support/cloud/TestCloud.h"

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
    TestCloud m_cloud;

    void script(const QString &path, const AiStreamScript &stream, int pauseMs = 30)
    {
        m_cloud.on(path, [stream, pauseMs](const CloudRequest &) { return stream.reply(pauseMs); }, TestCloud::Route::Raw);
    }
    // The time between the stream requests of the second and third of three records queued
    // together, at the cloud; the first request also pays for the first connection.
    template <typename Service>
    qint64 gapBetweenTwoQueuedRecords(const QString &path)
    {
        struct Arrivals
        {
            QMutex lock;
            QElapsedTimer clock;
            QMap<QString, qint64> at;
        };
        auto arrivals = std::make_shared<Arrivals>();
        arrivals->clock.start();
        m_cloud.on(
            path,
            [arrivals](const CloudRequest &request) {
                const QJsonObject param = QJsonDocument::fromJson(request.body).object().value("param").toObject();
                const QString id = param.value("record_id").toString();
                QMutexLocker locker(&arrivals->lock);
                arrivals->at.insert(id, arrivals->clock.elapsed());
                return AiStreamScript::endFirst().reply();
            },
            TestCloud::Route::Raw);
        Service service;
        for (const char *id : {"R1", "R2", "R3"})
            service.addTask(QLatin1String(id));
        service.start();
        if (!m_cloud.waitForRequests(3, 6 * Service::WorkerIntervalMs + 5000))
            return -1;
        QMutexLocker locker(&arrivals->lock);
        return arrivals->at.value(QStringLiteral("R3")) - arrivals->at.value(QStringLiteral("R2"));
    }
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
    void cleanup() { m_cloud.releaseHeld(); }

    void metaObjectsListSignalsThenTheSlotThenDoWork()
    {
        const QStringList expected{"sg_info(QString,QString)", "sg_taskComplete(QString,QString)", "todoWork(QString)",
                                   "doWork()"};
        QCOMPARE(methodsOf(SummaryService::staticMetaObject), expected);
        QCOMPARE(methodsOf(TodoService::staticMetaObject), expected);
        SummaryService summary;
        QVERIFY(summary.qt_metacast("ITask") == static_cast<ITask *>(&summary));
    }

    void queuedRecordStreamsWithinOneWorkerCycle()
    {
        const AiStreamScript stream = AiStreamScript::cutEverywhere();
        script(TodoService::Path, stream);
        TodoService service;
        StreamRecorder recorder(&service, &TodoService::sg_info, &TodoService::sg_taskComplete);
        service.start();
        QTest::qWait(200); // past the first cycle, which found nothing
        QElapsedTimer clock;
        clock.start();
        service.addTask(QStringLiteral("R1"));
        service.addTask(QStringLiteral("R1"));
        QVERIFY(!service.hasTask(QStringLiteral("R1")));
        QVERIFY(m_cloud.waitForRequests(1, 5000));
        QVERIFY2(clock.elapsed() < TodoService::WorkerIntervalMs + 1500, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(service.hasTask(QStringLiteral("R1")) || !recorder.completions.isEmpty(), 2000);

        const CloudRequest request = m_cloud.requests(TodoService::Path).value(0);
        QCOMPARE(request.queryNames(), (QStringList{"v", "aid", "v", "t"}));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.value("base").toObject().value("token").toString(), QStringLiteral("session-AI2"));
        QCOMPARE(body.value("param").toObject(), (QJsonObject{{"record_id", "R1"}}));

        QVERIFY(recorder.waitForCompletion(QStringLiteral("R1")));
        QVERIFY(!service.hasTask(QStringLiteral("R1")));
        QCOMPARE(recorder.infos.value(QStringLiteral("R1")), stream.expectedInfos());
        QCOMPARE(recorder.completions.value(QStringLiteral("R1")), QStringList{"0"});
        QTest::qWait(TodoService::WorkerIntervalMs + 300); // the second addTask queued nothing
        QCOMPARE(m_cloud.requestCount(), 1);
    }

    // One record per cycle of 50 ms and 2000 ms, on both services; a loaded machine may only
    // stretch the gap.
    void workersTakeTheNextRecordTwoSecondsLater_data()
    {
        QTest::addColumn<bool>("summary");
        QTest::newRow("summary") << true;
        QTest::newRow("to-do") << false;
    }
    void workersTakeTheNextRecordTwoSecondsLater()
    {
        QFETCH(bool, summary);
        QCOMPARE(summary ? SummaryService::WorkerIntervalMs : TodoService::WorkerIntervalMs, 2000);
        const qint64 gap = summary ? gapBetweenTwoQueuedRecords<SummaryService>(SummaryService::Path)
                                   : gapBetweenTwoQueuedRecords<TodoService>(TodoService::Path);
        QVERIFY2(gap >= 1900 && gap < 3000, qPrintable(QString::number(gap)));
    }

    void requeuedRunningRecordLeavesOneStream()
    {
        const AiStreamScript first = AiStreamScript::oneEventPerRead(
            {AiStreamScript::text("old 1 "), AiStreamScript::text("old 2 "), AiStreamScript::text("old 3 "),
             AiStreamScript::text("old 4 "), AiStreamScript::endEvent()});
        const AiStreamScript second = AiStreamScript::oneEventPerRead(
            {AiStreamScript::text("new 1 "), AiStreamScript::text("new 2"), AiStreamScript::endEvent()});
        auto calls = std::make_shared<std::atomic<int>>(0);
        m_cloud.on(SummaryService::Path,
                   [=](const CloudRequest &) { return (*calls)++ == 0 ? first.reply(400) : second.reply(); },
                   TestCloud::Route::Raw);
        SummaryService service;
        service.setWorkerInterval(200);
        StreamRecorder recorder(&service, &SummaryService::sg_info, &SummaryService::sg_taskComplete);
        service.start();
        service.addTask(QStringLiteral("R1"));
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.infos.value("R1").isEmpty(), 5000);
        const int before = recorder.infos.value("R1").size();
        service.addTask(QStringLiteral("R1"));
        QVERIFY(service.hasTask(QStringLiteral("R1")));
        QVERIFY(recorder.waitForCompletion(QStringLiteral("R1")));
        QTest::qWait(1500); // the older script would have gone on for this long
        QCOMPARE(recorder.completions.value("R1"), QStringList{"0"});
        QCOMPARE(recorder.infos.value("R1").mid(before), second.expectedInfos());
        QVERIFY(!service.hasTask(QStringLiteral("R1")));
    }

    void summaryAndTodoOfOneRecordRunSideBySide()
    {
        const AiStreamScript summaryStream =
            AiStreamScript::oneEventPerRead({AiStreamScript::text("摘要"), AiStreamScript::text(" done"),
                                             AiStreamScript::endEvent()});
        const AiStreamScript todoStream = AiStreamScript::failureThenEndOfBody();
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
        QTRY_VERIFY_WITH_TIMEOUT(summary.hasTask("R1") && todo.hasTask("R1"), 5000);
        QVERIFY(summaries.waitForCompletion(QStringLiteral("R1")));
        QVERIFY(todos.waitForCompletion(QStringLiteral("R1")));
        QCOMPARE(summaries.infos.value("R1"), summaryStream.expectedInfos());
        QCOMPARE(summaries.completions.value("R1"), QStringList{"0"});
        QCOMPARE(todos.infos.value("R1"), todoStream.expectedInfos());
        QCOMPARE(todos.completions.value("R1"), QStringList{"010602"});
        QCOMPARE(m_cloud.requests(SummaryService::Path).size(), 1);
        QCOMPARE(m_cloud.requests(TodoService::Path).size(), 1);
        // Only the summary service logs the events it reads.
        QVERIFY(log.contains(QStringLiteral("DESC: ok CODE: 000000 TEXT: 摘要")));
        QVERIFY(!log.contains(QStringLiteral("DESC: 内容不足 CODE: 010602")));
        QVERIFY(!log.contains(QStringLiteral("session-AI2")));
    }

    void stalledStreamTimesOutOnce()
    {
        script(TodoService::Path, AiStreamScript::stall());
        TodoService service;
        service.setWorkerInterval(100);
        service.setIdleTimeout(400);
        StreamRecorder recorder(&service, &TodoService::sg_info, &TodoService::sg_taskComplete);
        service.start();
        service.addTask(QStringLiteral("R1"));
        QVERIFY(recorder.waitForCompletion(QStringLiteral("R1")));
        QTest::qWait(300);
        QCOMPARE(recorder.completions.value("R1"), QStringList{QString::number(QNetworkReply::OperationCanceledError)});
        QVERIFY(!service.hasTask(QStringLiteral("R1")));
    }

    void destroyingRunningServicesReturnsPromptly()
    {
        script(SummaryService::Path, AiStreamScript::stall());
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
            clock.start();
        }
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(log.contains(QStringLiteral("~SummaryService end")));
        QVERIFY(log.contains(QStringLiteral("~TodoService end")));
    }
};

NERBO_TEST_MAIN(TestAiServices)
#include "tst_aiservices.moc"
