/*
 * Checks the live transcription engine configuration: what replies set, replace or leave alone,
 * the time limits, the language helpers, and what copying and moving carry over. An engine has two
 * parts, a configuration that comes largely from replies, and run-time state such as the chosen
 * languages and the timing. Copying takes both parts, while move assignment exchanges
 * configuration and leaves the run-time state of the target as it was. withRunTimeState and
 * freshlyFetched each fill one part, and compareRunTimeState and configurationOf check them.
 */
#include "BeanFixture.h"

#include "cloud/entity/engine/TransferConfigEngine.h"
#include "support/TestMain.h"

#include <utility>

// The live transcription engine configuration and its run-time helpers.
class TestTransferConfigEngine : public QObject
{
    Q_OBJECT

private slots:
    void recordTime_data();
    void recordTime();
    void isRecordTimeOver_data();
    void isRecordTimeOver();
    void isTransferTimeUsedUp_data();
    void isTransferTimeUsedUp();
    void credentialsOnlyFromFilledEngine_data();
    void credentialsOnlyFromFilledEngine();
    void mappingMergesAndTargetsAppend();
    void targetLanguagesText_data();
    void targetLanguagesText();
    void takeLanguageChange_data();
    void takeLanguageChange();
    void mappedLanguage_data();
    void mappedLanguage();
    void forwardingFollowsTranslationAndLiving();
    void copyTakesEveryMember();
    void moveAssignmentKeepsRunTimePart();
};

// The two last fields differ from their current counterparts (cn against cn and en, ja against
// en), so a copy that mixes them up is noticed.
static TransferConfigEngine withRunTimeState()
{
    TransferConfigEngine engine;
    engine.lastLanguages = QStringList{"cn"};
    engine.languages = QStringList{"cn", "en"};
    engine.lastTranslateLanguage = QStringLiteral("ja");
    engine.translateLanguage = QStringLiteral("en");
    engine.living = true;
    engine.timing = true;
    engine.timedSeconds = 42;
    engine.timingStart = 1700000000;
    return engine;
}

// The expected values come from withRunTimeState itself, so a value changed there needs no change
// here. A failing QCOMPARE returns from this helper only: the failure is recorded, but the calling
// test runs on.
static void compareRunTimeState(const TransferConfigEngine &engine)
{
    const TransferConfigEngine expected = withRunTimeState();
    QCOMPARE(engine.lastLanguages, expected.lastLanguages);
    QCOMPARE(engine.languages, expected.languages);
    QCOMPARE(engine.lastTranslateLanguage, expected.lastTranslateLanguage);
    QCOMPARE(engine.translateLanguage, expected.translateLanguage);
    QCOMPARE(engine.living, expected.living);
    QCOMPARE(engine.timing, expected.timing);
    QCOMPARE(engine.timedSeconds, expected.timedSeconds);
    QCOMPARE(engine.timingStart, expected.timingStart);
}

// Each row holds up to two replies. An empty byte array stands for no reply at all, which differs
// from "{}", a reply that is parsed but has no keys.
void TestTransferConfigEngine::recordTime_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<qint64>("record_time");
    QTest::addColumn<qint64>("transfer_time");

    QTest::newRow("never parsed") << QByteArray() << QByteArray() << qint64(14400) << qint64(0);
    QTest::newRow("missing keeps the default") << QByteArray("{}") << QByteArray() << qint64(14400) << qint64(0);
    QTest::newRow("sent") << QByteArray(R"({"record_time":3600,"transfer_time":120})") << QByteArray()
                          << qint64(3600) << qint64(120);
    // A later reply without the keys goes back to 14400 and 0; it does not keep the 3600 and 120
    // sent before.
    QTest::newRow("missing after sent") << QByteArray(R"({"record_time":3600,"transfer_time":120})")
                                        << QByteArray("{}") << qint64(14400) << qint64(0);
    // A fraction voids the whole value: the result is 0, neither 3600 nor the default 14400.
    QTest::newRow("fractional reads as 0") << QByteArray(R"({"record_time":3600.5,"transfer_time":1.5})")
                                           << QByteArray() << qint64(0) << qint64(0);
    // 5e9 would fit the 64-bit field, but values outside the 32-bit range are not accepted and
    // read as 0.
    QTest::newRow("beyond 32 bits reads as 0") << QByteArray(R"({"record_time":5e9,"transfer_time":5e9})")
                                               << QByteArray() << qint64(0) << qint64(0);
}

