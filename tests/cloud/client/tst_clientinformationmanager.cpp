/*
 * Asks the cloud for the current version through the ClientInformationManager singleton and checks
 * which signals follow, in which order and with which values. Recorder turns the signals into text
 * lines, so a case compares one list. The manager lives on between cases and keeps its owned
 * version bean, so the rows of replies() build on each other and have to run in the order written.
 */
#include "cloud/client/ClientInformationManager.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"

#include <atomic>
#include <memory>

namespace {

const QString kPath = QStringLiteral("clientbizservice/demo/config");

// The manager's signals as lines, in the order they came.
struct Recorder
{
    explicit Recorder(ClientInformationManager *manager)
    {
        // With context as the receiver, the connections end together with the recorder. Otherwise
        // the singleton would go on calling lambdas of a recorder from an earlier case.
        QObject::connect(manager, &ClientInformationManager::sg_newVersion, &context, [this] { lines << "newVersion"; });
        QObject::connect(manager, &ClientInformationManager::sg_newVersionInfo, &context,
                         [this](VorxUpdateBean info, bool istip) {
                             // An empty version is written as "-" and the flag as 1 or 0, so a
                             // reply without a version to queryVersion(true) gives "info - 1".
                             lines << QStringLiteral("info %1 %2").arg(info.version.isEmpty() ? "-" : info.version).arg(istip);
                         });
    }
    bool waitForInfo(int count) const
    {
        // Counts the info lines alone; "newVersion" does not contain the text "info".
        return QTest::qWaitFor([&] { return lines.filter(QStringLiteral("info")).size() >= count; }, 5000);
    }
    QObject context;
    QStringList lines;
};

QJsonObject version(const QString &v)
{
    return QJsonObject{{QStringLiteral("version"), v},
                       {QStringLiteral("description"), QStringLiteral("notes")},
                       {QStringLiteral("url"), QStringLiteral("https://dl.example/setup")}};
}

} // namespace

Q_DECLARE_METATYPE(CloudReply)

class TestClientInformationManager : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    ClientInformationManager *manager() { return ClientInformationManager::instance(); }

private slots:
    void initTestCase() { QVERIFY(m_cloud.startAsBuiltIn()); }
    void init() { m_cloud.reset(); }
    void cleanup() { QVERIFY(m_cloud.settle()); }

    // Qt numbers the methods of a class after the inherited ones, from methodOffset() on. The test
    // fixes both the order and the number of the signals, so adding, removing or swapping one
    // fails here.
    void signalsInMetaObjectOrder()
    {
        const QMetaObject &meta = ClientInformationManager::staticMetaObject;
        const int first = meta.methodOffset();
        QCOMPARE(meta.methodCount() - first, 2);
        QCOMPARE(meta.method(first).methodSignature(), QByteArray("sg_newVersionInfo(VorxUpdateBean,bool)"));
        QCOMPARE(meta.method(first + 1).methodSignature(), QByteArray("sg_newVersion()"));
    }

    // In order: the owned bean starts empty and changes only with a named version.
    void replies_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("owned"); // the owned bean's version afterwards
        // The one reply in this table that raises newVersion, and it has to come before the info
        // signal.
        QTest::newRow("a named version") << CloudReply::envelope(QStringLiteral("000000"), version("1.2.0"))
                                         << QStringList{"newVersion", "info 1.2.0 1"} << "1.2.0";
        QTest::newRow("no version keeps the owned bean")
            << CloudReply::envelope(QStringLiteral("000000"), version(QString())) << QStringList{"info - 1"} << "1.2.0";
        // The signal carries the parsed 9.9.9, but the owned bean keeps 1.2.0: a version that
        // comes with an error code is passed on and not kept.
        QTest::newRow("an error code hands on the parsed bean")
            << CloudReply::envelope(QStringLiteral("100001"), version("9.9.9")) << QStringList{"info 9.9.9 1"}
            << "1.2.0";
        QTest::newRow("a network error hands on an empty bean")
            << CloudReply::httpStatus(500) << QStringList{"info - 1"} << "1.2.0";
    }
    void replies()
    {
        QFETCH(CloudReply, reply);
        QFETCH(QStringList, lines);
        QFETCH(QString, owned);
        m_cloud.reply(kPath, reply);
        Recorder recorder(manager());
        manager()->queryVersion(true);
        QVERIFY(recorder.waitForInfo(1));
        // Leaves time for a surplus signal after the first info line, which the exact comparison
        // below would then catch.
        QTest::qWait(20);
        QCOMPARE(recorder.lines, lines);
        QCOMPARE(manager()->updateBean()->version, owned);
        QCOMPARE(m_cloud.requests().first().param(), QJsonObject());
    }

    // Two queries with different flags overlap, and their answers come in reverse order. Each
    // answer has to report the flag of its own query; a flag shared between queries would give
    // both lines the same value.
    void queriesInFlightKeepTheirOwnIsTip()
    {
        auto n = std::make_shared<std::atomic<int>>(0); // the script outlives this function
        m_cloud.on(kPath, [n](const CloudRequest &) {
            // The old value of the counter is compared, so the first request sees 0 and is held,
            // and the second sees 1 and is answered at once.
            const CloudReply answer = CloudReply::envelope(QStringLiteral("000000"), version(QString()));
            // The first answer comes last: the cloud holds it until the second is in.
            return (*n)++ == 0 ? CloudReply::heldBackUntilReleased(answer) : answer;
        });
        Recorder recorder(manager());
        manager()->queryVersion(true);
        // The second query starts only when the first is held at the cloud, so the two cannot swap
        // places in the count.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.heldCount(), 1, 5000);
        manager()->queryVersion(false);
        QVERIFY(recorder.waitForInfo(1));
        m_cloud.releaseHeld();
        QVERIFY(recorder.waitForInfo(2));
        // The query with false is answered first and gives "info - 0"; the released one then gives
        // "info - 1".
        QCOMPARE(recorder.lines, (QStringList{"info - 0", "info - 1"}));
    }
};

NERBO_TEST_MAIN(TestClientInformationManager)
#include "tst_clientinformationmanager.moc"
