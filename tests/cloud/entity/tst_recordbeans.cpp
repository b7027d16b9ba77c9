/*
 * Checks the beans for cloud records, categories, synchronisation and storage permissions, and
 * that a permission can travel between threads as a signal argument. The parsing tests compare
 * fields after one or two literal replies. For the thread test, PermissionSender emits its bean
 * from a worker thread and PermissionReceiver stores what arrives on the test's own thread. Both
 * note the thread they ran on, so the test can tell a queued delivery from a direct call.
 */
#include "BeanFixture.h"

#include "cloud/entity/record/CloudRecordCategoryEntity.h"
#include "cloud/entity/record/CloudRecordDeleteBean.h"
#include "cloud/entity/record/CloudRecordListEntity.h"
#include "cloud/entity/record/CloudRecordOtherNameEntity.h"
#include "cloud/entity/sync/CloudCheckSyncBean.h"
#include "cloud/entity/sync/CloudPermissionApplyBean.h"
#include "cloud/entity/sync/CloudRecordSyncBean.h"
#include "cloud/entity/sync/OSSPermissionApplyBean.h"
#include "support/TestMain.h"

#include <QThread>

#include <memory>

// Sends a storage permission from the thread it lives on.
class PermissionSender : public QObject
{
    Q_OBJECT
public:
    OSSPermissionApplyBean bean;
    // Null until send has run.
    QThread *sentFrom = nullptr;

public slots:
    // Notes the thread before emitting, so the value is already set when a receiver gets the
    // signal.
    void send()
    {
        sentFrom = QThread::currentThread();
        emit sent(bean);
    }

signals:
    void sent(OSSPermissionApplyBean bean);
};

// Keeps the last permission it was handed.
class PermissionReceiver : public QObject
{
    Q_OBJECT
public:
    OSSPermissionApplyBean bean;
    // Null until a permission arrives; the test waits for this to change.
    QThread *receivedOn = nullptr;

public slots:
    // Runs on the receiver's thread when the connection is queued.
    void take(OSSPermissionApplyBean received)
    {
        bean = received;
        receivedOn = QThread::currentThread();
    }
};

// Cloud record, category, sync and storage-permission replies.
class TestRecordBeans : public QObject
{
    Q_OBJECT

private slots:
    void recordNumbersTruncate();
    void categoryCreateTimeAsText_data();
    void categoryCreateTimeAsText();
    void smallReplies();
    void syncTokensReplace_data();
    void syncTokensReplace();
    void permissionCrossesThreadsQueued();
};

// Fractions are cut towards zero, so 2.9 gives 2 and -1.5 gives -1. Numbers sent as text are not
// converted: role_size "3" and delete_time "1" both read as 0.
void TestRecordBeans::recordNumbersTruncate()
{
    const CloudRecordListEntity list = BeanFixture::parsed<CloudRecordListEntity>(R"({"data_list":[{
        "record_id":"r1","title":"周会","record_type":2.9,"call_type":-1.5,"role_size":"3","create_time":1700000000000.7,
        "duration":61000,"delete_time":"1","remain_time":2.5e9}]})");
    QCOMPARE(list.data_list.size(), 1);
    const CloudRecordEntity &record = list.data_list.first();
    QCOMPARE(record.title, QStringLiteral("周会"));
    QCOMPARE(record.record_type, 2);
    QCOMPARE(record.call_type, -1);
    QCOMPARE(record.role_size, 0);
    QCOMPARE(record.create_time, qint64(1700000000000));
    QCOMPARE(record.delete_time, qint64(0));
    // 2.5e9 is beyond the range of a signed 32-bit integer, so this fails if the value passes
    // through one.
    QCOMPARE(record.remain_time, qint64(2500000000));
}

// create_time is kept as text but read as a number: 12.7 becomes "12", and a missing key gives
// "0", not an empty text. category_count follows another rule, where 2.5 reads as 0 and not 2.
void TestRecordBeans::categoryCreateTimeAsText_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QString>("create_time");
    QTest::addColumn<int>("category_count");

    QTest::newRow("whole") << QByteArray(R"({"create_time":1234,"category_count":2})") << QStringLiteral("1234") << 2;
    QTest::newRow("fractional") << QByteArray(R"({"create_time":12.7,"category_count":2.5})") << QStringLiteral("12")
                                << 0;
    QTest::newRow("missing") << QByteArray("{}") << QStringLiteral("0") << 0;
    // Even digits sent as text are not taken over; the result is "0".
    QTest::newRow("as text") << QByteArray(R"({"create_time":"1234"})") << QStringLiteral("0") << 0;
}

void TestRecordBeans::categoryCreateTimeAsText()
{
    QFETCH(QByteArray, result);
    const CloudRecordCategoryEntity category = BeanFixture::parsed<CloudRecordCategoryEntity>(result);
    QTEST(category.create_time, "create_time");
    QTEST(category.category_count, "category_count");
}

