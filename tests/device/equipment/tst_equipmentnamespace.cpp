/*
 * Checks two groups of functions with data tables: the conversion between enum values and their
 * key texts, and the status and type tests of EquipmentNamespace. Each _data slot defines columns
 * and rows, and QtTest then runs the slot of the same base name once per row, where QFETCH takes
 * the cells out by column name. The functions under test are called with plain ints, so rows can
 * also hold values that no enumerator names. The class has no fields and no state passes from row
 * to row, so a row or a slot can be run alone.
 */
#include "device/equipment/EnumText.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/protocol/CommandIdNamespace.h"
#include "support/TestMain.h"

using E = EquipmentNamespace;

class TestEquipmentNamespace : public QObject
{
    Q_OBJECT
private slots:
    // Key texts are data: cloud model codes, cached JSON and serial prefixes.
    void keyTexts_data()
    {
        // The names given here are the only link to keyTexts(): QFETCH looks a cell up by name,
        // and Qt checks the type of a cell against its column. One int column serves the values of
        // all the enums.
        QTest::addColumn<QString>("enumeration");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("key");
        QTest::newRow("earbud code out of digit order") << "EquipmentType" << 108 << "H42";
        QTest::newRow("H41 after H42") << "EquipmentType" << 109 << "H41";
        QTest::newRow("unset type keeps its spelling") << "EquipmentType" << 0 << "UNKNOW";
        QTest::newRow("serial prefix of the third dongle") << "EquipmentType" << 3 << "W35";
        // An empty key marks a value without a name. keyTexts() then expects an empty text in one
        // direction and -1 in the other.
        QTest::newRow("type gap has no key") << "EquipmentType" << 5 << "";
        // More than one enumerator has the value 1. The value gives the first key, and that key
        // reads back as 1, so the round trip still holds.
        QTest::newRow("alias shows the first key") << "PresentType" << 1 << "PT_NORMAL";
        QTest::newRow("function marker") << "TouchFunctionType" << 0xFF04 << "TFT_BEGIN_RECORD";
        QTest::newRow("unassigned gesture") << "TouchKeyType" << 17 << "";
        // 33 is 0x21, two bits set together that have a key of their own. The next row's 17 is
        // 0x11, also two bits, but has no key, so its text must be empty rather than put together
        // from parts.
        QTest::newRow("combined record status") << "RecordStatus" << 33 << "RS_WAIT_CALL";
        QTest::newRow("unnamed record status") << "RecordStatus" << 17 << "";
        QTest::newRow("property gap") << "EquipmentPropertyID" << 3 << "";
        QTest::newRow("earbud result id") << "CIDENUM" << 0xDA69 << "CID_HEADSET_EQ_GET_RESULT";
        QTest::newRow("dongle id gap") << "CIDENUM" << 15 << "";
    }
    // A type cannot be passed in a table cell, so the enumeration text selects the template
    // instance. A further enum needs a branch here as well as its rows.
    void keyTexts()
    {
        QFETCH(QString, enumeration);
        QFETCH(int, value);
        QFETCH(QString, key);
        QString text;
        // -2 is neither the answer for a missing key (-1) nor a value in the table. A row whose
        // enumeration matches no branch therefore fails, even one with an empty key, where the
        // untouched text would compare equal.
        int back = -2;
        if (enumeration == "EquipmentType") {
            text = enumToString<E::EquipmentType>(value);
            back = enumFromString<E::EquipmentType>(key);
        } else if (enumeration == "PresentType") {
            text = enumToString<E::PresentType>(value);
            back = enumFromString<E::PresentType>(key);
        } else if (enumeration == "TouchFunctionType") {
            text = enumToString<E::TouchFunctionType>(value);
            back = enumFromString<E::TouchFunctionType>(key);
        } else if (enumeration == "TouchKeyType") {
            text = enumToString<E::TouchKeyType>(value);
            back = enumFromString<E::TouchKeyType>(key);
        } else if (enumeration == "RecordStatus") {
            text = enumToString<E::RecordStatus>(value);
            back = enumFromString<E::RecordStatus>(key);
        } else if (enumeration == "EquipmentPropertyID") {
            text = enumToString<E::EquipmentPropertyID>(value);
            back = enumFromString<E::EquipmentPropertyID>(key);
        } else if (enumeration == "CIDENUM") {
            text = enumToString<CommandIdNamespace::CIDENUM>(value);
            back = enumFromString<CommandIdNamespace::CIDENUM>(key);
        }
        QCOMPARE(text, key);
        // A key reads back as its value; an empty text is no key.
        QCOMPARE(back, key.isEmpty() ? -1 : value);
    }

