/*
 * Checks two properties of beans that hold lists: what a second parse into the same bean does to a
 * list's size, and whether copies are independent of their source. Both tests look up type-erased
 * functions by name in static tables, which lets one test body cover many bean types. The size
 * test parses one reply once and then twice and compares both counts with the row. The copy test
 * alters a copy-constructed and an assigned bean, then checks that the source still reads as
 * before.
 */
#include "BeanFixture.h"

#include "cloud/entity/config/BizAllBean.h"
#include "cloud/entity/config/NewLanguageListEntiy.h"
#include "cloud/entity/detail/CloudDetailEntity.h"
#include "cloud/entity/device/BindDeviceInfoListBean.h"
#include "cloud/entity/device/PromptToneBean.h"
#include "cloud/entity/engine/TransferConfigEngine.h"
#include "cloud/entity/quota/TranslateBean.h"
#include "cloud/entity/record/CloudRecordCategoryListBean.h"
#include "cloud/entity/record/CloudRecordListEntity.h"
#include "cloud/entity/record/CloudRecycleListEntity.h"
#include "cloud/entity/sync/CloudRecordSyncBean.h"
#include "support/TestMain.h"

#include <functional>

// Which lists a second reply extends and which it replaces, and that copies own their items.
class TestBeanLists : public QObject
{
    Q_OBJECT

private slots:
    void secondParse_data();
    void secondParse();
    void copiesAreDeep_data();
    void copiesAreDeep();
};

namespace {

using Counter = std::function<int(const QJsonObject &result, int times)>;

// Parses the same result into one bean the given number of times and measures one list.
template <typename Bean, typename Measure>
Counter counter(Measure measure)
{
    // The bean is created inside the call, so counts from separate calls do not add up. The base
    // fields are read before parse() in each round, and the same result object is reused, so a
    // list that appends doubles its size on the second round.
    return [measure](const QJsonObject &result, int times) {
        Bean bean;
        for (int i = 0; i < times; ++i) {
            bean.readBaseFields(result);
            bean.parse(result);
        }
        return int(measure(bean));
    };
}

// Maps "Bean.field" to a function that measures that list. The key must match the first column in
// secondParse_data() exactly, so a new list needs an entry here and a row there. The table is
// built on the first call and then shared.
const QHash<QString, Counter> &counters()
{
    static const QHash<QString, Counter> all{
        {"BizAllBean.language_list", counter<BizAllBean>([](const BizAllBean &b) { return b.language_list.size(); })},
        {"BizAllBean.trans_list", counter<BizAllBean>([](const BizAllBean &b) { return b.trans_list.size(); })},
        {"NewLanguageListEntiy.transferAllLanguages",
         counter<NewLanguageListEntiy>([](const NewLanguageListEntiy &b) { return b.transferAllLanguages.size(); })},
        {"NewLanguageListEntiy.transSuggestLanguages",
         counter<NewLanguageListEntiy>([](const NewLanguageListEntiy &b) { return b.transSuggestLanguages.size(); })},
        {"NewLanguageListEntiy.groups",
         counter<NewLanguageListEntiy>([](const NewLanguageListEntiy &b) { return b.groups.size(); })},
        {"PromptToneBean.info_list",
         counter<PromptToneBean>([](const PromptToneBean &b) { return b.info_list.size(); })},
        {"BindDeviceInfoListBean.list",
         counter<BindDeviceInfoListBean>([](const BindDeviceInfoListBean &b) { return b.list.size(); })},
        {"TransferConfigEngine.target_languages",
         counter<TransferConfigEngine>([](const TransferConfigEngine &b) { return b.target_languages.size(); })},
        {"TransferConfigEngine.language_mapping",
         counter<TransferConfigEngine>([](const TransferConfigEngine &b) { return b.language_mapping.size(); })},
        {"TranslateBean.translate_text_list",
         counter<TranslateBean>([](const TranslateBean &b) { return b.translate_text_list.size(); })},
        {"CloudRecordListEntity.data_list",
         counter<CloudRecordListEntity>([](const CloudRecordListEntity &b) { return b.data_list.size(); })},
        {"CloudRecycleListEntity.data_list",
         counter<CloudRecycleListEntity>([](const CloudRecycleListEntity &b) { return b.data_list.size(); })},
        {"CloudRecordCategoryListBean.data_list",
         counter<CloudRecordCategoryListBean>([](const CloudRecordCategoryListBean &b) { return b.data_list.size(); })},
        {"CloudRecordSyncBean.token_list",
         counter<CloudRecordSyncBean>([](const CloudRecordSyncBean &b) { return b.token_list.size(); })},
        {"CloudDetailEntity.token_list",
         counter<CloudDetailEntity>([](const CloudDetailEntity &b) { return b.token_list.size(); })},
        {"CloudDetailEntity.text_section_list",
         counter<CloudDetailEntity>([](const CloudDetailEntity &b) { return b.text_section_list.size(); })},
        {"CloudDetailEntity.todo_list",
         counter<CloudDetailEntity>([](const CloudDetailEntity &b) { return b.todo_list.size(); })},
        {"CloudTextSection.mark_list",
         counter<CloudTextSection>([](const CloudTextSection &b) { return b.mark_list.size(); })},
        {"CloudTodoSection.sub_list",
         counter<CloudTodoSection>([](const CloudTodoSection &b) { return b.sub_list.size(); })},
    };
    return all;
}

} // namespace