void TestTransferConfigEngine::recordTime()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    TransferConfigEngine engine;
    for (const QByteArray &reply : {first, second}) {
        // Leaves the engine untouched for the row "never parsed", which checks the initial values.
        if (!reply.isEmpty())
            BeanFixture::fill(engine, reply);
    }
    QTEST(engine.record_time, "record_time");
    QTEST(engine.transfer_time, "transfer_time");
}

// The limit is in seconds and the elapsed time in milliseconds, and only going past the limit
// counts. With 14400 s, 14400000 ms is not over but 14400001 ms is.
void TestTransferConfigEngine::isRecordTimeOver_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<bool>("over");

    QTest::newRow("default, exactly 4 h") << QByteArray("{}") << 14400 * 1000 << false;
    QTest::newRow("default, 1 ms later") << QByteArray("{}") << 14400 * 1000 + 1 << true;
    QTest::newRow("default, first ms") << QByteArray("{}") << 1 << false;
    // A limit of 0 does not mean unlimited: the first millisecond is already over it, and only 0
    // ms is not.
    QTest::newRow("limit 0, first ms") << QByteArray(R"({"record_time":0})") << 1 << true;
    QTest::newRow("limit 0, at start") << QByteArray(R"({"record_time":0})") << 0 << false;
    // 2147483647 s are 2147483647000 ms, far beyond 32 bits, so the conversion has to be done in a
    // wider type. Wrapped around, the limit could look smaller than the elapsed time.
    QTest::newRow("large limit does not overflow") << QByteArray(R"({"record_time":2147483647})")
                                                   << std::numeric_limits<int>::max() << false;
}

void TestTransferConfigEngine::isRecordTimeOver()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, elapsedMs);
    QTEST(BeanFixture::parsed<TransferConfigEngine>(reply).isRecordTimeOver(elapsedMs), "over");
}

// Time can be used up only on an engine that has a key. Without one the answer is false even at 0,
// and with one a missing transfer_time counts the same as 0.
void TestTransferConfigEngine::isTransferTimeUsedUp_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("usedUp");

    QTest::newRow("no key, no time") << QByteArray(R"({"transfer_time":0})") << false;
    QTest::newRow("no key, time") << QByteArray(R"({"transfer_time":60})") << false;
    QTest::newRow("key, no time") << QByteArray(R"({"transfer_time":0,"transfer_engine":{"config":{"key":"k"}}})")
                                  << true;
    QTest::newRow("key, time missing") << QByteArray(R"({"transfer_engine":{"config":{"key":"k"}}})") << true;
    QTest::newRow("key, time") << QByteArray(R"({"transfer_time":60,"transfer_engine":{"config":{"key":"k"}}})")
                               << false;
}

void TestTransferConfigEngine::isTransferTimeUsedUp()
{
    QFETCH(QByteArray, reply);
    QTEST(BeanFixture::parsed<TransferConfigEngine>(reply).isTransferTimeUsedUp(), "usedUp");
}

// Each row is the second reply to an engine that already holds a1, k1 and s1. Those stay unless
// the reply brings a config object with at least one entry.
void TestTransferConfigEngine::credentialsOnlyFromFilledEngine_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("app_id");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("secret");

    QTest::newRow("no engine") << QByteArray("{}") << QStringLiteral("a1") << QStringLiteral("k1")
                               << QStringLiteral("s1");
    QTest::newRow("engine not an object") << QByteArray(R"({"transfer_engine":"x"})") << QStringLiteral("a1")
                                          << QStringLiteral("k1") << QStringLiteral("s1");
    QTest::newRow("engine without config") << QByteArray(R"({"transfer_engine":{"name":"ms"}})")
                                           << QStringLiteral("a1") << QStringLiteral("k1") << QStringLiteral("s1");
    // An empty config is treated like a missing one and does not wipe the credentials.
    QTest::newRow("empty config") << QByteArray(R"({"transfer_engine":{"config":{}}})") << QStringLiteral("a1")
                                  << QStringLiteral("k1") << QStringLiteral("s1");
    // One entry is enough to replace the whole set: the absent app_id and secret become empty, so
    // k2 does not end up next to a1 and s1.
    QTest::newRow("partial config") << QByteArray(R"({"transfer_engine":{"config":{"key":"k2"}}})") << QString()
                                    << QStringLiteral("k2") << QString();
}

