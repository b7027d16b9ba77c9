/*
 * Checks how JSON replies fill the configuration, link and language beans, and that the language
 * catalogue survives being written to its cache form and read back. The cache is read by the same
 * parse call that handles a reply, so both forms have to agree on key names. Several tests mix in
 * values of the wrong type to show whether a bean drops them or turns them into empty text or 0.
 */
#include "BeanFixture.h"

#include "cloud/entity/config/BizAllBean.h"
#include "cloud/entity/config/ConfigLinkUrlBean.h"
#include "cloud/entity/config/NewLanguageListEntiy.h"
#include "support/TestMain.h"

#include <QJsonArray>

// Configuration and language replies, and the catalogue's cache form.
class TestLanguageBeans : public QObject
{
    Q_OBJECT

private slots:
    void languageFromJson_data();
    void languageFromJson();
    void languageRoundTrip_data();
    void languageRoundTrip();
    void catalogueReadsEachList();
    void catalogueCacheRoundTrip();
    void bizAllReadsSwitchesAndLanguages();
    void languageKeepsPickerName();
    void linkUrls();
};

// The built-in defaults apply only to an object without any keys. One key is enough to switch them
// off, and the texts that are then missing become empty.
void TestLanguageBeans::languageFromJson_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("name");

    // lang has no default text: it is empty even when local and name are filled in.
    QTest::newRow("no keys: defaults") << QByteArray("{}") << QString() << QStringLiteral("Simple English")
                                       << QStringLiteral("English");
    QTest::newRow("lang only") << QByteArray(R"({"lang":"ja"})") << QStringLiteral("ja") << QString() << QString();
    QTest::newRow("full") << QByteArray(R"({"en":"Chinese","lang":"cn","local":"中文","name":"Chinese","p_lang":"zh"})")
                          << QStringLiteral("cn") << QStringLiteral("中文") << QStringLiteral("Chinese");
    // Both values have the wrong type, yet their keys are present, so the result is empty text and
    // not the defaults.
    QTest::newRow("wrong types") << QByteArray(R"({"lang":1,"local":null})") << QString() << QString() << QString();
}

void TestLanguageBeans::languageFromJson()
{
    QFETCH(QByteArray, object);
    const MoreLanguageInfo info = MoreLanguageInfo::fromJson(BeanFixture::object(object));
    QTEST(info.lang, "lang");
    QTEST(info.local, "local");
    QTEST(info.name, "name");
}

// The second row matters most: five empty texts must come back empty and not turn into the
// defaults on reading.
void TestLanguageBeans::languageRoundTrip_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::newRow("filled") << QByteArray(R"({"en":"Japanese","lang":"ja","local":"日本語","name":"日语","p_lang":"ja-JP"})");
    QTest::newRow("all empty") << QByteArray(R"({"en":"","lang":"","local":"","name":"","p_lang":""})");
    QTest::newRow("defaults") << QByteArray("{}");
}

void TestLanguageBeans::languageRoundTrip()
{
    QFETCH(QByteArray, object);
    const MoreLanguageInfo info = MoreLanguageInfo::fromJson(BeanFixture::object(object));
    const QJsonObject json = info.toJson();
    // All five keys are written even when their texts are empty; an object without keys would be
    // read back as the defaults. keys() returns them sorted, hence the alphabetical list. The
    // extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(json.keys(), (QStringList{"en", "lang", "local", "name", "p_lang"}));
    QCOMPARE(MoreLanguageInfo::fromJson(json), info);
}

// Entries of the wrong type are skipped here instead of being kept as empty ones. The text "skip"
// leaves two languages, with en at index 1, the 7 leaves an empty list, and the 3 vanishes from
// groups.
void TestLanguageBeans::catalogueReadsEachList()
{
    const QByteArray reply = R"({
        "transfer":{"all_languages":["skip",{"lang":"cn"},{"lang":"en"}],"suggest_languages":[{"lang":"cn"}]},
        "trans":{"all_languages":[{"lang":"ja"}],"suggest_languages":[7]},
        "beta":1,
        "groups":["asia",3,"europe"]})";
    NewLanguageListEntiy bean = BeanFixture::parsed<NewLanguageListEntiy>(reply);
    QCOMPARE(bean.transferAllLanguages.size(), 2);
    QCOMPARE(bean.transferAllLanguages.at(1).lang, QStringLiteral("en"));
    // The transfer object has no same_languages key, which gives an empty list.
    QVERIFY(bean.transferSameLanguages.isEmpty());
    QCOMPARE(bean.transferSuggestLanguages.size(), 1);
    QCOMPARE(bean.transAllLanguages.size(), 1);
    QVERIFY(bean.transSuggestLanguages.isEmpty());
    QCOMPARE(bean.beta, 1);
    QCOMPARE(bean.groups, (QStringList{"asia", "europe"}));

    // A reply without the transfer and trans objects is accepted and leaves their lists empty.
    const NewLanguageListEntiy none = BeanFixture::parsed<NewLanguageListEntiy>(R"({"beta":2})");
    QVERIFY(none.transferAllLanguages.isEmpty() && none.transAllLanguages.isEmpty());
}

