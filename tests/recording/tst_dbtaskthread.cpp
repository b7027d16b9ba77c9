#include "recording/DBTaskThread.h"

#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSemaphore>

#include <memory>

using Task = RecordManager::DBTaskThread::Task;

namespace {

// A task waits this long at most in the tests that judge batches, so only batches wake the writer.
constexpr int kHourMs = 3600000;

SentenceEntity sentence(const QString &sentenceId, const QString &content = QStringLiteral("text"))
{
    SentenceEntity s;
    s.RECORDID = QStringLiteral("r1");
    s.SENTENCEID = sentenceId;
    s.ID = s.RECORDID + QLatin1Char('_') + sentenceId;
    s.CONTENT = content;
    return s;
}

// The batch sizes the writer logged, in order.
QStringList batches(const LogCapture &log)
{
    QStringList sizes;
    const QRegularExpression batch(QStringLiteral("excu task (\\d+)"));
    for (const QString &line : log.messages()) {
        const QRegularExpressionMatch match = batch.match(line);
        if (match.hasMatch())
            sizes << match.captured(1);
    }
    return sizes;
}

QStringList storedSentenceIds()
{
    QStringList ids;
    for (const RowMap &row : StoreFixture::rows(QStringLiteral("SELECT SENTENCEID FROM t_sentence ORDER BY rowid")))
        ids << row.value(QStringLiteral("SENTENCEID"));
    return ids;
}

// Runs tasks through the writer and notes the order in which they ran.
class Journal
{
public:
    Task note(const QString &name, Task inner = Task())
    {
        return [this, name, inner](const QString &connection) {
            {
                QMutexLocker lock(&m_mutex);
                m_order << name;
            }
            return inner ? inner(connection) : true;
        };
    }
    QStringList order() const
    {
        QMutexLocker lock(&m_mutex);
        return m_order;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_order;
};

// Holds the writer inside a task until the test opens it. It stays open once opened, and
// cleanup opens it for a test that stopped early, so no task waits on a gate that is gone.
class Gate
{
public:
    // A task that reports its start, then waits until the gate is open.
    Task task()
    {
        return [this](const QString &) {
            m_entered.release();
            m_open.acquire();
            m_open.release();
            return true;
        };
    }
    bool entered(int timeoutMs) { return m_entered.tryAcquire(1, timeoutMs); }
    void open() { m_open.release(); }

private:
    QSemaphore m_entered;
    QSemaphore m_open;
};

} // namespace

class TestDbTaskThread : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<Dbmanager> m_db;
    std::unique_ptr<Gate> m_gate; // outlives the writer that runs its tasks
    std::unique_ptr<RecordManager::DBTaskThread> m_writer;
    std::unique_ptr<Journal> m_journal;

    void addSave(const QString &id)
    {
        m_writer->addTask(m_journal->note(id, RecordManager::DBTaskThread::saveSentenceTask(sentence(id))));
    }

private slots:
    void init()
    {
        m_db = StoreFixture::openFreshDatabase();
        QVERIFY(m_db);
        m_journal.reset(new Journal);
        m_gate.reset(new Gate);
        m_writer.reset(new RecordManager::DBTaskThread);
        m_writer->setMaxTaskWait(kHourMs);
        m_writer->start();
    }
    void cleanup()
    {
        m_gate->open();
        // As the manager does at exit: the writer's connection closes on the writer.
        if (m_writer->isRunning())
            m_writer->addTask(RecordManager::DBTaskThread::releaseConnectionTask());
        m_writer.reset();
        StoreFixture::closeDatabase(m_db);
    }

    void fiveTasksWaitAndTheSixthWritesAllInOrder()
    {
        for (int i = 1; i <= 5; ++i)
            addSave(QString::number(i));
        QTest::qWait(300);
        QVERIFY(storedSentenceIds().isEmpty());
        QVERIFY(m_journal->order().isEmpty());

        addSave(QStringLiteral("6"));
        const QStringList all{"1", "2", "3", "4", "5", "6"};
        QTRY_COMPARE_WITH_TIMEOUT(m_journal->order(), all, 5000);
        // The journal notes a task before it runs: the last save may still be under way.
        QVERIFY(m_writer->flush(10000));
        QCOMPARE(storedSentenceIds(), all);
    }