// Both replies go into the same engine, because the point is what the second one leaves of the
// first.
void TestTransferConfigEngine::credentialsOnlyFromFilledEngine()
{
    QFETCH(QByteArray, second);
    TransferConfigEngine engine;
    BeanFixture::fill(engine,
                      R"({"transfer_engine":{"config":{"app_id":"a1","key":"k1","url":"wss://e","secret":"s1"}}})");
    BeanFixture::fill(engine, second);
    QTEST(engine.app_id, "app_id");
    QTEST(engine.key, "key");
    QTEST(engine.secret, "secret");
}

// Repeated replies treat the two containers differently. The mapping is merged by key, so en
// changes to en-GB and cn stays, while the targets are appended to those already there. Values
// that are not text, the 7 and the 3, are kept as empty strings.
void TestTransferConfigEngine::mappingMergesAndTargetsAppend()
{
    TransferConfigEngine engine;
    BeanFixture::fill(engine, R"({"language_mapping":{"cn":"zh-CN","en":"en-US"},"target_languages":["zh-CN"]})");
    BeanFixture::fill(engine, R"({"language_mapping":{"en":"en-GB","ja":7},"target_languages":["en-GB",3]})");
    const QMap<QString, QString> expected{{"cn", "zh-CN"}, {"en", "en-GB"}, {"ja", ""}};
    QCOMPARE(engine.language_mapping, expected);
    QCOMPARE(engine.target_languages, (QStringList{"zh-CN", "en-GB", ""}));

    // A reply that has neither key changes nothing in either container.
    BeanFixture::fill(engine, R"({"caption_count":1})");
    QCOMPARE(engine.language_mapping, expected);
    QCOMPARE(engine.target_languages.size(), 3);

    // Values of the wrong type are ignored as well; they do not clear what was gathered.
    BeanFixture::fill(engine, R"({"language_mapping":"x","target_languages":{}})");
    QCOMPARE(engine.language_mapping, expected);
    QCOMPARE(engine.target_languages.size(), 3);
}

void TestTransferConfigEngine::targetLanguagesText_data()
{
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("one") << QStringList{"zh"} << QStringLiteral("zh");
    QTest::newRow("two") << QStringList{"zh", "en"} << QStringLiteral("zh,en");
}

// One table serves two helpers that join different lists: targetLanguagesText reads
// target_languages and languagesJoined reads languages. An empty list gives an empty text.
void TestTransferConfigEngine::targetLanguagesText()
{
    QFETCH(QStringList, targets);
    TransferConfigEngine engine;
    engine.target_languages = targets;
    QTEST(engine.targetLanguagesText(), "text");
    engine.languages = targets;
    QTEST(engine.languagesJoined(), "text");
}

// A change is reported only if there was an earlier selection, so the first choice of languages
// does not count. Order matters: zh,en against en,zh is a change. Removing all languages is one
// too.
void TestTransferConfigEngine::takeLanguageChange_data()
{
    QTest::addColumn<QStringList>("last");
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<bool>("changed");

    QTest::newRow("nothing before") << QStringList() << QStringList{"zh"} << false;
    QTest::newRow("same") << QStringList{"zh"} << QStringList{"zh"} << false;
    QTest::newRow("other order") << QStringList{"zh", "en"} << QStringList{"en", "zh"} << true;
    QTest::newRow("one more") << QStringList{"zh"} << QStringList{"zh", "en"} << true;
    QTest::newRow("all removed") << QStringList{"zh"} << QStringList() << true;
}

void TestTransferConfigEngine::takeLanguageChange()
{
    QFETCH(QStringList, last);
    QFETCH(QStringList, current);
    TransferConfigEngine engine;
    engine.lastLanguages = last;
    engine.languages = current;
    QTEST(engine.takeLanguageChange(), "changed");
    // The call also stores the current list as the last one, even when it reports no change. That
    // is why the second call below returns false in each row, and why asking twice loses the
    // answer.
    QCOMPARE(engine.lastLanguages, current);
    QVERIFY(!engine.takeLanguageChange());
}

// The lookup runs backwards, from a mapped value to its key: with a mapped to x, the code x gives
// a. A code that matches no value is returned unchanged, which is also why the key "a" gives "a".
void TestTransferConfigEngine::mappedLanguage_data()
{
    QTest::addColumn<QByteArray>("mapping");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("mapped");

    const QByteArray ab = R"({"language_mapping":{"b":"y","a":"x"}})";
    QTest::newRow("value x") << ab << QStringLiteral("x") << QStringLiteral("a");
    QTest::newRow("value y") << ab << QStringLiteral("y") << QStringLiteral("b");
    QTest::newRow("a key") << ab << QStringLiteral("a") << QStringLiteral("a");
    QTest::newRow("unknown") << ab << QStringLiteral("q") << QStringLiteral("q");
    // An empty code does not fall through unchanged when there is a map; it gives the first key.
    // That is a, although b is written first, because QMap orders its keys.
    QTest::newRow("empty code") << ab << QString() << QStringLiteral("a");
    // When two keys share a value, the first in key order wins.
    QTest::newRow("shared value") << QByteArray(R"({"language_mapping":{"b":"x","a":"x"}})") << QStringLiteral("x")
                                  << QStringLiteral("a");
    // Without a map there is no first key to fall back on, so the empty code comes back as it is.
    QTest::newRow("no map, empty code") << QByteArray("{}") << QString() << QString();
    QTest::newRow("no map") << QByteArray("{}") << QStringLiteral("x") << QStringLiteral("x");
}

void TestTransferConfigEngine::mappedLanguage()
{
    QFETCH(QByteArray, mapping);
    QFETCH(QString, code);
    QTEST(BeanFixture::parsed<TransferConfigEngine>(mapping).mappedLanguage(code), "mapped");
}

// Pending text depends on a translation language alone, whereas a sentence can be forwarded if the
// engine is living or has a translation language. The three steps try neither, living only, and
// translation only.
void TestTransferConfigEngine::forwardingFollowsTranslationAndLiving()
{
    TransferConfigEngine engine;
    QVERIFY(!engine.hasPendingText() && !engine.canForwardSentence());
    engine.living = true;
    QVERIFY(!engine.hasPendingText() && engine.canForwardSentence());
    // Switched off again so that the last step shows the effect of the translation language by
    // itself.
    engine.living = false;
    engine.translateLanguage = QStringLiteral("en");
    QVERIFY(engine.hasPendingText() && engine.canForwardSentence());
}

// Builds an engine with its configuration filled and its run-time fields not set here, the
// counterpart of withRunTimeState.
static TransferConfigEngine freshlyFetched()
{
    TransferConfigEngine fresh = BeanFixture::parsed<TransferConfigEngine>(R"({
        "caption_count":3,"engine_flag":2,"identify_speaker":true,"record_time":600,"trans_count":4,
        "transfer_time":90,"transfer_engine":{"config":{"app_id":"a","key":"k","url":"u","secret":"s"}},
        "language_mapping":{"cn":"zh-CN"},"target_languages":["zh-CN"]})");
    // Set by hand, since the reply above has no keys for these two.
    fresh.gradeLow = true;
    fresh.otherTransfer = true;
    return fresh;
}

