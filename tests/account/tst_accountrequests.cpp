/*
 * Sends the account requests of UserManager to a scripted TestCloud and compares what the answers
 * leave in the settings, the category table, the language cache files and ConfigModel. A test
 * typically scripts a reply, opens a LogCapture, sends the request, waits until the reply's
 * description turns up in the log and only then compares. That description is the link between the
 * script and the wait, so it has to differ between replies that share one capture. The settings,
 * the model and the database are shared by the whole run, so tests set the values they depend on
 * before they send anything.
 */
#include "AccountFixture.h"

#include "account/LanguageCache.h"
#include "account/UserAccount.h"
#include "core/session/UserManager.h"
#include "config/ConfigModel.h"
#include "core/paths/SystemConfig.h"
#include "core/sql/SqlUtil.h"
#include "store/db/Dbmanager.h"
#include "store/entity/RecordCategoryEntity.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "support/ToastRecorder.h"
#include "support/cloud/TestCloud.h"

#include <QJsonArray>

using namespace AccountFixture;

namespace {

// The result code of an accepted reply. The refusals in these tests use other codes, such as
// 100001 or 200300.
const QString kOk = QStringLiteral("000000");

UserManager *user()
{
    return UserManager::instance();
}

ConfigModel *model()
{
    return ConfigModel::instance();
}

// Builds a language entry as the replies and the cache hold it. The texts in "en" and "local" are
// derived from the name, and "p_lang" is the first two characters of the code, so "de-DE" gives
// "de". An empty code gives an empty "p_lang".
QJsonObject language(const QString &lang, const QString &name)
{
    return QJsonObject{{QStringLiteral("en"), name + QStringLiteral(" en")},
                       {QStringLiteral("lang"), lang},
                       {QStringLiteral("local"), name + QStringLiteral(" local")},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("p_lang"), lang.left(2)}};
}

// "lang=name" of each object of a JSON array text; "<none>" when the file is missing.
QString langNames(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<none>");
    QStringList names;
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array())
        names << value[QLatin1String("lang")].toString() + QLatin1Char('=') + value[QLatin1String("name")].toString();
    return names.join(QLatin1Char(','));
}

// Uses the same format as the overload for files, so one expected text can be compared with both
// the cache file and the model.
QString langNames(const QList<MoreLanguageInfo> &languages)
{
    QStringList names;
    for (const MoreLanguageInfo &info : languages)
        names << info.lang + QLatin1Char('=') + info.name;
    return names.join(QLatin1Char(','));
}

// "id:name:sort:count:user" of every category row, by SORT descending.
QStringList categoryRows()
{
    // The table is read without the DAO and without a filter on the user, so rows of other users
    // show up as well. Rows with an equal SORT come in no fixed order, and a test with such ties
    // has to sort the lines itself.
    SqlUtil sql(QStringLiteral("main"));
    SqlUtil::Rows rows;
    sql.select(QStringLiteral("t_record_category"), rows, QStringLiteral("order by SORT desc"));
    QStringList lines;
    for (const SqlUtil::Row &row : rows)
        lines << QStringList{row.value(QStringLiteral("CATEGORY_ID")), row.value(QStringLiteral("CATEGORY_NAME")),
                             row.value(QStringLiteral("SORT")), row.value(QStringLiteral("COUNT")),
                             row.value(QStringLiteral("USERID"))}
                     .join(QLatin1Char(':'));
    return lines;
}

// Makes a row of user u1 whose name follows from its id: "a" becomes "name-a". COUNT keeps the
// entity's default, which the expected rows show as 0.
RecordCategoryEntity category(const QString &id, int sort)
{
    RecordCategoryEntity entity;
    entity.CATEGORY_ID = id;
    entity.CATEGORY_NAME = QStringLiteral("name-") + id;
    entity.USERID = QStringLiteral("u1");
    entity.SORT = sort;
    return entity;
}

} // namespace

// Qt Test runs initTestCase once, and init and cleanup around each data row of each test. The
// functions ending in _data supply the rows for the test of the same name. The Q_OBJECT class is
// defined in a source file, so the moc include at the end is needed for the test slots to be
// found.
class TestAccountRequests : public QObject
{
    Q_OBJECT
private:
    // One server serves the whole class, which is why init resets it before each row.
    TestCloud m_cloud;
    // The folder that stands in for the application's own; the catalogue file is looked for here.
    QString m_program;

