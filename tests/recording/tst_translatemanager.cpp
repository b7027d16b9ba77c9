/*
 * Runs the translation manager against a local test cloud and checks both sides of the exchange:
 * the signals the manager emits and the requests the cloud received. A test sets the replies
 * first, then calls the manager, then waits in the event loop until the expected number of signals
 * has been collected. The lists filled by the connections in init are the shared state, and they
 * are emptied before every data row. A translation is one request followed by polls for its
 * status, so most cases differ only in which of the two replies goes wrong.
 */
#include "recording/TranslateManager.h"

#include "core/config/ConfigNamespace.h"
#include "core/paths/CloudUrlPolicy.h"
#include "support/TestMain.h"
#include "support/ToastRecorder.h"
#include "support/cloud/TestCloud.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <atomic>

namespace {

const QString kEngine = QStringLiteral("clientbizservice/base/config/pull/engine");
const QString kTranslate = QStringLiteral("clientbizservice/trans/literalTranslation");
const QString kComplete = QStringLiteral("clientbizservice/transfer/record/offline/complete");

// Answers the status poll with the given statuses in turn, the last one from then on.
TestCloud::Handler statuses(const QStringList &list)
{
    // The counter is shared because the lambda outlives this function and copies of it must go on
    // with the same sequence.
    auto next = std::make_shared<std::atomic<int>>(0);
    return [list, next](const CloudRequest &) {
        // With "0", "0", "1" the first three calls take indexes 0, 1 and 2, and a fourth takes
        // min(3, 2) = 2, the last status again. The list needs at least one entry, or the index
        // would be -1.
        const int i = qMin(next->fetch_add(1), list.size() - 1);
        return CloudReply::envelope(QStringLiteral("000000"), {{"status", list.at(i)}});
    };
}

} // namespace

// QTest columns and QFETCH carry values in a QVariant, which needs this declaration at global
// scope before its first use.
Q_DECLARE_METATYPE(CloudReply)

