/*
 * Feeds hand-built dongle reports to VorxModel::paraResult and checks what the model announces,
 * stores, logs, passes to the audio sink or returns as the next frame to send. Small builders
 * produce reports in the dongle layout and in the two relayed earbud layouts, and a Recorder turns
 * the signals of the model and its earbud object into texts that rows can compare. A row brings
 * the model into its starting state first and attaches the Recorder afterwards, so set-up changes
 * do not show up as events. A local cloud object answers the connection reports the model sends,
 * and it is reset before each row together with the automatic stop setting.
 */
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/equipment/EnumText.h"
#include "device/model/DeviceAudioSink.h"
#include "device/model/VorxModel.h"
#include "device/protocol/CommandIdNamespace.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using E = EquipmentNamespace;
using namespace CommandIdNamespace;

namespace {

// Input reports as the dongle sends them: report id 2, the frame kind, then the frame.
const char InputReportId = 2;
// Size of a whole report. Three bytes of it are taken by the report id, the kind and the length,
// which leaves 61 for a relayed frame.
const int ReportSize = 64;

// The mask lets a 16-bit id be passed as cmd >> 8 and cmd: for 0x5A99 the two bytes are 0x5A and
// 0x99, without cutting the id down first.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v & 0xFF));
    return out;
}

// Fills up with zeros to the fixed report size. Builders call it last, because their length bytes
// are taken from the size before padding.
QByteArray padded(QByteArray report)
{
    report.append(QByteArray(ReportSize - report.size(), '\0'));
    return report;
}

// One attribute: length (type byte plus value), type, value.
QByteArray attr(int type, const QByteArray &value)
{
    // The length counts the type byte: a one-byte value gives 2, a six-byte address 7 and a
    // 40-byte audio value 41.
    return bytes({value.size() + 1, type}) + value;
}

// Shorthand for a one-byte value: attr(1, 1) gives 02 01 01.
QByteArray attr(int type, int value)
{
    return attr(type, bytes({value}));
}

// A dongle frame (kind 0x60): length of the frame before padding minus 1, command byte, attributes.
QByteArray dongleReport(int cmd, const QList<QByteArray> &attributes = {})
{
    // Byte 2 is only a placeholder here, since the length is not known until the attributes have
    // been added.
    QByteArray frame = bytes({InputReportId, 0x60, 0, cmd});
    for (const QByteArray &a : attributes)
        frame += a;
    // Has to run before padding, or the length would be 63 for each report. With one address
    // attribute the frame has 4 + 8 = 12 bytes, so this writes 11.
    frame[2] = static_cast<char>(frame.size() - 1);
    return padded(frame);
}

// A relayed earbud frame complete in one report (kind 0x61), in the 0x55 layout: the command
// id at bytes 5 and 6, the payload from byte 7.
QByteArray earbudReport(int cmd, const QByteArray &payload)
{
    // The two zeros at bytes 2 and 4 are the outer and inner length. Both are filled in below,
    // once the payload has been appended.
    QByteArray frame = bytes({InputReportId, 0x61, 0, 0x55, 0, cmd >> 8, cmd});
    frame += payload;
    // Counts what follows the three report bytes. A three-byte payload gives a frame of 10 bytes
    // and a length of 7, and byte 4 repeats it.
    frame[2] = static_cast<char>(frame.size() - 3);
    frame[4] = frame[2];
    return padded(frame);
}

// The same in the 0xFF layout: the command id at bytes 9 and 10, the payload from byte 11.
QByteArray earbudReportFF(int cmd, const QByteArray &payload)
{
    // The zero at byte 6 is the payload length, kept apart from the outer length at byte 2. A
    // four-byte payload gives 4 there and 12 in byte 2.
    QByteArray frame = bytes({InputReportId, 0x61, 0, 0xFF, 0x01, 0x00, 0, 0x00, 0x0F, cmd >> 8, cmd});
    frame += payload;
    frame[2] = static_cast<char>(frame.size() - 3);
    frame[6] = static_cast<char>(frame.size() - 11);
    return padded(frame);
}

// A relayed earbud frame spread over a first report (0x62) and continuation reports (0x63):
// the frame 55 L id-high id-low payload, 61 bytes per report from byte 3.
QList<QByteArray> earbudReports(int cmd, const QByteArray &payload)
{
    // The inner length covers the whole relayed frame with its four header bytes. It must count
    // all reports together, as the receiver needs it to know when the frame is complete.
    QByteArray frame = bytes({0x55, payload.size() + 4, cmd >> 8, cmd}) + payload;
    QList<QByteArray> reports;
    // Cuts the frame into pieces of 61 bytes, the room left after the three report bytes. A frame
    // of 92 bytes gives pieces of 61 and 31.
    for (int pos = 0; pos < frame.size(); pos += 61) {
        const int kind = pos == 0 ? 0x62 : 0x63;
        // mid() returns whatever is left for the last piece and padded() fills the rest. Byte 2
        // stays 0 in these reports, unlike in those that hold a complete frame.
        reports << padded(bytes({InputReportId, kind, 0}) + frame.mid(pos, 61));
    }
    return reports;
}

// The relayed frame the program writes to the earbuds for a command without attributes.
QByteArray earbudRequest(int family, int cmd)
{
    // The lengths are constants because there are no attributes: 11 - 3 = 8 for the long header, 7
    // - 3 = 4 for the short one.
    if (family == 2)
        return padded(bytes({0x55, 0x61, 8, 0xFF, 0x01, 0x00, 0, 0x00, 0x0F, cmd >> 8, cmd}));
    if (family == 3 || family == 4)
        return padded(bytes({0x55, 0x61, 4, 0x55, 4, cmd >> 8, cmd}));
    // Other families have no relayed layout. The empty array is also what the model is expected to
    // return for them.
    return QByteArray();
}

// Joins the items' own descriptions with commas and no space, the form the expected texts use. An
// empty list gives an empty text.
template <typename T>
QString joined(const QList<T> &list)
{
    QStringList texts;
    // Takes each item by value, so toString() runs on a local copy that is not const.
    for (T item : list)
        texts << item.toString();
    return texts.join(QLatin1Char(','));
}

// Looks for exactly type T by comparing type ids, without trying a conversion. On a mismatch it
// leaves *text alone and returns false, which lets the caller try one type after another.
template <typename T>
bool describe(const QVariant &value, QString *text)
{
    if (value.userType() != qMetaTypeId<T>())
        return false;
    T bean = value.value<T>();
    *text = bean.toString();
    return true;
}