// Every member of the configuration part, as one comparable text.
static QString configurationOf(const TransferConfigEngine &e)
{
    // The separators keep neighbouring values apart: 1 and 23 would otherwise read the same as 12
    // and 3. A member added to the configuration has to be added here too, or the copy test will
    // not notice when it is lost.
    return QStringList{QString::number(e.caption_count), QString::number(e.engine_flag),
                       QString::number(e.identify_speaker), QString::number(e.record_time),
                       QString::number(e.trans_count), QString::number(e.transfer_time), e.app_id, e.key, e.url,
                       e.secret, QStringList(e.language_mapping.keys()).join(QLatin1Char('+')),
                       QStringList(e.language_mapping.values()).join(QLatin1Char('+')),
                       e.target_languages.join(QLatin1Char('+')), QString::number(e.gradeLow),
                       QString::number(e.otherTransfer), e.city, e.street, e.client_name}
        .join(QLatin1Char('|'));
}

// Builds a source with both parts filled, then copies it once by assignment and once by
// construction. Filling it this way relies on move assignment leaving the run-time state alone,
// which moveAssignmentKeepsRunTimePart checks.
void TestTransferConfigEngine::copyTakesEveryMember()
{
    TransferConfigEngine source = withRunTimeState();
    TransferConfigEngine fresh = freshlyFetched();
    source = std::move(fresh);
    // Set after the move, so these values do not depend on what the move does with them.
    source.city = QStringLiteral("Shenzhen");
    source.client_name = QStringLiteral("desk");

    // Assigning and constructing give the same object: every member, run-time part included.
    TransferConfigEngine assigned = freshlyFetched();
    // The target gets values that differ from the source, so a member the assignment forgets shows
    // up as a leftover. The old target language also proves that the list is replaced and not
    // appended to.
    assigned.languages = QStringList{"fr"};
    assigned.translateLanguage = QStringLiteral("de");
    assigned.living = false;
    assigned.timedSeconds = 7;
    assigned.target_languages = QStringList{"old"};
    assigned = source;
    const TransferConfigEngine constructed(source);
    using Copy = const TransferConfigEngine *;
    // Going through pointers avoids further copies; a list of engines would be checked on copies
    // of the copies.
    for (Copy copy : {Copy(&assigned), Copy(&constructed)}) {
        compareRunTimeState(*copy);
        QCOMPARE(configurationOf(*copy), configurationOf(source));
    }
    // The comparisons above only show that copy and source agree; these two pin actual values, so
    // both being empty would not pass.
    QCOMPARE(assigned.key, QStringLiteral("k"));
    QCOMPARE(assigned.city, QStringLiteral("Shenzhen"));
}