class TestTranslateManager : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    QList<TransferConfigEngine> m_configs;
    QList<int> m_statuses;
    QStringList m_recordIds;
    std::unique_ptr<TranslateManager> m_manager;

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({}, true);
    }
    void cleanupTestCase() { CloudUrlPolicy::resetForTesting(); }
    void init()
    {
        m_cloud.reset();
        m_configs.clear();
        m_statuses.clear();
        m_recordIds.clear();
        // A new manager for every row: the old one takes its connections and any unfinished run
        // with it.
        m_manager.reset(new TranslateManager);
        connect(m_manager.get(), &TranslateManager::sg_gettransferConfigEngine, this,
                [this](const TransferConfigEngine &config) { m_configs << config; });
        connect(m_manager.get(), &TranslateManager::sg_translateStatus, this,
                [this](const QString &recordId, const QString &remoteId, int status) {
                    // A failed comparison returns from this lambda only: the test is marked as
                    // failed and the status is not recorded. All tests therefore translate
                    // "remote-7".
                    QCOMPARE(remoteId, QStringLiteral("remote-7"));
                    m_recordIds << recordId;
                    m_statuses << status;
                });
    }
    // A false result here fails the test function that just ran, even if its body passed.
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void noLanguagesGiveAnEmptyConfigurationWithoutRequest()
    {
        m_manager->gettransferConfigEngine({}, 0);
        // No event loop has run since the call, so the signal has to be emitted from within it.
        QCOMPARE(m_configs.size(), 1);
        QVERIFY(m_configs.at(0).key.isEmpty());
        QCOMPARE(m_configs.at(0).record_time, TransferConfigEngine::DefaultRecordTime);
        // Gives a request sent by mistake the time to arrive before the count is read.
        QTest::qWait(100);
        QCOMPARE(m_cloud.requestCount(), 0);
    }

    void theConfigurationIsEmittedWhateverTheReply_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("gradeLow");
        const QJsonObject engine{{"transfer_engine", QJsonObject{{"config", QJsonObject{{"key", "region-1"}, {"secret", "s"}}}}},
                                 {"transfer_time", 600}};
        QTest::newRow("accepted") << CloudReply::envelope("000000", engine) << "region-1" << false;
        QTest::newRow("grade too low") << CloudReply::envelope("010618") << QString() << true;
        QTest::newRow("not JSON") << CloudReply::json(QByteArray("<html>")) << QString() << false;
    }
    void theConfigurationIsEmittedWhateverTheReply()
    {
        QFETCH(CloudReply, reply);
        QFETCH(QString, key);
        QFETCH(bool, gradeLow);
        m_cloud.reply(kEngine, reply);
        m_manager->gettransferConfigEngine({QStringLiteral("en-US"), QStringLiteral("zh")}, 3);
        QTRY_COMPARE_WITH_TIMEOUT(m_configs.size(), 1, 5000);
        QCOMPARE(m_configs.at(0).key, key);
        QCOMPARE(m_configs.at(0).gradeLow, gradeLow);

        const QJsonObject sent = m_cloud.requests(kEngine).at(0).param();
        QCOMPARE(sent.value("languages").toArray(), (QJsonArray{"en-US", "zh"}));
        // Asks for a JSON number, not the text "3".
        QVERIFY(sent.value("record_type").isDouble());
        QCOMPARE(sent.value("record_type").toInt(), 3);
    }

    void aTranslationPollsUntilTheServerReportsItDone()
    {
        m_cloud.reply(kTranslate, CloudReply::envelope("000000"));
        m_cloud.on(kComplete, statuses({"0", "0", "1"}));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(m_manager->start(QStringLiteral("local-1"), QStringLiteral("remote-7"), QStringLiteral("de")));
        // Comes before the event loop runs again, so the first translation is still in progress
        // and the second must be refused.
        QVERIFY(!m_manager->start(QStringLiteral("local-2"), QStringLiteral("remote-7"), QStringLiteral("fr")));
        // Three polls but two signals: a poll answered "0" reports nothing new.
        QTRY_COMPARE_WITH_TIMEOUT(m_statuses.size(), 2, 15000);

        QCOMPARE(m_statuses, (QList<int>{ConfigNamespace::RUNNING, ConfigNamespace::SUCCESS}));
        QCOMPARE(m_recordIds, (QStringList{"local-1", "local-1"}));
        // Each of the three polls, the first included, comes a full interval after the step before
        // it; polling at once would take only two intervals. The 200 ms are slack for timing.
        QVERIFY(clock.elapsed() >= 3 * TranslateManager::PollIntervalMs - 200);
        QVERIFY(!m_manager->isBusy());
        QCOMPARE(m_cloud.requests(kTranslate).size(), 1);
        QCOMPARE(m_cloud.requests(kTranslate).at(0).param(),
                 (QJsonObject{{"tgt_language", "de"}, {"record_id", "remote-7"}, {"tc", false}}));
        const QList<CloudRequest> polls = m_cloud.requests(kComplete);
        // Exactly three: the "1" ends the polling, though the handler would keep answering.
        QCOMPARE(polls.size(), 3);
        for (const CloudRequest &poll : polls)
            QCOMPARE(poll.param(), (QJsonObject{{"record_id", "remote-7"}, {"type", 1}}));
    }

    void everyEndFreesTheManager_data()
    {
        QTest::addColumn<CloudReply>("translation");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QList<int>>("reported");
        const int R = ConfigNamespace::RUNNING, F = ConfigNamespace::FAIL;
        // A refusal reports FAIL without RUNNING before it. The poll would answer "1", so a
        // manager that polled anyway would show up by an extra status.
        QTest::newRow("translation refused") << CloudReply::envelope("010001") << "1" << QList<int>{F};
        QTest::newRow("translation without reply") << CloudReply::httpStatus(500, "down") << "1" << QList<int>{F};
        QTest::newRow("already translating counts as accepted") << CloudReply::envelope("010614") << "2" << QList<int>{R, F};
        QTest::newRow("unknown status") << CloudReply::envelope("000000") << "7" << QList<int>{R, F};
        // The empty status selects the 503 reply to the poll in the test below.
        QTest::newRow("poll without reply") << CloudReply::envelope("000000") << QString() << QList<int>{R, F};
    }
    void everyEndFreesTheManager()
    {
        QFETCH(CloudReply, translation);
        QFETCH(QString, status);
        QFETCH(QList<int>, reported);
        ToastRecorder toasts;
        m_cloud.reply(kTranslate, translation);
        if (status.isEmpty())
            m_cloud.reply(kComplete, CloudReply::httpStatus(503));
        else
            m_cloud.on(kComplete, statuses({status}));
        QVERIFY(m_manager->start(QStringLiteral("local-1"), QStringLiteral("remote-7"), QStringLiteral("de")));
        QTRY_COMPARE_WITH_TIMEOUT(m_statuses.size(), reported.size(), 10000);
        QCOMPARE(m_statuses, reported);
        QVERIFY(!m_manager->isBusy());
        // The same record can be started again at once, which a manager still holding the ended
        // run would refuse.
        QVERIFY(m_manager->start(QStringLiteral("local-1"), QStringLiteral("remote-7"), QStringLiteral("de")));
    }
};

NERBO_TEST_MAIN(TestTranslateManager)
#include "tst_translatemanager.moc"
