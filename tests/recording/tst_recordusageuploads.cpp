/*
 * Checks that usage events are kept in the store while a recording runs and are uploaded once
 * nothing records. Events enter through the shared OpcodeManager, which adds them to the database
 * and starts an upload when enough are waiting and the gate installed by UploadService lets it.
 * The test cloud answers the upload, and the tests compare the ids it received with those still
 * stored. An upload ends after its call returns, so the tests and the cleanup wait for uploading()
 * to turn false.
 */
#include "RecordingFixture.h"

#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "device/equipment/EquipmentNamespace.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"
#include "sync/upload/UploadService.h"
#include "usage/OpcodeManager.h"

#include <QJsonArray>

#include <memory>

using E = EquipmentNamespace;

namespace {

const QString kUpload = QStringLiteral("clientbizservice/user/log/upload");

E::RecordStatus statusFor(int type)
{
    return type == 0 ? E::RS_CALL : type == 1 ? E::RS_CAPTION : E::RS_SCENE;
}

// Lists the events still waiting in the database; an upload that succeeded leaves this empty.
QStringList storedEvents()
{
    QStringList ids;
    for (const OpCodeEntity &event : Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).loadAll())
        ids << event.EVENTID;
    return ids;
}

// Keeps the order of the request's log_data array, so tests can check the order of sending as well
// as the content.
QStringList sentEvents(const CloudRequest &request)
{
    QStringList ids;
    for (const QJsonValue &item : request.param().value(QLatin1String("log_data")).toArray())
        ids << item.toObject().value(QLatin1String("event_id")).toString();
    return ids;
}

} // namespace

// Usage events and a recording, with the program's own pieces: the upload service's gate
// and a recording manager. Events wait while a recording runs, however many there are.
class TestRecordUsageUploads : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    std::unique_ptr<Dbmanager> m_db;
    std::unique_ptr<UploadService> m_uploads;
    std::unique_ptr<RecordingFixture> m_fixture;

    RecordManager &manager() { return m_fixture->manager(); }
    // One instance serves the whole process and outlives each test, unlike the manager and the
    // upload service, so an upload left running would reach into the next test.
    OpcodeManager *usage() { return OpcodeManager::instance(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({}, true);
        SystemConfig::setRecordAutoStartAsr(false);
    }
    void cleanupTestCase() { CloudUrlPolicy::resetForTesting(); }
    void init()
    {
        m_cloud.reset();
        // Set again for each test, after the reset. With this reply the sent events are removed
        // from the store.
        m_cloud.reply(kUpload, CloudReply::envelope(QStringLiteral("000000")));
        m_db = StoreFixture::openFreshDatabase();
        QVERIFY(m_db);
        // Installs its gate, as at the program's start; never started, so it is idle.
        m_uploads = std::make_unique<UploadService>();
        m_fixture = std::make_unique<RecordingFixture>();
    }
    void cleanup()
    {
        // The order matters: the manager goes first, then a running upload is awaited while the
        // service and the database still exist, because its end removes events from the store.
        m_fixture.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!usage()->uploading(), 10000);
        m_uploads.reset();
        StoreFixture::closeDatabase(m_db);
        QVERIFY(m_cloud.settle());
    }

    void eventsWaitForTheRecordingsEnd_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("call") << 0;
        QTest::newRow("playback captions") << 1;
        QTest::newRow("live scene") << 3;
    }
    void eventsWaitForTheRecordingsEnd()
    {
        QFETCH(int, type);
        m_fixture->model().setRecordStatus(statusFor(type), false);
        // Starting stores an event of its own, K0099, which is why the counts below are one higher
        // than the loop's.
        manager().start(type);
        QVERIFY(manager().isRecording());
        QCOMPARE(manager().recordType(), type);

        // The recording's own start event and eleven more: twelve waiting.
        for (int i = 0; i < 11; ++i) {
            // Pads the number to four digits, giving K0000 to K0010, none of which collides with
            // K0099 or K0200.
            usage()->addEvent(QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')));
            QVERIFY2(!usage()->uploading(), qPrintable(QStringLiteral("sent at event %1").arg(i)));
        }
        QCOMPARE(storedEvents().size(), 12);
        QCOMPARE(storedEvents().first(), QStringLiteral("K0099"));

        manager().Stop(false);
        QCOMPARE(manager().recordType(), -1);
        // Stopping opens the way but sends nothing by itself; the waiting events stay until
        // another one is added.
        QVERIFY(!usage()->uploading());
        QCOMPARE(m_cloud.requests(kUpload).size(), 0);

        // This event triggers the upload and goes along with the twelve: 12 + 1 = 13 in a single
        // request, oldest first. The total also shows that the stop added no event.
        usage()->addEvent(QStringLiteral("K0200"));
        QVERIFY(usage()->uploading());
        QTRY_VERIFY_WITH_TIMEOUT(!usage()->uploading(), 10000);
        const QList<CloudRequest> uploads = m_cloud.requests(kUpload);
        QCOMPARE(uploads.size(), 1);
        const QStringList sent = sentEvents(uploads.first());
        QCOMPARE(sent.size(), 13);
        QCOMPARE(sent.first(), QStringLiteral("K0099"));
        QCOMPARE(sent.last(), QStringLiteral("K0200"));
        QCOMPARE(storedEvents(), QStringList());
    }

    // With nothing recording, the event that makes the waiting ones enough sends them: before a
    // manager's first recording, and with no manager at all (its probe gone with it).
    void eventsGoWhileNothingRecords_data()
    {
        QTest::addColumn<bool>("withManager");
        QTest::newRow("a recording manager that has not recorded yet") << true;
        QTest::newRow("no recording manager") << false;
    }
    void eventsGoWhileNothingRecords()
    {
        QFETCH(bool, withManager);
        // From here on manager() must not be called in this row, as the fixture no longer has one.
        if (!withManager)
            m_fixture->destroyManager();

        QStringList added;
        for (int i = 0; i < OpcodeManager::UploadThreshold; ++i) {
            // Checked before each event is added, so one less than the threshold must still be
            // waiting quietly; the event of the last turn starts the upload.
            QVERIFY2(!usage()->uploading(), qPrintable(QStringLiteral("sent at event %1").arg(i)));
            added << QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0'));
            usage()->addEvent(added.last());
        }
        QVERIFY(usage()->uploading());
        QTRY_VERIFY_WITH_TIMEOUT(!usage()->uploading(), 10000);
        const QList<CloudRequest> uploads = m_cloud.requests(kUpload);
        QCOMPARE(uploads.size(), 1);
        // Nothing but the loop's events is sent, in the order they were added, so a manager that
        // has not recorded contributes none.
        QCOMPARE(sentEvents(uploads.first()), added);
        QCOMPARE(storedEvents(), QStringList());
    }
};

NERBO_TEST_MAIN(TestRecordUsageUploads)
#include "tst_recordusageuploads.moc"
