#include "ai/todo/TodoEditSync.h"
#include "cloud/http/HttpService.h"
#include "core/settings/VorxSetting.h"
#include "core/sql/SqlUtil.h"
#include "store/db/Dbmanager.h"
#include "support/HeldUsageUploads.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"
#include "usage/OpcodeManager.h"

#include <QJsonArray>
#include <QNetworkReply>

// The edits of the table; declared before the test class uses them.
enum class Edit { CheckTop, CheckSub, DeleteTop, DeleteSub, Text, Sort };
// Both types are columns of test tables. QTest keeps such values in QVariant, so the meta-type
// system has to know them before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(CloudReply)
Q_DECLARE_METATYPE(Edit)

namespace {

const QString kRemote = QStringLiteral("R1");
const QString kDone = QStringLiteral("clientbizservice/summary/v2/todo/done");
const QString kDelete = QStringLiteral("clientbizservice/summary/v2/todo/delete");
const QString kUpdate = QStringLiteral("clientbizservice/summary/v2/todo/update");
const QString kSort = QStringLiteral("clientbizservice/summary/v2/todo/sort");
// Too large for 32 bits and not a multiple of 1000, so a stamp that was narrowed or rounded to
// thousands on its way to the record would not compare equal.
constexpr qint64 kCloudTime = 1765800000123;

// Builds a row of the test record. The children stay empty; the sort edit fills them in itself.
RecordTodoEntity todo(const QString &id, const QString &pid, const QString &text, bool checked, qint16 sort)
{
    RecordTodoEntity item;
    item.RECORDREMOTEID = kRemote;
    item.ID = id;
    item.PID = pid;
    item.TEXT = text;
    item.CHECKED = checked;
    item.SORT = sort;
    return item;
}

RecordTodoDAO todos()
{
    return Dbmanager::instance()->recordTodoDAO(QStringLiteral("main"), false);
}

RecordDAO records()
{
    return Dbmanager::instance()->recordDAO(QStringLiteral("main"), false);
}

// "id pid text checked sort" of every row of the record, parents before their children.
QStringList storeRows()
{
    QStringList rows;
    // An empty parent id is written as "-" so that a line always has the same fields: T1 gives "T1
    // - Write the notes 0 1", its child S1 gives "S1 T1 Draft 0 1".
    const auto line = [](const RecordTodoEntity &item) {
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(item.ID, item.PID.isEmpty() ? QStringLiteral("-") : item.PID, item.TEXT)
            .arg(item.CHECKED ? 1 : 0)
            .arg(item.SORT);
    };
    // The DAO hands back the top to-dos with their sub-to-dos nested in children. One inner loop
    // is enough because the test data has two levels.
    for (const RecordTodoEntity &item : todos().loadByRecord(kRemote)) {
        rows << line(item);
        for (const RecordTodoEntity &child : item.children)
            rows << line(child);
    }
    return rows;
}

// The same rows read from the table itself, sorted: orphans a tree would hide show here.
QStringList tableRows()
{
    SqlUtil::Rows rows;
    SqlUtil(QStringLiteral("main"))
        .queryExec(QStringLiteral("SELECT ID, PID, TEXT, CHECKED, SORT FROM t_record_todo WHERE RECORDREMOTEID = ?"), rows,
                   {kRemote});
    // The line format has to stay the same as in storeRows(), because both are compared with the
    // same expected rows.
    QStringList lines;
    for (const SqlUtil::Row &row : rows)
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(row.value("ID"), row.value("PID").isEmpty() ? QStringLiteral("-") : row.value("PID"),
                          row.value("TEXT"), row.value("CHECKED"), row.value("SORT"));
    // The query has no ORDER BY, so the order of the rows is not fixed. The lines are sorted here
    // and the expected ones by sorted().
    lines.sort();
    return lines;
}

QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

// Joins both update times of the record into one value, so that a single comparison covers them.
// After init() it reads "100/100".
QString recordTime()
{
    const RecordEntity record = records().loadByRemoteId(kRemote);
    return record.UPDATETIME + QLatin1Char('/') + record.UPDATETIMELOCAL;
}

// The reply that confirms an edit: the success code together with the time that the tests later
// expect in both time fields of the record.
CloudReply accepted()
{
    return CloudReply::envelope(QStringLiteral("000000"),
                                {{QStringLiteral("record_id"), kRemote}, {QStringLiteral("update_time"), kCloudTime}});
}

} // namespace