void TestBeanLists::secondParse_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("once");
    QTest::addColumn<int>("twice");

    // The row's label comes from its numbers: 2 and 2 is named "replaces", 2 and 4 "appends". Two
    // zeros would also be named "replaces", so the rows for lists that stay empty set their own
    // names below.
    auto row = [](const char *list, const char *reply, int once, int twice) {
        QTest::addRow("%s %s", list, once == twice ? "replaces" : "appends")
            << QString::fromLatin1(list) << QByteArray(reply) << once << twice;
    };
    // Both lists of this bean start afresh on a second parse, in contrast to the bean in the next
    // rows, whose lists grow.
    row("BizAllBean.language_list", R"({"language_list":[{"key":"cn"},{"key":"en"}]})", 2, 2);
    row("BizAllBean.trans_list", R"({"trans_list":[{"key":"ja"}]})", 1, 1);
    // The list is nested in the reply, under transfer and then all_languages. Two languages parsed
    // twice give 4, with no removal of duplicates.
    row("NewLanguageListEntiy.transferAllLanguages", R"({"transfer":{"all_languages":[{"lang":"cn"},{"lang":"en"}]}})",
        2, 4);
    row("NewLanguageListEntiy.transSuggestLanguages", R"({"trans":{"suggest_languages":[{"lang":"cn"}]}})", 1, 2);
    row("NewLanguageListEntiy.groups", R"({"groups":["a","b"]})", 2, 4);
    row("PromptToneBean.info_list", R"({"info_list":[{"prompt_id":1},{"prompt_id":2}]})", 2, 4);
    // There is no array in this reply: the entries come from the object's own keys, so AA and BB
    // give two devices, and the same keys parsed again give two more.
    row("BindDeviceInfoListBean.list", R"({"AA":{},"BB":{}})", 2, 4);
    row("TransferConfigEngine.target_languages", R"({"target_languages":["zh-CN","en-US"]})", 2, 4);
    // This member is keyed by language code, so writing the same two keys again leaves 2 entries
    // whether the old ones were cleared or overwritten.
    row("TransferConfigEngine.language_mapping", R"({"language_mapping":{"cn":"zh-CN","en":"en-US"}})", 2, 2);
    row("TranslateBean.translate_text_list", R"({"translate_text_list":["a","b","c"]})", 3, 6);
    // The number 5 and the string "s" still produce items, so the count is 3 for one object and
    // two other values. Code that walks the list must expect items with nothing filled in.
    row("CloudRecordListEntity.data_list", R"({"data_list":[{"record_id":"r1"},5,"s"]})", 3, 6);
    // A null entry also takes up a place in the list, giving 2 and then 4.
    row("CloudRecycleListEntity.data_list", R"({"data_list":[{"record_id":"r1"},null]})", 2, 4);
    row("CloudRecordCategoryListBean.data_list", R"({"data_list":[{"category_id":"c1"},{"category_id":"c2"}]})", 2, 4);
    // The list of the same name in CloudDetailEntity, in the next row, grows from 2 to 4, whereas
    // this one is replaced; the two beans cannot be treated alike.
    row("CloudRecordSyncBean.token_list", R"({"token_list":["t1","t2"]})", 2, 2);
    row("CloudDetailEntity.token_list", R"({"token_list":["t1","t2"]})", 2, 4);
    row("CloudDetailEntity.text_section_list", R"({"text_section_list":[{"content":"c"}]})", 1, 2);
    row("CloudDetailEntity.todo_list", R"({"todo_list":[{"id":"1"},{"id":"2"}]})", 2, 4);
    // An empty object counts as a mark, even without begin and end indexes.
    row("CloudTextSection.mark_list", R"({"mark_list":[{"begin_index":1,"end_index":2},{}]})", 2, 4);
    row("CloudTodoSection.sub_list", R"({"sub_list":[{"id":"1"},{"id":"2"}]})", 2, 4);

    // A missing key and a value that is not an array both leave the list empty, on the first parse
    // and on the second.
    QTest::newRow("data_list missing") << QStringLiteral("CloudRecordListEntity.data_list") << QByteArray("{}") << 0
                                       << 0;
    QTest::newRow("data_list not an array") << QStringLiteral("CloudRecordListEntity.data_list")
                                            << QByteArray(R"({"data_list":{"record_id":"r1"}})") << 0 << 0;
}