    // Removing a file that does not exist merely returns false, and the result is ignored, so this
    // works from any starting state. Data rows share the same paths, so without this call one row
    // would find the files of the row before.
    void removeCacheFiles()
    {
        for (const char *key : {"asr_reco_lang", "trans_reco_lang", "asr_curr_lang"})
            QFile::remove(LanguageCache::cacheFile(key));
        QFile::remove(LanguageCache::catalogueFile());
    }

private slots:
    void initTestCase()
    {
        // A failed check in initTestCase keeps the tests from running at all, so they can count on
        // the server and the database being up.
        QVERIFY(m_cloud.startAsBuiltIn());
        m_program = TestEnvironment::freshFolder(QStringLiteral("program"));
        SystemConfig::setAppDirPathForTests(m_program);
        QVERIFY(Dbmanager::instance()->init());
        UserAccount::install();
    }
    void init()
    {
        m_cloud.reset();
        // Signs u1 in again before each row. Some tests switch to u2 halfway and leave it so, and
        // most expected rows name u1.
        setLogin(SettingKeys::UserUserId, QStringLiteral("u1"));
    }
    // Qt Test calls this after a failed test too, so the cloud is settled before the next row
    // resets it.
    void cleanup() { QVERIFY(m_cloud.settle()); }
    void cleanupTestCase() { SystemConfig::setAppDirPathForTests(QString()); }

    void bizAllSetsSettingsAndFlags_data()
    {
        QTest::addColumn<int>("on"); // the number every switch but auto_caption and real_transfer has
        QTest::newRow("mostly on") << 1;
        QTest::newRow("mostly off") << 0;
    }
    // Each switch is compared in both positions over the two rows, so a value that merely happened
    // to be there already cannot pass both.
    void bizAllSetsSettingsAndFlags()
    {
        QFETCH(int, on);
        // Two switches get the opposite of the rest: with on = 1, auto_caption and real_transfer
        // are 0. A switch read from a field of the other group would show.
        const int off = 1 - on;
        // Set to true beforehand so that the later check means something: in the row with on = 0
        // the reply says auto_record is off, and this setting must still be true.
        SystemConfig::setMusicRecordAutoBuildRecord(true);
        // The switches arrive as numbers. auto_record is sent as 7 when on, which shows that a
        // number other than 1 counts as on too; in the other row 0 times 7 stays 0.
        m_cloud.reply(QStringLiteral("clientbizservice/base/config/bizall"),
                      CloudReply::envelope(kOk,
                                           {{QStringLiteral("user_config"),
                                             QJsonObject{{QStringLiteral("auto_record"), on * 7},
                                                         {QStringLiteral("auto_caption"), off},
                                                         {QStringLiteral("auto_distinguish"), on},
                                                         {QStringLiteral("real_transfer"), off},
                                                         {QStringLiteral("show_address"), on}}}},
                                           QStringLiteral("bizall-answer")));
        // The capture has to exist before the request goes out, or the line that marks the reply
        // could be missed.
        LogCapture log;
        user()->httpBizAll();
        QVERIFY(replyHandled(log, QStringLiteral("bizall-answer")));
        QCOMPARE(m_cloud.requests().first().param(), QJsonObject());
        QCOMPARE(SystemConfig::recordAutoStartAsr(), bool(off));
        QCOMPARE(SystemConfig::recordRoleAuto(), bool(on));
        QCOMPARE(SystemConfig::recordShowAddress(), bool(on));
        QCOMPARE(SystemConfig::musicRecordAutoSubtitleModel(), bool(off));
        QVERIFY(SystemConfig::musicRecordAutoBuildRecord()); // only the model hears auto_record
        // The model keeps its own copy of the switches, so it is compared apart from SystemConfig.
        // Here auto_record does arrive.
        const ConfigModel::CommonConfig common = model()->commonConfig();
        QCOMPARE((QList<bool>{common.realTransfer, common.autoDistinguish, common.showAddress, common.autoCaption,
                              common.autoRecord}),
                 (QList<bool>{bool(off), bool(on), bool(on), bool(off), bool(on)}));
    }

    void refusedBizAllChangesNothing()
    {
        // The stored value is the opposite of the one in the refused reply, so applying the reply
        // by mistake would turn it to true.
        SystemConfig::setRecordShowAddress(false);
        m_cloud.reply(QStringLiteral("clientbizservice/base/config/bizall"),
                      CloudReply::envelope(QStringLiteral("100001"),
                                           {{QStringLiteral("user_config"),
                                             QJsonObject{{QStringLiteral("show_address"), 1}}}},
                                           QStringLiteral("bizall-refused")));
        LogCapture log;
        user()->httpBizAll();
        QVERIFY(replyHandled(log, QStringLiteral("bizall-refused")));
        QVERIFY(!SystemConfig::recordShowAddress());
    }