// Writes a filled catalogue to its cache form, checks the keys on both levels, and reads it into a
// new bean. Only transfer has a same_languages list; trans has two lists.
void TestLanguageBeans::catalogueCacheRoundTrip()
{
    const NewLanguageListEntiy bean = BeanFixture::parsed<NewLanguageListEntiy>(R"({
        "transfer":{"all_languages":[{"lang":"cn","local":"中文"}],"same_languages":[{"lang":"en"}],
                    "suggest_languages":[{"lang":"ja"}]},
        "trans":{"all_languages":[{"lang":"ko"}],"suggest_languages":[{"lang":"fr"}]},
        "beta":3,"groups":["g"]})");
    const QJsonObject cache = bean.toJson();
    // groups is not part of the cache form, although the bean holds one.
    QCOMPARE(cache.keys(), (QStringList{"beta", "trans", "transfer"}));
    QCOMPARE(cache.value(QLatin1String("beta")).toInt(), 3);
    QCOMPARE(cache.value(QLatin1String("transfer")).toObject().keys(),
             (QStringList{"all_languages", "same_languages", "suggest_languages"}));
    QCOMPARE(cache.value(QLatin1String("trans")).toObject().keys(),
             (QStringList{"all_languages", "suggest_languages"}));

    // Starting from an empty bean makes sure that whatever it holds afterwards came out of the
    // cache.
    NewLanguageListEntiy reread;
    reread.parse(cache);
    QCOMPARE(reread.transferAllLanguages, bean.transferAllLanguages);
    QCOMPARE(reread.transferSameLanguages, bean.transferSameLanguages);
    QCOMPARE(reread.transferSuggestLanguages, bean.transferSuggestLanguages);
    QCOMPARE(reread.transAllLanguages, bean.transAllLanguages);
    QCOMPARE(reread.transSuggestLanguages, bean.transSuggestLanguages);
    QCOMPARE(reread.beta, 3);
    // The group "g" is lost on the way, so groups can be had only from a real reply.
    QVERIFY(reread.groups.isEmpty());
}

// The switches are whole numbers, so real_transfer 2.5 reads as 0. A trans_list that is no array
// gives an empty list and does not disturb the rest of the reply.
void TestLanguageBeans::bizAllReadsSwitchesAndLanguages()
{
    const BizAllBean bean = BeanFixture::parsed<BizAllBean>(R"({
        "user_config":{"auto_record":1,"auto_caption":0,"auto_distinguish":1,"real_transfer":2.5,"show_address":1},
        "language_list":[{"key":"cn","zh":"中文","config":{"microsoft":"zh-CN","lurmet":"cn"}},{"key":"en"}],
        "trans_list":"not an array"})");
    QCOMPARE(bean.user_config.auto_record, 1);
    QCOMPARE(bean.user_config.auto_distinguish, 1);
    QCOMPARE(bean.user_config.real_transfer, 0);
    QCOMPARE(bean.user_config.show_address, 1);
    QCOMPARE(bean.language_list.size(), 2);
    // The engine codes sit in a nested config object in the reply but directly on the language in
    // the bean. The second language has no config, so its codes stay empty.
    QCOMPARE(bean.language_list.at(0).microsoft, QStringLiteral("zh-CN"));
    QCOMPARE(bean.language_list.at(0).lurmet, QStringLiteral("cn"));
    QVERIFY(bean.language_list.at(1).microsoft.isEmpty());
    QVERIFY(bean.trans_list.isEmpty());
    // The switches belong to the nested user_config, so the outer toString has to include its
    // text.
    QVERIFY(bean.toString().contains(QLatin1String("auto_distinguish=1")));
}

// name is set by the caller and not by the reply: parsing leaves it alone even when the reply has
// a name key of its own. toString leaves it out as well.
void TestLanguageBeans::languageKeepsPickerName()
{
    LanguageListEntiy language;
    language.name = QStringLiteral("普通话");
    BeanFixture::fill(language, R"({"key":"cn","name":"from reply","config":{"microsoft":"zh-CN"}})");
    QCOMPARE(language.name, QStringLiteral("普通话"));
    QCOMPARE(language.key, QStringLiteral("cn"));
    QVERIFY(!language.toString().contains(QLatin1String("普通话")));
}

// A link that is not text, here the number 5, reads as empty while the other two are still taken.
void TestLanguageBeans::linkUrls()
{
    const ConfigLinkUrlBean bean = BeanFixture::parsed<ConfigLinkUrlBean>(
        R"({"guide_url":"https://g","download_url":"https://d","frill_url":5})");
    QCOMPARE(bean.guide_url, QStringLiteral("https://g"));
    QCOMPARE(bean.download_url, QStringLiteral("https://d"));
    QVERIFY(bean.frill_url.isEmpty());
    QVERIFY(bean.toString().contains(QLatin1String("download_url=https://d")));
}

NERBO_TEST_MAIN(TestLanguageBeans)
#include "tst_languagebeans.moc"
