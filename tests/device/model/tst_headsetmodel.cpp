#include "device/model/HeadsetModel.h"
#include "support/TestMain.h"

#include <QSignalSpy>

using E = EquipmentNamespace;

namespace {

QList<int> announcedIds(const QSignalSpy &spy)
{
    QList<int> ids;
    for (const QList<QVariant> &args : spy)
        ids << args.at(0).toInt();
    return ids;
}

HeadsetPairListBean pairEntry(const QString &mac, bool connected, const QString &name)
{
    HeadsetPairListBean bean;
    bean.mac = mac;
    bean.connected = connected;
    bean.name = name;
    return bean;
}

} // namespace

class TestHeadsetModel : public QObject
{
    Q_OBJECT
private slots:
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

    void freshModelKeepsEmptyNameForUnknown()
    {
        HeadsetModel model;
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.setEquipmentType(E::UNKNOW);
        QVERIFY(model.name().isEmpty());
        QVERIFY(model.showHeadImage().isNull());
        QCOMPARE(spy.count(), 0);
    }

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
        QCOMPARE(spy.at(4).at(1).toStringList(), (QStringList{QString(), QString(), QString()}));
        QCOMPARE(spy.at(4).at(2).toStringList(), (QStringList{QString(), QString(), QStringLiteral("BOX1")}));
        QCOMPARE(model.leftMac(), QStringLiteral("L"));
    }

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

    void powerNeedsEarbudModel_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("stored");
        QTest::newRow("undetermined") << int(E::UNDETERMINED) << false;
        QTest::newRow("other") << int(E::OTHER) << false;
        QTest::newRow("own earbuds") << int(E::H26) << true;
    }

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

    void touchSettingComparesTheMap()
    {
        HeadsetModel model;
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.setTouchSetting(HeadsetTouchSettingBean());
        model.setTouchSetting(HeadsetTouchSettingBean({{E::KEY_DOUBLE_LEFT, E::TFT_PLAY_PAUSE}}));
        model.setTouchSetting(HeadsetTouchSettingBean({{E::KEY_DOUBLE_LEFT, E::TFT_PLAY_PAUSE}}));
        QCOMPARE(announcedIds(spy), QList<int>{E::TOUCH_SETTING});
    }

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
        QCOMPARE(announcedIds(spy),
                 (QList<int>{E::DEVICE_TYPE, E::STATUS, E::MAC, E::SN, E::HW_VERSION, E::POWER, E::MUTE,
                             E::PAIR_LIST, E::GAME_MODE, E::DENOISE_STATUS, E::EQ, E::TOUCH_SETTING}));
        QCOMPARE(spy.at(1).at(2).toInt(), 0);
        QVERIFY(spy.at(7).at(2).value<QList<HeadsetPairListBean>>().isEmpty());
        QCOMPARE(spy.at(10).at(1).toBool(), true);
        QCOMPARE(spy.at(10).at(2).toInt(), 0);
        QCOMPARE(model.name(), QStringLiteral("Unknown device"));
        QVERIFY(model.leftMac().isEmpty());

        // A second reset announces only what always goes out.
        spy.clear();
        model.reset();
        QCOMPARE(announcedIds(spy), (QList<int>{E::PAIR_LIST, E::EQ}));
        QCOMPARE(spy.at(1).at(1).toBool(), false);
    }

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