    // Five switches come from SystemConfig and auto_backup from the login settings. They are sent
    // as the texts "1" and "0", whereas the bizall reply in the test above carries numbers.
    void setConfigSendsTheSixSwitches()
    {
        setLogin(SettingKeys::UserAutoBackup, QStringLiteral("1"));
        SystemConfig::setRecordShowAddress(true);
        SystemConfig::setRecordAutoStartAsr(false);
        SystemConfig::setRecordRoleAuto(true);
        SystemConfig::setMusicRecordAutoSubtitleModel(false);
        SystemConfig::setMusicRecordAutoBuildRecord(true);
        m_cloud.reply(QStringLiteral("clientbizservice/user/other/config"), CloudReply::envelope(kOk));
        LogCapture log;
        user()->httpSetConfig();
        // This envelope has no description to wait for, so the wait uses the line that the request
        // itself logs when it has succeeded.
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("httpSetConfig ret=1")); }, 5000));
        // Taking the first request relies on init having reset the cloud, so that what earlier
        // tests sent is not in the list.
        const CloudRequest request = m_cloud.requests().first();
        QCOMPARE(request.param(), (QJsonObject{{QStringLiteral("auto_backup"), QStringLiteral("1")},
                                               {QStringLiteral("show_address"), QStringLiteral("1")},
                                               {QStringLiteral("real_transfer"), QStringLiteral("0")},
                                               {QStringLiteral("auto_distinguish"), QStringLiteral("1")},
                                               {QStringLiteral("auto_caption"), QStringLiteral("0")},
                                               {QStringLiteral("auto_record"), QStringLiteral("1")}}));
    }

    void categoriesReplaceTheTable()
    {
        // A row that the reply does not contain; it must be gone afterwards, which shows that the
        // table is replaced and not added to.
        Dbmanager::instance()->recordCategoryDAO(QStringLiteral("main"), false).insertList({category("stale", 9)});
        QJsonArray list;
        // The reply carries no sort value. The stored one follows from the position, counting down
        // from the length: of three entries the first gets 3 and the last 1. Reading by SORT
        // descending thus gives back the order of the reply.
        for (int i = 0; i < 3; ++i)
            list.append(QJsonObject{{QStringLiteral("category_id"), QStringLiteral("c%1").arg(i)},
                                    {QStringLiteral("category_name"), QStringLiteral("Cat %1").arg(i)},
                                    {QStringLiteral("create_time"), qint64(1700000000000) + i},
                                    {QStringLiteral("category_count"), 10 + i}});
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/record/category"),
                      CloudReply::envelope(kOk, {{QStringLiteral("data_list"), list}}, QStringLiteral("cat-answer")));
        // One capture covers all three requests of this test, so each reply has its own marker.
        // With a repeated marker the second wait would end at once on the old line.
        LogCapture log;
        user()->httpRecordCategory();
        QVERIFY(replyHandled(log, QStringLiteral("cat-answer")));
        QCOMPARE(categoryRows(), (QStringList{QStringLiteral("c0:Cat 0:3:10:u1"), QStringLiteral("c1:Cat 1:2:11:u1"),
                                              QStringLiteral("c2:Cat 2:1:12:u1")}));

        // A refusal leaves them; an empty list empties the table.
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/record/category"),
                      CloudReply::envelope(QStringLiteral("100001"), {}, QStringLiteral("cat-refused")));
        user()->httpRecordCategory();
        QVERIFY(replyHandled(log, QStringLiteral("cat-refused")));
        // Only the number of rows is compared here, since their content was compared just above.
        QCOMPARE(categoryRows().size(), 3);
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/record/category"),
                      CloudReply::envelope(kOk, {{QStringLiteral("data_list"), QJsonArray()}}, QStringLiteral("cat-empty")));
        user()->httpRecordCategory();
        QVERIFY(replyHandled(log, QStringLiteral("cat-empty")));
        QCOMPARE(categoryRows(), QStringList());
    }

    void categorySort_data()
    {
        QTest::addColumn<QString>("errorCode");
        QTest::newRow("accepted") << kOk;
        QTest::newRow("refused") << "200300";
    }
    // The new order is sent to the cloud first, and the table follows only if the answer accepts
    // it.
    void categorySort()
    {
        QFETCH(QString, errorCode);
        const bool accepted = errorCode == kOk;
        Dbmanager::instance()->recordCategoryDAO(QStringLiteral("main"), false).removeAll();
        // A row outside the new order. It disappears when the sort is accepted, because the sent
        // list replaces the user's rows, and it is still there after a refusal.
        Dbmanager::instance()->recordCategoryDAO(QStringLiteral("main"), false).insertList({category("old", 1)});
        // The ids are deliberately out of alphabetical order, so a result sorted by id would not
        // match.
        const QList<RecordCategoryEntity> order{category("d", 4), category("a", 3), category("c", 2), category("b", 1)};
        // The description does two jobs: it marks the reply in the log, and it is the text that
        // the toast must show after a refusal.
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/record/category/sort"),
                      CloudReply::envelope(errorCode, {}, QStringLiteral("Sorting is not possible now")));
        ToastRecorder toasts;
        LogCapture log;
        user()->httpCategorySort(order);
        QVERIFY(replyHandled(log, QStringLiteral("Sorting is not possible now")));
        QJsonArray expected;
        // Only the id and the sort value of each category are sent, in the order of the list; the
        // name stays out of the request.
        for (const auto &pair : QList<QPair<QString, int>>{{"d", 4}, {"a", 3}, {"c", 2}, {"b", 1}})
            expected.append(QJsonObject{{QStringLiteral("category_id"), pair.first}, {QStringLiteral("sort"), pair.second}});
        QCOMPARE(m_cloud.requests().first().param(), (QJsonObject{{QStringLiteral("info_list"), expected}}));
        if (accepted) {
            QCOMPARE(categoryRows(), (QStringList{QStringLiteral("d:name-d:4:0:u1"), QStringLiteral("a:name-a:3:0:u1"),
                                                  QStringLiteral("c:name-c:2:0:u1"), QStringLiteral("b:name-b:1:0:u1")}));
            QCOMPARE(toasts.lines(), QStringList());
        } else {
            QCOMPARE(categoryRows(), QStringList{QStringLiteral("old:name-old:1:0:u1")});
            QCOMPARE(toasts.lines(), QStringList{QStringLiteral("2 Sorting is not possible now")});
        }
    }

    // Another user's groups on this computer outlive the signed-in user's group answers.
    void groupAnswersReplaceOnlyTheirUsersGroups_data()
    {
        QTest::addColumn<bool>("sort"); // else the group refresh
        QTest::addColumn<bool>("otherSignsIn"); // u2 signs in before the answer
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("group refresh") << false << false
                                       << QStringList{"c0:Cat 0:1:5:u1", "x:name-x:1:0:u2"};
        QTest::newRow("accepted sort") << true << false
                                       << QStringList{"b:name-b:2:0:u1", "a:name-a:1:0:u1", "x:name-x:1:0:u2"};
        // These rows equal those of the accepted sort without a second sign-in: the answer belongs
        // to the user who sent the request, not to the one signed in when it arrives.
        QTest::newRow("sort answered after another sign-in")
            << true << true << QStringList{"b:name-b:2:0:u1", "a:name-a:1:0:u1", "x:name-x:1:0:u2"};
        QTest::newRow("group refresh answered after another sign-in")
            << false << true << QStringList{"c0:Cat 0:1:5:u1", "x:name-x:1:0:u2"};
    }
    void groupAnswersReplaceOnlyTheirUsersGroups()
    {
        QFETCH(bool, sort);
        QFETCH(bool, otherSignsIn);
        QFETCH(QStringList, rows);
        // The row of the other user, which has to survive in all cases.
        RecordCategoryEntity other = category("x", 1);
        other.USERID = QStringLiteral("u2");
        Dbmanager::instance()->recordCategoryDAO(QStringLiteral("main"), false).removeAll();
        // Three rows for u1, while the answers below name fewer. After the sort, c must be gone;
        // after the refresh, a, b and c all give way to c0.
        Dbmanager::instance()->recordCategoryDAO(QStringLiteral("main"), false).insertList(
            {category("a", 3), category("b", 2), category("c", 1), other});
        LogCapture log;
        // Only one of the two requests is sent per row, so both replies can use the same marker.
        if (sort) {
            m_cloud.reply(QStringLiteral("clientbizservice/transfer/record/category/sort"),
                          CloudReply::envelope(kOk, {}, QStringLiteral("sorted")));
            user()->httpCategorySort({category("b", 2), category("a", 1)});
        } else {
            const QJsonArray list{QJsonObject{{QStringLiteral("category_id"), QStringLiteral("c0")},
                                              {QStringLiteral("category_name"), QStringLiteral("Cat 0")},
                                              {QStringLiteral("create_time"), qint64(1700000000000)},
                                              {QStringLiteral("category_count"), 5}}};
            m_cloud.reply(QStringLiteral("clientbizservice/transfer/record/category"),
                          CloudReply::envelope(kOk, {{QStringLiteral("data_list"), list}}, QStringLiteral("sorted")));
            user()->httpRecordCategory();
        }
        // The switch comes after the request was sent and before its reply is waited for, so the
        // request still belongs to u1 while the answer meets u2.
        if (otherSignsIn)
            setLogin(SettingKeys::UserUserId, QStringLiteral("u2"));
        QVERIFY(replyHandled(log, QStringLiteral("sorted")));
        QStringList stored = categoryRows();
        // The row x has the same SORT as a or c0, and the database gives no fixed order for ties.
        // Sorting both lists leaves only their content to compare.
        stored.sort();
        rows.sort();
        QCOMPARE(stored, rows);
    }

    // A cached recommendation that yields at least one entry wins over the reply's suggestions,
    // and its names are then refreshed from all_languages. Otherwise the suggestions are stored.
    // The rows cover both ways and the kinds of file that count as no cache.
    void languageMerge_data()
    {
        QTest::addColumn<QByteArray>("asrCache");   // "-" for no file
        QTest::addColumn<QByteArray>("transCache"); // "-" for no file
        QTest::addColumn<bool>("transSuggestions");  // whether the reply suggests translation languages
        QTest::addColumn<QString>("asrFile");       // after the reply
        QTest::addColumn<QString>("transFile");
        // A dash marks the missing file because empty content is a case of its own, tested in the
        // last row.
        const QByteArray none("-");
        const QString suggestedAsr = QStringLiteral("en-US=English (US),de-DE=German");
        QTest::newRow("first sign-in") << none << none << true << suggestedAsr << "fr=French";
        QTest::newRow("first sign-in, no translation suggestions")
            << none << none << false << suggestedAsr << "<none>";
        // In the speech cache xx-OLD is unknown to the reply and stays, de-DE takes the new name
        // German, and the 7 is dropped as it is no object. The suggested en-US is not added. In
        // the translation cache FR does not match fr, so codes are compared with regard to case
        // and the old name stays.
        QTest::newRow("stale entry kept, known one refreshed")
            << QByteArray("[{\"lang\":\"xx-OLD\",\"name\":\"Old\"},{\"lang\":\"de-DE\",\"name\":\"Deutsch alt\"},7]")
            << QByteArray("[{\"lang\":\"FR\",\"name\":\"upper case is another code\"}]") << true
            << "xx-OLD=Old,de-DE=German" << "FR=upper case is another code";
        // Valid JSON that is an object and not an array counts as no cache, so the suggestions are
        // taken.
        QTest::newRow("object cache") << QByteArray("{\"lang\":\"de-DE\"}") << none << true << suggestedAsr << "fr=French";
        // Neither unreadable text nor an empty array holds an entry, so both files are filled from
        // the suggestions.
        QTest::newRow("garbage cache") << QByteArray("not json [") << QByteArray("[]") << true << suggestedAsr
                                       << "fr=French";
        QTest::newRow("empty file") << QByteArray("") << none << true << suggestedAsr << "fr=French";
    }
    void languageMerge()
    {
        QFETCH(QByteArray, asrCache);
        QFETCH(QByteArray, transCache);
        QFETCH(bool, transSuggestions);
        QFETCH(QString, asrFile);
        QFETCH(QString, transFile);
        removeCacheFiles();
        if (asrCache != "-")
            QVERIFY(TestFiles::write(LanguageCache::cacheFile("asr_reco_lang"), asrCache));
        if (transCache != "-")
            QVERIFY(TestFiles::write(LanguageCache::cacheFile("trans_reco_lang"), transCache));
        // With no current languages in the model, the reply must not create the file for them,
        // which is checked at the end.
        model()->setRecordLanguages({});

        // ja-JP is among all languages but not among the suggested ones. It would appear in the
        // result if the full list were stored by mistake.
        const QJsonObject result{
            {QStringLiteral("transfer"),
             QJsonObject{{QStringLiteral("all_languages"),
                          QJsonArray{language(QStringLiteral("en-US"), QStringLiteral("English (US)")),
                                     language(QStringLiteral("de-DE"), QStringLiteral("German")),
                                     language(QStringLiteral("ja-JP"), QStringLiteral("Japanese"))}},
                         {QStringLiteral("suggest_languages"),
                          QJsonArray{language(QStringLiteral("en-US"), QStringLiteral("English (US)")),
                                     language(QStringLiteral("de-DE"), QStringLiteral("German"))}}}},
            {QStringLiteral("trans"),
             QJsonObject{{QStringLiteral("all_languages"), QJsonArray{language(QStringLiteral("fr"), QStringLiteral("French"))}},
                         {QStringLiteral("suggest_languages"),
                          transSuggestions ? QJsonArray{language(QStringLiteral("fr"), QStringLiteral("French"))}
                                           : QJsonArray()}}},
            {QStringLiteral("beta"), 1}};
        m_cloud.reply(QStringLiteral("clientbizservice/base/config/languages"),
                      CloudReply::envelope(kOk, result, QStringLiteral("lang-answer")));
        LogCapture log;
        user()->httpLanguages();
        QVERIFY(replyHandled(log, QStringLiteral("lang-answer")));

        QCOMPARE(langNames(LanguageCache::cacheFile("asr_reco_lang")), asrFile);
        QCOMPARE(langNames(LanguageCache::cacheFile("trans_reco_lang")), transFile);
        // The model must hold the merged list that went to the file, not the raw suggestions of
        // the reply. In the stale row the two differ.
        QCOMPARE(langNames(model()->languageBaseList().transferSuggestLanguages), asrFile);
        QCOMPARE(model()->languageBaseList().beta, 1);
        // No current languages: no file, an empty list in the model.
        QCOMPARE(langNames(LanguageCache::cacheFile("asr_curr_lang")), QStringLiteral("<none>"));
        QCOMPARE(model()->recordLanguages().size(), 0);
        // The cache is written as compact JSON on a single line; Qt's indented format would
        // contain line breaks.
        QFile compact(LanguageCache::cacheFile("asr_reco_lang"));
        QVERIFY(compact.open(QIODevice::ReadOnly));
        QVERIFY(!compact.readAll().contains('\n'));
    }

    void currentLanguageWithoutACodeTakesTheCataloguesDefault_data()
    {
        QTest::addColumn<QStringList>("current"); // codes; "" for an entry without one
        QTest::addColumn<QString>("catalogue");   // codes joined by ","
        QTest::addColumn<QString>("expected");    // the file's and the model's languages
        // The entry without a code is replaced by English from the catalogue, although de comes
        // first there.
        QTest::newRow("only an entry without a code") << QStringList{""} << "de,en" << "en=English";
        // A named language is enough: the entry without a code is dropped and no default is added.
        QTest::newRow("beside a named one") << QStringList{"", "de"} << "de,en" << "de=German";
        // The catalogue has no en to fall back on, so the list becomes empty.
        QTest::newRow("no default in the catalogue") << QStringList{""} << "de" << "";
    }
    void currentLanguageWithoutACodeTakesTheCataloguesDefault()
    {
        QFETCH(QStringList, current);
        QFETCH(QString, catalogue);
        QFETCH(QString, expected);
        removeCacheFiles();
        const QMap<QString, QString> names{{"de", "German"}, {"en", "English"}};
        QList<MoreLanguageInfo> languages;
        // An entry without a code gets no name either, so a name in the result can only come from
        // the catalogue.
        for (const QString &code : current)
            languages << MoreLanguageInfo::fromJson(language(code, code.isEmpty() ? QString() : names.value(code)));
        model()->setRecordLanguages(languages);
        QJsonArray all;
        for (const QString &code : catalogue.split(QLatin1Char(',')))
            all.append(language(code, names.value(code)));
        // The reply has only the full list and no suggestions, which is all that this test needs.
        m_cloud.reply(QStringLiteral("clientbizservice/base/config/languages"),
                      CloudReply::envelope(kOk, QJsonObject{{QStringLiteral("transfer"),
                                                             QJsonObject{{QStringLiteral("all_languages"), all}}}},
                                           QStringLiteral("code-answer")));
        LogCapture log;
        user()->httpLanguages();
        QVERIFY(replyHandled(log, QStringLiteral("code-answer")));
        QCOMPARE(langNames(model()->recordLanguages()), expected);
        // For an empty result no file is expected at all, while the model holds an empty list. The
        // two sides therefore need different expected texts.
        QCOMPARE(langNames(LanguageCache::cacheFile("asr_curr_lang")), expected.isEmpty() ? "<none>" : expected);
    }

    void currentLanguagesAndCatalogueFile_data()
    {
        QTest::addColumn<QString>("interfaceLanguage");
        QTest::addColumn<bool>("catalogueWritten");
        QTest::newRow("EN") << "EN" << true;
        QTest::newRow("JA") << "JA" << false;
    }
    // Checks two results of one reply: the refreshed current languages, which are the same for
    // both rows, and the catalogue file, which depends on the interface language.
    void currentLanguagesAndCatalogueFile()
    {
        QFETCH(QString, interfaceLanguage);
        QFETCH(bool, catalogueWritten);
        removeCacheFiles();
        // This writes to the configuration inside the shared model, so it has to be undone at the
        // end of the test.
        model()->appConfig().language = interfaceLanguage;
        MoreLanguageInfo stale = MoreLanguageInfo::fromJson(language(QStringLiteral("ja-JP"), QStringLiteral("old")));
        MoreLanguageInfo unknown = MoreLanguageInfo::fromJson(language(QStringLiteral("zz"), QStringLiteral("Zed")));
        // ja-JP is in the reply under another name and must be renamed. zz is not in the reply and
        // must be kept with its old name, in the same place.
        model()->setRecordLanguages({stale, unknown});
        const QJsonObject result{
            {QStringLiteral("transfer"),
             QJsonObject{{QStringLiteral("all_languages"),
                          QJsonArray{language(QStringLiteral("ja-JP"), QStringLiteral("Japanese"))}}}}};
        m_cloud.reply(QStringLiteral("clientbizservice/base/config/languages"),
                      CloudReply::envelope(kOk, result, QStringLiteral("cur-answer")));
        LogCapture log;
        user()->httpLanguages();
        QVERIFY(replyHandled(log, QStringLiteral("cur-answer")));
        QCOMPARE(langNames(LanguageCache::cacheFile("asr_curr_lang")), QStringLiteral("ja-JP=Japanese,zz=Zed"));
        QCOMPARE(langNames(model()->recordLanguages()), QStringLiteral("ja-JP=Japanese,zz=Zed"));
        // Nothing suggested and nothing cached: no recommended files.
        QCOMPARE(langNames(LanguageCache::cacheFile("asr_reco_lang")), QStringLiteral("<none>"));
        // The file is looked for in the folder that initTestCase set as the application folder.
        QFile catalogue(m_program + QStringLiteral("/all_lang.tsn"));
        QCOMPARE(catalogue.exists(), catalogueWritten);
        if (catalogueWritten) {
            QVERIFY(catalogue.open(QIODevice::ReadOnly));
            const QJsonObject written = QJsonDocument::fromJson(catalogue.readAll()).object();
            // Indexing a missing key or element of a JSON value gives an undefined value, so a
            // file with another structure fails the comparison and does not crash the test.
            QCOMPARE(written.value(QLatin1String("transfer"))[QLatin1String("all_languages")][0][QLatin1String("lang")]
                         .toString(),
                     QStringLiteral("ja-JP"));
            QVERIFY(!written.contains(QLatin1String("groups")));
        }
        // Other tests use the same model, so the interface language is emptied again.
        model()->appConfig().language.clear();
    }

    // Unlike the switches and the categories, the package of a refused reply is stored. Only the
    // flag that says a package has arrived depends on the code.
    void packagesReachTheModelWhateverTheCode()
    {
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/group"),
                      CloudReply::envelope(QStringLiteral("300001"),
                                           {{QStringLiteral("current_group"),
                                             QJsonObject{{QStringLiteral("group_id"), QStringLiteral("g-err")},
                                                         {QStringLiteral("transfer_time_total"), 60}}}},
                                           QStringLiteral("pkg-answer")));
        // A package that came earlier.
        model()->setTransferPackage(TransferPackageBean());
        QVERIFY(model()->hasTransferPackage());
        LogCapture log;
        user()->transferPackages();
        QVERIFY(replyHandled(log, QStringLiteral("pkg-answer")));
        QCOMPARE(model()->transferPackage().current_group.group_id, QStringLiteral("g-err"));
        // The log reports the refusal with ret=0 even though the group id above came through.
        QVERIFY(log.contains(QStringLiteral("transferPackages ret=0")));
        // Stored, but refused: no package that arrived.
        QVERIFY(!model()->hasTransferPackage());
    }

    // An HTTP error brings no envelope and so no package, yet those who wait for the group must
    // still hear that the request is over.
    void packagesFailureNotifiesTheGroupListeners()
    {
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/group"), CloudReply::httpStatus(500));
        QObject receiver;
        int notified = 0;
        // The callback holds a reference to the local counter, so it must be unregistered before
        // the function ends.
        model()->registerPropertyID(ConfigNamespace::GROUP, &receiver,
                                    QVariant::fromValue(ConfigModel::NotifyCallback([&] { ++notified; })));
        ToastRecorder toasts;
        LogCapture log;
        user()->transferPackages();
        QVERIFY(QTest::qWaitFor([&] { return notified > 0; }, 5000));
        // The wait ends at the first notice; this makes sure there was exactly one by then.
        QCOMPARE(notified, 1);
        QCOMPARE(toasts.lines().size(), 1);
        QVERIFY(log.contains(QStringLiteral("transferPackages err ")));
        model()->unRegisterPropertyID(&receiver, ConfigNamespace::GROUP);
    }

    // The login type lies beside the userinfo object and not inside it, but ends up in the same
    // record as the name and the address.
    void userInfoFillsTheUserRecord()
    {
        m_cloud.reply(QStringLiteral("clientbizservice/user/info"),
                      CloudReply::envelope(kOk,
                                           {{QStringLiteral("logintype"), QStringLiteral("3")},
                                            {QStringLiteral("userinfo"),
                                             QJsonObject{{QStringLiteral("name"), QStringLiteral("Ann")},
                                                         {QStringLiteral("caller"), QStringLiteral("555")},
                                                         {QStringLiteral("email"), QStringLiteral("a@example.org")},
                                                         {QStringLiteral("area_code"), QStringLiteral("+49")},
                                                         {QStringLiteral("nickname"), QStringLiteral("annie")},
                                                         {QStringLiteral("sex"), QStringLiteral("f")},
                                                         {QStringLiteral("headurl"),
                                                          QStringLiteral("https://h.example/p.png")}}}},
                                           QStringLiteral("info-answer")));
        LogCapture log;
        user()->httpUserInfo();
        QVERIFY(replyHandled(log, QStringLiteral("info-answer")));
        const ConfigModel::UserConfig record = model()->userConfig();
        QCOMPARE((QStringList{record.name, record.caller, record.email, record.areaCode, record.loginType}),
                 (QStringList{"Ann", "555", "a@example.org", "+49", "3"}));
    }

    // u2 signs in while u1's request is out: u1's answer is not applied to u2's session.
    void aReplyOfAnEarlierSessionIsDropped_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("what");
        QTest::newRow("user info") << "clientbizservice/user/info" << "user info";
        QTest::newRow("switches") << "clientbizservice/base/config/bizall" << "bizall";
        QTest::newRow("packages") << "clientbizservice/transfer/group" << "transferPackages";
        // The test looks for "network" in this row's name to choose the HTTP error, so renaming
        // the row would change what it tests.
        QTest::newRow("packages refused by the network") << "clientbizservice/transfer/group" << "transferPackages";
    }
    // The values set first are those of the session that is current when the reply arrives. All of
    // them must be unchanged afterwards, and the log must say that the reply was dropped.
    void aReplyOfAnEarlierSessionIsDropped()
    {
        QFETCH(QString, path);
        QFETCH(QString, what);
        const bool failure = QByteArray(QTest::currentDataTag()).contains("network");
        ConfigModel::UserConfig own;
        own.name = QStringLiteral("Bea");
        model()->setUserConfig(own);
        SystemConfig::setRecordShowAddress(false);
        model()->setTransferPackage(TransferPackageBean());
        QObject receiver;
        int groupNotices = 0;
        model()->registerPropertyID(ConfigNamespace::GROUP, &receiver,
                                    QVariant::fromValue(ConfigModel::NotifyCallback([&] { ++groupNotices; })));
        // One body serves all three requests: it holds the user's name, a switch and a group, each
        // different from the value set above, so whichever request is sent would leave a trace if
        // its reply were applied.
        const QJsonObject earlier{
            {QStringLiteral("userinfo"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Ann")}}},
            {QStringLiteral("user_config"), QJsonObject{{QStringLiteral("show_address"), 1}}},
            {QStringLiteral("current_group"), QJsonObject{{QStringLiteral("group_id"), QStringLiteral("g-u1")}}}};
        m_cloud.reply(path, failure ? CloudReply::httpStatus(500) : CloudReply::envelope(kOk, earlier, QStringLiteral("late")));
        LogCapture log;
        // The end of the path selects the request; the two package rows fall through to the last
        // branch.
        if (path.endsWith(QLatin1String("info")))
            user()->httpUserInfo();
        else if (path.endsWith(QLatin1String("bizall")))
            user()->httpBizAll();
        else
            user()->transferPackages();
        // The sign-in changes after the request has been sent, which makes its reply one of an
        // earlier session.
        setLogin(SettingKeys::UserUserId, QStringLiteral("u2"));
        // An HTTP error has no description to look for, so that row waits for the error line of
        // the request.
        QVERIFY(replyHandled(log, failure ? QStringLiteral("transferPackages err") : QStringLiteral("late")));
        QCOMPARE(model()->userConfig().name, QStringLiteral("Bea"));
        QVERIFY(!SystemConfig::recordShowAddress());
        QCOMPARE(model()->transferPackage().current_group.group_id, TransferPackageBean().current_group.group_id);
        // A dropped reply must not wake the group listeners either, not even when the request
        // failed.
        QCOMPARE(groupNotices, 0);
        QVERIFY(log.contains(what + QStringLiteral(" reply of an earlier session dropped")));
        model()->unRegisterPropertyID(&receiver, ConfigNamespace::GROUP);
    }

    void linkUrlKeepsTheDownloadUrl()
    {
        // Cleared first, so that the address compared below can only come from this reply.
        user()->downloadUrl.clear();
        m_cloud.reply(QStringLiteral("clientbizservice/base/config/link/url"),
                      CloudReply::envelope(kOk, {{QStringLiteral("download_url"), QStringLiteral("https://dl.example/app")},
                                                 {QStringLiteral("guide_url"), QStringLiteral("https://g.example/")}},
                                           QStringLiteral("link-answer")));
        LogCapture log;
        user()->httpConfiglinkUrl();
        QVERIFY(replyHandled(log, QStringLiteral("link-answer")));
        QCOMPARE(user()->downloadUrl, QStringLiteral("https://dl.example/app"));
    }

    void logoutCallsBackOnce_data()
    {
        QTest::addColumn<int>("outcome"); // 0 answered, 1 HTTP error, 2 server unreachable
        QTest::newRow("answered") << 0;
        QTest::newRow("http error") << 1;
        QTest::newRow("unreachable") << 2;
    }
    // Logging out has to go on whatever the server does, so the callback must come exactly once in
    // all three cases.
    void logoutCallsBackOnce()
    {
        QFETCH(int, outcome);
        m_cloud.reply(QStringLiteral("clientbizservice/user/logout"),
                      outcome == 0 ? CloudReply::envelope(kOk) : CloudReply::httpStatus(500));
        // The second cloud takes over as the built-in server and is then stopped, so the request
        // goes to an address where nothing answers. The reply scripted on m_cloud stays unused in
        // that row.
        TestCloud closed;
        if (outcome == 2) {
            QVERIFY(closed.startAsBuiltIn());
            closed.stop();
        }
        int calls = 0;
        user()->httpLogout([&] { ++calls; });
        // The result is kept and checked only later, because a failing QVERIFY leaves the function
        // at once and m_cloud would then not be made the built-in server again for the tests that
        // follow.
        const bool called = QTest::qWaitFor([&] { return calls > 0; }, 5000);
        // The wait above ends with the first call. This pause gives a second one the time to show
        // up before the count is compared.
        QTest::qWait(100);
        QVERIFY(m_cloud.startAsBuiltIn());
        QVERIFY(called);
        QCOMPARE(calls, 1);
        // In the unreachable row m_cloud received no request, so there is none to look at.
        if (outcome != 2)
            QCOMPARE(m_cloud.requests().first().param(), (QJsonObject{{QStringLiteral("web"), QStringLiteral("0")}}));
    }
};

NERBO_TEST_MAIN(TestAccountRequests)
#include "tst_accountrequests.moc"
