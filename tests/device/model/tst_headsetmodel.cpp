/*
 * Pins down how HeadsetModel reacts to its setters: what it derives from the earbud type (name,
 * family, equalizer type, gesture rows), which calls announce a change, and what reset() sends and
 * in which order. Tests set the type first where other values depend on it, then attach a
 * QSignalSpy so that the setup stays out of the recorded signals. Gesture rows are turned into
 * text lines and compared with hand-written sets, which makes a mismatch readable. A marking
 * translator shows which texts pass through translation, and when.
 */
#include "device/model/HeadsetModel.h"
#include "support/TestMain.h"

#include <QMetaEnum>
#include <QSignalSpy>
#include <QTranslator>

#include <algorithm>

using E = EquipmentNamespace;

namespace {

// Keeps the order of emission, so a comparison with the result checks sequence as well as content.
// The id is the first signal argument; old and new value follow it.
QList<int> announcedIds(const QSignalSpy &spy)
{
    QList<int> ids;
    for (const QList<QVariant> &args : spy)
        ids << args.at(0).toInt();
    return ids;
}

// Leaves rawMac at its default, so entries built here can be told apart by the textual address
// only.
HeadsetPairListBean pairEntry(const QString &mac, bool connected, const QString &name)
{
    HeadsetPairListBean bean;
    bean.mac = mac;
    bean.connected = connected;
    bean.name = name;
    return bean;
}

// A value without an enumerator gives a null key and therefore an empty text, which then shows up
// as a gap in the compared row.
QString keyText(int key)
{
    return QString::fromLatin1(QMetaEnum::fromType<E::TouchKeyType>().valueToKey(key));
}

// The functions stay in the order of the row, so a reordered choice list counts as a difference.
// An empty list becomes "-" to keep the field visible.
QString functionsText(const QList<int> &functions)
{
    if (functions.isEmpty())
        return QStringLiteral("-");
    QStringList keys;
    for (int function : functions)
        keys << QString::fromLatin1(QMetaEnum::fromType<E::TouchFunctionType>().valueToKey(function));
    return keys.join(QLatin1Char(','));
}

// One gesture row as "page|label|left key/right key|left functions/right functions|fixed sides".
QString rowText(const TouchTypeEntity &row)
{
    // The case of both sides must be tested first; otherwise a fully fixed row would be reported
    // as "left fixed".
    const QString fixed = row.leftReadonly() && row.rightReadonly() ? QStringLiteral("fixed")
                          : row.leftReadonly()                     ? QStringLiteral("left fixed")
                          : row.rightReadonly()                    ? QStringLiteral("right fixed")
                                                                   : QStringLiteral("editable");
    // All seven texts go into one arg() call, which replaces the markers in a single pass, so a
    // percent sign inside a label cannot be taken for a marker.
    return QStringLiteral("%1|%2|%3/%4|%5/%6|%7")
        .arg(row.tab() ? QStringLiteral("normal") : QStringLiteral("in call"), row.showInfo(),
             keyText(row.leftActionType()), keyText(row.rightActionType()), functionsText(row.leftFunctions()),
             functionsText(row.rightFunctions()), fixed);
}

QStringList rowTexts(const QList<TouchTypeEntity> &rows)
{
    QStringList texts;
    for (const TouchTypeEntity &row : rows)
        texts << rowText(row);
    return texts;
}

// Rows of the sets that offer nothing to choose: no functions, both sides fixed, unless
// the row names a function.
QString plainRow(const char *page, const char *label, const char *keys, const char *functions = "-/-")
{
    // The keys and functions arguments already contain the slash between left and right, so four
    // values fill the five fields along with the constant "fixed". The default "-/-" means no
    // function on either side.
    return QStringLiteral("%1|%2|%3|%4|fixed")
        .arg(QLatin1String(page), QLatin1String(label), QLatin1String(keys), QLatin1String(functions));
}

// The gesture sets of the earbud models, as the settings screen is to show them.
QStringList expectedGestureSet(const QString &set)
{
    // The seven choices that set C offers on both sides of its editable rows outside a call. Their
    // order is part of the expectation, because functionsText() does not sort.
    const QString p = QStringLiteral(
        "TFT_PLAY_PAUSE,TFT_NEXT_SONG,TFT_PREVIOUS_SONG,TFT_INCREASE_VOL,TFT_DECREASE_VOL,TFT_SIRI,TFT_CLOSE");
    const char *hangUp = "TFT_HANGUP_INCALL/TFT_HANGUP_INCALL";
    if (set == QLatin1String("A"))
        return {QStringLiteral("normal|Tap|KEY_SINGLE_LEFT/KEY_SINGLE_RIGHT|-/-|fixed"),
                QStringLiteral("in call|Tap|KEY_SINGLE_LEFT_INCALL/KEY_SINGLE_RIGHT_INCALL|-/-|fixed")};
    if (set == QLatin1String("B"))
        return {
            QStringLiteral("normal|Single tap|KEY_SINGLE_LEFT/KEY_SINGLE_RIGHT|"
                           "TFT_DECREASE_VOL/TFT_INCREASE_VOL|fixed"),
            QStringLiteral("normal|Double-tap|KEY_DOUBLE_LEFT/KEY_DOUBLE_RIGHT|TFT_ANC/TFT_PLAY_PAUSE|fixed"),
            QStringLiteral("normal|Triple-tap|KEY_TRIP_LEFT/KEY_TRIP_RIGHT|TFT_PREVIOUS_SONG/TFT_NEXT_SONG|fixed"),
            QStringLiteral("normal|Long-press|KEY_LONG_PRESSED_LEFT/KEY_LONG_PRESSED_RIGHT|"
                           "TFT_START_RECORD/TFT_START_RECORD|fixed"),
            QStringLiteral("in call|Single tap|KEY_SINGLE_LEFT_INCALL/KEY_SINGLE_RIGHT_INCALL|"
                           "TFT_DECREASE_VOL/TFT_INCREASE_VOL|fixed"),
            QStringLiteral("in call|Double-tap|KEY_DOUBLE_LEFT_INCALL/KEY_DOUBLE_RIGHT_INCALL|"
                           "TFT_ANC/TFT_HANGUP_INCALL|fixed"),
            QStringLiteral("in call|Triple-tap|KEY_TRIP_LEFT_INCALL/KEY_TRIP_RIGHT_INCALL|-/-|fixed"),
            QStringLiteral("in call|Long-press|KEY_LONG_PRESSED_LEFT_INCALL/KEY_LONG_PRESSED_RIGHT_INCALL|"
                           "TFT_START_RECORD/TFT_START_RECORD|fixed")};
    // The pattern "%1/%1" is filled by one arg() call, which replaces both markers, so left and
    // right expect the same choices. Within the call page only the long press is editable, with
    // its own three choices.
    if (set == QLatin1String("C"))
        return {QStringLiteral("normal|Double-tap|KEY_DOUBLE_LEFT/KEY_DOUBLE_RIGHT|%1/%1|editable").arg(p),
                QStringLiteral("normal|Triple-tap|KEY_TRIP_LEFT/KEY_TRIP_RIGHT|%1/%1|editable").arg(p),
                QStringLiteral("normal|Long-press|KEY_LONG_PRESSED_LEFT/KEY_LONG_PRESSED_RIGHT|%1/%1|editable").arg(p),
                plainRow("in call", "Double-tap", "KEY_DOUBLE_LEFT_INCALL/KEY_DOUBLE_RIGHT_INCALL", hangUp),
                plainRow("in call", "Triple-tap", "KEY_TRIP_LEFT_INCALL/KEY_TRIP_RIGHT_INCALL"),
                QStringLiteral("in call|Long-press|KEY_LONG_PRESSED_LEFT_INCALL/KEY_LONG_PRESSED_RIGHT_INCALL|"
                               "%1/%1|editable")
                    .arg(QStringLiteral("TFT_START_RECORD,TFT_OPEN_CLOSE_MIC,TFT_CLOSE"))};
    if (set == QLatin1String("D"))
        return {plainRow("normal", "Single tap", "KEY_SINGLE_LEFT/KEY_SINGLE_RIGHT"),
                plainRow("normal", "Double-tap", "KEY_DOUBLE_LEFT/KEY_DOUBLE_RIGHT"),
                plainRow("normal", "Triple-tap", "KEY_TRIP_LEFT/KEY_TRIP_RIGHT"),
                plainRow("normal", "Long-press", "KEY_LONG_PRESSED_LEFT/KEY_LONG_PRESSED_RIGHT"),
                plainRow("in call", "Single tap", "KEY_SINGLE_LEFT_INCALL/KEY_SINGLE_RIGHT_INCALL"),
                plainRow("in call", "Double-tap", "KEY_DOUBLE_LEFT_INCALL/KEY_DOUBLE_RIGHT_INCALL"),
                plainRow("in call", "Triple-tap", "KEY_TRIP_LEFT_INCALL/KEY_TRIP_RIGHT_INCALL"),
                plainRow("in call", "Long-press", "KEY_LONG_PRESSED_LEFT_INCALL/KEY_LONG_PRESSED_RIGHT_INCALL")};
    if (set == QLatin1String("E"))
        return {plainRow("normal", "Single press", "KEY_SINGLE_LEFT/KEY_SINGLE_RIGHT"),
                plainRow("normal", "Double-press", "KEY_DOUBLE_LEFT/KEY_DOUBLE_RIGHT"),
                plainRow("normal", "Triple-press", "KEY_TRIP_LEFT/KEY_TRIP_RIGHT"),
                plainRow("normal", "Long-press", "KEY_LONG_PRESSED_LEFT/KEY_LONG_PRESSED_RIGHT"),
                plainRow("in call", "Single press", "KEY_SINGLE_LEFT_INCALL/KEY_SINGLE_RIGHT_INCALL", hangUp),
                plainRow("in call", "Double-press", "KEY_DOUBLE_LEFT_INCALL/KEY_DOUBLE_RIGHT_INCALL"),
                plainRow("in call", "Triple-press", "KEY_TRIP_LEFT_INCALL/KEY_TRIP_RIGHT_INCALL"),
                plainRow("in call", "Long-press", "KEY_LONG_PRESSED_LEFT_INCALL/KEY_LONG_PRESSED_RIGHT_INCALL")};
    if (set == QLatin1String("F"))
        return {plainRow("normal", "Pinch Once", "KEY_SINGLE_LEFT/KEY_SINGLE_RIGHT"),
                plainRow("normal", "Pinch Twice", "KEY_DOUBLE_LEFT/KEY_DOUBLE_RIGHT"),
                plainRow("normal", "Pinch Three times", "KEY_TRIP_LEFT/KEY_TRIP_RIGHT"),
                plainRow("normal", "Long Pinch", "KEY_LONG_PRESSED_LEFT/KEY_LONG_PRESSED_RIGHT"),
                plainRow("normal", "Pinch once and hold", "KEY_SINGLE_PRESSED_LEFT/KEY_SINGLE_PRESSED_RIGHT"),
                plainRow("in call", "Pinch Once", "KEY_SINGLE_LEFT_INCALL/KEY_SINGLE_RIGHT_INCALL", hangUp),
                plainRow("in call", "Pinch Twice", "KEY_DOUBLE_LEFT_INCALL/KEY_DOUBLE_RIGHT_INCALL"),
                plainRow("in call", "Pinch Three times", "KEY_TRIP_LEFT_INCALL/KEY_TRIP_RIGHT_INCALL"),
                plainRow("in call", "Long Pinch", "KEY_LONG_PRESSED_LEFT_INCALL/KEY_LONG_PRESSED_RIGHT_INCALL"),
                plainRow("in call", "Pinch once and hold",
                         "KEY_SINGLE_PRESSED_LEFT_INCALL/KEY_SINGLE_PRESSED_RIGHT_INCALL")};
    if (set == QLatin1String("G")) {
        // Set G is set F without the two hold rows, one per page: 10 - 2 = 8 rows, the count that
        // gestureRows_data() gives for H46. A change to set F therefore changes this expectation
        // too.
        QStringList rows = expectedGestureSet(QStringLiteral("F"));
        // The enclosing bars make this match the complete label field and not part of a longer
        // label.
        const auto isHold = [](const QString &row) { return row.contains(QLatin1String("|Pinch once and hold|")); };
        rows.erase(std::remove_if(rows.begin(), rows.end(), isHold), rows.end());
        return rows;
    }
    // A set name without a branch, such as the empty one used for types without gestures, expects
    // no rows.
    return {};
}

// Answers every text of one context with a marked form of its source text.
class MarkingTranslator : public QTranslator
{
public:
    // A null string tells Qt that this translator has no answer, so texts of other contexts fall
    // back to the next translator or to their source text.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "HeadsetModel") != 0)
            return QString();
        return QStringLiteral("<%1>").arg(QString::fromUtf8(sourceText));
    }
    // A QTranslator without loaded data reports itself as empty, and installTranslator() then
    // returns false, which would fail the QVERIFY around the installation.
    bool isEmpty() const override { return false; }
};

} // namespace

