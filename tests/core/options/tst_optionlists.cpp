/*
 * Checks the option entities for display scale, interface language, game mode, transparency and
 * font size, together with the lookups that map a stored value to one of them. The lookup tests
 * run on rows from their data slots and own the returned entity through std::unique_ptr. Two
 * further tests install a MapTranslator for part of their run, to separate texts fixed at
 * construction from texts translated on request. The last test mixes several entity types in one
 * list of base pointers and deletes them through it.
 */
#include "core/config/ConfigNamespace.h"
#include "core/options/AlphaComboxEntity.h"
#include "core/options/FontSizeComboxEntity.h"
#include "core/options/LanguageEntity.h"
#include "core/options/OptionLists.h"
#include "MapTranslator.h"
#include "support/TestMain.h"

#include <memory>

namespace {

// Builds expected captions from code points, so the result does not depend on the encoding the
// compiler assumes for this source.
QString fromCodePoints(std::initializer_list<char32_t> codePoints)
{
    // The length has to be passed because an initializer list has no terminating zero, which
    // fromUcs4() would otherwise look for.
    return QString::fromUcs4(codePoints.begin(), int(codePoints.size()));
}

} // namespace

class TestOptionLists : public QObject
{
    Q_OBJECT
private slots:
    void findDisplayScale_data();
    void findDisplayScale();
    void findDisplayShowLanguage_data();
    void findDisplayShowLanguage();
    void findGameMode_data();
    void findGameMode();
    void captionEntities();
    void listsAreTranslatedWhenBuilt();
    void entitiesAreDeletedThroughTheBase();
};

// The stored text is a factor, not a percentage: 1.5 gives 150%, while 150 matches no row and
// falls back to 100%. The value 1.75 falls back too and is not rounded to a neighbour.
void TestOptionLists::findDisplayScale_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<float>("scale");
    QTest::newRow("1.5") << "1.5" << "150%" << 1.5f;
    QTest::newRow("1.25") << "1.25" << "125%" << 1.25f;
    QTest::newRow("2.5") << "2.5" << "250%" << 2.5f;
    QTest::newRow("integer text") << "2" << "200%" << 2.0f;
    QTest::newRow("no such scale") << "1.75" << "100%" << 1.0f;
    QTest::newRow("percentage is not a factor") << "150" << "100%" << 1.0f;
    QTest::newRow("not a number") << "large" << "100%" << 1.0f;
    QTest::newRow("empty") << "" << "100%" << 1.0f;
}

void TestOptionLists::findDisplayScale()
{
    QFETCH(QString, stored);
    QFETCH(QString, name);
    QFETCH(float, scale);
    std::unique_ptr<DisplayScaleEntity> entity(findDisplayScaleEntity(stored));
    QVERIFY(entity);
    QCOMPARE(entity->name, name);
    QCOMPARE(entity->scale, scale);
}

// Positions -1 and 4 lie outside the list and give English. The EN row has the same caption, so
// this table cannot tell a found row from the fallback; listsAreTranslatedWhenBuilt() does that
// with a translator.
void TestOptionLists::findDisplayShowLanguage_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::newRow("EN") << int(ConfigNamespace::EN) << "English";
    QTest::newRow("CN") << int(ConfigNamespace::CN) << fromCodePoints({0x7B80, 0x4F53, 0x4E2D, 0x6587});
    QTest::newRow("JA") << int(ConfigNamespace::JA) << fromCodePoints({0x65E5, 0x672C, 0x8A9E});
    QTest::newRow("CN_CANTONESE") << int(ConfigNamespace::CN_CANTONESE)
                                  << fromCodePoints({0x7E41, 0x9AD4, 0x4E2D, 0x6587});
    QTest::newRow("past the end") << 4 << "English";
    QTest::newRow("negative") << -1 << "English";
}

void TestOptionLists::findDisplayShowLanguage()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    std::unique_ptr<DisplayShowLanguageEntity> entity(findDisplayShowLanguageEntity(position));
    QVERIFY(entity);
    QCOMPARE(entity->name, name);
}

// The fallback is the switched-on row: an empty key and the unknown key 2 both return key 1. The
// found key has its own column because in those rows it differs from the key asked for.
void TestOptionLists::findGameMode_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("foundKey");
    QTest::newRow("off") << "0" << "Close" << "0";
    QTest::newRow("on") << "1" << "Enable" << "1";
    QTest::newRow("empty key") << "" << "Enable" << "1";
    QTest::newRow("unknown key") << "2" << "Enable" << "1";
}

void TestOptionLists::findGameMode()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, foundKey);
    std::unique_ptr<GameModeEntity> entity(findGameModeEntity(key));
    QVERIFY(entity);
    QCOMPARE(entity->name, name);
    QCOMPARE(entity->key, foundKey);
}

