/*
 * Checks which earbud entries reach "headset_info" in the request base parameters. The tests write
 * the stored settings, build a model and a DeviceParamSource on it, register the source with
 * HttpService and read the entries back as text lines. The registration is process-wide and points
 * at a local object, so it is withdrawn before the comparison.
 */
#include "cloud/http/HttpService.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/DeviceParamSource.h"
#include "device/model/VorxModel.h"
#include "support/TestMain.h"

#include <QJsonArray>

namespace {

// The earbud entries of the request base parameters as "type sn mac" lines.
QStringList earbudEntries()
{
    QStringList lines;
    const QJsonArray devices = HttpService::instance()->baseParam().value(QLatin1String("headset_info")).toArray();
    for (const QJsonValue &device : devices) {
        const QJsonObject entry = device.toObject();
        const QString type = entry.value(QLatin1String("type")).toString();
        // What remains after the "vorx" entry and empty objects are skipped is taken as an earbud
        // or box entry.
        if (type == QLatin1String("vorx") || entry.isEmpty())
            continue;
        // A missing field becomes empty text, which is why a box without an address reads "box b "
        // with a trailing space.
        lines << QStringLiteral("%1 %2 %3").arg(type, entry.value(QLatin1String("sn")).toString(),
                                                entry.value(QLatin1String("mac")).toString());
    }
    return lines;
}

} // namespace

// The earbuds in the request base parameters: the connected ones from the earbud model,
// otherwise the last ones stored under "headset_last_mac" and its "json" entry.
class TestDeviceParamSource : public QObject
{
    Q_OBJECT
private slots:
    void lastEarbudsWithoutConnectedOnes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("entries");
        const QStringList all{"ear_left ls l", "ear_right rs r", "box b "};
        QTest::newRow("nothing stored") << QString() << QStringList{};
        QTest::newRow("second controller's form")
            << QStringLiteral("{\"mac\":\"a1\",\"macL\":\"l\",\"snL\":\"ls\",\"macR\":\"r\",\"snR\":\"rs\",\"sn\":\"b\"}")
            << all;
        QTest::newRow("earbud model's form")
            << QStringLiteral("{\"mac\":\"a1\",\"left_mac\":\"l\",\"left_sn\":\"ls\",\"right_mac\":\"r\","
                              "\"right_sn\":\"rs\",\"sn\":\"b\",\"headset_type\":\"H23\"}")
            << all;
        // An address without a serial gives no entry: the left side is dropped although "macL" is
        // there, and without "sn" there is no box line.
        QTest::newRow("left serial missing")
            << QStringLiteral("{\"mac\":\"a1\",\"macL\":\"l\",\"macR\":\"r\",\"snR\":\"rs\"}") << QStringList{"ear_right rs r"};
        QTest::newRow("foreign text") << QStringLiteral("[1,2]") << QStringList{};
    }

    void lastEarbudsWithoutConnectedOnes()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, entries);
        VorxSetting *settings = VorxSetting::instance();
        settings->setCommonValue(QLatin1String(SettingKeys::HeadsetLastMac), QStringLiteral("a1"));
        // Settings outlast a data row, so the same key is overwritten each time, with an empty
        // text for "nothing stored".
        settings->setCommonValue(SettingKeys::headsetJsonKey(QStringLiteral("a1")), stored);
        VorxModel model;
        DeviceParamSource source(&model);
        HttpService::setBaseParamSource(&source);
        const QStringList found = earbudEntries();
        // QCOMPARE leaves the function when it fails; clearing the source after it could leave
        // HttpService with a pointer to a destroyed object.
        HttpService::setBaseParamSource(nullptr);
        QCOMPARE(found, entries);
    }

    void connectedEarbudsComeFromTheModel()
    {
        VorxSetting *settings = VorxSetting::instance();
        settings->setCommonValue(QLatin1String(SettingKeys::HeadsetLastMac), QStringLiteral("a1"));
        // The stored left earbud is complete on purpose: falling back to it would give "ear_left
        // ls l" and fail the comparison.
        settings->setCommonValue(SettingKeys::headsetJsonKey(QStringLiteral("a1")),
                                 QStringLiteral("{\"mac\":\"a1\",\"macL\":\"l\",\"snL\":\"ls\"}"));
        VorxModel model;
        model.connectDevice()->setMac(QStringLiteral("c1"));
        DeviceParamSource source(&model);
        HttpService::setBaseParamSource(&source);
        const QStringList found = earbudEntries();
        HttpService::setBaseParamSource(nullptr);
        // The connected earbuds have no serials yet, so none is listed, and the stored ones are not used.
        QCOMPARE(found, QStringList());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below.
NERBO_TEST_MAIN(TestDeviceParamSource)
#include "tst_deviceparamsource.moc"