    void aLoneTaskIsWrittenOnceItIsDue_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("stored");
        QTest::newRow("a final sentence") << "save" << "a:final:";
        QTest::newRow("a mark") << "mark" << "a:text:[{\"begin_index\":1,\"end_index\":3}]";
        QTest::newRow("a removal") << "delete" << "";
    }
    void aLoneTaskIsWrittenOnceItIsDue()
    {
        QFETCH(QString, task);
        QFETCH(QString, stored);
        m_writer->addTask(RecordManager::DBTaskThread::saveSentenceTask(sentence(QStringLiteral("a"))));
        QVERIFY(m_writer->flush(5000));
        LogCapture log;
        m_writer->setMaxTaskWait(20);
        if (task == QLatin1String("save"))
            m_writer->addTask(RecordManager::DBTaskThread::saveSentenceTask(sentence(QStringLiteral("a"), QStringLiteral("final"))));
        else if (task == QLatin1String("mark"))
            m_writer->addTask(RecordManager::DBTaskThread::updateSentenceTask(
                sentence(QStringLiteral("a")).ID, {{QStringLiteral("MARKLIST"), QStringLiteral("[{\"begin_index\":1,\"end_index\":3}]")}}));
        else
            m_writer->addTask(RecordManager::DBTaskThread::deleteSentenceTask(sentence(QStringLiteral("a"))));
        // Neither a sixth task nor a flush: the writer wakes for the task's age alone.
        const auto row = [] {
            const QList<RowMap> rows = StoreFixture::rows(QStringLiteral("SELECT SENTENCEID, CONTENT, MARKLIST FROM t_sentence"));
            QStringList texts;
            for (const RowMap &r : rows)
                texts << r.value(QStringLiteral("SENTENCEID")) + ':' + r.value(QStringLiteral("CONTENT")) + ':'
                             + r.value(QStringLiteral("MARKLIST"));
            return texts.join(QLatin1Char('|'));
        };
        QTRY_COMPARE_WITH_TIMEOUT(row(), stored, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(batches(log), QStringList{QStringLiteral("1")}, 10000);
        QVERIFY(m_writer->oldestTaskDue().isForever());
    }

    void theOldestPendingTaskSetsTheWriterWakeUp()
    {
        // The program's writer lets a task wait about two seconds.
        QCOMPARE(RecordManager::DBTaskThread().maxTaskWait(), 2000);

        QVERIFY(m_writer->oldestTaskDue().isForever());
        addSave(QStringLiteral("a"));
        const QDeadlineTimer due = m_writer->oldestTaskDue();
        QVERIFY(!due.isForever());
        // Planned a task's wait ahead; the test's own delay may have used a little of it.
        QVERIFY2(due.remainingTime() <= kHourMs && due.remainingTime() > kHourMs - 60000,
                 qPrintable(QString::number(due.remainingTime())));
        // A later task does not put the wake-up off.
        addSave(QStringLiteral("b"));
        QVERIFY(m_writer->oldestTaskDue() == due);
        QVERIFY(m_writer->flush(5000));
        QVERIFY(m_writer->oldestTaskDue().isForever());
        // The next task plans anew, with the wait set by then.
        m_writer->setMaxTaskWait(kHourMs / 2);
        addSave(QStringLiteral("c"));
        const qint64 remaining = m_writer->oldestTaskDue().remainingTime();
        QVERIFY2(remaining <= kHourMs / 2 && remaining > kHourMs / 2 - 60000, qPrintable(QString::number(remaining)));
    }

    void tasksWaitingWhenTheOldestIsDueAreWrittenAsOneBatch()
    {
        LogCapture log;
        m_writer->addTask(m_journal->note(QStringLiteral("slow"), m_gate->task()));
        m_writer->requestFlush();
        QVERIFY(m_gate->entered(5000));
        // Due at once, all three wait while the writer is busy.
        m_writer->setMaxTaskWait(0);
        for (int i = 1; i <= 3; ++i)
            addSave(QString::number(i));
        m_gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(m_journal->order(), (QStringList{"slow", "1", "2", "3"}), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(batches(log), (QStringList{"1", "3"}), 10000);
        // The journal notes a task before it runs: the last save may still be under way.
        QVERIFY(m_writer->flush(10000));
        QCOMPARE(storedSentenceIds(), (QStringList{"1", "2", "3"}));
    }

    void deleteAndSaveOfOneSentenceApplyInOrder_data()
    {
        QTest::addColumn<bool>("deleteFirst");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("delete then save keeps the row") << true << QStringList{"s"};
        QTest::newRow("save then delete leaves none") << false << QStringList{};
    }
    void deleteAndSaveOfOneSentenceApplyInOrder()
    {
        QFETCH(bool, deleteFirst);
        QFETCH(QStringList, stored);
        const SentenceEntity s = sentence(QStringLiteral("s"));
        const Task save = RecordManager::DBTaskThread::saveSentenceTask(s);
        const Task remove = RecordManager::DBTaskThread::deleteSentenceTask(s);
        m_writer->addTask(deleteFirst ? remove : save);
        m_writer->addTask(deleteFirst ? save : remove);
        QVERIFY(m_writer->flush(5000));
        QCOMPARE(storedSentenceIds(), stored);
    }

    void waitedFlushWritesWhatIsPending()
    {
        addSave(QStringLiteral("a"));
        addSave(QStringLiteral("b"));
        QVERIFY(m_writer->flush(5000));
        QCOMPARE(storedSentenceIds(), (QStringList{"a", "b"}));

        m_writer->addTask(RecordManager::DBTaskThread::updateSentenceTask(sentence("a").ID, {{"CONTENT", "edited"}}));
        m_writer->requestFlush();
        QTRY_COMPARE_WITH_TIMEOUT(StoreFixture::rows(QStringLiteral("SELECT CONTENT FROM t_sentence WHERE SENTENCEID='a'"))
                                      .value(0)
                                      .value(QStringLiteral("CONTENT")),
                                  QStringLiteral("edited"), 5000);
    }

    void aWakeUpWhileABatchRunsIsNotLost()
    {
        m_writer->addTask(m_journal->note(QStringLiteral("slow"), m_gate->task()));
        QVERIFY(m_writer->flush(0) == false);
        QVERIFY(m_gate->entered(5000));
        // Six tasks arrive while the writer is busy: their wake-up must still count.
        for (int i = 1; i <= 6; ++i)
            addSave(QString::number(i));
        m_gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(storedSentenceIds().size(), 6, 5000);
    }

    void flushGivesUpAfterItsBound()
    {
        m_writer->addTask(m_gate->task());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!m_writer->flush(200));
        QVERIFY(clock.elapsed() >= 150);
        m_gate->open();
        QVERIFY(m_writer->flush(5000));
    }

    void exitDrainsThePendingTasksAndTheReleaseRunsLast()
    {
        m_writer->addTask(m_journal->note(QStringLiteral("slow"), m_gate->task()));
        m_writer->requestFlush();
        QVERIFY(m_gate->entered(5000));
        addSave(QStringLiteral("1"));
        addSave(QStringLiteral("2"));
        m_writer->addTask(m_journal->note(QStringLiteral("release"), RecordManager::DBTaskThread::releaseConnectionTask()));
        m_writer->exit();
        m_gate->open();
        QVERIFY(m_writer->wait(5000));
        QCOMPARE(m_journal->order(), (QStringList{"slow", "1", "2", "release"}));
        QCOMPARE(storedSentenceIds(), (QStringList{"1", "2"}));
    }
};

NERBO_TEST_MAIN(TestDbTaskThread)
#include "tst_dbtaskthread.moc"