// Turns a property value into the text used in the expected events. The order goes from the
// model's own types to lists and finally to QVariant's conversion, which handles flags, numbers
// and strings.
QString text(const QVariant &value)
{
    // A value that was never set becomes "-", while an empty string stays empty. This is why rows
    // show "PAIR_LIST - -> ..." but "MAC  -> ..." with two spaces.
    if (!value.isValid())
        return QStringLiteral("-");
    QString out;
    // The || chain stops at the first type that matches, and that call has already filled out.
    if (describe<HeadsetPowerBean>(value, &out) || describe<HeadsetVersionBean>(value, &out)
        || describe<HeadsetTouchSettingBean>(value, &out) || describe<HeadsetDenoiseModeBean>(value, &out))
        return out;
    if (value.userType() == qMetaTypeId<QList<VorxBindDeviceListBean>>())
        return joined(value.value<QList<VorxBindDeviceListBean>>());
    if (value.userType() == qMetaTypeId<QList<HeadsetPairListBean>>())
        return joined(value.value<QList<HeadsetPairListBean>>());
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char('/'));
    return value.toString();
}

// Everything the dongle model and its earbud model announce, in order, as
// "[earbuds ]PROPERTY old -> new", and each long-click signal.
class Recorder : public QObject
{
public:
    // Listens from construction on, so it must be created after the starting state is set. It
    // declares no signals or slots of its own and therefore needs no Q_OBJECT; the lambdas are
    // tied to it as context and are disconnected when it goes.
    explicit Recorder(VorxModel &model)
    {
        connect(&model, &EquipmentModel::notifyPropertyIDChanged, this,
                [this](int id, QVariant o, QVariant n) { record(QString(), id, o, n); });
        // The earbud object sends the same signal as the dongle model. The prefix keeps the two
        // apart, since properties such as MAC and MUTE exist on both.
        connect(model.connectDevice(), &EquipmentModel::notifyPropertyIDChanged, this,
                [this](int id, QVariant o, QVariant n) { record(QStringLiteral("earbuds "), id, o, n); });
        // Goes into the same list, so its place among the property changes is kept.
        connect(&model, &VorxModel::vorxLongClick, this, [this] { events << QStringLiteral("vorxLongClick"); });
    }
    QStringList events;

private:
    // Writes the property by its enumerator name, followed by both values, for example "MUTE false
    // -> true".
    void record(const QString &prefix, int id, const QVariant &o, const QVariant &n)
    {
        events << prefix + enumToString<E::EquipmentPropertyID>(id) + QLatin1Char(' ') + text(o)
                      + QStringLiteral(" -> ") + text(n);
    }
};

// Recording states are announced as numbers, so the expected text is built from the numeric enum
// values.
QString recordChange(int from, int to)
{
    return QStringLiteral("RECORD_STATUS %1 -> %2").arg(from).arg(to);
}

// Stands in for the decoder pair: keeps every frame it is handed.
class ObservingAudioSink : public DeviceAudioSink
{
public:
    // Stores the frame with its direction flag, in the order of arrival, so tests can tell
    // microphone from far-end audio.
    void decode(bool isMic, QByteArray frame) override { frames << qMakePair(isMic, frame); }
    QList<QPair<bool, QByteArray>> frames;
};

// One repeated byte is enough, because the sink only has to receive the value unchanged.
QByteArray audioValue(int size, char fill)
{
    return QByteArray(size, fill);
}

// States a row starts from.
enum Start {
    // Has no case of its own in prepare() and leaves the model as constructed.
    Fresh,
    EarbudsKnown,  // earbuds 112233445566 of model H23 connected
    Calling,
    Broadcasting,
    LightOff,
    Muted,
    OwnEarbudsH23, // earbud model H23 (protocol family 3), no address
};

// Puts a model into one of the starting states. Call it before creating a Recorder, or its own
// changes would be recorded as events.
void prepare(VorxModel &model, int start)
{
    switch (start) {
    case EarbudsKnown:
        // Both address and model are set, so that a later disconnection can be seen to change each
        // of them.
        model.connectDevice()->setMac(QStringLiteral("112233445566"));
        model.connectDevice()->setEquipmentType(E::H23);
        break;
    case Calling:
        model.setCalling(true);
        break;
    case Broadcasting:
        model.setBroadcast(true);
        break;
    case LightOff:
        // The light is on in a new model, so it has to be switched off for a confirmation to have
        // something to change.
        model.switchLight(false);
        break;
    case Muted:
        model.connectDevice()->setMute(true);
        break;
    case OwnEarbudsH23:
        model.connectDevice()->setEquipmentType(E::H23);
        break;
    default:
        break;
    }
}

// Sent lowest byte first as far as the expected texts go: AA BB CC DD EE FF is read as
// ffeeddccbbaa.
const QByteArray kMacValue = bytes({0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});

// One entry of the dongle's device list: the address, a connected flag and the name, as an
// attribute of type 1. With a one-letter name the value has eight bytes and the length is 9.
QByteArray deviceItem(const QByteArray &address, bool connected, const QByteArray &name)
{
    return attr(1, address + bytes({connected ? 1 : 0}) + name);
}

// The setting lives in a process-wide object and outlives the row that changes it, so init() sets
// it back to an empty text.
void setAutoStop(const QString &value)
{
    VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::SettingAutoStopRecord), value);
}

} // namespace

// Each test builds its own VorxModel, so the only state shared between rows is the cloud object
// and the stored settings.
class TestVorxModelReplies : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    const QString kConnectPath = QStringLiteral("clientbizservice/headset/connect");

