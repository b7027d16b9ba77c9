/*
 * Checks how JSON replies fill the beans for bound devices, firmware versions and prompt tones.
 * BeanFixture::parsed starts from a new bean, while BeanFixture::fill parses into an existing one,
 * which shows what a reply overwrites and what it leaves alone. The tests share no bean, and the
 * two table-driven ones get their rows from the matching _data slots.
 */
#include "BeanFixture.h"

#include "cloud/entity/device/BindDeviceInfoListBean.h"
#include "cloud/entity/device/PromptToneBean.h"
#include "cloud/entity/device/VorxNewVersionBean.h"
#include "cloud/entity/device/VorxUpdateBean.h"
#include "support/TestMain.h"

// Device, version and prompt-tone replies.
class TestDeviceBeans : public QObject
{
    Q_OBJECT

private slots:
    void headsetTypeDefaultOnlyUntilParsed();
    void deviceListTakesKeysAsAddresses();
    void deviceListEmptyResultKeepsList();
    void newVersion_data();
    void newVersion();
    void updateHasVersion_data();
    void updateHasVersion();
    void promptTones();
};

// The default "0" lasts only until the first parse. A reply without headset_type overwrites it
// with empty text, so "0" and empty are two different states.
void TestDeviceBeans::headsetTypeDefaultOnlyUntilParsed()
{
    BindDeviceInfoBean bean;
    QCOMPARE(bean.headset_type, QStringLiteral("0"));
    BeanFixture::fill(bean, R"({"sn":"S1"})");
    QVERIFY(bean.headset_type.isEmpty());
    QCOMPARE(bean.sn, QStringLiteral("S1"));
}

// The keys of the reply are the device addresses. A key wins over a mac inside its value, and a
// value that is no object, such as 42, still yields a device that has just its address.
void TestDeviceBeans::deviceListTakesKeysAsAddresses()
{
    const BindDeviceInfoListBean bean = BeanFixture::parsed<BindDeviceInfoListBean>(
        R"({"BB:02":{},"AA:01":{"mac":"ignored","sn":"CASE1","headset_type":"7","left_sn":"L1"},"CC:03":42})");
    QVERIFY(bean.hasDevices);
    QCOMPARE(bean.list.size(), 3);

    // AA:01 comes first although the reply starts with BB:02, because QJsonObject keeps its keys
    // sorted.
    QCOMPARE(bean.list.at(0).mac, QStringLiteral("AA:01"));
    QCOMPARE(bean.list.at(0).sn, QStringLiteral("CASE1"));
    QCOMPARE(bean.list.at(0).headset_type, QStringLiteral("7"));
    QCOMPARE(bean.list.at(0).left_sn, QStringLiteral("L1"));

    for (int i : {1, 2}) {
        const BindDeviceInfoBean &device = bean.list.at(i);
        QCOMPARE(device.mac, i == 1 ? QStringLiteral("BB:02") : QStringLiteral("CC:03"));
        // The joined text is empty only if all six fields are. headset_type is among them, so its
        // default "0" must be gone here too. On failure the comma-separated form shows which
        // position was filled.
        const QStringList others{device.headset_type, device.left_mac, device.left_sn, device.right_mac,
                                 device.right_sn, device.sn};
        QVERIFY2(others.join(QString()).isEmpty(), qPrintable(others.join(QLatin1Char(','))));
    }
}

// An empty reply resets hasDevices but leaves the devices of the reply before. The list alone
// therefore does not tell whether the latest reply had any; hasDevices does.
void TestDeviceBeans::deviceListEmptyResultKeepsList()
{
    BindDeviceInfoListBean bean;
    BeanFixture::fill(bean, R"({"AA:01":{"sn":"S"}})");
    BeanFixture::fill(bean, "{}");
    QVERIFY(!bean.hasDevices);
    QCOMPARE(bean.list.size(), 1);
    QCOMPARE(bean.list.first().sn, QStringLiteral("S"));
}

// The number 2 counts as an update; 0, a missing key and the boolean true do not. The rows also
// vary the shape of box: an object, an empty object, an array and a text.
void TestDeviceBeans::newVersion_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("update");

    QTest::newRow("2") << QByteArray(R"({"update":2,"box":{"version":"1.2","files":[{"url":"u","md5":null}]}})")
                       << true;
    QTest::newRow("0") << QByteArray(R"({"update":0,"box":{}})") << false;
    QTest::newRow("missing") << QByteArray(R"({"box":[]})") << false;
    QTest::newRow("true is no number") << QByteArray(R"({"update":true,"box":"text"})") << false;
}

void TestDeviceBeans::newVersion()
{
    QFETCH(QByteArray, result);
    const VorxNewVersionBean bean = BeanFixture::parsed<VorxNewVersionBean>(result);
    QTEST(bean.update, "update");
    // box is kept as the JSON value that arrived, whatever its type, so it is compared with the
    // value read straight from the reply.
    QCOMPARE(bean.box, BeanFixture::object(result).value(QLatin1String("box")));
}

// Only a non-empty version text counts. A url does not make up for an empty version, and the
// number 2 is not converted to text.
void TestDeviceBeans::updateHasVersion_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("hasVersion");

    QTest::newRow("version") << QByteArray(R"({"version":"2.1.0","url":"https://d/x.deb"})") << true;
    QTest::newRow("empty version, url set") << QByteArray(R"({"version":"","url":"https://d/x.deb"})") << false;
    QTest::newRow("numeric version") << QByteArray(R"({"version":2})") << false;
    QTest::newRow("empty result") << QByteArray("{}") << false;
}

void TestDeviceBeans::updateHasVersion()
{
    QFETCH(QByteArray, result);
    QTEST(BeanFixture::parsed<VorxUpdateBean>(result).hasVersion(), "hasVersion");
}

// An entry that is no object stays in the list as a default tone, so positions still match the
// reply. The text "4" is not converted and gives prompt_id 0.
void TestDeviceBeans::promptTones()
{
    const PromptToneBean bean = BeanFixture::parsed<PromptToneBean>(
        R"({"info_list":[{"cn_name":"叮","en_name":"Ding","prompt_id":3,"url":"https://t/1.mp3"},
                          "not an object",{"prompt_id":"4"}]})");
    QCOMPARE(bean.info_list.size(), 3);
    QCOMPARE(bean.info_list.at(0).cn_name, QStringLiteral("叮"));
    QCOMPARE(bean.info_list.at(0).prompt_id, 3);
    QVERIFY(bean.info_list.at(1).en_name.isEmpty());
    QCOMPARE(bean.info_list.at(1).prompt_id, 0);
    QCOMPARE(bean.info_list.at(2).prompt_id, 0);

    const QString text = bean.toString();
    // Three tones must give three headings and three line breaks; the check after these ties a
    // break to the end of the first tone's own text.
    QCOMPARE(text.count(QLatin1String("PromptInfo {")), 3);
    QCOMPARE(text.count(QLatin1Char('\n')), 3);
    QVERIFY(text.contains(bean.info_list.at(0).toString() + QLatin1Char('\n')));
    QVERIFY(text.contains(QLatin1String("https://t/1.mp3")));

    QVERIFY(BeanFixture::parsed<PromptToneBean>("{}").info_list.isEmpty());
}

NERBO_TEST_MAIN(TestDeviceBeans)
#include "tst_devicebeans.moc"