void TestBeanLists::secondParse()
{
    QFETCH(QString, list);
    QFETCH(QByteArray, reply);
    // value() returns an empty std::function for an unknown name, and calling that would throw, so
    // the check on the next line has to come first.
    const Counter count = counters().value(list);
    QVERIFY2(count, qPrintable(list));
    const QJsonObject result = BeanFixture::object(reply);
    // QTEST compares with the named column of the current row. The two calls use separate beans,
    // so the second count covers exactly two parses.
    QTEST(count(result, 1), "once");
    QTEST(count(result, 2), "twice");
}

namespace {

// Changes one nested item of a copy and of an assigned bean; true when the source kept it.
using CopyCheck = std::function<bool()>;

// Builds a check from a reply, a reader for one nested value and a function that changes that
// value. The reader has to return by value, because its result is kept and compared after the
// changes.
template <typename Bean, typename Read, typename Change>
CopyCheck copyCheck(const char *reply, Read read, Change change)
{
    // Captures by copy, as the check is stored in a static table and runs long after this function
    // returns. Only the pointer to reply is copied, so the text must outlive the table, as the
    // string literals used here do.
    return [=] {
        Bean source;
        BeanFixture::fill(source, reply);
        const auto before = read(source);
        Bean copied(source);
        // Default construction followed by a separate assignment runs the assignment operator;
        // writing it as one declaration would run the copy constructor a second time.
        Bean assigned;
        assigned = source;
        // Custom copy code can easily leave out the base fields, so city is compared too. It must
        // not be empty, since two empty strings would match even if nothing had been copied.
        const bool baseCopied = copied.city == source.city && assigned.city == source.city && !source.city.isEmpty();
        change(copied);
        change(assigned);
        // The source must keep its value while both copies differ from it. Without the last two
        // conditions, a change function that did nothing would pass. For a title of "周会", the
        // source still reads that and both copies read "changed".
        return baseCopied && read(source) == before && read(copied) != before && read(assigned) != before;
    };
}

// The readers use value(0), which yields a default item for an empty list, but the change
// functions index with [0], which needs the item to exist. A reply must therefore fill the list
// that its check alters, and it must carry a city.
const QHash<QString, CopyCheck> &copyChecks()
{
    static const QHash<QString, CopyCheck> all{
        {"CloudRecordListEntity",
         copyCheck<CloudRecordListEntity>(
             R"({"city":"c","data_list":[{"title":"周会"}]})",
             [](const CloudRecordListEntity &b) { return b.data_list.value(0).title; },
             [](CloudRecordListEntity &b) { b.data_list[0].title = QStringLiteral("changed"); })},
        {"CloudRecycleListEntity",
         copyCheck<CloudRecycleListEntity>(
             R"({"city":"c","data_list":[{"title":"周会"}]})",
             [](const CloudRecycleListEntity &b) { return b.data_list.value(0).title; },
             [](CloudRecycleListEntity &b) { b.data_list[0].title = QStringLiteral("changed"); })},
        {"CloudRecordCategoryListBean",
         copyCheck<CloudRecordCategoryListBean>(
             R"({"city":"c","data_list":[{"category_name":"工作"}]})",
             [](const CloudRecordCategoryListBean &b) { return b.data_list.value(0).category_name; },
             [](CloudRecordCategoryListBean &b) { b.data_list[0].category_name = QStringLiteral("changed"); })},
        {"CloudDetailEntity sub-item",
         copyCheck<CloudDetailEntity>(
             R"({"city":"c","todo_list":[{"sub_list":[{"text":"打印"}]}]})",
             [](const CloudDetailEntity &b) { return b.todo_list.value(0).sub_list.value(0).text; },
             [](CloudDetailEntity &b) { b.todo_list[0].sub_list[0].text = QStringLiteral("changed"); })},
        {"CloudDetailEntity mark",
         copyCheck<CloudDetailEntity>(
             R"({"city":"c","text_section_list":[{"mark_list":[{"begin_index":3,"end_index":4}]}]})",
             [](const CloudDetailEntity &b) { return b.text_section_list.value(0).mark_list.value(0).begin; },
             [](CloudDetailEntity &b) { b.text_section_list[0].mark_list[0].begin = 99; })},
        {"BizAllBean",
         copyCheck<BizAllBean>(
             R"({"city":"c","language_list":[{"key":"cn"}]})",
             [](const BizAllBean &b) { return b.language_list.value(0).key; },
             [](BizAllBean &b) { b.language_list[0].key = QStringLiteral("changed"); })},
        {"NewLanguageListEntiy",
         copyCheck<NewLanguageListEntiy>(
             R"({"city":"c","transfer":{"all_languages":[{"lang":"cn"}]}})",
             [](const NewLanguageListEntiy &b) { return b.transferAllLanguages.value(0).lang; },
             [](NewLanguageListEntiy &b) { b.transferAllLanguages[0].lang = QStringLiteral("changed"); })},
        {"PromptToneBean",
         copyCheck<PromptToneBean>(
             R"({"city":"c","info_list":[{"url":"https://t/1.mp3"}]})",
             [](const PromptToneBean &b) { return b.info_list.value(0).url; },
             [](PromptToneBean &b) { b.info_list[0].url = QStringLiteral("changed"); })},
        {"BindDeviceInfoListBean",
         copyCheck<BindDeviceInfoListBean>(
             R"({"city":"c","AA":{"sn":"S1"}})",
             [](const BindDeviceInfoListBean &b) {
                 // Looks the device up by mac rather than by position, because the reply has a
                 // city key next to AA and the check should not depend on which index AA gets.
                 for (const BindDeviceInfoBean &device : b.list)
                     if (device.mac == QLatin1String("AA"))
                         return device.sn;
                 // If AA is not found, the source and its copies all read as empty, and the check
                 // fails because the copies do not differ.
                 return QString();
             },
             [](BindDeviceInfoListBean &b) {
                 // Changes only sn; the reader finds the device by mac, so altering that as well
                 // would hide the entry from it.
                 for (BindDeviceInfoBean &device : b.list)
                     device.sn = QStringLiteral("changed");
             })},
        {"TransferConfigEngine",
         copyCheck<TransferConfigEngine>(
             R"({"city":"c","language_mapping":{"cn":"zh-CN"},"target_languages":["zh-CN"]})",
             [](const TransferConfigEngine &b) {
                 // Joins both containers into one string so that a single comparison covers them:
                 // "zh-CNzh-CN" before the change, "changedzh-CN,more" after it.
                 return b.language_mapping.value(QStringLiteral("cn")) + b.target_languages.join(QLatin1Char(','));
             },
             [](TransferConfigEngine &b) {
                 b.language_mapping[QStringLiteral("cn")] = QStringLiteral("changed");
                 b.target_languages.append(QStringLiteral("more"));
             })},
    };
    return all;
}

} // namespace

void TestBeanLists::copiesAreDeep_data()
{
    QTest::addColumn<QString>("bean");
    // Rows are generated from the table itself, so a new entry there is tested without further
    // edits. The order follows the hash and is not fixed.
    const QStringList names = copyChecks().keys();
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

void TestBeanLists::copiesAreDeep()
{
    QFETCH(QString, bean);
    // Calls the stored check directly. An unknown name would give an empty function that throws,
    // but the names come from the keys of this same table.
    QVERIFY(copyChecks().value(bean)());
}

NERBO_TEST_MAIN(TestBeanLists)
#include "tst_beanlists.moc"
