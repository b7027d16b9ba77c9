/*
 * Drives the controller's command slots against a simulated dongle and a scripted cloud, and
 * compares what each slot sends out. One table gives a slot call, the earbud model set beforehand,
 * the exact 64-byte frame expected and a piece of the log line. Its rows and the firmware query
 * share one opened controller, built on first use, so each test sets the state it needs. The pair
 * list test needs a controller that is not opened and therefore releases the shared one first. The
 * firmware query checks the request sent, the cases that send none, and the text left in the
 * settings.
 */
#include "ControllerFixture.h"

#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/protocol/CommandIdNamespace.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

using E = EquipmentNamespace;
using namespace CommandIdNamespace;

using Action = std::function<void(VorxManager &)>;
// Qt Test stores table values by metatype, so addColumn<Action> and QFETCH(Action, ...) need the
// std::function declared as one.
Q_DECLARE_METATYPE(Action)

namespace {

// The same path is used to script the reply and to count the requests, so both always speak of one
// endpoint.
const QString kVersionPath = QStringLiteral("clientbizservice/upgrade/hardware/config");
const QByteArray kAddress = QByteArray("\xAA\xBB\xCC\xDD\xEE\xFF", 6);

// Builds a full 64-byte report from its leading bytes. fromHex skips characters that are not hex
// digits, so the literals may hold spaces between fields. The input must not exceed 64 bytes;
// "5560031b" gives 4 bytes followed by 60 zeros.
QByteArray frame(const char *hex)
{
    QByteArray out = QByteArray::fromHex(hex);
    out.append(QByteArray(64 - out.size(), '\0'));
    return out;
}

// Reads back the setting that the firmware query fills, so a test can tell a new text from the one
// it seeded.
QString storedFirmware()
{
    return VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::UpdateProgressDownLoadUrl));
}

} // namespace

class TestVorxManagerCommands : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    // Empty until opened() is first called and again after releaseOpened(), so a later test that
    // calls opened() gets a newly built controller.
    std::unique_ptr<ControllerFixture> m_fixture;

    // One opened dongle with H23 earbuds for every row.
    ControllerFixture &opened()
    {
        // Plugging in and reading out happens once; later rows reuse the result, including any
        // model state an earlier row left behind.
        if (!m_fixture) {
            m_fixture = std::make_unique<ControllerFixture>();
            // QVERIFY returns from the function without a value, which a function returning a
            // reference cannot do, hence qFatal.
            if (!m_fixture->plugInAndReadOut(true))
                qFatal("the simulated dongle did not open");
            // The type arrives with the cloud's reply, after the read-out, so the event loop runs
            // for up to 5 seconds until it is H23.
            if (!QTest::qWaitFor([this] { return m_fixture->model().connectDevice()->equipmentType() == E::H23; }, 5000))
                qFatal("the test cloud did not name the earbuds");
        }
        return *m_fixture;
    }

    // The bus holds one controller's dongle at a time.
    void releaseOpened()
    {
        // finish() must return an empty list before the controller is destroyed. With no
        // controller built this does nothing.
        if (m_fixture)
            QCOMPARE(m_fixture->finish(), QStringList());
        m_fixture.reset();
    }

