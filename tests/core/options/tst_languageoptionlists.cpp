/*
 * Checks the language and industry lists and the lookups that turn a stored code into one of their
 * rows. Data slots feed codes and expected rows to the lookup tests, while the list tests compare
 * whole lists for size, order and unique keys. Lists and lookups hand out heap objects that the
 * test must delete, so lists go into OwnedList and single results into std::unique_ptr. The last
 * test installs a MapTranslator for one block to show that names are translated when a list or row
 * is built.
 */
#include "core/options/LanguageOptionLists.h"
#include "MapTranslator.h"
#include "support/TestMain.h"

#include <QSet>

#include <memory>

namespace {

// Owns the entities of a list for the length of a test.
struct OwnedList
{
    // Takes over the entities along with the list; the caller must not delete them or hand the
    // same pointers to a second OwnedList.
    explicit OwnedList(QList<LanguageEntity *> list) : rows(std::move(list)) {}
    // Runs after a failed check as well, because QCOMPARE and QVERIFY leave the test function
    // early.
    ~OwnedList() { qDeleteAll(rows); }
    // A copy would hold the same pointers and delete the entities twice. Loops over several lists
    // therefore go through pointers to OwnedList.
    OwnedList(const OwnedList &) = delete;
    OwnedList &operator=(const OwnedList &) = delete;

    // Keeps row order, so two results can be compared for order as well as content.
    QStringList keys() const
    {
        QStringList result;
        for (const LanguageEntity *row : rows)
            result << row->key;
        return result;
    }

    QList<LanguageEntity *> rows;
};

} // namespace

class TestLanguageOptionLists : public QObject
{
    Q_OBJECT
private slots:
    void findLanguage_data();
    void findLanguage();
    void findIndustry_data();
    void findIndustry();
    void listShapes();
    void everyRowIsFoundByItsCode();
    void listsAreTranslatedAtEveryCall();
};

// Codes without a row of their own come back as the fallback row, key cn and name Chinese. So
// cn_xinanese gives cn although it starts like a dialect code, and EN gives cn because codes are
// matched with case.
void TestLanguageOptionLists::findLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::newRow("mixed chinese is no choice") << "cn_x_en" << "cn" << "Chinese";
    QTest::newRow("cantonese") << "cn_cantonese" << "cn_cantonese" << "Cantonese";
    QTest::newRow("dialect only") << "cn_hebei" << "cn_hebei" << "Hebei dialect";
    QTest::newRow("last dialect") << "cn_taiyuan" << "cn_taiyuan" << "Taiyuan dialect";
    QTest::newRow("translation language") << "fil" << "fil" << "Filipino";
    QTest::newRow("english") << "en" << "en" << "English";
    QTest::newRow("family code is no choice") << "cn_xinanese" << "cn" << "Chinese";
    QTest::newRow("case matters") << "EN" << "cn" << "Chinese";
    QTest::newRow("unknown") << "xx" << "cn" << "Chinese";
    QTest::newRow("empty") << "" << "cn" << "Chinese";
}

void TestLanguageOptionLists::findLanguage()
{
    QFETCH(QString, code);
    QFETCH(QString, key);
    QFETCH(QString, name);
    // Even the code xx must yield an entity, so a null result is a failure here and not the sign
    // for "not found".
    std::unique_ptr<LanguageEntity> entity(findLanguageEntity(code));
    QVERIFY(entity);
    QCOMPARE(entity->key, key);
    QCOMPARE(entity->name, name);
}

// The empty code is the key of the General row and also what the fallback returns: FINANCE and
// sports both end with an empty key and the name General. The court row shows that a caption can
// differ from its code.
void TestLanguageOptionLists::findIndustry_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::newRow("general") << "" << "" << "General";
    QTest::newRow("finance") << "finance" << "finance" << "Finance";
    QTest::newRow("court is law") << "court" << "court" << "Law";
    QTest::newRow("last row") << "com" << "com" << "Enterprise";
    QTest::newRow("capitals") << "FINANCE" << "" << "General";
    QTest::newRow("unknown") << "sports" << "" << "General";
}

void TestLanguageOptionLists::findIndustry()
{
    QFETCH(QString, code);
    QFETCH(QString, key);
    QFETCH(QString, name);
    std::unique_ptr<LanguageEntity> entity(findIndustryEntity(code));
    QVERIFY(entity);
    QCOMPARE(entity->key, key);
    QCOMPARE(entity->name, name);
}

