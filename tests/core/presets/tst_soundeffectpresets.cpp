/*
 * Pins the preset lists per kind and the lookup of a single preset by kind and code.
 * soundEffectList() builds new entities on each call, which the tests delete, while
 * findSoundEffectEntity() returns cached entities that stay alive between calls and must not be
 * deleted here. Because of that cache, tests compare addresses as well as contents, and the moment
 * of the first lookup decides the language of a cached name.
 */
#include "core/presets/SoundEffectPresets.h"
#include "../options/MapTranslator.h"
#include "support/TestMain.h"

#include <QSet>

namespace {

// Expected for the first row of the longer lists and for the fallback of a failed lookup. The
// description below belongs to the fallback; a list's own first row may have none, as in kind 3.
const QString DefaultName = QStringLiteral("Default (balanced)");
const QString DefaultDescription =
    QStringLiteral("Suitable for various sounds with balanced low/middle/high frequencies");

} // namespace

class TestSoundEffectPresets : public QObject
{
    Q_OBJECT
private slots:
    void listOfKind_data();
    void listOfKind();
    void find_data();
    void find();
    void cacheKeepsEntities();
    void cacheIsNotRetranslated();
};

void TestSoundEffectPresets::listOfKind_data()
{
    QTest::addColumn<int>("eqType");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("described");
    // The second number is the list length including the custom row, the third is how many rows
    // have a description. Kinds without a list, such as 9 and -1, still yield one row, the custom
    // one.
    QTest::newRow("kind 0") << 0 << 10 << 10;
    QTest::newRow("kind 1") << 1 << 23 << 1;
    QTest::newRow("kind 2") << 2 << 19 << 1;
    QTest::newRow("kind 3") << 3 << 5 << 0;
    QTest::newRow("kind 4") << 4 << 7 << 0;
    QTest::newRow("kind 9") << 9 << 1 << 0;
    QTest::newRow("negative kind") << -1 << 1 << 0;
}

void TestSoundEffectPresets::listOfKind()
{
    QFETCH(int, eqType);
    QFETCH(int, rows);
    QFETCH(int, described);

    const QList<SoundEffectEntity *> list = soundEffectList(eqType);
    QCOMPARE(list.size(), rows);

    int descriptions = 0;
    int custom = 0;
    QSet<int> codes;
    for (const SoundEffectEntity *entity : list) {
        QVERIFY2(!entity->name.isEmpty(), qPrintable(QString::number(entity->value)));
        codes.insert(entity->value);
        if (!entity->description.isEmpty())
            ++descriptions;
        if (entity->value == 255)
            ++custom;
    }
    QCOMPARE(descriptions, described);
    // The set drops duplicates, so equal sizes prove that no code occurs twice in a kind.
    QCOMPARE(codes.size(), rows);
    QCOMPARE(custom, 1);
    // last() needs a non-empty list, which the size check above guarantees, as every table row
    // expects at least one entry.
    QCOMPARE(list.last()->value, 255);
    QCOMPARE(list.last()->name, QStringLiteral("Custom"));
    // In a list of one row the first entry is the custom one, so there is no default row to check.
    if (rows > 1) {
        QCOMPARE(list.first()->value, 1);
        QCOMPARE(list.first()->name, DefaultName);
    }
    qDeleteAll(list);
}

