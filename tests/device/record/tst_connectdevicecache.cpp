/*
 * Checks how a ConnectDeviceCache record is read from JSON, written back, cleared, mapped to frame
 * and ear codes and fetched from the settings, with a short check of a default VorxInfo. In the
 * table-driven tests a _data slot fills the rows and QtTest calls the slot of the same name once
 * for each row. Records are compared through identity(), which flattens the seven texts into a
 * list, so the expected lists have to follow its order. filled() supplies the record for the round
 * trip and clear tests.
 */
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/record/ConnectDeviceCache.h"
#include "device/record/VorxInfo.h"
#include "support/TestMain.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// One empty text for each entry of identity(). A null QString equals an empty one in Qt, so this
// matches whichever of the two a record holds.
const QStringList kNoIdentity{"", "", "", "", "", "", ""};

// The seven identity texts: headsetType, macL, snL, macR, snR, mac, sn.
QStringList identity(const ConnectDeviceCache &record)
{
    return {record.headsetType, record.macL, record.snL, record.macR, record.snR, record.mac, record.sn};
}

// The seven identity texts all differ, so swapping two keys in only one of toJson() and fromJson()
// would fail the round trip. The other members give JSON something to drop and clear() something
// to reset.
ConnectDeviceCache filled()
{
    ConnectDeviceCache record;
    record.mac = QStringLiteral("112233445566");
    record.headsetType = QStringLiteral("H23");
    record.macL = QStringLiteral("l");
    record.snL = QStringLiteral("ls");
    record.macR = QStringLiteral("r");
    record.snR = QStringLiteral("rs");
    record.sn = QStringLiteral("box");
    record.leftPower = 80;
    record.leftCharging = true;
    record.rightPower = -1;
    record.boxPower = 40;
    record.boxCharging = true;
    record.flagsHigh = 1;
    record.flagsMid = 2;
    record.flagsLow = 3;
    record.leftVersion = QStringLiteral("1.0.0.1");
    record.rightVersion = QStringLiteral("1.0.0.2");
    record.boxVersion = QStringLiteral("1.0.0.3");
    record.mute = true;
    return record;
}

} // namespace

class TestConnectDeviceCache : public QObject
{
    Q_OBJECT
private slots:
    // Text that is empty, broken or not a JSON object must give an empty record, so the record
    // alone does not tell such input from an object without known keys.
    void fromJsonReadsTheIdentity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QStringList empty = kNoIdentity;

