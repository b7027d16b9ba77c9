/*
 * Exercises one row of touch presets, which holds the functions offered for the left and right
 * earbud, and the lookup that gives a function number its name. A side is 0 for left, 1 for right
 * and 2 for both. Adding or clearing functions recomputes the read-only flag of both sides from
 * whether their lists are empty, so setReadonly lasts only until the next such call. The function
 * names are translated once per run, which makes initTestCase a precondition for the tests that
 * compare names.
 */
#include "core/options/TarvexTouchEntity.h"
#include "device/presets/TouchFunctionName.h"
#include "device/presets/TouchTypeEntity.h"
#include "core/options/MapTranslator.h"
#include "support/TestMain.h"

class TestTouchTypeEntity : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void functionNames_data();
    void functionNames();
    void namesAreTranslatedOnce();
    void newRow();
    void addFunctionBySide_data();
    void addFunctionBySide();
    void readonlyFollowsFunctions();
    void readonlyFunctionName();
    void functionEntities_data();
    void functionEntities();
    void toString_data();
    void toString();
};

void TestTouchTypeEntity::initTestCase()
{
    // The first call of the run translates every name.
    MapTranslator translator({{"Play/Pause", "Lecture/Pause"}});
    QCOMPARE(touchFunctionName(1), QStringLiteral("Lecture/Pause"));
}

void TestTouchTypeEntity::functionNames_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("name");
    QTest::newRow("next") << 2 << "Next";
    QTest::newRow("volume down") << 9 << "Volume down";
    QTest::newRow("answer") << 13 << "Answer/Hang up";
    QTest::newRow("earbud recording") << 0xFF04 << "Start recording";
    QTest::newRow("nothing assigned") << 0 << "";
    // 0xFF00 is next to the valid recording function 0xFF04 but has no name of its own.
    QTest::newRow("separator") << 0xFF00 << "";
    QTest::newRow("past the functions") << 14 << "";
    // -252 is 0xFF04 read as a signed 16-bit number (65284 - 65536). It must not find the
    // recording function.
    QTest::newRow("negative") << -252 << "";
}

void TestTouchTypeEntity::functionNames()
{
    QFETCH(int, function);
    QFETCH(QString, name);
    QCOMPARE(touchFunctionName(function), name);
}

// Relies on initTestCase having made the first lookup. The new translator knows both texts but
// changes neither: function 2 was fixed as "Next" in that first call, although only function 1 was
// asked for.
void TestTouchTypeEntity::namesAreTranslatedOnce()
{
    MapTranslator translator({{"Play/Pause", "Wiedergabe"}, {"Next", "Weiter"}});
    QCOMPARE(touchFunctionName(1), QStringLiteral("Lecture/Pause"));
    QCOMPARE(touchFunctionName(2), QStringLiteral("Next"));
}

// A new row has no functions, so both sides start read-only, and a read-only side without a
// function has an empty name.
void TestTouchTypeEntity::newRow()
{
    const TouchTypeEntity row;
    QVERIFY(row.tab());
    QVERIFY(row.showInfo().isEmpty());
    QCOMPARE(row.leftActionType(), 0);
    QCOMPARE(row.rightActionType(), 0);
    QVERIFY(row.leftReadonly());
    QVERIFY(row.rightReadonly());
    QVERIFY(row.leftFunctions().isEmpty());
    QVERIFY(row.rightFunctions().isEmpty());
    QVERIFY(row.readonlyFunctionName(0).isEmpty());
    QVERIFY(row.readonlyFunctionName(1).isEmpty());
}

void TestTouchTypeEntity::addFunctionBySide_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QList<int>>("left");
    QTest::addColumn<QList<int>>("right");
    QTest::newRow("left") << 0 << QList<int>{8} << QList<int>{};
    QTest::newRow("right") << 1 << QList<int>{} << QList<int>{8};
    QTest::newRow("both") << 2 << QList<int>{8} << QList<int>{8};
    QTest::newRow("no such side") << 3 << QList<int>{} << QList<int>{};
    QTest::newRow("negative side") << -1 << QList<int>{} << QList<int>{};
}

void TestTouchTypeEntity::addFunctionBySide()
{
    QFETCH(int, side);
    QFETCH(QList<int>, left);
    QFETCH(QList<int>, right);

    TouchTypeEntity row;
    // Starts both flags at false so that the recomputation shows. For side 3 nothing is added, yet
    // both flags turn true because both lists are empty.
    row.setReadonly(false, false);
    row.addFunction(8, side);
    QCOMPARE(row.leftFunctions(), left);
    QCOMPARE(row.rightFunctions(), right);
    // Every call recomputes both flags from the lists, also for a side that adds nothing.
    QCOMPARE(row.leftReadonly(), left.isEmpty());
    QCOMPARE(row.rightReadonly(), right.isEmpty());
}

void TestTouchTypeEntity::readonlyFollowsFunctions()
{
    TouchTypeEntity row;
    // Side 2 puts function 1 in both lists; the next line adds 7 to the left one only, giving {1,
    // 7} and {1}.
    row.addFunction(1, 2);
    row.addFunction(7, 0);
    QCOMPARE(row.leftFunctions(), (QList<int>{1, 7}));
    QCOMPARE(row.rightFunctions(), (QList<int>{1}));
    QVERIFY(!row.leftReadonly());
    QVERIFY(!row.rightReadonly());

    row.clearFunctions(1);
    QVERIFY(row.rightFunctions().isEmpty());
    QCOMPARE(row.leftFunctions(), (QList<int>{1, 7}));
    QVERIFY(!row.leftReadonly());
    QVERIFY(row.rightReadonly());

    row.setReadonly(false, false);
    // Side 4 clears nothing but still recomputes: the left side keeps {1, 7} and stays changeable,
    // while the empty right side becomes read-only again despite the setReadonly call.
    row.clearFunctions(4);
    QVERIFY(!row.leftReadonly());
    QVERIFY(row.rightReadonly());

    row.clearFunctions(2);
    QVERIFY(row.leftFunctions().isEmpty());
    QVERIFY(row.leftReadonly());
    QVERIFY(row.rightReadonly());
    QVERIFY(row.readonlyFunctionName(0).isEmpty());
    QVERIFY(row.readonlyFunctionName(1).isEmpty());
}

