/*
 * Drives a VorxModel through its setters and checks what it announces, what it keeps and what it
 * writes to settings. A QSignalSpy on notifyPropertyIDChanged records the announcements, and
 * announcedIds() turns them into an ordered list of property ids to compare. The settings are one
 * store shared by the tests, so init() blanks four of its keys before each test. Bound devices are
 * fed in one bean at a time and closed with an end marker, and a look-up miss is imitated by
 * emitting the model's own signal, so these tests talk to no cloud.
 */
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/model/VorxModel.h"
#include "support/TestMain.h"

#include <QSignalSpy>

using E = EquipmentNamespace;

namespace {

// Keeps the order and the repeats of the signals, so a comparison fails on a missing, an extra or
// a misplaced announcement. Arguments 1 and 2 of the signal, the old and the new value, are
// checked separately where they matter.
QList<int> announcedIds(const QSignalSpy &spy)
{
    QList<int> ids;
    for (const QList<QVariant> &args : spy)
        ids << args.at(0).toInt();
    return ids;
}

QString common(const char *key)
{
    return VorxSetting::instance()->getCommonValue(QLatin1String(key));
}

// Leaves isEnd at its default, so the bean counts as an entry and not as the end of the list. The
// raw address matters only to removePair(), hence the empty default.
VorxBindDeviceListBean bound(const QString &mac, bool connected, const QString &name, QByteArray raw = {})
{
    VorxBindDeviceListBean bean;
    bean.mac = mac;
    bean.connected = connected;
    bean.name = name;
    bean.rawMac = raw;
    return bean;
}

void endPairList(VorxModel &model)
{
    VorxBindDeviceListBean end;
    end.isEnd = true;
    model.addPairList(end);
}

} // namespace