void TestSoundEffectPresets::find_data()
{
    QTest::addColumn<int>("eqType");
    QTest::addColumn<int>("code");
    // The code found, which differs from the code asked for when the lookup falls back: kind 2 has
    // no code 20 and gives 1.
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("vocal mode of kind 3") << 3 << 4 << 4 << "Vocal mode" << "";
    QTest::newRow("female voice of kind 0")
        << 0 << 4 << 4 << "Bright female voice" << "Make voice brighter and gentler";
    QTest::newRow("female voice of kind 4") << 4 << 4 << 4 << "Bright female voice" << "";
    QTest::newRow("style of kind 1") << 1 << 20 << 20 << "Operator's style" << "";
    QTest::newRow("custom of kind 0")
        << 0 << 255 << 255 << "Custom" << "Adjust the frequency response values to create a custom sound effect";
    QTest::newRow("custom of kind 2") << 2 << 255 << 255 << "Custom" << "";
    // Kind 3 has a code 1 of its own, without description. Asking it for 99 gives the same code
    // and name but the fallback's description, which tells the two apart.
    QTest::newRow("default row of kind 3") << 3 << 1 << 1 << DefaultName << "";
    QTest::newRow("style kind 2 lacks") << 2 << 20 << 1 << DefaultName << DefaultDescription;
    QTest::newRow("kind without list") << 7 << 1 << 1 << DefaultName << DefaultDescription;
    QTest::newRow("custom of kind without list") << 7 << 255 << 255 << "Custom" << "";
    QTest::newRow("unknown code of kind 3") << 3 << 99 << 1 << DefaultName << DefaultDescription;
}

void TestSoundEffectPresets::find()
{
    QFETCH(int, eqType);
    QFETCH(int, code);
    QFETCH(int, value);
    QFETCH(QString, name);
    QFETCH(QString, description);

    const SoundEffectEntity *entity = findSoundEffectEntity(eqType, code);
    QVERIFY(entity);
    QCOMPARE(entity->value, value);
    QCOMPARE(entity->name, name);
    QCOMPARE(entity->description, description);
}

void TestSoundEffectPresets::cacheKeepsEntities()
{
    SoundEffectEntity *first = findSoundEffectEntity(1, 16);
    QCOMPARE(first->name, QStringLiteral("Jazz"));
    QCOMPARE(findSoundEffectEntity(1, 16), first);
    QVERIFY(findSoundEffectEntity(1, 17) != first);
    // The same code in another kind is another entity.
    QVERIFY(findSoundEffectEntity(2, 16) != first);
    QCOMPARE(findSoundEffectEntity(2, 16)->name, QStringLiteral("Jazz"));

    // A kind's list row and the fallback are different entities even with the same code.
    QVERIFY(findSoundEffectEntity(3, 1) != findSoundEffectEntity(3, 99));
    // Both lookups end at one fallback entity, shared across kinds rather than made per kind.
    QCOMPARE(findSoundEffectEntity(3, 99), findSoundEffectEntity(5, 1));

    // An uncached list is a fresh set of entities.
    const QList<SoundEffectEntity *> list = soundEffectList(1);
    // Also a condition for the next line: deleting a list that held a cached entity would leave
    // the cache with a dangling pointer.
    QVERIFY(!list.contains(first));
    qDeleteAll(list);
}

void TestSoundEffectPresets::cacheIsNotRetranslated()
{
    // This lookup has to come before the translator exists, so that the cached name is the
    // untranslated one.
    SoundEffectEntity *cached = findSoundEffectEntity(0, 2);
    QCOMPARE(cached->name, QStringLiteral("Bass boost"));

    MapTranslator translator({{"Bass boost", "Mehr Bass"}, {"Vocal mode", "Stimme"}});
    QCOMPARE(findSoundEffectEntity(0, 2), cached);
    QCOMPARE(cached->name, QStringLiteral("Bass boost"));

    // A list built now is translated, unlike the cached entity. Index 1 is the row after the
    // default; in kind 3, index 3 is the fourth of five rows, just before the custom one.
    const QList<SoundEffectEntity *> list = soundEffectList(0);
    QCOMPARE(list.at(1)->name, QStringLiteral("Mehr Bass"));
    qDeleteAll(list);
    const QList<SoundEffectEntity *> vocal = soundEffectList(3);
    QCOMPARE(vocal.at(3)->name, QStringLiteral("Stimme"));
    qDeleteAll(vocal);
}

NERBO_TEST_MAIN(TestSoundEffectPresets)
#include "tst_soundeffectpresets.moc"