private slots:
    // Starts the cloud once for the whole run, before a model exists that could send it something.
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
    }

    // Runs before each row. The reset comes first and the answer for the connect path is set after
    // it, so that requests counted in a row belong to that row.
    void init()
    {
        m_cloud.reset();
        m_cloud.reply(kConnectPath, CloudReply::envelope(QStringLiteral("000000")));
        setAutoStop(QString());
    }
    // Runs after each row and fails it if the cloud does not settle, instead of letting its
    // requests run on into the next row.
    void cleanup() { QVERIFY(m_cloud.settle()); }

    // Each row has a starting state, one report and the full list of events. An empty list is a
    // real expectation: the report must be taken without an announcement.
    void dongleReplies_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("mac") << int(Fresh) << dongleReport(CID_DONGLE_MAC, {attr(1, kMacValue)})
                             << QStringList{"MAC  -> ffeeddccbbaa"};
        // The explicit size 10 keeps the two zero bytes, which a plain string literal would lose.
        // They must not appear in the serial number, and the dongle model is derived from the
        // serial in the same step.
        QTest::newRow("serial gives the model")
            << int(Fresh) << dongleReport(CID_DONGLE_SN, {attr(1, QByteArray("W35A0001\0\0", 10))})
            << QStringList{"SN  -> W35A0001", "DEVICE_TYPE 0 -> 3"};
        // Five bytes arrive and only the last three are shown: 0, 0, 1, 2, 3 becomes 1.2.3.
        QTest::newRow("version") << int(Fresh)
                                 << dongleReport(CID_DONGLE_VERSION, {attr(1, bytes({0, 0, 1, 2, 3}))})
                                 << QStringList{"HW_VERSION  -> 1.2.3"};
        QTest::newRow("earbuds connected") << int(Fresh)
                                           << dongleReport(CID_DONGLE_DEVICE_MAC, {attr(1, kMacValue)})
                                           << QStringList{"earbuds MAC  -> ffeeddccbbaa"};
        QTest::newRow("earbuds connected, second id")
            << int(Fresh) << dongleReport(CID_DONGLE_DEVICE_MAC_C, {attr(1, kMacValue)})
            << QStringList{"earbuds MAC  -> ffeeddccbbaa"};
        // A single byte in place of an address means that no earbuds are connected. The address is
        // emptied and the earbud model goes from 103, which is H23, to 4.
        QTest::newRow("no earbuds connected")
            << int(EarbudsKnown) << dongleReport(CID_DONGLE_DEVICE_MAC, {attr(1, 2)})
            << QStringList{"earbuds MAC 112233445566 -> ", "earbuds DEVICE_TYPE 103 -> 4"};
        // The attribute of type 15 carries the total and closes the list. The connected device b
        // is moved to the front, while a and c keep their order behind it.
        QTest::newRow("bound devices, announced once at the end")
            << int(Fresh)
            << dongleReport(CID_DONGLE_DEVICE_LIST,
                            {deviceItem(bytes({1, 2, 3, 4, 5, 6}), false, "a"),
                             deviceItem(bytes({1, 2, 3, 4, 5, 7}), true, "b"),
                             deviceItem(bytes({1, 2, 3, 4, 5, 8}), false, "c"), attr(15, 3)})
            << QStringList{"PAIR_LIST - -> device item: b(070504030201)[1],device item: a(060504030201)[0],"
                           "device item: c(080504030201)[0]"};
        // Only value 0 counts as a long click; the row below sends 1 and expects no signal.
        QTest::newRow("long click 0") << int(Fresh) << dongleReport(CID_DONGLE_LONG_CLICK, {attr(1, 0)})
                                      << QStringList{"vorxLongClick"};
        QTest::newRow("long click 1") << int(Fresh) << dongleReport(CID_DONGLE_LONG_CLICK, {attr(1, 1)})
                                      << QStringList();
        QTest::newRow("call start") << int(Fresh) << dongleReport(CID_CALL_START, {attr(1, 1)}) << QStringList();
        QTest::newRow("captions start") << int(Fresh) << dongleReport(CID_CAPTIONS_START, {attr(1, 1)})
                                        << QStringList();
        QTest::newRow("scene start") << int(Fresh) << dongleReport(CID_SCENE_START, {attr(1, 1)}) << QStringList();
        QTest::newRow("call status 1") << int(Fresh) << dongleReport(CID_CALL_STATUS, {attr(1, 1)})
                                       << QStringList{"CALL_STATUS false -> true"};
        // Only 1 means that a call is running. Reading any non-zero value as true would leave this
        // model in the call.
        QTest::newRow("call status 2 is no call") << int(Calling) << dongleReport(CID_CALL_STATUS, {attr(1, 2)})
                                                  << QStringList{"CALL_STATUS true -> false"};
        // Value 1 only says that the request succeeded. No request was built in this test, so the
        // announced registration is the model's initial false; with 2 nothing is announced at all.
        QTest::newRow("music registered") << int(Fresh) << dongleReport(CID_MUSIC_REGISTER, {attr(1, 1)})
                                          << QStringList{"MUSIC_REG - -> false"};
        QTest::newRow("music registration failed")
            << int(Fresh) << dongleReport(CID_MUSIC_REGISTER, {attr(1, 2)}) << QStringList();
        QTest::newRow("music playing") << int(Fresh) << dongleReport(CID_MUSIC_STATUS, {attr(1, 1)})
                                       << QStringList{"MUSIC_STATUS false -> true"};
        QTest::newRow("mute get") << int(Fresh) << dongleReport(CID_MUTE_GET, {attr(1, 1)})
                                  << QStringList{"MUTE false -> true"};
        QTest::newRow("mute result") << int(Fresh) << dongleReport(CID_MUTE_RESULT, {attr(1, 1)})
                                     << QStringList{"MUTE false -> true"};
        // The value equals the one the model already has, and the event is still expected.
        // Skipping unchanged values here would break this row.
        QTest::newRow("short type always announced")
            << int(Fresh) << dongleReport(CID_INQUIRE_SHORTPRESS, {attr(1, 1)})
            << QStringList{"SHORT_TYPE 1 -> 1"};
        QTest::newRow("enter broadcast") << int(Fresh) << dongleReport(CID_ENTER_BLUETOOTH, {attr(1, 1)})
                                         << QStringList{"BROADCAST_STATUS false -> true"};
        QTest::newRow("query broadcast off") << int(Broadcasting)
                                             << dongleReport(CID_QUERY_BLUETOOTH, {attr(1, 0)})
                                             << QStringList{"BROADCAST_STATUS true -> false"};
        QTest::newRow("broadcast status") << int(Fresh) << dongleReport(CID_STATUS_BLUETOOTH, {attr(1, 1)})
                                          << QStringList{"BROADCAST_STATUS false -> true"};
        // For the stop command 1 reports success, so the broadcast status becomes false. In the
        // query and status reports, the value is the status itself.
        QTest::newRow("broadcast stopped") << int(Broadcasting) << dongleReport(CID_STOP_BLUETOOTH, {attr(1, 1)})
                                           << QStringList{"BROADCAST_STATUS true -> false"};
        QTest::newRow("broadcast stop failed")
            << int(Broadcasting) << dongleReport(CID_STOP_BLUETOOTH, {attr(1, 0)}) << QStringList();
        // The model keeps no earlier value for this property, so the old value is printed as "-"
        // for on and for off.
        QTest::newRow("tip on") << int(Fresh) << dongleReport(CID_PLAY_TIP, {attr(1, 1)})
                                << QStringList{"CALL_RECORD_ENABLE - -> true"};
        QTest::newRow("tip off") << int(Fresh) << dongleReport(CID_PLAY_TIP, {attr(1, 0)})
                                 << QStringList{"CALL_RECORD_ENABLE - -> false"};
        QTest::newRow("light reported off") << int(Fresh) << dongleReport(CID_QUERY_LIGHT, {attr(1, 0)})
                                            << QStringList{"LIGHT true -> false"};
        // As with music registration, 1 is a success code. Without an earlier command the value
        // applied is on, so a light that was switched off comes back.
        QTest::newRow("light change confirmed") << int(LightOff) << dongleReport(CID_SET_LIGHT, {attr(1, 1)})
                                                << QStringList{"LIGHT false -> true"};
        QTest::newRow("light change refused")
            << int(LightOff) << dongleReport(CID_SET_LIGHT, {attr(1, 0)}) << QStringList();
        // The value has the shape of a device list entry, an address, a flag and a name, so an id
        // that ends up in the wrong handler would be likely to show an event.
        for (int cmd : {8, 11, 12, 13, 15, 26, 30, 39, 200}) {
            QTest::addRow("id %d changes nothing", cmd)
                << int(Fresh) << dongleReport(cmd, {attr(1, bytes({1, 2, 3, 4, 5, 6, 1, 'x'}))}) << QStringList();
        }
    }

    // Dongle replies never ask for a frame to be sent back in these rows, hence the empty result
    // next to the event check.
    void dongleReplies()
    {
        QFETCH(int, start);
        QFETCH(QByteArray, report);
        QFETCH(QStringList, events);
        VorxModel model;
        prepare(model, start);
        Recorder recorder(model);
        QCOMPARE(model.paraResult(report), QByteArray());
        QCOMPARE(recorder.events, events);
    }

    // Results of a query or setting start with a result code, 0 for success, before the
    // attributes. Reports the earbuds send on their own start with the first attribute at once.
    void earbudReplies_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("mute report") << int(Fresh) << earbudReport(CID_HEADSET_MUTE_CALLBACK, bytes({2, 2, 1}))
                                     << QStringList{"earbuds MUTE false -> true"};
        // Uses the 0xFF layout and expects the same handling as for the 0x55 layout; only the
        // position of id and payload differs.
        QTest::newRow("mute query result")
            << int(Muted) << earbudReportFF(CID_HEADSET_MUTE_GET_RESULT, bytes({0, 2, 1, 0}))
            << QStringList{"earbuds MUTE true -> false"};
        // 0x85 is 0x80 + 5: the level 5 opens the first group of the expected text and the top bit
        // shows up as the 1 that opens the second.
        QTest::newRow("power") << int(OwnEarbudsH23)
                               << earbudReport(CID_HEADSET_INFO, bytes({2, 1, 0x85, 2, 2, 0xFF, 2, 3, 0xFF, 2, 4, 0xE6}))
                               << QStringList{"earbuds POWER device info: 0/0/0|0/0|0/0/0 -> "
                                              "device info: 5/-1/0|1/0|7/1/2"};
        QTest::newRow("version") << int(Fresh)
                                 << earbudReport(CID_HEADSET_VERSION_GET_RESULT, bytes({0, 5, 1, 1, 2, 3, 4}))
                                 << QStringList{"earbuds HW_VERSION device version L:  R:  B:  -> "
                                                "device version L: 1.2.3.4 R:  B: "};
        // The tap result uses the attribute type as key and the value as function: type 2 with
        // value 7 is a single tap on the right that begins recording.
        QTest::newRow("tap result becomes touch settings")
            << int(Fresh) << earbudReport(CID_HEADSET_TOUCH_TAP_GET_RESULT_H22, bytes({0, 2, 2, 7}))
            << QStringList{"earbuds TOUCH_SETTING HeadsetTouchSetting {} -> HeadsetTouchSetting { "
                           "keytype=KEY_SINGLE_RIGHT | functype=TFT_BEGIN_RECORD \n}"};
        // One attribute is expected to set two keys, left and right, to the same function.
        QTest::newRow("triple result becomes touch settings")
            << int(Fresh) << earbudReport(CID_HEADSET_TOUCH_TRIPLE_GET_RESULT_H23, bytes({0, 2, 1, 1}))
            << QStringList{"earbuds TOUCH_SETTING HeadsetTouchSetting {} -> HeadsetTouchSetting { "
                           "keytype=KEY_TRIP_LEFT_INCALL | functype=TFT_OPEN_CLOSE_MIC \n keytype="
                           "KEY_TRIP_RIGHT_INCALL | functype=TFT_OPEN_CLOSE_MIC \n}"};
        // Both attributes have type 1, so they name the same key, and only one entry comes out.
        QTest::newRow("touch settings") << int(Fresh)
                                        << earbudReport(CID_HEADSET_TOUCH_GET_RESULT, bytes({0, 2, 1, 4, 2, 1, 5}))
                                        << QStringList{"earbuds TOUCH_SETTING HeadsetTouchSetting {} -> "
                                                       "HeadsetTouchSetting { keytype=KEY_DOUBLE_LEFT | "
                                                       "functype=TFT_SIRI \n}"};
        // The first entry has length 10: one type byte, six address bytes, one flag byte and two
        // letters. The flag 0x21 is shown as connected and 0x00 as not connected.
        QTest::newRow("pair list") << int(Fresh)
                                   << earbudReport(CID_HEADSET_PAIR_LIST_RESULT,
                                                   bytes({0, 0x0A, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x21,
                                                          'p', 'c', 0x0A, 0x02, 1, 2, 3, 4, 5, 6, 0x00, 't', 'v',
                                                          2, 0x0F, 2}))
                                   << QStringList{"earbuds PAIR_LIST - -> headset device item: pc(665544332211)[1],"
                                                  "headset device item: tv(060504030201)[0]"};
        // Only the attribute of type 1 decides the status. The second one, type 2 with value 4,
        // must not cause an event of its own.
        QTest::newRow("noise control result")
            << int(Fresh) << earbudReport(CID_HEADSET_DENOISE_MODE_GET_RESULT, bytes({0, 2, 1, 1, 2, 2, 4}))
            << QStringList{"earbuds DENOISE_STATUS - -> 1"};
        QTest::newRow("noise control report")
            << int(Fresh) << earbudReport(CID_HEADSET_DENOISE_MODE_BACK, bytes({2, 1, 2}))
            << QStringList{"earbuds DENOISE_STATUS - -> 2"};
        // 0x85 has to be read as an unsigned byte, 133; as a signed char it would come out as
        // -123.
        QTest::newRow("eq set result") << int(Fresh)
                                       << earbudReport(CID_HEADSET_EQ_SET_RESULT, bytes({0, 2, 0xF0, 0x85}))
                                       << QStringList{"earbuds EQ true -> 133"};
        QTest::newRow("eq get result") << int(Fresh)
                                       << earbudReportFF(CID_HEADSET_EQ_GET_RESULT, bytes({0, 2, 0xF0, 3}))
                                       << QStringList{"earbuds EQ true -> 3"};
        // Mirrors the two request forms: earbuds of type 3 answer with two attributes, where 3 and
        // 30 mean on, and those of type 4 with a single attribute of type 3.
        QTest::newRow("game mode on, two values")
            << int(Fresh) << earbudReport(CID_HEADSET_GAME_MODE_SET_RESULT, bytes({0, 2, 1, 3, 2, 2, 30}))
            << QStringList{"earbuds GAME_MODE false -> true"};
        QTest::newRow("game mode on, one value")
            << int(Fresh) << earbudReport(CID_HEADSET_GAME_MODE_GET_RESULT, bytes({0, 2, 3, 1}))
            << QStringList{"earbuds GAME_MODE false -> true"};
        // Length 15 is the type byte plus 14 characters. The report is well formed, so the empty
        // event list shows that the model does not store this value.
        QTest::newRow("serial numbers change nothing")
            << int(Fresh)
            << earbudReport(CID_HEADSET_SN_GET_RESULT, bytes({0, 15, 1}) + QByteArray("AB123456789012"))
            << QStringList();
        QTest::newRow("unknown earbud id") << int(Fresh) << earbudReport(0x5A99, bytes({0, 2, 1, 1}))
                                           << QStringList();
    }

    // Same procedure as for the dongle replies, with the relayed earbud frames as input.
    void earbudReplies()
    {
        QFETCH(int, start);
        QFETCH(QByteArray, report);
        QFETCH(QStringList, events);
        VorxModel model;
        prepare(model, start);
        Recorder recorder(model);
        QCOMPARE(model.paraResult(report), QByteArray());
        QCOMPARE(recorder.events, events);
    }

    // Checks that a frame spread over two reports is kept until it is complete and then handled as
    // one.
    void earbudFrameOverSeveralReports()
    {
        VorxModel model;
        Recorder recorder(model);
        QByteArray payload = bytes({0});
        // Each entry takes 14 bytes: length, type, six address bytes, a flag and five letters. Six
        // of them with the result code and the closing attribute make 88 bytes, or 92 with the
        // frame header.
        for (int i = 0; i < 6; ++i)
            payload += attr(1, bytes({i, 2, 3, 4, 5, 6, 1}) + QByteArray("name") + char('0' + i));
        payload += bytes({2, 0x0F, 6});
        const QList<QByteArray> reports = earbudReports(CID_HEADSET_PAIR_LIST_RESULT, payload);
        QCOMPARE(reports.size(), 2);

        LogCapture log;
        // The first report alone must change nothing. The log reports an empty result for it,
        // since no complete frame is available yet.
        QCOMPARE(model.paraResult(reports.at(0)), QByteArray());
        QVERIFY(recorder.events.isEmpty());
        QVERIFY(log.contains(QStringLiteral("hid result is empty")));
        // The last 31 bytes complete the frame, so the whole list is announced in a single event.
        // The last name also lies in this report, which shows that the pieces were joined in the
        // right order.
        QCOMPARE(model.paraResult(reports.at(1)), QByteArray());
        QCOMPARE(recorder.events.size(), 1);
        QCOMPARE(model.connectDevice()->pairList().size(), 6);
        QCOMPARE(model.connectDevice()->pairList().last().name, QStringLiteral("name5"));
    }

    // After a successful setting the model returns a query for the new value. Code 0 means
    // success, and a readBack of 0 stands for no query.
    void confirmedSettingIsReadBack_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("readBack");

        QTest::newRow("noise control, family 3")
            << int(E::H23) << int(CID_HEADSET_DENOISE_MODE_SET_RESULT) << 0 << 3 << int(CID_HEADSET_DENOISE_MODE_GET);
        // buildCmd refuses this query for device type 2, but the read-back after a confirmation is
        // still expected for it, in the long layout.
        QTest::newRow("noise control, family 2")
            << int(E::H22) << int(CID_HEADSET_DENOISE_MODE_SET_RESULT) << 0 << 2 << int(CID_HEADSET_DENOISE_MODE_GET);
        QTest::newRow("touch, family 4") << int(E::L47) << int(CID_HEADSET_TOUCH_SET_RESULT) << 0 << 4
                                         << int(CID_HEADSET_TOUCH_GET);
        QTest::newRow("touch, family 3") << int(E::H23) << int(CID_HEADSET_TOUCH_SET_RESULT) << 0 << 3
                                         << int(CID_HEADSET_TOUCH_GET);
        QTest::newRow("touch refused") << int(E::H23) << int(CID_HEADSET_TOUCH_SET_RESULT) << 0xFE << 3 << 0;
        QTest::newRow("noise control refused")
            << int(E::L47) << int(CID_HEADSET_DENOISE_MODE_SET_RESULT) << 1 << 4 << 0;
        // The setting was confirmed, but there is no layout in which to send the query, so the
        // result is empty all the same.
        QTest::newRow("earbuds of no family") << int(E::UNKNOW) << int(CID_HEADSET_TOUCH_SET_RESULT) << 0 << 0
                                              << int(CID_HEADSET_TOUCH_GET);
    }

    // Compares the returned bytes with a request built here independently of the model.
    void confirmedSettingIsReadBack()
    {
        QFETCH(int, model);
        QFETCH(int, result);
        QFETCH(int, code);
        QFETCH(int, family);
        QFETCH(int, readBack);
        VorxModel vorx;
        vorx.connectDevice()->setEquipmentType(E::EquipmentType(model));
        // Makes sure the row's family is the one the model derives, since the expected frame is
        // built from the row and the returned frame from the model.
        QCOMPARE(vorx.connectDevice()->deviceType(), family);
        Recorder recorder(vorx);
        // The payload is just the result code, as these confirmations do not carry the value that
        // was set.
        const QByteArray frame = vorx.paraResult(earbudReport(result, bytes({code})));
        QCOMPARE(frame, readBack ? earbudRequest(family, readBack) : QByteArray());
        if (family != 0 && readBack)
            QCOMPARE(frame.size(), ReportSize);
        // The model follows the read-back, never the confirmation.
        QVERIFY(recorder.events.isEmpty());
    }

    // Each row gives the state before, the stored automatic stop setting, one report, the state
    // after and the time paraResult has to take, where 0 means that it must return promptly.
    void recordStatusRules_data()
    {
        QTest::addColumn<int>("dongleStatus");
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("autoStop");
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("waitMs");

        const int opened = E::OPENED;
        // The recording continues as a call after a pause of 500 ms. The wait takes place inside
        // paraResult, so it can be measured around the call.
        QTest::newRow("call stop while continuing a call")
            << opened << int(E::RS_CONTINUE_CALL) << "" << dongleReport(CID_CALL_STOP, {attr(1, 1)})
            << int(E::RS_CALL) << 500;
        QTest::newRow("call stop while continuing captions")
            << opened << int(E::RS_CONTINUE_CAPTION) << "" << dongleReport(CID_CALL_STOP, {attr(1, 1)})
            << int(E::RS_CALL) << 500;
        QTest::newRow("call stop during a call") << opened << int(E::RS_CALL) << ""
                                                 << dongleReport(CID_CALL_STOP, {attr(1, 1)}) << int(E::RS_CALL) << 0;
        QTest::newRow("call stop failed") << opened << int(E::RS_CONTINUE_CALL) << ""
                                          << dongleReport(CID_CALL_STOP, {attr(1, 0)}) << int(E::RS_CONTINUE_CALL)
                                          << 0;
        // An interrupted recording goes on as a call after only 100 ms, compared with 500 ms for
        // one that is being continued.
        QTest::newRow("scene stop while interrupted")
            << opened << int(E::RS_INTERRUPT) << "" << dongleReport(CID_SCENE_STOP, {attr(1, 1)}) << int(E::RS_CALL)
            << 100;
        QTest::newRow("scene stop while continuing a scene")
            << opened << int(E::RS_CONTINUE_SCENE) << "" << dongleReport(CID_SCENE_STOP, {attr(1, 1)})
            << int(E::RS_SCENE) << 500;
        QTest::newRow("scene stop during a scene") << opened << int(E::RS_SCENE) << ""
                                                   << dongleReport(CID_SCENE_STOP, {attr(1, 1)}) << int(E::RS_SCENE)
                                                   << 0;
        QTest::newRow("scene stop failed") << opened << int(E::RS_INTERRUPT) << ""
                                           << dongleReport(CID_SCENE_STOP, {attr(1, 0)}) << int(E::RS_INTERRUPT) << 0;
        QTest::newRow("captions stop while interrupted")
            << opened << int(E::RS_INTERRUPT) << "" << dongleReport(CID_CAPTIONS_STOP, {attr(1, 1)})
            << int(E::RS_CALL) << 100;
        // Captions stop ends only an interruption. Continuing captions are left alone here, while
        // a call stop in the same state leads to a call.
        QTest::newRow("captions stop while continuing")
            << opened << int(E::RS_CONTINUE_CAPTION) << "" << dongleReport(CID_CAPTIONS_STOP, {attr(1, 1)})
            << int(E::RS_CONTINUE_CAPTION) << 0;
        QTest::newRow("call status confirmed, nothing pending")
            << opened << int(E::RS_CAPTION) << "" << dongleReport(CID_CALL_STATUS_SET, {attr(1, 1)})
            << int(E::RS_CAPTION) << 0;
        // Of the two short press values tested, 4 ends the recording and 3 leaves it as it is.
        QTest::newRow("short press 4 ends the recording")
            << opened << int(E::RS_CALL) << "" << dongleReport(CID_REPORT_SHORTPRESS, {attr(1, 4)})
            << int(E::RS_IDLE) << 0;
        QTest::newRow("short press 3") << opened << int(E::RS_CALL) << ""
                                       << dongleReport(CID_REPORT_SHORTPRESS, {attr(1, 3)}) << int(E::RS_CALL) << 0;
        // An empty setting counts as on, just like "1"; only "0" keeps the call recording through
        // the interruption.
        QTest::newRow("interrupt 1 during a call, automatic stop by default")
            << opened << int(E::RS_CALL) << "" << dongleReport(CID_CAPTIONS_INTERRUPT, {attr(1, 1)})
            << int(E::RS_WAIT_CALL) << 0;
        QTest::newRow("interrupt 1 during a call, automatic stop on")
            << opened << int(E::RS_CALL) << "1" << dongleReport(CID_CAPTIONS_INTERRUPT, {attr(1, 1)})
            << int(E::RS_WAIT_CALL) << 0;
        QTest::newRow("interrupt 1 during a call, automatic stop off")
            << opened << int(E::RS_CALL) << "0" << dongleReport(CID_CAPTIONS_INTERRUPT, {attr(1, 1)})
            << int(E::RS_CALL) << 0;
        QTest::newRow("interrupt 1 during captions")
            << opened << int(E::RS_CAPTION) << "1" << dongleReport(CID_CAPTIONS_INTERRUPT, {attr(1, 1)})
            << int(E::RS_CAPTION) << 0;
        // Each interrupt value belongs to one kind of recording: 1 to a call, 2 to captions and 3
        // to a scene. A value that does not match the current kind changes nothing.
        QTest::newRow("interrupt 2 during captions")
            << opened << int(E::RS_CAPTION) << "" << dongleReport(CID_CAPTIONS_INTERRUPT, {attr(1, 2)})
            << int(E::RS_IDLE) << 0;
        QTest::newRow("interrupt 2 during a call")
            << opened << int(E::RS_CALL) << "" << dongleReport(CID_CAPTIONS_INTERRUPT, {attr(1, 2)})
            << int(E::RS_CALL) << 0;
        QTest::newRow("interrupt 3 during a scene")
            << opened << int(E::RS_SCENE) << "" << dongleReport(CID_CAPTIONS_INTERRUPT, {attr(1, 3)})
            << int(E::RS_IDLE) << 0;
        QTest::newRow("interrupt 3 during captions")
            << opened << int(E::RS_CAPTION) << "" << dongleReport(CID_CAPTIONS_INTERRUPT, {attr(1, 3)})
            << int(E::RS_CAPTION) << 0;
        QTest::newRow("interrupt 4") << opened << int(E::RS_CAPTION) << ""
                                     << dongleReport(CID_CAPTIONS_INTERRUPT, {attr(1, 4)}) << int(E::RS_CAPTION) << 0;
        const int gone = E::SPP_DISCONNECTED;
        // Repeats rows that change the state when the dongle is open. With the earbuds
        // disconnected the interruption has to be ignored.
        QTest::newRow("interrupt 2, earbuds disconnected")
            << gone << int(E::RS_CAPTION) << "" << dongleReport(CID_CAPTIONS_INTERRUPT, {attr(1, 2)})
            << int(E::RS_CAPTION) << 0;
        QTest::newRow("interrupt 1, earbuds disconnected")
            << gone << int(E::RS_CALL) << "1" << dongleReport(CID_CAPTIONS_INTERRUPT, {attr(1, 1)})
            << int(E::RS_CALL) << 0;
    }

    // Sets the stored setting and both states first, then measures a single paraResult call.
    void recordStatusRules()
    {
        QFETCH(int, dongleStatus);
        QFETCH(int, before);
        QFETCH(QString, autoStop);
        QFETCH(QByteArray, report);
        QFETCH(int, after);
        QFETCH(int, waitMs);
        setAutoStop(autoStop);
        VorxModel model;
        // Interruptions depend on this status, so it has to be in place before the report is
        // handled.
        model.setStatus(E::EquipmentStatus(dongleStatus));
        model.setRecordStatus(E::RecordStatus(before));
        Recorder recorder(model);

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(model.paraResult(report), QByteArray());
        const qint64 elapsed = clock.elapsed();

        QCOMPARE(int(model.recordStatus()), after);
        // Allows exactly one change and no intermediate state. If the state stays the same, there
        // must not be an event either.
        QCOMPARE(recorder.events, after == before ? QStringList() : QStringList{recordChange(before, after)});
        // Tests the lower limit first, then an upper one with some slack for a busy machine: a 500
        // ms row has to finish before 800 ms.
        QVERIFY2(elapsed >= waitMs, qPrintable(QString::number(elapsed)));
        if (waitMs == 0)
            QVERIFY2(elapsed < 100, qPrintable(QString::number(elapsed)));
        else
            QVERIFY2(elapsed < waitMs + 300, qPrintable(QString::number(elapsed)));
    }

    // While the model waits for the call to end, the user may already have gone on. The expiry may
    // only end a wait that is still running; the states are 33 for waiting, 32 for a call, 16 for
    // captions and 0 for idle.
    void waitCallExpiry_data()
    {
        QTest::addColumn<int>("meanwhile");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("still waiting") << int(E::RS_WAIT_CALL) << QStringList{recordChange(33, 0)};
        QTest::newRow("a new call") << int(E::RS_CALL) << QStringList{recordChange(33, 32)};
        // The single event comes from the stop itself. The expiry finds the model idle and must
        // not announce the same change again.
        QTest::newRow("stopped meanwhile") << int(E::RS_IDLE) << QStringList{recordChange(33, 0)};
        QTest::newRow("captions meanwhile") << int(E::RS_CAPTION) << QStringList{recordChange(33, 16)};
    }

    // Brings the model into the waiting state through a real interruption, changes the state, and
    // then calls the expiry directly.
    void waitCallExpiry()
    {
        QFETCH(int, meanwhile);
        QFETCH(QStringList, events);
        VorxModel model;
        model.setStatus(E::OPENED);
        model.setRecordStatus(E::RS_CALL);
        // Relies on init() having emptied the automatic stop setting, which counts as on.
        model.paraResult(dongleReport(CID_CAPTIONS_INTERRUPT, {attr(1, 1)}));
        QCOMPARE(model.recordStatus(), E::RS_WAIT_CALL);

        Recorder recorder(model);
        // For the row that is still waiting this sets the same state again and announces nothing,
        // so its one event comes from the expiry.
        model.setRecordStatus(E::RecordStatus(meanwhile));
        // The expiry, without waiting for it.
        QVERIFY(QMetaObject::invokeMethod(&model, "onWaitCallTimeout"));
        QCOMPARE(recorder.events, events);
        QCOMPARE(int(model.recordStatus()), meanwhile == E::RS_WAIT_CALL ? int(E::RS_IDLE) : meanwhile);
    }

    // Checks the real timer, which the expiry test above leaves out, and therefore takes about
    // five seconds.
    void waitCallEndsAfterItsTime()
    {
        VorxModel model;
        model.setStatus(E::OPENED);
        model.setRecordStatus(E::RS_CALL);
        Recorder recorder(model);
        QElapsedTimer clock;
        clock.start();
        model.paraResult(dongleReport(CID_CAPTIONS_INTERRUPT, {attr(1, 1)}));
        QCOMPARE(model.recordStatus(), E::RS_WAIT_CALL);
        // Keeps the event loop running while it polls, without which the timer could not fire. It
        // gives up after 7 s.
        QTRY_COMPARE_WITH_TIMEOUT(model.recordStatus(), E::RS_IDLE, 7000);
        // The limit is a little below five seconds, as a timer may fire slightly early.
        QVERIFY2(clock.elapsed() >= 4900, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(recorder.events, (QStringList{recordChange(32, 33), recordChange(33, 0)}));
    }

    // The attribute type gives the direction, 1 for the far end and 2 for the microphone. A value
    // is decoded only in a recording state and only if it has exactly 40 bytes.
    void audioFrames_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<int>("dropped");

        QTest::newRow("microphone while captions paused") << int(E::RS_PAUSE_CAPTION) << 2 << 40 << true << 0;
        QTest::newRow("far end during a call") << int(E::RS_CALL) << 1 << 40 << true << 0;
        QTest::newRow("microphone while waiting for the call end") << int(E::RS_WAIT_CALL) << 2 << 40 << true << 0;
        QTest::newRow("far end while a call end is delayed") << int(E::RS_DELAY_CALL) << 1 << 40 << true << 0;
        QTest::newRow("scene") << int(E::RS_SCENE) << 2 << 40 << true << 0;
        QTest::newRow("continue") << int(E::RS_CONTINUE) << 2 << 40 << false << 0;
        QTest::newRow("interrupted") << int(E::RS_INTERRUPT) << 1 << 40 << false << 0;
        QTest::newRow("idle") << int(E::RS_IDLE) << 2 << 40 << false << 0;
        // The state is checked before the size: a short value that arrives while idle is ignored
        // and does not count as dropped.
        QTest::newRow("idle, short value") << int(E::RS_IDLE) << 2 << 39 << false << 0;
        QTest::newRow("short microphone value") << int(E::RS_CALL) << 2 << 39 << false << 1;
        QTest::newRow("long far-end value") << int(E::RS_CALL) << 1 << 41 << false << 1;
        QTest::newRow("empty microphone value") << int(E::RS_CAPTION) << 2 << 0 << false << 1;
    }

    // Sends the same report three times, so that a counter that goes up each time can be told from
    // a log line that is written only once.
    void audioFrames()
    {
        QFETCH(int, status);
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(bool, decoded);
        QFETCH(int, dropped);
        VorxModel model;
        ObservingAudioSink sink;
        model.setAudioSink(&sink);
        model.setRecordStatus(E::RecordStatus(status));
        Recorder recorder(model);
        // The fill byte depends on the direction, 0x41 or 0x42, so the comparison also notices
        // mixed-up values.
        const QByteArray value = audioValue(size, char(0x40 + type));

        LogCapture log;
        for (int i = 0; i < 3; ++i)
            QCOMPARE(model.paraResult(dongleReport(CID_AUDIO, {attr(type, value)})), QByteArray());

        QCOMPARE(sink.frames.size(), decoded ? 3 : 0);
        for (const auto &frame : qAsConst(sink.frames)) {
            QCOMPARE(frame.first, type == 2);
            QCOMPARE(frame.second, value);
        }
        // Three bad values count as three. Frames refused because of the recording state are not
        // part of this number.
        QCOMPARE(model.droppedAudioFrames(), dropped * 3);
        QVERIFY(recorder.events.isEmpty());
        // At most one line for the first dropped value; nothing for frames passed on.
        QCOMPARE(log.messages().size(), dropped ? 1 : 0);
    }

    // Without a sink a valid value is simply discarded. The counter stays at 0, because it covers
    // only values of the wrong size.
    void audioWithoutSinkIsDropped()
    {
        VorxModel model;
        model.setRecordStatus(E::RS_CALL);
        QCOMPARE(model.paraResult(dongleReport(CID_AUDIO, {attr(2, audioValue(40, 1))})), QByteArray());
        QCOMPARE(model.droppedAudioFrames(), 0);
    }

    // An attribute of type 2 means an error whatever its value, and it outweighs a connection
    // reported in the same frame. The cloud gets 1 only for a connection without an error.
    void earbudLinkIsReported_data()
    {
        QTest::addColumn<QList<QByteArray>>("attributes");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("result");
        QTest::newRow("connected") << QList<QByteArray>{attr(1, 1)} << int(E::SPP_CONNECTED) << 1;
        QTest::newRow("disconnected") << QList<QByteArray>{attr(1, 0)} << int(E::SPP_DISCONNECTED) << 0;
        QTest::newRow("error") << QList<QByteArray>{attr(2, 0)} << int(E::SPP_CONN_ERR) << 0;
        QTest::newRow("connected with an error") << QList<QByteArray>{attr(1, 1), attr(2, 1)}
                                                 << int(E::SPP_CONN_ERR) << 0;
    }

    // Handles the same report twice, to separate the status, which is announced only on a change,
    // from the cloud request, which is sent each time.
    void earbudLinkIsReported()
    {
        QFETCH(QList<QByteArray>, attributes);
        QFETCH(int, status);
        QFETCH(int, result);
        VorxModel model;
        model.setStatus(E::OPENED);
        Recorder recorder(model);
        const QByteArray report = dongleReport(CID_DONGLE_DEVICE_SPP, attributes);
        model.paraResult(report);
        QCOMPARE(int(model.status()), status);
        // A repeated report is sent to the cloud again, though the status stays.
        model.paraResult(report);
        // The 2 in the text is the numeric value of OPENED, set above before the recorder was
        // attached.
        QCOMPARE(recorder.events, (QStringList{QStringLiteral("STATUS 2 -> %1").arg(status)}));

        // The requests arrive after paraResult has returned, so the test waits for both before it
        // looks at them.
        QVERIFY(m_cloud.waitForRequests(2));
        const QList<CloudRequest> seen = m_cloud.requests(kConnectPath);
        QCOMPARE(seen.size(), 2);
        for (const CloudRequest &request : seen) {
            QVERIFY2(request.problems.isEmpty(), qPrintable(request.problems.join(QLatin1Char('\n'))));
            // Compares the whole object, so an additional field would fail as well as a wrong
            // result.
            QCOMPARE(request.param(), (QJsonObject{{QStringLiteral("result"), result}}));
        }
    }

    // The first four rows change one header byte of a report that would otherwise be handled, so
    // each row tests one condition.
    void emptyResults_data()
    {
        QTest::addColumn<QByteArray>("report");
        QByteArray notInput = dongleReport(CID_DONGLE_MAC, {attr(1, kMacValue)});
        notInput[0] = 0x55;
        QByteArray tooLong = dongleReport(CID_DONGLE_MAC, {attr(1, kMacValue)});
        // A full report of 64 bytes can have a length of at most 63, as the length is the frame
        // size minus 1.
        tooLong[2] = 64;
        QByteArray unknownKind = dongleReport(CID_DONGLE_MAC, {attr(1, kMacValue)});
        unknownKind[1] = 0x64;
        QByteArray unknownLayout = earbudReport(CID_HEADSET_MUTE_CALLBACK, bytes({2, 2, 1}));
        unknownLayout[3] = 0x11;
        QTest::newRow("not an input report") << notInput;
        QTest::newRow("frame length 64") << tooLong;
        QTest::newRow("unknown kind") << unknownKind;
        QTest::newRow("unknown earbud layout") << unknownLayout;
        // Only the four header bytes arrive, without padding to the report size, although the
        // length byte is a plausible 4.
        QTest::newRow("short report") << bytes({InputReportId, 0x60, 4, CID_DONGLE_MAC});
        QTest::newRow("no attributes") << dongleReport(CID_DONGLE_MAC);
        // A continuation with no first report before it has nothing to be added to and must be
        // discarded.
        QTest::newRow("stray continuation") << padded(bytes({InputReportId, 0x63, 0, 1, 2, 3}));
        QTest::newRow("empty audio report") << dongleReport(CID_AUDIO);
    }

    // Gives the model a sink and a running call, so audio that slips through would show up in the
    // sink.
    void emptyResults()
    {
        QFETCH(QByteArray, report);
        VorxModel model;
        ObservingAudioSink sink;
        model.setAudioSink(&sink);
        model.setRecordStatus(E::RS_CALL);
        Recorder recorder(model);
        LogCapture log;
        QCOMPARE(model.paraResult(report), QByteArray());
        QVERIFY(recorder.events.isEmpty());
        QVERIFY(sink.frames.isEmpty());
        // Three rows contain a valid address, which must not be stored when the report is
        // rejected.
        QCOMPARE(model.mac(), QString());
        // Audio reports are never logged, not even empty ones.
        QCOMPARE(log.contains(QStringLiteral("paraResult hid result is empty")), report.at(3) != CID_AUDIO);
    }

    // The descriptions of the entry and of the closing total are written to the log one after the
    // other with no separator, so the expected text runs "[1]end total: 1" together.
    void beanDescriptionsAreLogged()
    {
        VorxModel model;
        LogCapture log;
        model.paraResult(dongleReport(CID_DONGLE_DEVICE_LIST, {deviceItem(bytes({1, 2, 3, 4, 5, 6}), true, "a"),
                                                               attr(15, 1)}));
        QVERIFY(log.contains(QStringLiteral("paraResult device item: a(060504030201)[1]end total: 1")));
    }

    // The report carries only success or refusal, so the second column is the short type the model
    // should hold afterwards, not the value received.
    void shortPressChangeIsStoredSilently_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("shortType");
        QTest::newRow("confirmed") << 1 << 1;
        QTest::newRow("refused") << 0 << 3;
    }

    // Confirmed means that the requested type is taken over; refused leaves 3 in place. Unlike the
    // reply to an inquiry, neither may cause an event.
    void shortPressChangeIsStoredSilently()
    {
        QFETCH(int, result);
        QFETCH(int, shortType);
        VorxModel model;
        // Starts from a value other than the default 1, otherwise the confirmed and the refused
        // row would end up the same.
        model.setShortType(3);
        Recorder recorder(model);
        // The requested short type is the default 1 until a command asks for another.
        model.paraResult(dongleReport(CID_SET_SHORTPRESS, {attr(1, result)}));
        QCOMPARE(model.shortType(), shortType);
        QVERIFY(recorder.events.isEmpty());
    }
};

// As the test class is declared in this .cpp, its generated meta-object code has to be included
// below for the program to link.
NERBO_TEST_MAIN(TestVorxModelReplies)
#include "tst_vorxmodelreplies.moc"