void TestOptionLists::captionEntities()
{
    // The name holds just the value with its unit, 40%, while labelText() puts it into a longer
    // translatable text.
    const AlphaComboxEntity alpha(40);
    QCOMPARE(alpha.alpha, 40);
    QCOMPARE(alpha.name, QStringLiteral("40%"));
    QCOMPARE(alpha.labelText(), QStringLiteral("Transparency-40%"));

    const FontSizeComboxEntity font(24);
    QCOMPARE(font.size, 24);
    QCOMPARE(font.name, QStringLiteral("24"));
    QCOMPARE(font.labelText(), QStringLiteral("Font-24"));

    // Default construction leaves the number at 0 and the name empty, not "0%" or "0".
    const AlphaComboxEntity noAlpha;
    QCOMPARE(noAlpha.alpha, 0);
    QVERIFY(noAlpha.name.isEmpty());
    const FontSizeComboxEntity noSize;
    QCOMPARE(noSize.size, 0);
    QVERIFY(noSize.name.isEmpty());

    // The label text is translated with its placeholder in place.
    MapTranslator translator({{"Transparency-%1%", "Transparenz %1 %"}, {"Font-%1", "Schrift %1"}});
    // Both entities were built before the translator existed, so labelText() must look up its text
    // at the call. Transparency-%1% becomes Transparenz %1 %, and 40 then takes the place of %1.
    QCOMPARE(alpha.labelText(), QStringLiteral("Transparenz 40 %"));
    QCOMPARE(font.labelText(), QStringLiteral("Schrift 24"));
}

void TestOptionLists::listsAreTranslatedWhenBuilt()
{
    // Built before the translator is installed and kept until the end, to be compared once the
    // translator is gone.
    QList<GameModeEntity *> before = gameModeList();
    {
        MapTranslator translator({{"Enable", "Ein"}, {"Close", "Aus"}, {"English", "Englisch"}});
        QList<GameModeEntity *> during = gameModeList();
        QCOMPARE(during.size(), 2);
        QCOMPARE(during.at(0)->name, QStringLiteral("Ein"));
        QCOMPARE(during.at(1)->name, QStringLiteral("Aus"));
        qDeleteAll(during);

        // An unknown key gives the list's first row, Enable, and its name must be translated as
        // well.
        std::unique_ptr<GameModeEntity> fallback(findGameModeEntity(QStringLiteral("x")));
        QCOMPARE(fallback->name, QStringLiteral("Ein"));
        // Interface languages are shown in their own script, never translated; only the
        // fallback of an unknown position is.
        std::unique_ptr<DisplayShowLanguageEntity> english(findDisplayShowLanguageEntity(0));
        QCOMPARE(english->name, QStringLiteral("English"));
        std::unique_ptr<DisplayShowLanguageEntity> unknown(findDisplayShowLanguageEntity(9));
        QCOMPARE(unknown->name, QStringLiteral("Englisch"));
    }
    // A list built earlier keeps its texts; the next one is built afresh.
    QCOMPARE(before.at(0)->name, QStringLiteral("Enable"));
    QList<GameModeEntity *> after = gameModeList();
    QCOMPARE(after.at(0)->name, QStringLiteral("Enable"));
    // The two calls gave separate sets of entities, so both need deleting.
    qDeleteAll(before);
    qDeleteAll(after);
}

void TestOptionLists::entitiesAreDeletedThroughTheBase()
{
    // Lists are handed to the list menu as base pointers and deleted there; the
    // subclasses' own members must be freed too (checked by the leak sanitizer).
    QList<ComboxBaseEntity *> entities;
    // The pointers pass into entities, which is responsible for them from here on; the temporary
    // list they came from does not delete them.
    for (DisplayScaleEntity *e : displayScaleList())
        entities.append(e);
    for (GameModeEntity *e : gameModeList())
        entities.append(e);
    entities.append(new AlphaComboxEntity(10));
    // The key is joined at run time so that it owns heap memory. A plain QStringLiteral uses
    // static data, and a skipped subclass destructor would then leave no leak to detect.
    entities.append(new LanguageEntity(QStringLiteral("Kantonesisch"), QString(QStringLiteral("cn_")) + "cantonese"));
    // Five display scales, two game modes, one transparency and one language entity make 9. The
    // transparency entity therefore sits at index 5 + 2 = 7.
    QCOMPARE(entities.size(), 9);
    QCOMPARE(entities.at(2)->name, QStringLiteral("150%"));
    QCOMPARE(entities.at(7)->labelText(), QStringLiteral("Transparency-10%"));
    // Deletion goes through ComboxBaseEntity pointers, so that class needs a virtual destructor.
    qDeleteAll(entities);
}

NERBO_TEST_MAIN(TestOptionLists)
#include "tst_optionlists.moc"