        QTest::newRow("empty text") << QString() << empty;
        QTest::newRow("not json") << QStringLiteral("{\"mac\":") << empty;
        QTest::newRow("array") << QStringLiteral("[\"mac\",\"sn\"]") << empty;
        QTest::newRow("plain text") << QStringLiteral("112233445566") << empty;
        QTest::newRow("only mac and sn")
            << QStringLiteral("{\"mac\":\"m\",\"sn\":\"s\"}") << QStringList{"", "", "", "", "", "m", "s"};
        // Only JSON strings count: the numbers 12 and 23 read as empty text, while the valid sn
        // beside them is still kept.
        QTest::newRow("number reads empty")
            << QStringLiteral("{\"mac\":12,\"sn\":\"s\",\"headsetType\":23}") << QStringList{"", "", "", "", "", "", "s"};
        QTest::newRow("own keys")
            << QStringLiteral("{\"headsetType\":\"H22\",\"macL\":\"a\",\"snL\":\"b\",\"macR\":\"c\",\"snR\":\"d\",\"mac\":\"m\",\"sn\":\"s\"}")
            << QStringList{"H22", "a", "b", "c", "d", "m", "s"};
        // Five of the values may also come under a second set of names; mac and sn are spelled the
        // same in both sets.
        QTest::newRow("earbud model keys")
            << QStringLiteral("{\"headset_type\":\"J27\",\"left_mac\":\"a\",\"left_sn\":\"b\",\"right_mac\":\"c\","
                              "\"right_sn\":\"d\",\"mac\":\"m\",\"sn\":\"s\"}")
            << QStringList{"J27", "a", "b", "c", "d", "m", "s"};
        // An own key wins only while its text is not empty: H22 beats J27, but the empty macL
        // gives way to left_mac, so the second entry is "a".
        QTest::newRow("own key wins over the model's")
            << QStringLiteral("{\"headsetType\":\"H22\",\"headset_type\":\"J27\",\"macL\":\"\",\"left_mac\":\"a\"}")
            << QStringList{"H22", "a", "", "", "", "", ""};
        QTest::newRow("nested values read empty")
            << QStringLiteral("{\"mac\":{\"x\":1},\"sn\":[\"s\"],\"left_mac\":null}") << empty;
    }

    void fromJsonReadsTheIdentity()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const ConnectDeviceCache record = ConnectDeviceCache::fromJson(text);
        QCOMPARE(identity(record), expected);
        // Nothing else comes from the text.
        ConnectDeviceCache other = record;
        for (QString *field : {&other.headsetType, &other.macL, &other.snL, &other.macR, &other.snR, &other.mac, &other.sn})
            field->clear();
        QCOMPARE(other, ConnectDeviceCache());
    }

    // The JSON form carries the identity alone, so leftPower goes in as 80 and comes back as 0.
    // The check for spaces relies on no identity text in filled() holding one.
    void toJsonRoundTrips()
    {
        const ConnectDeviceCache record = filled();
        const QString json = record.toJson();
        QVERIFY(!json.contains(QLatin1Char(' ')));
        QVERIFY(!json.contains(QLatin1Char('\n')));
        const ConnectDeviceCache back = ConnectDeviceCache::fromJson(json);
        QCOMPARE(identity(back), identity(record));
        QCOMPARE(back.leftPower, 0);
        QCOMPARE(back.leftVersion, QString());
        QCOMPARE(back.mute, false);

        const QJsonObject fresh = QJsonDocument::fromJson(ConnectDeviceCache().toJson().toUtf8()).object();
        // QJsonObject::keys() returns the names sorted, hence the alphabetical order. A default
        // record still writes all seven keys, each as an empty string and not as null.
        QCOMPARE(fresh.keys(), (QStringList{"headsetType", "mac", "macL", "macR", "sn", "snL", "snR"}));
        for (const QJsonValue &value : fresh)
            QCOMPARE(value, QJsonValue(QString()));
    }

    void clearReturnsEveryMember()
    {
        ConnectDeviceCache record = filled();
        // Guards the test itself: if filled() equalled a default record, the comparison after
        // clear() would prove nothing.
        QVERIFY(record != ConnectDeviceCache());
        record.clear();
        QCOMPARE(record, ConnectDeviceCache());
        QVERIFY(!record.mute);
    }

    // Names are matched exactly, so lower case or a leading space gives 0 for both codes. An ear
    // code of 0 does not mark an unknown name: H22, H23, H24 and L44 have it beside a non-zero
    // frame code.
    void modelCodeTables_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("frameType");
        QTest::addColumn<int>("earType");
        QTest::newRow("empty") << QString() << 0 << 0;
        QTest::newRow("H21") << "H21" << 0 << 0;
        QTest::newRow("H22") << "H22" << 2 << 0;
        QTest::newRow("H23") << "H23" << 3 << 0;
        QTest::newRow("H24") << "H24" << 4 << 0;
        QTest::newRow("H25") << "H25" << 3 << 1;
        QTest::newRow("H26") << "H26" << 3 << 1;
        QTest::newRow("H28") << "H28" << 3 << 2;
        QTest::newRow("H41") << "H41" << 3 << 1;
        QTest::newRow("J27") << "J27" << 3 << 2;
        QTest::newRow("L44") << "L44" << 4 << 0;
        QTest::newRow("H42 has no constant") << "H42" << 0 << 0;
        QTest::newRow("lower case") << "h23" << 0 << 0;
        QTest::newRow("lower case j27") << "j27" << 0 << 0;
        QTest::newRow("padded") << " H23" << 0 << 0;
        QTest::newRow("cloud default") << "0" << 0 << 0;
    }

    void modelCodeTables()
    {
        QFETCH(QString, type);
        QFETCH(int, frameType);
        QFETCH(int, earType);
        ConnectDeviceCache record;
        record.headsetType = type;
        QCOMPARE(record.headsetFrameType(), frameType);
        QCOMPARE(record.headsetEarType(), earType);
    }

    // Rows hold the last address, the text stored for a1 and the identity expected back. A missing
    // entry and one that does not parse both give an empty record.
    void lastStoredReadsEitherForm_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing stored") << QString() << QString() << kNoIdentity;
        QTest::newRow("address without entry") << "a1" << QString() << kNoIdentity;
        // The stored text comes from toJson(), so this row follows the class's own format if that
        // changes.
        QTest::newRow("own form") << "a1" << ConnectDeviceCache::fromJson(QStringLiteral(
                                                  "{\"mac\":\"a1\",\"macL\":\"l\",\"snL\":\"ls\",\"sn\":\"b\"}"))
                                                  .toJson()
                                  << QStringList{"", "l", "ls", "", "", "a1", "b"};
        QTest::newRow("earbud model form")
            << "a1" << QStringLiteral("{\"mac\":\"a1\",\"left_mac\":\"l\",\"left_sn\":\"ls\",\"right_mac\":\"r\",\"right_sn\":\"rs\",\"sn\":\"b\"}")
            << QStringList{"", "l", "ls", "r", "rs", "a1", "b"};
        QTest::newRow("foreign text") << "a1" << QStringLiteral("garbage") << kNoIdentity;
    }

    void lastStoredReadsEitherForm()
    {
        QFETCH(QString, last);
        QFETCH(QString, stored);
        QFETCH(QStringList, expected);
        VorxSetting *settings = VorxSetting::instance();
        // Both settings are written for every row, empty ones included, so a value from the row
        // before cannot leak in. The entry key is fixed to a1, the only address the table uses.
        settings->setCommonValue(QLatin1String(SettingKeys::HeadsetLastMac), last);
        settings->setCommonValue(SettingKeys::headsetJsonKey(QStringLiteral("a1")), stored);
        QCOMPARE(identity(ConnectDeviceCache::lastStored()), expected);
    }

    // Changing mute alone must make two copies unequal, so the comparison has to take mute into
    // account.
    void vorxInfoStartsEmpty()
    {
        const VorxInfo info;
        QVERIFY(info.mac.isEmpty() && info.sn.isEmpty() && info.version.isEmpty());
        QVERIFY(!info.mute);
        VorxInfo copy = info;
        copy.mute = true;
        QVERIFY(copy != info);
    }
};

NERBO_TEST_MAIN(TestConnectDeviceCache)
#include "tst_connectdevicecache.moc"