// Assigning a freshly fetched configuration must not disturb a session in progress: the languages,
// living and timing fields of the target stay, and the configuration is taken over.
void TestTransferConfigEngine::moveAssignmentKeepsRunTimePart()
{
    TransferConfigEngine fresh = freshlyFetched();
    TransferConfigEngine moved = withRunTimeState();
    // Gives the target entries of its own, so that both directions of the exchange can be seen
    // afterwards.
    moved.target_languages = QStringList{"old"};
    moved.language_mapping.insert(QStringLiteral("old"), QStringLiteral("o"));
    moved = std::move(fresh);
    compareRunTimeState(moved);
    QCOMPARE(moved.caption_count, 3);
    QCOMPARE(moved.engine_flag, 2);
    QVERIFY(moved.identify_speaker);
    QCOMPARE(moved.record_time, qint64(600));
    QCOMPARE(moved.trans_count, 4);
    QCOMPARE(moved.transfer_time, qint64(90));
    // Joined in the order app_id, key, url, secret, the values a, k, u and s give akus; two
    // swapped members would change the text.
    QCOMPARE(moved.app_id + moved.key + moved.url + moved.secret, QStringLiteral("akus"));
    QVERIFY(moved.gradeLow && moved.otherTransfer);
    // The list is replaced here, unlike parsing a second reply into the same engine, which would
    // append to the old entry.
    QCOMPARE(moved.target_languages, QStringList{"zh-CN"});
    QCOMPARE(moved.language_mapping.keys(), QStringList{"cn"});
    // The fresh object now holds what was replaced.
    QCOMPARE(fresh.target_languages, QStringList{"old"});
    // Merely emptying the source would fail here. The test expects the old containers in it, so
    // the assignment has to exchange them.
    QCOMPARE(fresh.language_mapping.keys(), QStringList{"old"});
}

NERBO_TEST_MAIN(TestTransferConfigEngine)
#include "tst_transferconfigengine.moc"