class TestTodoEditSync : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    // Handed to OpcodeManager as a plain pointer, so it has to stay alive until cleanupTestCase()
    // takes the pointer back.
    HeldUsageUploads m_gate;
    // The rows that init() inserts, in the format and order of storeRows(). A failed edit has to
    // leave exactly these.
    const QStringList m_initial{"T1 - Write the notes 0 1", "S1 T1 Draft 0 1", "S2 T1 Send 0 2", "S3 T1 File 0 3",
                                "T2 - Call back 0 2"};

    // Sends one edit with a sync object that is gone before the reply comes.
    void send(Edit edit, int timeoutMs = TodoEditSync::DefaultTimeoutMs)
    {
        // The object ends with this function, yet the accepted edits still have to reach the
        // store. Reply handling must therefore not depend on the lifetime of the sync object.
        const TodoEditSync sync(timeoutMs);
        switch (edit) {
        case Edit::CheckTop: sync.todoCheck("T1", QString(), kRemote, true, false, false); break;
        case Edit::CheckSub: sync.todoCheck("T1", "S2", kRemote, true, false, false); break;
        case Edit::DeleteTop: sync.todoDel(QString(), "T1", kRemote); break;
        case Edit::DeleteSub: sync.todoDel("T1", "S2", kRemote); break;
        // The entity carries the old text, which the request sends as "origin". The quotes in the
        // new text have to survive both the JSON of the request and the write to the database.
        case Edit::Text: sync.todoEdit("T2", kRemote, todo("T2", QString(), "Call back", false, 2), "Call \"Ann\" back"); break;
        case Edit::Sort: {
            // The children come in the new order S3, S1, S2 with sort values 1 to 3. S1 is also
            // ticked, which shows that a sort carries the check state along with the position.
            RecordTodoEntity parent = todo("T1", QString(), "Write the notes", false, 1);
            parent.children = {todo("S3", "T1", "File", false, 1), todo("S1", "T1", "Draft", true, 2),
                               todo("S2", "T1", "Send", false, 3)};
            sync.todoSort("T1", kRemote, parent);
            break;
        }
        }
    }
    CloudRequest waitForRequest()
    {
        // On a time-out the caller gets an empty request, since first() must not be called on an
        // empty list.
        if (!m_cloud.waitForRequests(1))
            return {};
        return m_cloud.requests().first();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        QVERIFY(Dbmanager::instance()->init());
        // The signed-in user has the same id as the USERID of the record that init() inserts.
        VorxSetting::instance()->setValue(QStringLiteral("login"), QStringLiteral("user_userid"), QStringLiteral("u1"));
        OpcodeManager::setUploadGate(&m_gate);
    }
    void cleanupTestCase() { OpcodeManager::setUploadGate(nullptr); }
    void init()
    {
        // Comes first because waitForRequests(1) and requests().first() in the cases count from
        // this reset.
        m_cloud.reset();
        // everyCheckSentIsRecorded() compares the complete list of events, so events left by
        // earlier cases would make it fail.
        Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).removeAll();
        todos().removeByRecord(kRemote);
        // remove() is given the local ID, so the record is looked up by its remote id first.
        records().remove(records().loadByRemoteId(kRemote).ID);
        RecordEntity record;
        record.ID = QStringLiteral("local-1");
        record.REMOTEID = kRemote;
        record.USERID = QStringLiteral("u1");
        // A known old time in both fields: a case that still reads "100/100" proves that the
        // record was not stamped.
        record.UPDATETIME = record.UPDATETIMELOCAL = QStringLiteral("100");
        QVERIFY(records().insert(record));
        todos().insertList({todo("T1", QString(), "Write the notes", false, 1), todo("S1", "T1", "Draft", false, 1),
                            todo("S2", "T1", "Send", false, 2), todo("S3", "T1", "File", false, 3),
                            todo("T2", QString(), "Call back", false, 2)});
        // Stops a case early if the starting rows are wrong, so a later mismatch can be put down
        // to the edit.
        QCOMPARE(storeRows(), m_initial);
    }
    // Every reply is answered and handled before the next case resets the store, so a late
    // acceptance never changes the next case's rows.
    void cleanup()
    {
        QVERIFY(m_cloud.settle());
    }

    // Each row names the edit, the path it has to use, the exact parameters and the complete store
    // afterwards. As whole objects are compared, an additional parameter fails as well as a
    // missing one.
    void acceptedEditsReachTheStore_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("param");
        QTest::addColumn<QStringList>("rows");

        // The request names just T1, but the store has to tick S1, S2 and S3 along with it.
        QTest::newRow("check a to-do with its sub-to-dos")
            << Edit::CheckTop << kDone
            << QJsonObject{{"record_id", "R1"}, {"todo_id", "T1"}, {"sub_id", ""}, {"check", 1}}
            << QStringList{"T1 - Write the notes 1 1", "S1 T1 Draft 1 1", "S2 T1 Send 1 2", "S3 T1 File 1 3",
                           "T2 - Call back 0 2"};
        QTest::newRow("check a sub-to-do")
            << Edit::CheckSub << kDone
            << QJsonObject{{"record_id", "R1"}, {"todo_id", "T1"}, {"sub_id", "S2"}, {"check", 1}}
            << QStringList{"T1 - Write the notes 0 1", "S1 T1 Draft 0 1", "S2 T1 Send 1 2", "S3 T1 File 0 3",
                           "T2 - Call back 0 2"};
        QTest::newRow("delete a to-do with its sub-to-dos")
            << Edit::DeleteTop << kDelete << QJsonObject{{"record_id", "R1"}, {"todo_id", "T1"}, {"sub_id", ""}}
            << QStringList{"T2 - Call back 0 2"};
        QTest::newRow("delete a sub-to-do")
            << Edit::DeleteSub << kDelete << QJsonObject{{"record_id", "R1"}, {"todo_id", "T1"}, {"sub_id", "S2"}}
            << QStringList{"T1 - Write the notes 0 1", "S1 T1 Draft 0 1", "S3 T1 File 0 3", "T2 - Call back 0 2"};
        QTest::newRow("new text")
            << Edit::Text << kUpdate
            << QJsonObject{{"record_id", "R1"}, {"todo_id", "T2"}, {"text", "Call \"Ann\" back"}, {"origin", "Call back"}}
            << QStringList{"T1 - Write the notes 0 1", "S1 T1 Draft 0 1", "S2 T1 Send 0 2", "S3 T1 File 0 3",
                           "T2 - Call \"Ann\" back 0 2"};
        // The array order and the sort numbers both carry the new order, and the check state is
        // sent as the number 0 or 1.
        const QJsonArray subList{QJsonObject{{"_id", "S3"}, {"text", "File"}, {"check", 0}, {"sort", 1}},
                                 QJsonObject{{"_id", "S1"}, {"text", "Draft"}, {"check", 1}, {"sort", 2}},
                                 QJsonObject{{"_id", "S2"}, {"text", "Send"}, {"check", 0}, {"sort", 3}}};
        QTest::newRow("new order")
            << Edit::Sort << kSort << QJsonObject{{"record_id", "R1"}, {"todo_id", "T1"}, {"sub_list", subList}}
            << QStringList{"T1 - Write the notes 0 1", "S3 T1 File 0 1", "S1 T1 Draft 0 2", "S2 T1 Send 0 3",
                           "T2 - Call back 0 2"};
    }
    void acceptedEditsReachTheStore()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, path);
        QFETCH(QJsonObject, param);
        QFETCH(QStringList, rows);
        // The reply has to be scripted before the edit is sent, otherwise the request could arrive
        // first.
        m_cloud.reply(path, accepted());
        LogCapture log;
        send(edit);
        const CloudRequest request = waitForRequest();
        QCOMPARE(request.problems, QStringList());
        QCOMPARE(request.path, path);
        QCOMPARE(request.param(), param);
        // Pins the JSON type of "check" as a number, not true or false. For edits without that
        // key, value() gives Undefined.
        QCOMPARE(request.param().value("check").type(), param.contains("check") ? QJsonValue::Double : QJsonValue::Undefined);
        QCOMPARE(request.headers.value(QStringLiteral("content-type")), QStringLiteral("application/json"));
        // Both places use %1, so one arg() fills them: "1765800000123/1765800000123".
        const QString stamped = QStringLiteral("%1/%1").arg(kCloudTime);
        // An arrived request shows only that the edit was sent. The stamp shows that the reply was
        // handled, and the rows are read straight after it without another wait, so they have to
        // be in place by then.
        QTRY_COMPARE_WITH_TIMEOUT(recordTime(), stamped, 5000);
        QCOMPARE(storeRows(), rows);
        // Deleting T1 must also remove S1 to S3 from the table. Left behind, they would have no
        // parent and could be missing from the tree that storeRows() walks.
        QCOMPARE(tableRows(), sorted(rows));
    }

    // A sort is written locally without waiting for the cloud, while the update times of the
    // record wait for an acceptance.
    void sortIsStoredBeforeTheReply()
    {
        m_cloud.reply(kSort, CloudReply::noReply());
        // Without a reply the request ends by its time-out, so a short one keeps the wait in
        // cleanup() short.
        send(Edit::Sort, 300);
        QVERIFY(waitForRequest().problems.isEmpty());
        // Index 1 is the first child of T1. It was S1 before the sort and has to be S3 as soon as
        // the request is out.
        QCOMPARE(storeRows().value(1), QStringLiteral("S3 T1 File 0 1"));
        QCOMPARE(recordTime(), QStringLiteral("100/100"));
    }

    // Pairs each kind of failure with the log text that shows it was handled. A refusal logs the
    // message of the envelope, a transport failure logs the id of the to-do.
    void failedEditsLeaveTheStore_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QString>("logged");
        QTest::newRow("refused") << CloudReply::envelope("010602", QJsonObject(), "no such to-do")
                                 << QStringLiteral("fail:no such to-do");
        // The start of a valid acceptance is sent before the connection closes, so a partly
        // received success has to count as a failure.
        QTest::newRow("connection closed") << CloudReply::cutOff(accepted().body, 10)
                                           << QStringLiteral("todoCheck id: T1 err: ");
        QTest::newRow("time-out") << CloudReply::noReply() << QStringLiteral("todoCheck id: T1 err: ");
    }
    void failedEditsLeaveTheStore()
    {
        QFETCH(CloudReply, reply);
        QFETCH(QString, logged);
        m_cloud.reply(kDone, reply);
        LogCapture log;
        send(Edit::CheckTop, 400);
        // A failed edit changes nothing in the store that could be waited for, so the log line
        // serves as the sign that the reply was handled.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(logged), 5000);
        // Gives a wrong write that follows the log line time to show up before the store is
        // compared.
        QTest::qWait(100);
        QCOMPARE(storeRows(), m_initial);
        QCOMPARE(recordTime(), QStringLiteral("100/100"));
    }

    void everyCheckSentIsRecorded()
    {
        m_cloud.reply(kDone, accepted());
        const TodoEditSync sync;
        // Each reply is handled before the next edit and before the test ends: a reply
        // handled later would change the store the next test starts from.
        sync.todoCheck("T1", QString(), kRemote, true, false, false);
        QTRY_COMPARE_WITH_TIMEOUT(storeRows().value(1), QStringLiteral("S1 T1 Draft 1 1"), 5000);
        // Takes the tick off S1 again, which the first call had set through its parent T1. Row 1
        // goes from "S1 T1 Draft 1 1" to "S1 T1 Draft 0 1".
        sync.todoCheck("T1", "S1", kRemote, false, true, false);
        QTRY_COMPARE_WITH_TIMEOUT(storeRows().value(1), QStringLiteral("S1 T1 Draft 0 1"), 5000);
        QStringList events;
        for (const OpCodeEntity &event : Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).loadAll())
            events << event.EVENTID + QLatin1Char(' ') + event.EVENTVALUE;
        // Each call leaves one event, whose state text follows the checked argument: true for the
        // first call, false for the second. The extra parentheses keep the commas of the list from
        // splitting the macro arguments.
        QCOMPARE(events, (QStringList{QStringLiteral("K0029 {\"state\":\"完成\"}"),
                                      QStringLiteral("K0029 {\"state\":\"取消完成\"}")}));
        QVERIFY(m_cloud.waitForRequests(2));
    }

    // With the last two flags set, ticking S3 also ticks its parent T1 in the store, though the
    // request still names S3. The sibling S1 has to stay at 0, so the state of the parent does not
    // spread downwards.
    void parentStateReachesOnlyTheStore()
    {
        m_cloud.reply(kDone, accepted());
        const TodoEditSync sync;
        sync.todoCheck("T1", "S3", kRemote, true, true, true);
        const CloudRequest request = waitForRequest();
        QCOMPARE(request.param().value("sub_id").toString(), QStringLiteral("S3"));
        QTRY_COMPARE_WITH_TIMEOUT(storeRows().value(0), QStringLiteral("T1 - Write the notes 1 1"), 5000);
        QCOMPARE(storeRows().value(3), QStringLiteral("S3 T1 File 1 3"));
        QCOMPARE(storeRows().value(1), QStringLiteral("S1 T1 Draft 0 1"));
    }
};

NERBO_TEST_MAIN(TestTodoEditSync)
#include "tst_todoeditsync.moc"