class TestHeadsetModel : public QObject
{
    Q_OBJECT
private slots:
    // The family column is compared with deviceType(). The last three rows use codes that the
    // model does not present as known earbuds: they get the fallback name and zero for both family
    // and equalizer type.
    void modelTable_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("eqType");
        QTest::newRow("H21") << int(E::H21) << "nerbo" << 0 << 0;
        QTest::newRow("H22") << int(E::H22) << "nerbo Calo" << 2 << 0;
        QTest::newRow("H23") << int(E::H23) << "nerbo Ostin" << 3 << 0;
        QTest::newRow("L44 shares H24") << int(E::L44) << "nerbo Ferro" << 4 << 0;
        QTest::newRow("H41 shares H25") << int(E::H41) << "nerbo Piri+" << 3 << 1;
        QTest::newRow("H26") << int(E::H26) << "nerbo Piri" << 3 << 1;
        QTest::newRow("J27") << int(E::J27) << "nerbo 2" << 3 << 2;
        QTest::newRow("H42 shares H28") << int(E::H42) << "nerbo Vebbit" << 3 << 2;
        QTest::newRow("L47") << int(E::L47) << "nerbo Sundal" << 4 << 3;
        QTest::newRow("H46") << int(E::H46) << "nerbo Vebbit 2" << 3 << 4;
        QTest::newRow("unknown code") << 120 << "Unknown device" << 0 << 0;
        QTest::newRow("other earbuds") << int(E::OTHER) << "Unknown device" << 0 << 0;
        QTest::newRow("dongle code") << int(E::W12) << "Unknown device" << 0 << 0;
    }

    // Everything derived from the type must be in place once setEquipmentType() returns. The
    // single signal carries the old type, UNKNOW on a new model, and the new one. Setting the same
    // type again must leave the count at 1.
    void modelTable()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(int, family);
        QFETCH(int, eqType);

        HeadsetModel model;
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.setEquipmentType(E::EquipmentType(type));
        QCOMPARE(model.name(), name);
        QCOMPARE(model.deviceType(), family);
        QCOMPARE(int(model.eqType()), eqType);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(0).toInt(), int(E::DEVICE_TYPE));
        QCOMPARE(spy.first().at(1).toInt(), int(E::UNKNOW));
        QCOMPARE(spy.first().at(2).toInt(), type);

        model.setEquipmentType(E::EquipmentType(type));
        QCOMPARE(spy.count(), 1);
    }

    // The set letter selects the expected rows in expectedGestureSet(); types that share a letter
    // must show identical rows.
    void gestureRows_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("rows");
        QTest::newRow("H21") << int(E::H21) << "" << 0;
        QTest::newRow("H22") << int(E::H22) << "A" << 2;
        QTest::newRow("H23") << int(E::H23) << "B" << 8;
        QTest::newRow("H24") << int(E::H24) << "C" << 6;
        QTest::newRow("L44") << int(E::L44) << "C" << 6;
        QTest::newRow("H25") << int(E::H25) << "D" << 8;
        QTest::newRow("H26") << int(E::H26) << "D" << 8;
        QTest::newRow("H41") << int(E::H41) << "D" << 8;
        QTest::newRow("J27") << int(E::J27) << "D" << 8;
        QTest::newRow("H28") << int(E::H28) << "E" << 8;
        QTest::newRow("H42") << int(E::H42) << "E" << 8;
        QTest::newRow("L47") << int(E::L47) << "F" << 10;
        QTest::newRow("H46") << int(E::H46) << "G" << 8;
        QTest::newRow("undetermined") << int(E::UNDETERMINED) << "" << 0;
        QTest::newRow("other earbuds") << int(E::OTHER) << "" << 0;
        QTest::newRow("unknown code") << 200 << "" << 0;
    }

    // Runs each type through three models: a new one, one that held another type before, and one
    // filled while the marking translator is installed.
    void gestureRows()
    {
        QFETCH(int, type);
        QFETCH(QString, set);
        QFETCH(int, rows);
        const QStringList expected = expectedGestureSet(set);
        // Checks the table against itself before the model is involved: a set letter without a
        // branch would give an empty list and fail here whenever the row count is not 0.
        QCOMPARE(expected.size(), rows);

        HeadsetModel fresh;
        fresh.setEquipmentType(E::EquipmentType(type));
        QCOMPARE(rowTexts(*fresh.touchType()), expected);

        // The rows of an earlier model are replaced, not extended.
        HeadsetModel used;
        // The pointer is fetched before any type is set and must stay valid, since a holder of
        // touchType() sees later rows through the same list.
        const QList<TouchTypeEntity> *rowsOfUsed = used.touchType();
        // The earlier type has to differ from the tested one, or the second call would be no
        // change. L47 brings 10 rows, and L47 itself starts from H23 with 8, so leftover rows
        // would be noticed even for types that expect none.
        used.setEquipmentType(type == E::L47 ? E::H23 : E::L47);
        QVERIFY(!rowsOfUsed->isEmpty());
        used.setEquipmentType(E::EquipmentType(type));
        QCOMPARE(used.touchType(), rowsOfUsed);
        QCOMPARE(rowTexts(*rowsOfUsed), expected);

        // Labels go through translation in the model's context.
        MarkingTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        HeadsetModel translated;
        translated.setEquipmentType(E::EquipmentType(type));
        // Removed before the labels are read. Marks that are still there prove that the text was
        // translated when the type was set and then stored in the rows.
        QCoreApplication::removeTranslator(&translator);
        QStringList labels;
        for (const TouchTypeEntity &row : *translated.touchType())
            labels << row.showInfo();
        QStringList marked;
        // Field 1, counted from 0, is the label: "normal|Tap|..." becomes "<Tap>".
        for (const QString &row : expected)
            marked << QLatin1Char('<') + row.section(QLatin1Char('|'), 1, 1) + QLatin1Char('>');
        QCOMPARE(labels, marked);
    }

    // One list pointer is followed through the life of the model: empty at first, 8 rows for H23,
    // still 8 and not 16 after the same type is set again, 2 for H22, and empty after reset(). The
    // list is never exchanged for another object along the way.
    void gestureRowsFollowTheType()
    {
        HeadsetModel model;
        const QList<TouchTypeEntity> *rows = model.touchType();
        QVERIFY(rows);
        QVERIFY(rows->isEmpty());

        model.setEquipmentType(E::H23);
        QCOMPARE(rows->size(), 8);
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.setEquipmentType(E::H23);
        QCOMPARE(rows->size(), 8);
        QCOMPARE(spy.count(), 0);

        model.setEquipmentType(E::H22);
        QCOMPARE(rows->size(), 2);
        model.reset();
        QCOMPARE(model.equipmentType(), E::UNKNOW);
        QVERIFY(rows->isEmpty());
        QCOMPARE(model.touchType(), rows);
    }

    // The translator would mark any text of the model's context, so the plain product name shows
    // that it is not looked up, while the fallback name is. Both names are read while the
    // translator is installed.
    void onlyTheUnknownNameIsTranslated()
    {
        MarkingTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        HeadsetModel model;
        model.setEquipmentType(E::L47);
        const QString name = model.name();
        model.setEquipmentType(E::EquipmentType(200));
        const QString unknownName = model.name();
        QCoreApplication::removeTranslator(&translator);

        QCOMPARE(name, QStringLiteral("nerbo Sundal"));
        QCOMPARE(unknownName, QStringLiteral("<Unknown device>"));
    }

    // UNKNOW is already the initial type, so setting it counts as no change and nothing is
    // derived: the name stays empty. After a reset() from another type the name is "Unknown
    // device" instead, so the same type can go with two different names.
    void freshModelKeepsEmptyNameForUnknown()
    {
        HeadsetModel model;
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.setEquipmentType(E::UNKNOW);
        QVERIFY(model.name().isEmpty());
        QVERIFY(model.showHeadImage().isNull());
        QCOMPARE(spy.count(), 0);
    }

    // Each setter is called twice with the same value and may announce only the first call. Three
    // empty serial numbers equal the initial state and stay silent, and setMacs() stores its
    // values without any signal, which is why SN directly follows GAME_MODE in the expected list.
    void changeOnlySetters()
    {
        HeadsetModel model;
        model.setEquipmentType(E::H23);
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);

        model.setStatus(E::SPP_CONNECTED);
        model.setStatus(E::SPP_CONNECTED);
        model.setMac(QStringLiteral("AABBCCDDEEFF"));
        model.setMac(QStringLiteral("AABBCCDDEEFF"));
        model.setMute(true);
        model.setMute(true);
        model.setGameMode(true);
        model.setGameMode(true);
        model.setSns(QString(), QString(), QString());
        model.setMacs(QStringLiteral("L"), QStringLiteral("R"));
        model.setSns(QString(), QString(), QStringLiteral("BOX1"));
        QCOMPARE(announcedIds(spy),
                 (QList<int>{E::STATUS, E::MAC, E::MUTE, E::GAME_MODE, E::SN}));
        // The serial numbers travel as one list in the argument order of setSns(), so a change of
        // the last one alone still sends all three, old and new.
        QCOMPARE(spy.at(4).at(1).toStringList(), (QStringList{QString(), QString(), QString()}));
        QCOMPARE(spy.at(4).at(2).toStringList(), (QStringList{QString(), QString(), QStringLiteral("BOX1")}));
        QCOMPARE(model.leftMac(), QStringLiteral("L"));
    }

    // Unlike the other setters, setEq() sends a signal even for an unchanged code. The old value
    // is read as a flag that is true for a nonzero code: going from -1 to 0 gives true, from 0 to
    // 3 false, from 3 to 3 true. The new value is the code itself.
    void eqAlwaysAnnounces()
    {
        HeadsetModel model;
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.setEq(0);
        model.setEq(3);
        model.setEq(3);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(0).at(1).toBool(), true); // before any report the code is -1
        QCOMPARE(spy.at(1).at(1).toBool(), false);
        QCOMPARE(spy.at(2).at(1).toBool(), true);
        QCOMPARE(spy.at(2).at(2).toInt(), 3);
    }

    // For UNDETERMINED and OTHER a power report is dropped: it is neither stored nor announced.
    void powerNeedsEarbudModel_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("stored");
        QTest::newRow("undetermined") << int(E::UNDETERMINED) << false;
        QTest::newRow("other") << int(E::OTHER) << false;
        QTest::newRow("own earbuds") << int(E::H26) << true;
    }

    // The type has to be set before the power, because the model decides on arrival whether to
    // keep the report. The second, equal report must add no signal, so a stored value gives a
    // count of 1 and a dropped one 0, with leftPower still at its initial 0.
    void powerNeedsEarbudModel()
    {
        QFETCH(int, type);
        QFETCH(bool, stored);
        HeadsetModel model;
        model.setEquipmentType(E::EquipmentType(type));
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        HeadsetPowerBean power;
        power.leftPower = 80;
        model.setPower(power);
        model.setPower(power);
        QCOMPARE(spy.count(), stored ? 1 : 0);
        QCOMPARE(model.powerInfo()->leftPower, stored ? 80 : 0);
        if (stored)
            QCOMPARE(spy.first().at(2).value<HeadsetPowerBean>().leftPower, 80);
    }

    // Entries are collected silently until one with isEnd arrives, which triggers a single
    // announcement and is not added to the list itself. The repeated address "11" updates the
    // connected flag of the first entry but keeps its name and position, so three entries give a
    // list of two. Clearing the list sends nothing.
    void pairListMergesByAddress()
    {
        HeadsetModel model;
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.addPairList(pairEntry(QStringLiteral("11"), false, QStringLiteral("phone")));
        model.addPairList(pairEntry(QStringLiteral("22"), false, QStringLiteral("laptop")));
        model.addPairList(pairEntry(QStringLiteral("11"), true, QStringLiteral("renamed")));
        QCOMPARE(spy.count(), 0);

        HeadsetPairListBean end;
        end.isEnd = true;
        model.addPairList(end);
        QCOMPARE(spy.count(), 1);
        // The pair list goes out without an old value, so a receiver cannot work out the
        // difference from the signal alone.
        QVERIFY(!spy.first().at(1).isValid());
        const auto list = spy.first().at(2).value<QList<HeadsetPairListBean>>();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).name, QStringLiteral("phone"));
        QVERIFY(list.at(0).connected);
        QVERIFY(!list.at(1).connected);

        model.clearPairList();
        QVERIFY(model.pairList().isEmpty());
        QCOMPARE(spy.count(), 1);
    }

    // For H28, J27 and H46 the finer modes are announced as one coarser mode: medium and auto as
    // strong, voice transparency as full transparency. DM_CLOSE passes unchanged, and H23 keeps
    // medium as it is.
    void denoiseFolding_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("announced");
        QTest::newRow("H28 medium") << int(E::H28) << int(E::DM_DENOISE_MEDIUM) << int(E::DM_DENOISE_STRONG);
        QTest::newRow("J27 auto") << int(E::J27) << int(E::DM_AUTO) << int(E::DM_DENOISE_STRONG);
        QTest::newRow("H46 voice") << int(E::H46) << int(E::DM_TRANSPARENT_VOICE) << int(E::DM_TRANSPARENT_ALL);
        QTest::newRow("H28 close") << int(E::H28) << int(E::DM_CLOSE) << int(E::DM_CLOSE);
        QTest::newRow("H23 medium") << int(E::H23) << int(E::DM_DENOISE_MEDIUM) << int(E::DM_DENOISE_MEDIUM);
    }

    // Folding affects only the announced value. denoiseMode() still returns the reported mode, so
    // after "H28 medium" the signal says strong while the model holds medium. The second, equal
    // report is silent.
    void denoiseFolding()
    {
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(int, announced);
        HeadsetModel model;
        model.setEquipmentType(E::EquipmentType(type));
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        HeadsetDenoiseModeBean bean;
        bean.denoiseMode = mode;
        model.setDenoiseStatus(bean);
        model.setDenoiseStatus(bean);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(2).toInt(), announced);
        QCOMPARE(model.denoiseMode().denoiseMode, mode);
    }

    // A default bean equals the initial setting and is no change. The third call passes a separate
    // bean with the same content, so the comparison must look at the key-to-function map for it to
    // stay silent.
    void touchSettingComparesTheMap()
    {
        HeadsetModel model;
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.setTouchSetting(HeadsetTouchSettingBean());
        model.setTouchSetting(HeadsetTouchSettingBean({{E::KEY_DOUBLE_LEFT, E::TFT_PLAY_PAUSE}}));
        model.setTouchSetting(HeadsetTouchSettingBean({{E::KEY_DOUBLE_LEFT, E::TFT_PLAY_PAUSE}}));
        QCOMPARE(announcedIds(spy), QList<int>{E::TOUCH_SETTING});
    }

    // Every announced property is first moved away from its reset value, because setters that
    // announce only changes would otherwise be missing from the list. The type comes first in this
    // setup, since power is stored only for a suitable earbud type.
    void resetOrderAndWhatItKeeps()
    {
        HeadsetModel model;
        model.setEquipmentType(E::H23);
        model.setStatus(E::SPP_CONNECTED);
        model.setMac(QStringLiteral("AABBCCDDEEFF"));
        model.setMacs(QStringLiteral("L"), QStringLiteral("R"));
        model.setSns(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"));
        HeadsetVersionBean version;
        version.leftVersion = QStringLiteral("1.0");
        model.setVersion(version);
        HeadsetPowerBean power;
        power.boxPower = 50;
        model.setPower(power);
        model.setMute(true);
        model.addPairList(pairEntry(QStringLiteral("11"), true, QStringLiteral("phone")));
        model.setGameMode(true);
        HeadsetDenoiseModeBean denoise;
        denoise.denoiseMode = E::DM_CLOSE;
        model.setDenoiseStatus(denoise);
        model.setEq(2);
        model.setTouchSetting(HeadsetTouchSettingBean({{E::KEY_TRIP_LEFT, E::TFT_SIRI}}));

        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.reset();
        // The order matters to receivers: the type changes first, so whoever handles a later
        // signal already reads the model as UNKNOW.
        QCOMPARE(announcedIds(spy),
                 (QList<int>{E::DEVICE_TYPE, E::STATUS, E::MAC, E::SN, E::HW_VERSION, E::POWER, E::MUTE,
                             E::PAIR_LIST, E::GAME_MODE, E::DENOISE_STATUS, E::EQ, E::TOUCH_SETTING}));
        QCOMPARE(spy.at(1).at(2).toInt(), 0);
        QVERIFY(spy.at(7).at(2).value<QList<HeadsetPairListBean>>().isEmpty());
        // Index 10 is EQ: the old code 2 reads as true, and the new code is 0, not the -1 of a new
        // model.
        QCOMPARE(spy.at(10).at(1).toBool(), true);
        QCOMPARE(spy.at(10).at(2).toInt(), 0);
        QCOMPARE(model.name(), QStringLiteral("Unknown device"));
        // The left and right addresses have no signal of their own, so their clearing can only be
        // seen through the getter.
        QVERIFY(model.leftMac().isEmpty());

        // A second reset announces only what always goes out.
        spy.clear();
        model.reset();
        QCOMPARE(announcedIds(spy), (QList<int>{E::PAIR_LIST, E::EQ}));
        // The first reset left the code at 0, so this time the old value reads as false.
        QCOMPARE(spy.at(1).at(1).toBool(), false);
    }

    // The whole text is compared, so the keys must come out in alphabetical order and without
    // spaces. The type is written as its enumerator name, not as a number, and the third argument
    // of setSns() appears under the plain "sn" key.
    void jsonForm()
    {
        HeadsetModel model;
        model.reset();
        QCOMPARE(model.toString(),
                 QStringLiteral("{\"headset_type\":\"UNKNOW\",\"left_mac\":\"\",\"left_sn\":\"\",\"mac\":\"\","
                                "\"right_mac\":\"\",\"right_sn\":\"\",\"sn\":\"\"}"));
        model.setEquipmentType(E::H42);
        model.setMac(QStringLiteral("AABBCCDDEEFF"));
        model.setSns(QStringLiteral("LS"), QStringLiteral("RS"), QStringLiteral("BS"));
        QVERIFY(model.toString().contains(QStringLiteral("\"headset_type\":\"H42\"")));
        QVERIFY(model.toString().contains(QStringLiteral("\"sn\":\"BS\"")));
    }
};

NERBO_TEST_MAIN(TestHeadsetModel)
#include "tst_headsetmodel.moc"