class TestVorxModel : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row. The settings outlive a model,
    // so a serial left by an earlier test would change what emptySerialFallsBackToSettings() reads
    // at its start.
    void init()
    {
        for (const char *key : {SettingKeys::VorxLastMac, SettingKeys::VorxLastSn, SettingKeys::VorxLastVersion,
                                SettingKeys::HeadsetSppSucc})
            VorxSetting::instance()->setCommonValue(QLatin1String(key), QString());
    }

    void identityKeepsLastDongleInSettings()
    {
        VorxModel model;
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.setMac(QStringLiteral("112233445566"));
        model.setMac(QStringLiteral("112233445566"));
        model.setVersion(QStringLiteral("1.2.3"));
        model.setMac(QString());
        // Four setter calls give three announcements: the repeated address is silent, while
        // clearing it is a change. The settings still hold the address afterwards, because an
        // empty one does not overwrite it.
        QCOMPARE(announcedIds(spy), (QList<int>{E::MAC, E::HW_VERSION, E::MAC}));
        QCOMPARE(common(SettingKeys::VorxLastMac), QStringLiteral("112233445566"));
        QCOMPARE(common(SettingKeys::VorxLastVersion), QStringLiteral("1.2.3"));
    }

    void serialGivesModel_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("type");
        QTest::newRow("W35") << "W35A0001" << int(E::W35);
        QTest::newRow("W12") << "W12B0002" << int(E::W12);
        QTest::newRow("lower case") << "w35a0001" << int(E::UNKNOW);
        QTest::newRow("W11 is not recognised") << "W11C0003" << int(E::UNKNOW);
    }

    void serialGivesModel()
    {
        QFETCH(QString, serial);
        QFETCH(int, type);
        VorxModel model;
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.setSn(serial);
        QCOMPARE(int(model.equipmentType()), type);
        // A recognised serial announces SN and then DEVICE_TYPE, so W35A0001 gives two ids.
        // W11C0003 leaves the type at UNKNOW, where a new model starts, so SN stands alone.
        QList<int> expected{E::SN};
        if (type != E::UNKNOW)
            expected << E::DEVICE_TYPE;
        QCOMPARE(announcedIds(spy), expected);
    }

    void emptySerialFallsBackToSettings()
    {
        VorxModel model;
        // With the settings blanked and no serial set, the description is W12, although the type
        // itself is not known.
        QCOMPARE(model.equipmentTypeDesc(), QStringLiteral("W12"));
        model.setSn(QStringLiteral("W35X"));
        model.setSn(QString());
        // Clearing the serial resets the type, but sn() and the description still answer from the
        // last serial, W35X. Code that needs to know whether a dongle is identified now cannot
        // tell it from sn().
        QCOMPARE(model.equipmentType(), E::UNKNOW);
        QCOMPARE(model.sn(), QStringLiteral("W35X"));
        QCOMPARE(model.equipmentTypeDesc(), QStringLiteral("W35"));
    }

    void sppConnectedAlwaysWritesAnnouncesOnce()
    {
        VorxModel model;
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.setStatus(E::SPP_CONNECTED);
        // Blanking the key between the two calls shows that the second one writes again. Otherwise
        // the "1" checked below could be left over from the first call.
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::HeadsetSppSucc), QString());
        model.setStatus(E::SPP_CONNECTED);
        QCOMPARE(common(SettingKeys::HeadsetSppSucc), QStringLiteral("1"));
        QCOMPARE(announcedIds(spy), QList<int>{E::STATUS});
    }

    void plugOutEndsRecordingBeforeStatus()
    {
        VorxModel model;
        model.setStatus(E::OPENED);
        model.setSn(QStringLiteral("W35Q"));
        model.connectDevice()->setEquipmentType(E::H23);
        model.setRecordStatus(E::RS_CONTINUE_SCENE);
        model.setShortType(3);
        // Both spies start after the set-up, so they hold nothing but what the unplugging
        // announces.
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        QSignalSpy earbuds(model.connectDevice(), &EquipmentModel::notifyPropertyIDChanged);

        model.setStatus(E::PLUGOUT);
        // The order is part of the contract: STATUS comes last, so a listener that reacts to the
        // unplugging has already been told that the recording ended and the serial is gone.
        QCOMPARE(announcedIds(spy), (QList<int>{E::DEVICE_TYPE, E::SN, E::MUSIC_REG, E::RECORD_STATUS, E::STATUS}));
        QCOMPARE(spy.at(3).at(1).toInt(), int(E::RS_CONTINUE_SCENE));
        QCOMPARE(spy.at(3).at(2).toInt(), int(E::RS_IDLE));
        QVERIFY(announcedIds(earbuds).contains(E::DEVICE_TYPE));
        QCOMPARE(model.connectDevice()->equipmentType(), E::UNKNOW);
        // The short type is not part of the reset, and the description still follows the last
        // serial.
        QCOMPARE(model.shortType(), 3);
        QCOMPARE(model.equipmentTypeDesc(), QStringLiteral("W35"));
    }

    void plugInResetsButKeepsRecordStatus()
    {
        VorxModel model;
        model.setRecordStatus(E::RS_WAIT_CALL);
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.setStatus(E::PLUGIN);
        QCOMPARE(announcedIds(spy), (QList<int>{E::MUSIC_REG, E::STATUS}));
        // Unlike unplugging, plugging in leaves a record status of RS_WAIT_CALL in place and
        // announces no RECORD_STATUS.
        QCOMPARE(model.recordStatus(), E::RS_WAIT_CALL);
    }

    void announcementRules()
    {
        VorxModel model;
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.setRecordStatus(E::RS_CAPTION, false);
        model.setRecordStatus(E::RS_CAPTION);
        model.setAudioInput(true, QStringLiteral("Mic"));
        model.setAudioInput(true, QStringLiteral("Mic"));
        model.setShortType(1);
        model.setCanRecordEnable(false);
        model.switchLight(true);
        model.setBroadcast(false);
        model.setCallRecordEnable(true);
        model.setMute(false);
        // Ten calls give six announcements. The record status is silent first because of the false
        // flag and then because the value repeats. The audio input is announced even when
        // repeated, and setBroadcast(false) and setMute(false) add nothing on a new model.
        QCOMPARE(announcedIds(spy), (QList<int>{E::AUDIO_INPUT, E::AUDIO_INPUT, E::SHORT_TYPE, E::RECORD_ENABLE,
                                                E::LIGHT, E::CALL_RECORD_ENABLE}));
        // An audio input announcement carries the same value as old and new, so a listener cannot
        // detect a change by comparing them. CALL_RECORD_ENABLE, at index 5, has no old value at
        // all.
        QCOMPARE(spy.at(0).at(1), spy.at(0).at(2));
        QVERIFY(!spy.at(5).at(1).isValid());
        QCOMPARE(model.recordStatus(), E::RS_CAPTION);
        QCOMPARE(model.audioInputName(), QStringLiteral("Mic"));
    }

    void musicRegStopsPlayingSilently()
    {
        VorxModel model;
        model.setMusicStatus(true);
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.setMusicReg(false);
        QCOMPARE(announcedIds(spy), QList<int>{E::MUSIC_REG});
        // Playing stops without an id of its own, so a listener has to read playing() again when
        // MUSIC_REG arrives.
        QVERIFY(!model.playing());
    }

    void pairListOrder()
    {
        VorxModel model;
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        endPairList(model);
        // An end marker with no entries before it still announces a list, an empty one.
        QCOMPARE(spy.count(), 1);
        QVERIFY(spy.first().at(2).value<QList<VorxBindDeviceListBean>>().isEmpty());

        const QStringList macs{"A", "B", "C", "D", "E"};
        const bool connected[] = {false, true, false, true, false};
        for (int i = 0; i < macs.size(); ++i)
            model.addPairList(bound(macs.at(i), connected[i], QStringLiteral("dev")));
        // A repeated address is ignored, not merged. Had this bean replaced the first A, A would
        // count as connected and move ahead of C and E with B and D.
        model.addPairList(bound(QStringLiteral("A"), true, QStringLiteral("dup")));
        endPairList(model);
        QStringList order;
        for (const VorxBindDeviceListBean &bean : spy.last().at(2).value<QList<VorxBindDeviceListBean>>())
            order << bean.mac;
        QCOMPARE(order, (QStringList{"B", "D", "A", "C", "E"}));
    }

    // Long enough that an unstable sort or partition would reorder entries.
    void longPairListKeepsReceivedOrder()
    {
        VorxModel model;
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        QStringList connectedFirst;
        QStringList others;
        for (int i = 0; i < 40; ++i) {
            const QString mac = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            // Connected are those with i % 5 equal to 0 or 3, such as 0, 3, 5 and 8. That is 16 of
            // 40, spread among the others, so both groups have an order to lose.
            const bool connected = (i * 7) % 5 < 2;
            (connected ? connectedFirst : others) << mac;
            model.addPairList(bound(mac, connected, QStringLiteral("dev")));
        }
        endPairList(model);
        QStringList order;
        for (const VorxBindDeviceListBean &bean : spy.last().at(2).value<QList<VorxBindDeviceListBean>>())
            order << bean.mac;
        QCOMPARE(order, connectedFirst + others);
    }

    void removePairByRawAddress()
    {
        VorxModel model;
        const QByteArray raw = QByteArray::fromHex("112233445566");
        model.addPairList(bound(QStringLiteral("X"), false, QStringLiteral("one"), QByteArray::fromHex("AAAAAAAAAAAA")));
        model.addPairList(bound(QStringLiteral("Y"), true, QStringLiteral("two"), raw));
        // No entry has this raw address, so the list stays at two. The texts X and Y are unrelated
        // to the raw bytes, which shows that removal matches on rawMac.
        model.removePair(QByteArray::fromHex("000000000000"));
        QCOMPARE(model.pairList().size(), 2);
        model.removePair(raw);
        QCOMPARE(model.pairList().size(), 1);
        QCOMPARE(model.pairList().first().mac, QStringLiteral("X"));
    }

    void queryMissFallsBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("neterr");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("earbudType");
        // For earbuds taken as the maker's own, the status carries the failure and the type does
        // not become OTHER. That needs both a matching name and a connected device, as the last
        // two rows show.
        QTest::newRow("own earbuds, no stock") << "nerbo Piri" << true << false << int(E::SPP_NO_STOCK) << 0;
        QTest::newRow("own earbuds, network") << "nerbo Piri" << true << true << int(E::SPP_NET_ERR) << 0;
        QTest::newRow("own earbuds not connected") << "nerbo Piri" << false << false << int(E::OPENED)
                                                   << int(E::OTHER);
        QTest::newRow("name is case-sensitive") << "Nerbo" << true << false << int(E::OPENED) << int(E::OTHER);
    }

    void queryMissFallsBack()
    {
        QFETCH(QString, name);
        QFETCH(bool, connected);
        QFETCH(bool, neterr);
        QFETCH(int, status);
        QFETCH(int, earbudType);
        VorxModel model;
        model.setStatus(E::OPENED);
        model.addPairList(bound(QStringLiteral("AA"), connected, name));
        // The model handles its own signal during the emit, so the results can be read at once.
        // The flag picks the status: false gives SPP_NO_STOCK and true gives SPP_NET_ERR.
        emit model.vorxBindDeviceHeadsetQuery(QStringLiteral("A0B1C2D3E4F5"), neterr);
        QCOMPARE(int(model.status()), status);
        QCOMPARE(int(model.connectDevice()->equipmentType()), earbudType);
    }

    void queryMissUsesCacheOfSameAddress()
    {
        const QString mac = QStringLiteral("0A1B2C3D4E5F");
        VorxSetting::instance()->setCommonValue(
            SettingKeys::headsetJsonKey(mac),
            QStringLiteral("{\"headset_type\":\"H26\",\"left_mac\":\"L1\",\"left_sn\":\"LS\",\"mac\":\"%1\","
                           "\"right_mac\":\"R1\",\"right_sn\":\"RS\",\"sn\":\"BS\"}")
                .arg(mac));
        VorxModel model;
        model.setStatus(E::OPENED);
        // Without a cache hit this connected device would turn the status into SPP_NO_STOCK. That
        // it stays OPENED shows that the cache is asked before the name.
        model.addPairList(bound(QStringLiteral("AA"), true, QStringLiteral("nerbo")));
        emit model.vorxBindDeviceHeadsetQuery(mac, false);
        QCOMPARE(model.status(), E::OPENED);
        HeadsetModel *earbuds = model.connectDevice();
        QCOMPARE(earbuds->equipmentType(), E::H26);
        QCOMPARE(earbuds->leftMac(), QStringLiteral("L1"));
        QCOMPARE(earbuds->boxSn(), QStringLiteral("BS"));

        // An entry kept under another address is ignored.
        const QString other = QStringLiteral("FFFFFFFFFFFF");
        // The key names one address and the text inside another. Both have to agree for a hit, so
        // the earbuds end as OTHER.
        VorxSetting::instance()->setCommonValue(SettingKeys::headsetJsonKey(other),
                                                QStringLiteral("{\"headset_type\":\"H26\",\"mac\":\"%1\"}").arg(mac));
        VorxModel second;
        emit second.vorxBindDeviceHeadsetQuery(other, false);
        QCOMPARE(second.connectDevice()->equipmentType(), E::OTHER);
    }
};

NERBO_TEST_MAIN(TestVorxModel)
#include "tst_vorxmodel.moc"