private slots:
    void initTestCase()
    {
        // The cloud runs and is scripted before opened() builds a controller, because opened()
        // waits for the cloud to name the earbuds.
        QVERIFY(m_cloud.startAsBuiltIn());
        ControllerFixture::scriptCloud(m_cloud);
    }
    // Qt Test calls this after each row, so a row's cloud traffic is settled before the next one
    // starts counting requests.
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void cleanupTestCase()
    {
        releaseOpened();
    }

    // Qt Test pairs this table with the slot of the same name without "_data". A new command needs
    // only a row here.
    void eachSlotWritesItsFrame_data()
    {
        QTest::addColumn<int>("earbuds");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QByteArray>("expected"); // empty: nothing is written
        QTest::addColumn<QString>("line");

        const int h23 = E::H23;
        // An empty hex string becomes an empty expected value, which the test reads as "no frame
        // written". An omitted line leaves the log unchecked.
        const auto row = [](const char *name, int earbuds, Action action, const char *hex, const char *line = "") {
            QTest::newRow(name) << earbuds << action << (*hex ? frame(hex) : QByteArray()) << QString::fromUtf8(line);
        };
        // Dongle commands: 55 60 length id attributes.
        row("setMute true", h23, [](VorxManager &m) { m.setMute(true); }, "5560061a020101", "mute=1");
        // The length counts the bytes after the leading 55: here 60 06 1a 02 01 00, so 06. The
        // attribute is 02 01 00: two bytes follow, id 1 and value 0.
        row("setMute false", h23, [](VorxManager &m) { m.setMute(false); }, "5560061a020100", "mute=0");
        row("getMute", h23, [](VorxManager &m) { m.getMute(); }, "5560031b");
        row("inquireShortPress", h23, [](VorxManager &m) { m.inquireShortPress(); }, "55600322");
        row("setShortPress", h23, [](VorxManager &m) { m.setShortPress(5); }, "556006230201 05", "type=5");
        // The slot has no frame to build, so the log line is the only sign that it ran.
        row("reportShortPress builds nothing", h23, [](VorxManager &m) { m.reportShortPress(); }, "",
            "hid send nothing cm = CID_REPORT_SHORTPRESS");
        row("startBroadcastConnect sends true", h23, [](VorxManager &m) { m.startBroadcastConnect(); },
            "55600625020101");
        row("stopBroadcastConnect", h23, [](VorxManager &m) { m.stopBroadcastConnect(); }, "55600326");
        row("queryBroadcastStatus", h23, [](VorxManager &m) { m.queryBroadcastStatus(); }, "55600328");
        row("queryLight", h23, [](VorxManager &m) { m.queryLight(); }, "5560032b");
        // The attribute starts with 00 here, where the other dongle commands carry the count of
        // bytes that follow.
        row("setLight on", h23, [](VorxManager &m) { m.setLight(1); }, "5560062c000101", "open=1");
        row("setLight off", h23, [](VorxManager &m) { m.setLight(0); }, "5560062c000100", "open=0");
        row("pairList", h23, [](VorxManager &m) { m.pairList(); }, "5560030a");
        // The attribute length 07 is the id byte plus six address bytes, sent in the order given.
        // The frame length is 0b, 11 bytes after the 55.
        row("deletePair", h23, [](VorxManager &m) { m.deletePair(QByteArray("\xAA\xBB\xCC\xDD\xEE\xFF", 6)); },
            "55600b0c0701aabbccddeeff", "deletePair aabbccddeeff");
        row("connectPair", h23, [](VorxManager &m) { m.connectPair(QByteArray("\xAA\xBB\xCC\xDD\xEE\xFF", 6)); },
            "55600b0d0701aabbccddeeff", "connectPair aabbccddeeff");
        row("startCallRecord", h23, [](VorxManager &m) { m.startCallRecord(); }, "55600311");
        row("stopCallRecord", h23, [](VorxManager &m) { m.stopCallRecord(); }, "55600312");
        row("startCaptionsRecord", h23, [](VorxManager &m) { m.startCaptionsRecord(); }, "55600314");
        row("stopCaptionsRecord", h23, [](VorxManager &m) { m.stopCaptionsRecord(); }, "55600315");
        row("startSceneRecord", h23, [](VorxManager &m) { m.startSceneRecord(); }, "55600320");
        row("stopSceneRecord", h23, [](VorxManager &m) { m.stopSceneRecord(); }, "55600321");
        // One command id serves both cases; the value 01 stands for a call and 00 for captions.
        row("lockAndSetCallStatus call", h23, [](VorxManager &m) { m.lockAndSetCallStatus(true); }, "5560061d020101");
        row("lockAndSetCallStatus caption", h23, [](VorxManager &m) { m.lockAndSetCallStatus(false); },
            "5560061d020100");
        row("unlock", h23, [](VorxManager &m) { m.unlock(); }, "5560031e");
        row("musicRegister on", h23, [](VorxManager &m) { m.musicRegister(true); }, "55600618020101", "reg=1");
        // Off is sent as 02, not 00, although the log line still says reg=0.
        row("musicRegister off", h23, [](VorxManager &m) { m.musicRegister(false); }, "55600618020102", "reg=0");

        // Earbud commands relayed in family 3's layout: 55 61 length 55 length id attributes.
        row("setHeadsetMute true", h23, [](VorxManager &m) { m.setHeadsetMute(true); }, "55610455045406", "mute=1");
        // The state is in the command id itself, 5406 for on and 5407 for off, so no attribute
        // follows.
        row("setHeadsetMute false", h23, [](VorxManager &m) { m.setHeadsetMute(false); }, "55610455045407", "mute=0");
        row("getHeadsetInfo", h23, [](VorxManager &m) { m.getHeadsetInfo(); }, "55610455045505");
        // Both length bytes count from the second 55 onwards: 55 07 55 00 02 01 07 is seven bytes,
        // so both are 07.
        row("getHeadsetSn sends 0x5500", h23, [](VorxManager &m) { m.getHeadsetSn(); }, "55610755075500020107");
        row("getHeadsetVersion sends 0x550B", h23, [](VorxManager &m) { m.getHeadsetVersion(); }, "5561045504550b");
        row("getHeadsetDenoise", h23, [](VorxManager &m) { m.getHeadsetDenoise(); }, "5561045504 5a54");
        row("setHeadsetDenoise", h23, [](VorxManager &m) { m.setHeadsetDenoise(3); }, "5561075507 5a53 020103",
            "setHeadsetDenoise=3");
        row("getHeadsetEQ", h23, [](VorxManager &m) { m.getHeadsetEQ(); }, "5561065506 5a69 01f0");
        row("setHeadsetEQ", h23, [](VorxManager &m) { m.setHeadsetEQ(3); }, "5561075507 5a68 02f003");
        row("getHeadsetGameMode", h23, [](VorxManager &m) { m.getHeadsetGameMode(); }, "5561045504 5a6b");
        // Two attributes follow the id, 02 01 03 and 02 02 1e, which brings the length to 0a.
        row("setHeadsetGameMode", h23, [](VorxManager &m) { m.setHeadsetGameMode(true); },
            "55610a550a 5a6a 020103 02021e");
        // The touch query depends on the earbud model: the rows from here on give H23, H22 and H24
        // a frame of their own and expect silence for the remaining types.
        row("getHeadsetTouch H23", h23, [](VorxManager &m) { m.getHeadsetTouch(); }, "5561045504 5a84");
        // H22 gets another inner layout, starting with ff 01 instead of the second 55. The outer
        // length 08 still counts the bytes after it.
        row("getHeadsetTouch H22", E::H22, [](VorxManager &m) { m.getHeadsetTouch(); }, "556108ff01000000 0f 5501");
        row("getHeadsetTouch 104", E::H24, [](VorxManager &m) { m.getHeadsetTouch(); }, "5561045504 5a92");
        row("getHeadsetTouch H21", E::H21, [](VorxManager &m) { m.getHeadsetTouch(); }, "");
        row("getHeadsetTouch UNKNOW", E::UNKNOW, [](VorxManager &m) { m.getHeadsetTouch(); }, "");
        row("getHeadsetTouch UNDETERMINED", E::UNDETERMINED, [](VorxManager &m) { m.getHeadsetTouch(); }, "");
        row("getHeadsetTouch OTHER", E::OTHER, [](VorxManager &m) { m.getHeadsetTouch(); }, "");
        row("getHeadsetTouchTriple", h23, [](VorxManager &m) { m.getHeadsetTouchTriple(); }, "5561045504 5a84");
        row("setHeadsetTouch", E::H24, [](VorxManager &m) { m.setHeadsetTouch(3, 9); }, "5561075507 5a91 020309",
            "att=3,code=9");
        row("getHeadsetPairList", h23, [](VorxManager &m) { m.getHeadsetPairList(); }, "5561045504 5a11");
        row("newHeadsetPair", h23, [](VorxManager &m) { m.newHeadsetPair(); }, "5561045504 5a02");
        // Connect, delete and disconnect share the id 5a12. The attribute id tells them apart: 02
        // connects, 03 deletes and 01 disconnects.
        row("connectHeadsetPair", h23,
            [](VorxManager &m) { m.connectHeadsetPair(QByteArray("\xAA\xBB\xCC\xDD\xEE\xFF", 6)); },
            "55610c550c 5a12 0702aabbccddeeff", "connectHeadsetPair aabbccddeeff");
        row("deleteHeadsetPair", h23,
            [](VorxManager &m) { m.deleteHeadsetPair(QByteArray("\xAA\xBB\xCC\xDD\xEE\xFF", 6)); },
            "55610c550c 5a12 0703aabbccddeeff");
        row("disconnectHeadsetPair", h23,
            [](VorxManager &m) { m.disconnectHeadsetPair(QByteArray("\xAA\xBB\xCC\xDD\xEE\xFF", 6)); },
            "55610c550c 5a12 0701aabbccddeeff");
    }

    void eachSlotWritesItsFrame()
    {
        QFETCH(int, earbuds);
        QFETCH(Action, action);
        QFETCH(QByteArray, expected);
        QFETCH(QString, line);
        ControllerFixture &fixture = opened();
        // Set for every row, because the shared model still has the type of the row before.
        fixture.model().connectDevice()->setEquipmentType(E::EquipmentType(earbuds));
        // Lets frames set off by the type change go out before the count is taken, so they are not
        // charged to the action.
        QTest::qWait(20);
        const int before = fixture.dongle()->frames().size();
        LogCapture log;

        action(fixture.manager());

        // Read straight after the call with no event loop in between, so the slot has to write
        // before it returns.
        const QList<QByteArray> written = fixture.dongle()->frames().mid(before);
        if (expected.isEmpty()) {
            QCOMPARE(written.size(), 0);
        } else {
            QCOMPARE(written.size(), 1);
            QCOMPARE(written.first().toHex(' '), expected.toHex(' '));
        }
        if (!line.isEmpty())
            QVERIFY2(log.contains(line), qPrintable(log.messages().join(QLatin1Char('\n'))));
    }

    void pairOperationsEmptyTheLocalListsFirst()
    {
        // Not opened: every command is dropped, the local lists are emptied all the same.
        releaseOpened();
        // A controller with no dongle plugged in, local to this test.
        ControllerFixture fixture;
        LogCapture log;
        HeadsetModel *earbuds = fixture.model().connectDevice();
        HeadsetPairListBean entry;
        entry.name = QStringLiteral("pc");
        earbuds->addPairList(entry);
        QCOMPARE(earbuds->pairList().size(), 1);
        fixture.manager().connectHeadsetPair(kAddress);
        QVERIFY(earbuds->pairList().isEmpty());
        QVERIFY(log.contains(QStringLiteral("hid send plugout cm = CID_HEADSET_PAIR_LIST_OP")));

        // rawMac holds the address bytes and mac the same bytes reversed as text: aa..ff becomes
        // ffeeddccbbaa.
        VorxBindDeviceListBean bound;
        bound.rawMac = kAddress;
        bound.mac = QStringLiteral("ffeeddccbbaa");
        fixture.model().addPairList(bound);
        VorxBindDeviceListBean other = bound;
        other.rawMac = QByteArray("\x01\x02\x03\x04\x05\x06", 6);
        other.mac = QStringLiteral("060504030201");
        fixture.model().addPairList(other);
        // Deleting takes only one of the two entries out of the local list, while the list query
        // below empties it.
        fixture.manager().deletePair(kAddress);
        QCOMPARE(fixture.model().pairList().size(), 1);
        fixture.manager().pairList();
        QVERIFY(fixture.model().pairList().isEmpty());
        QCOMPARE(fixture.finish(), QStringList());
    }

    void firmwareQuery_data()
    {
        QTest::addColumn<QString>("serial");   // empty: the simulated W12 dongle as read out
        QTest::addColumn<bool>("clearVersion");
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<int>("update");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<QString>("stored");

        // QJsonObject keeps its keys sorted, so the stored text has url before version whatever
        // the order in which the reply was built.
        const QString box = QStringLiteral("{\"url\":\"http://127.0.0.1/fw.bin\",\"version\":\"1.3.0\"}");
        QTest::newRow("newer firmware stored") << QString() << false << "000000" << 1 << true << box;
        QTest::newRow("update 0 keeps the earlier text") << QString() << false << "000000" << 0 << true
                                                          << QStringLiteral("earlier");
        QTest::newRow("failed reply keeps the earlier text") << QString() << false << "100001" << 1 << true
                                                              << QStringLiteral("earlier");
        // The serial replaces the one read out, and a W35 dongle must not send the query at all,
        // even with a newer version scripted.
        QTest::newRow("W35 dongle asks nothing") << QStringLiteral("W35A1001") << false << "000000" << 1 << false
                                                 << QStringLiteral("earlier");
        QTest::newRow("no version asks nothing") << QString() << true << "000000" << 1 << false
                                                 << QStringLiteral("earlier");
    }

    void firmwareQuery()
    {
        QFETCH(QString, serial);
        QFETCH(bool, clearVersion);
        QFETCH(QString, errorCode);
        QFETCH(int, update);
        QFETCH(bool, requested);
        QFETCH(QString, stored);
        ControllerFixture &fixture = opened();
        // A known text is seeded for each row, so "left alone" can be told from "never written".
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::UpdateProgressDownLoadUrl),
                                                QStringLiteral("earlier"));
        const QJsonObject box{{QStringLiteral("version"), QStringLiteral("1.3.0")},
                              {QStringLiteral("url"), QStringLiteral("http://127.0.0.1/fw.bin")}};
        m_cloud.reply(kVersionPath, CloudReply::envelope(errorCode, QJsonObject{{QStringLiteral("update"), update},
                                                                                {QStringLiteral("box"), box}}));
        // The model belongs to the shared controller, so the serial and version are put back at
        // the end for the rows that follow.
        const QString oldSerial = fixture.model().sn();
        const QString oldVersion = fixture.model().version();
        if (!serial.isEmpty())
            fixture.model().setSn(serial);
        if (clearVersion)
            fixture.model().setVersion(QString());
        // The cloud keeps requests from earlier rows, so only the increase counts.
        const int before = m_cloud.requests(kVersionPath).size();

        fixture.manager().htppGetVorxNewVersion();
        // Gives a request that should not be sent time to arrive before the count is compared.
        QTest::qWait(300);
        if (requested) {
            QVERIFY(QTest::qWaitFor([&] { return m_cloud.requests(kVersionPath).size() == before + 1; }, 5000));
            // The request is counted before its reply is handled; this wait lets the reply reach
            // the settings.
            QTest::qWait(200);
            const CloudRequest request = m_cloud.requests(kVersionPath).last();
            QVERIFY2(request.problems.isEmpty(), qPrintable(request.problems.join(QLatin1Char('\n'))));
            QCOMPARE(request.method, QStringLiteral("POST"));
            QCOMPARE(request.param(), (QJsonObject{{QStringLiteral("headset_type"), QStringLiteral("W12")},
                                                   {QStringLiteral("headset_version"), QString()},
                                                   {QStringLiteral("box_version"), QStringLiteral("1.2.3")}}));
            // The base parameters carry the dongle and the connected earbuds.
            const QJsonArray devices = request.base().value(QStringLiteral("headset_info")).toArray();
            // Four entries are expected, with the dongle first, the left earbud second and the box
            // last.
            QCOMPARE(devices.size(), 4);
            QCOMPARE(devices.at(0).toObject().value(QStringLiteral("sn")).toString(), QStringLiteral("W12A0001"));
            QCOMPARE(devices.at(1).toObject().value(QStringLiteral("sn")).toString(), QStringLiteral("LSN0001"));
            QCOMPARE(devices.at(3).toObject().value(QStringLiteral("sn")).toString(), QStringLiteral("BOX0001"));
        } else {
            QCOMPARE(m_cloud.requests(kVersionPath).size(), before);
        }
        QCOMPARE(storedFirmware(), stored);
        fixture.model().setSn(oldSerial);
        fixture.model().setVersion(oldVersion);
    }
};

NERBO_TEST_MAIN(TestVorxManagerCommands)
#include "tst_vorxmanagercommands.moc"