void TestTouchTypeEntity::readonlyFunctionName()
{
    TouchTypeEntity row;
    row.setShowInfo(QStringLiteral("Long-press"));
    row.setActionTypes(5, 6);
    row.clearFunctions(2);
    row.addFunction(9, 0);
    row.addFunction(8, 1);
    QVERIFY(!row.leftReadonly());
    QVERIFY(!row.rightReadonly());
    // A side that may be changed shows a choice, not a fixed name.
    QVERIFY(row.readonlyFunctionName(0).isEmpty());

    // Must come after the functions are added, since addFunction would set both flags back to
    // false.
    row.setReadonly(true, true);
    QVERIFY(row.leftReadonly());
    QVERIFY(row.rightReadonly());
    QCOMPARE(row.readonlyFunctionName(0), QStringLiteral("Volume down"));
    QCOMPARE(row.readonlyFunctionName(1), QStringLiteral("Volume up"));
    // Side 2 names no single earbud, so it has no fixed name even though both sides are fixed.
    QVERIFY(row.readonlyFunctionName(2).isEmpty());
    QCOMPARE(row.showInfo(), QStringLiteral("Long-press"));
    QCOMPARE(row.leftActionType(), 5);
    QCOMPARE(row.rightActionType(), 6);

    // A fixed left side with more than one function has no fixed name.
    row.addFunction(8, 0);
    // The addFunction call made both sides changeable again, so they are fixed once more. The left
    // list is now {9, 8}.
    row.setReadonly(true, true);
    QVERIFY(row.readonlyFunctionName(0).isEmpty());
    QCOMPARE(row.readonlyFunctionName(1), QStringLiteral("Volume up"));

    // Copies are independent values.
    TouchTypeEntity copy = row;
    copy.clearFunctions(2);
    // The right list was emptied in the copy only.
    QCOMPARE(row.rightFunctions(), (QList<int>{8}));
}

void TestTouchTypeEntity::functionEntities_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QList<int>>("functions");
    QTest::newRow("left") << 0 << QList<int>{1, 2, 3};
    QTest::newRow("right") << 1 << QList<int>{8, 9};
    QTest::newRow("both gives nothing") << 2 << QList<int>{};
    // Unlike addFunction, which ignores an unknown side, functionEntities treats one as left. Only
    // side 2 gives nothing.
    QTest::newRow("other side gives left") << 5 << QList<int>{1, 2, 3};
}

void TestTouchTypeEntity::functionEntities()
{
    QFETCH(int, side);
    QFETCH(QList<int>, functions);

    TouchTypeEntity row;
    for (int function : {1, 2, 3})
        row.addFunction(function, 0);
    for (int function : {8, 9})
        row.addFunction(function, 1);

    // Already in the list before the call, to show that functionEntities appends and leaves
    // earlier entries in place. The new ones therefore start at index 1.
    auto *existing = new TarvexTouchEntity(6, QStringLiteral("Disable"));
    QList<ComboxBaseEntity *> entities{existing};
    row.functionEntities(entities, side);
    QCOMPARE(entities.size(), functions.size() + 1);
    QCOMPARE(entities.first(), existing);
    for (int i = 0; i < functions.size(); ++i) {
        const auto *touch = dynamic_cast<const TarvexTouchEntity *>(entities.at(i + 1));
        QVERIFY(touch);
        QCOMPARE(int(touch->function), functions.at(i));
        QCOMPARE(touch->name, touchFunctionName(functions.at(i)));
    }
    // The caller owns the appended entities along with its own.
    qDeleteAll(entities);
}

void TestTouchTypeEntity::toString_data()
{
    QTest::addColumn<QString>("showInfo");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("text");
    QTest::newRow("double tap")
        << "Double-tap" << 1 << 2
        << "TouchTypeEntity showinfo=Double-tap leftActionType=KEY_DOUBLE_LEFT leftReadonly=0 "
           "rightActionType=KEY_DOUBLE_RIGHT rightReadonly=1";
    QTest::newRow("in a call")
        << "Tap" << 21 << 22
        << "TouchTypeEntity showinfo=Tap leftActionType=KEY_SINGLE_PRESSED_LEFT_INCALL leftReadonly=0 "
           "rightActionType=KEY_SINGLE_PRESSED_RIGHT_INCALL rightReadonly=1";
    // 17 and -1 have no key name and print as empty text. The "%1" in the info must come out
    // unchanged; filling a template one argument at a time would replace it with the next value.
    QTest::newRow("values without keys")
        << "%1 100%" << 17 << -1
        << "TouchTypeEntity showinfo=%1 100% leftActionType= leftReadonly=0 rightActionType= rightReadonly=1";
}

void TestTouchTypeEntity::toString()
{
    QFETCH(QString, showInfo);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(QString, text);

    TouchTypeEntity row;
    row.setShowInfo(showInfo);
    row.setActionTypes(left, right);
    // Gives the left side a function and the right side none, hence leftReadonly=0 and
    // rightReadonly=1 in every expected text.
    row.addFunction(7, 0);
    QCOMPARE(row.toString(), text);
}

NERBO_TEST_MAIN(TestTouchTypeEntity)
#include "tst_touchtypeentity.moc"