void TestLanguageOptionLists::listShapes()
{
    const OwnedList asr(asrLanguageList());
    const OwnedList translate(translateLanguageList());
    const OwnedList dialects(dialectList());
    const OwnedList industries(industryList());

    // The sizes and end rows pin the lists, so adding or removing a row means changing a number
    // here. With 22 transcription rows and 12 dialects, the dialect part compared below starts at
    // index 22 - 12 = 10.
    QCOMPARE(asr.rows.size(), 22);
    QCOMPARE(asr.rows.first()->key, QStringLiteral("cn"));
    QCOMPARE(translate.rows.size(), 35);
    QCOMPARE(translate.rows.last()->key, QStringLiteral("cn"));
    QCOMPARE(translate.rows.last()->name, QStringLiteral("Chinese"));
    QCOMPARE(dialects.rows.size(), 12);
    QCOMPARE(dialects.rows.first()->key, QStringLiteral("cn_cantonese"));
    QCOMPARE(industries.rows.size(), 10);
    QCOMPARE(industries.rows.first()->key, QString());

    // No list offers a code twice.
    for (const OwnedList *list : {&asr, &translate, &dialects, &industries}) {
        const QStringList keys = list->keys();
        // A set drops duplicates, so the two sizes agree only when no key is repeated.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    }

    // The transcription list ends with every dialect, in the dialect list's order.
    QCOMPARE(asr.keys().mid(asr.rows.size() - dialects.rows.size()), dialects.keys());
    // Every dialect code carries the Chinese variant prefix.
    for (const QString &key : dialects.keys())
        QVERIFY2(key.startsWith(QLatin1String("cn_")), qPrintable(key));
}

// Feeds the keys of the lists back into the lookups. A dialect that is listed but unknown to
// findLanguageEntity() would come back as the Chinese fallback and fail the comparison.
void TestLanguageOptionLists::everyRowIsFoundByItsCode()
{
    const OwnedList translate(translateLanguageList());
    const OwnedList dialects(dialectList());
    for (const OwnedList *list : {&translate, &dialects}) {
        for (const LanguageEntity *row : list->rows) {
            std::unique_ptr<LanguageEntity> found(findLanguageEntity(row->key));
            QCOMPARE(found->key, row->key);
            QCOMPARE(found->name, row->name);
        }
    }
    const OwnedList industries(industryList());
    for (const LanguageEntity *row : industries.rows) {
        std::unique_ptr<LanguageEntity> found(findIndustryEntity(row->key));
        QCOMPARE(found->key, row->key);
        QCOMPARE(found->name, row->name);
    }
}

void TestLanguageOptionLists::listsAreTranslatedAtEveryCall()
{
    {
        // A text missing from this table gives a null string, for which Qt falls back to the
        // source text. The translator stays installed until the block ends.
        MapTranslator translator({{"Chinese", "Chinois"}, {"Hebei dialect", "Hebei"}, {"General", "Tout"}});
        const OwnedList asr(asrLanguageList());
        QCOMPARE(asr.rows.first()->name, QStringLiteral("Chinois"));
        const OwnedList translate(translateLanguageList());
        QCOMPARE(translate.rows.last()->name, QStringLiteral("Chinois"));
        std::unique_ptr<LanguageEntity> chinese(chineseLanguageEntity());
        QCOMPARE(chinese->name, QStringLiteral("Chinois"));
        // The fallback row has to be translated like a listed one.
        std::unique_ptr<LanguageEntity> fallback(findLanguageEntity(QStringLiteral("xx")));
        QCOMPARE(fallback->name, QStringLiteral("Chinois"));
        std::unique_ptr<LanguageEntity> hebei(findLanguageEntity(QStringLiteral("cn_hebei")));
        QCOMPARE(hebei->name, QStringLiteral("Hebei"));
        std::unique_ptr<LanguageEntity> general(findIndustryEntity(QStringLiteral("xx")));
        QCOMPARE(general->name, QStringLiteral("Tout"));
    }
    // The translator is gone here, so a fresh list has the source text again; a list cached inside
    // the block would still say Chinois.
    const OwnedList asr(asrLanguageList());
    QCOMPARE(asr.rows.first()->name, QStringLiteral("Chinese"));
}

NERBO_TEST_MAIN(TestLanguageOptionLists)
#include "tst_languageoptionlists.moc"