    void textsThatAreNoKey_data()
    {
        // H41 is a valid key, so these rows show that the match is exact: neither case nor a
        // leading blank is forgiven.
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown code") << "H99";
        QTest::newRow("lower case") << "h41";
        QTest::newRow("with blank") << " H41";
        QTest::newRow("empty") << "";
        QTest::newRow("not Latin-1") << QString::fromUtf8("H\xe4\xb8\x80");
    }
    void textsThatAreNoKey()
    {
        QFETCH(QString, text);
        QCOMPARE(enumFromString<E::EquipmentType>(text), -1);
    }

    // A paused or waiting status keeps its kind (call, caption, scene) when it continues. Without
    // a kind the result is the bare RS_CONTINUE, and a status that already continues comes back
    // unchanged.
    void continuing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("continued");
        QTest::newRow("paused call") << int(E::RS_PAUSE_CALL) << int(E::RS_CONTINUE_CALL);
        QTest::newRow("paused caption") << int(E::RS_PAUSE_CAPTION) << int(E::RS_CONTINUE_CAPTION);
        QTest::newRow("paused scene") << int(E::RS_PAUSE_SCENE) << int(E::RS_CONTINUE_SCENE);
        QTest::newRow("waiting call") << int(E::RS_WAIT_CALL) << int(E::RS_CONTINUE_CALL);
        QTest::newRow("interrupted has no kind") << int(E::RS_INTERRUPT) << int(E::RS_CONTINUE);
        QTest::newRow("already continued") << int(E::RS_CONTINUE_SCENE) << int(E::RS_CONTINUE_SCENE);
        QTest::newRow("held-back call marker is dropped") << int(E::RS_DELAY_CALL) << int(E::RS_CONTINUE);
        // 0x82 has bits 7 and 1 set, 0x88 bits 7 and 3. Only the low part changes, from 2 to 8,
        // and the high bit passes through.
        QTest::newRow("bit 7 is kept") << 0x82 << 0x88;
    }
    void continuing()
    {
        QFETCH(int, status);
        QFETCH(int, continued);
        QCOMPARE(E::continued(status), continued);
    }

    void statusTests_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("waiting");
        QTest::newRow("idle") << int(E::RS_IDLE) << false << false << false;
        QTest::newRow("call") << int(E::RS_CALL) << true << false << false;
        QTest::newRow("paused caption") << int(E::RS_PAUSE_CAPTION) << true << true << false;
        QTest::newRow("waiting call") << int(E::RS_WAIT_CALL) << true << false << true;
        // Written as a number because no enumerator has it. 65 is 0x41 and the waiting call is
        // 0x21: both carry bit 0, and both must count as waiting.
        QTest::newRow("unnamed waiting scene") << 65 << true << false << true;
        QTest::newRow("interrupted") << int(E::RS_INTERRUPT) << true << false << false;
        QTest::newRow("held-back call") << int(E::RS_DELAY_CALL) << true << false << false;
    }
    // Recording is the widest of the three tests: it holds in each row but idle, so a paused,
    // waiting or interrupted status still counts as recording.
    void statusTests()
    {
        QFETCH(int, status);
        QFETCH(bool, recording);
        QFETCH(bool, paused);
        QFETCH(bool, waiting);
        QCOMPARE(E::isRecording(status), recording);
        QCOMPARE(E::isPaused(status), paused);
        QCOMPARE(E::isWaiting(status), waiting);
    }

    void typeRanges_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("ownHeadset");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("secondGeneration");
        // The casts are needed because the column is an int and Qt compares the cell type with it;
        // an enum cell would not match.
        QTest::newRow("unset") << int(E::UNKNOW) << false << false << false;
        QTest::newRow("first dongle") << int(E::W11) << false << true << false;
        QTest::newRow("second dongle") << int(E::W12) << false << true << true;
        QTest::newRow("third dongle") << int(E::W35) << false << true << true;
        QTest::newRow("no earbuds") << int(E::UNDETERMINED) << false << false << false;
        // Present is wider than own: this type and the boundary value count as a headset being
        // there, though neither is one of the own models.
        QTest::newRow("another maker's") << int(E::OTHER) << false << true << false;
        QTest::newRow("boundary") << int(E::HEADSET_TYPE) << false << true << false;
        QTest::newRow("first earbud model") << int(E::H21) << true << true << false;
        QTest::newRow("last earbud model") << int(E::H46) << true << true << false;
    }
    // The three answers are independent of each other. W12, for example, is a second-generation
    // dongle and has a headset present, but is no own headset.
    void typeRanges()
    {
        QFETCH(int, type);
        QFETCH(bool, ownHeadset);
        QFETCH(bool, present);
        QFETCH(bool, secondGeneration);
        QCOMPARE(E::isOwnHeadset(type), ownHeadset);
        QCOMPARE(E::isHeadsetPresent(type), present);
        QCOMPARE(E::isSecondGenerationDongle(type), secondGeneration);
    }
};

// The .moc include after this is needed because a Q_OBJECT class defined in a .cpp file has its
// meta-object code compiled in with it.
NERBO_TEST_MAIN(TestEquipmentNamespace)
#include "tst_equipmentnamespace.moc"