// One short check for each of the beans with only a few fields. Their times drop a fraction, as in
// 99.9 to 99.
void TestRecordBeans::smallReplies()
{
    QCOMPARE(BeanFixture::parsed<CloudRecordDeleteBean>(R"({"update_time":1700000000001.5})").update_time,
             qint64(1700000000001));
    // Its destructor is virtual, so it may be owned through its own pointer type.
    std::unique_ptr<CloudRecordDeleteBean> owned(new CloudRecordDeleteBean);
    owned->parse(BeanFixture::object(R"({"update_time":2})"));
    QCOMPARE(owned->update_time, qint64(2));

    const CloudRecordOtherNameEntity renamed = BeanFixture::parsed<CloudRecordOtherNameEntity>(
        R"({"record_id":"r9","update_time":5})");
    QCOMPARE(renamed.record_id, QStringLiteral("r9"));
    QCOMPARE(renamed.update_time, qint64(5));

    QCOMPARE(BeanFixture::parsed<CloudCheckSyncBean>(R"({"sync_time":99.9})").sync_time, qint64(99));
    const CloudPermissionApplyBean space = BeanFixture::parsed<CloudPermissionApplyBean>(
        R"({"file_path":"audio/u1/r1.mp3","oss_id":"o1"})");
    QCOMPARE(space.file_path, QStringLiteral("audio/u1/r1.mp3"));
    QCOMPARE(space.oss_id, QStringLiteral("o1"));

    const OSSPermissionApplyBean permission = BeanFixture::parsed<OSSPermissionApplyBean>(
        R"({"expiration":"1700000000","oss_bucket":"b","oss_object_key":"k/r1.mp3"})");
    // The expiration came as text and reads as 0, so only a JSON number sets it.
    QCOMPARE(permission.expiration, qint64(0));
    QCOMPARE(permission.oss_object_key, QStringLiteral("k/r1.mp3"));
}

// A second reply replaces the tokens outright. A missing key or a value that is no array clears
// them, and a number inside the array keeps its place as an empty text.
void TestRecordBeans::syncTokensReplace_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QStringList>("tokens");

    QTest::newRow("missing clears") << QByteArray(R"({"record_id":"r1"})") << QStringList();
    QTest::newRow("not an array clears") << QByteArray(R"({"token_list":"t"})") << QStringList();
    QTest::newRow("two texts and a number") << QByteArray(R"({"token_list":["x","y",3]})")
                                            << QStringList{"x", "y", ""};
}

void TestRecordBeans::syncTokensReplace()
{
    QFETCH(QByteArray, second);
    CloudRecordSyncBean bean;
    // Two tokens are put in first, so that an empty list afterwards proves clearing and not just
    // an empty start.
    BeanFixture::fill(bean, R"({"record_id":"r1","update_time":7,"token_list":["a","b"]})");
    QCOMPARE(bean.token_list, (QStringList{"a", "b"}));
    BeanFixture::fill(bean, second);
    QTEST(bean.token_list, "tokens");
}

// Sends a filled permission from a worker thread to this one through a queued connection and
// compares the fields on arrival. The order of the steps matters: fill the sender, move it,
// connect, start the thread, wait for the delivery, and only then stop the thread.
void TestRecordBeans::permissionCrossesThreadsQueued()
{
    // A queued connection stores a copy of its arguments, for which Qt must know the type by name.
    // Without the registration the connection by name below could not be made.
    QVERIFY(QMetaType::type("OSSPermissionApplyBean") != QMetaType::UnknownType);

    QThread thread;
    // Created without a parent, because an object with a parent cannot be moved to another thread.
    auto *sender = new PermissionSender;
    BeanFixture::fill(sender->bean, R"({"access_key_id":"STS.id","access_key_secret":"sec","expiration":1700000000123,
        "oss_bucket":"bucket","oss_endpoint":"https://oss.invalid","oss_object_key":"a/b.mp3",
        "security_token":"tok","oss_id":"o7","city":"杭州"})");
    sender->moveToThread(&thread);
    // Takes over ownership of the sender: Qt still handles deferred deletions while a thread
    // finishes.
    connect(&thread, &QThread::finished, sender, &QObject::deleteLater);

    PermissionReceiver receiver;
    // Connected by name, so the delivery relies on the registered type name.
    QVERIFY(connect(sender, SIGNAL(sent(OSSPermissionApplyBean)), &receiver, SLOT(take(OSSPermissionApplyBean)),
                    Qt::QueuedConnection));
    thread.start();
    // Queued so that send runs in the worker's event loop; a direct call would emit from this
    // thread.
    QMetaObject::invokeMethod(sender, "send", Qt::QueuedConnection);
    // Keeps this thread's event loop running while it waits, which the queued delivery to receiver
    // depends on.
    QTRY_VERIFY(receiver.receivedOn != nullptr);
    // Must be read before quit, since the sender is deleted when the thread finishes.
    QThread *const sentFrom = sender->sentFrom;
    thread.quit();
    // The thread has to be over before the local QThread goes out of scope; destroying one that
    // still runs aborts the program.
    thread.wait();

    QCOMPARE(sentFrom, &thread);
    // The signal left on the worker but the slot ran here, which shows that the delivery was
    // queued.
    QCOMPARE(receiver.receivedOn, QThread::currentThread());
    const OSSPermissionApplyBean &received = receiver.bean;
    QCOMPARE(received.access_key_id, QStringLiteral("STS.id"));
    QCOMPARE(received.access_key_secret, QStringLiteral("sec"));
    QCOMPARE(received.expiration, qint64(1700000000123));
    QCOMPARE(received.oss_bucket, QStringLiteral("bucket"));
    QCOMPARE(received.oss_endpoint, QStringLiteral("https://oss.invalid"));
    QCOMPARE(received.oss_object_key, QStringLiteral("a/b.mp3"));
    QCOMPARE(received.security_token, QStringLiteral("tok"));
    QCOMPARE(received.oss_id, QStringLiteral("o7"));
    QCOMPARE(received.city, QStringLiteral("杭州"));
}

NERBO_TEST_MAIN(TestRecordBeans)
#include "tst_recordbeans.moc"
