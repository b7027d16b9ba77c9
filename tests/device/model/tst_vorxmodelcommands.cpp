/*
 * Checks the bytes that VorxModel::buildCmd produces for a command id, an argument and the
 * connected earbud model, together with the usage events it records on the way. Most tests are
 * table driven: a _data slot lists rows, and the slot of the same name sets the equipment type on
 * the model's earbud object, builds a frame and compares it byte by byte. The upload gate and the
 * events table are shared by the whole run, so initTestCase has to set them up first and init
 * empties the table before each row. One test also feeds confirmations back through paraResult,
 * because a requested value takes effect only at that point.
 */
#include "usage/OpcodeManager.h"
#include "usage/UsageUploadGate.h"
#include "device/model/VorxModel.h"
#include "device/protocol/CommandIdNamespace.h"
#include "store/db/Dbmanager.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QSignalSpy>

using E = EquipmentNamespace;
using namespace CommandIdNamespace;

namespace {

// Keeps recorded usage events in the table instead of sending them to the cloud.
class HoldUploads : public UsageUploadGate
{
public:
    int recordType() const override { return 0; }
};

// Takes ints so that values above 0x7F can stand in a braced list as plain hex; a list of char
// would reject them as narrowing where char is signed. The cast keeps the low eight bits, so 0xFF
// becomes one byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

const QByteArray kAddress = bytes({0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});

// Builds the argument of the pairing command: the address, then one operation byte. With kAddress
// and 2 the result is AA BB CC DD EE FF 02, seven bytes.
QByteArray withOperation(const QByteArray &address, int operation)
{
    return address + bytes({operation});
}

// Proves that the padding holds nothing left over. A start at or beyond the end gives true, so a
// truncated frame would pass here; the callers compare the frame size first.
bool allZeroFrom(const QByteArray &frame, int from)
{
    for (int i = from; i < frame.size(); ++i) {
        if (frame.at(i) != 0)
            return false;
    }
    return true;
}

// Reads a byte as 0 to 255. Where char is signed, at() would return 0xAA as -86 and comparisons
// with plain hex constants would fail. The index must lie inside the frame.
int u8(const QByteArray &frame, int index)
{
    return static_cast<quint8>(frame.at(index));
}

// Earbud models by the relayed-frame layout they use.
const int kType0 = E::H21;
// Type 2 earbuds take the long header, with the command id at bytes 9 and 10 and attributes from
// byte 11. Types 3 and 4 share the short one, with the id at bytes 5 and 6 and attributes from
// byte 7.
const int kType2 = E::H22;
const int kType3 = E::H23;
const int kType4 = E::H24;

// Gives access to the events recorded in "main". It works only between initTestCase and
// cleanupTestCase, while the database manager is initialised.
OpCodeDAO events()
{
    return Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false);
}

} // namespace

// QtTest finds the private slots by name and pairs each _data slot with its test. A failed QVERIFY
// or QCOMPARE returns from the slot at once, so an early check on the frame size protects the byte
// reads after it.
class TestVorxModelCommands : public QObject
{
    Q_OBJECT

    HoldUploads m_gate;

private slots:
    void initTestCase()
    {
        // Hands over a plain pointer to a member of this object, so cleanupTestCase has to
        // withdraw it before the object is destroyed.
        OpcodeManager::setUploadGate(&m_gate);
        QVERIFY(Dbmanager::instance()->init());
    }

    void cleanupTestCase()
    {
        // Withdraws the pointer to m_gate, which would otherwise dangle once this test object is
        // gone.
        OpcodeManager::setUploadGate(nullptr);
        // Close "main" while Qt's database registry still exists.
        Dbmanager::instance()->uninit();
    }

    // QtTest calls this before each data row, not just once per test. Without the removal, a row
    // that expects exactly one event would also count those of earlier rows.
    void init()
    {
        events().removeAll();
        QVERIFY(events().loadAll().isEmpty());
    }

    // Each row gives the earbud model, the command id, its argument and the attribute bytes
    // expected from byte 4 on. An attribute is a length, a type and a value, where the length
    // counts the type byte and the value.
    void dongleFrames_data()
    {
        QTest::addColumn<int>("earbuds");
        QTest::addColumn<int>("cm");
        QTest::addColumn<QVariant>("para");
        QTest::addColumn<QByteArray>("attrs");

        // These commands take neither an argument nor attributes, so the whole frame is the four
        // header bytes and padding, and its length byte is 3.
        const int plain[] = {CID_DONGLE_MAC,         CID_DONGLE_SN,        CID_DONGLE_VERSION,    CID_DONGLE_DEVICE_MAC,
                             CID_DONGLE_DEVICE_LIST, CID_CALL_START,       CID_CALL_STOP,         CID_CAPTIONS_START,
                             CID_CAPTIONS_STOP,      CID_MUTE_GET,         CID_CALL_STATUS_UNLOCK, CID_SCENE_START,
                             CID_SCENE_STOP,         CID_INQUIRE_SHORTPRESS, CID_STOP_BLUETOOTH,  CID_QUERY_BLUETOOTH,
                             CID_PLAY_TIP,           CID_QUERY_LIGHT};
        for (int cm : plain)
            QTest::addRow("no attributes: %d", cm) << kType3 << cm << QVariant() << QByteArray();

        // Dongle frames do not depend on the earbuds.
        QTest::newRow("no earbuds") << int(E::UNKNOW) << int(CID_DONGLE_MAC) << QVariant() << QByteArray();
        // The earbuds' device type travels as the value of the attribute: 02 01 03 is length 2,
        // type 1, value 3. This is the one dongle command here whose attributes depend on the
        // earbud model.
        QTest::newRow("device type of earbuds 3")
            << kType3 << int(CID_DONGLE_DEVICE_TYPE) << QVariant() << bytes({0x02, 0x01, 0x03});
        QTest::newRow("device type of earbuds 4")
            << kType4 << int(CID_DONGLE_DEVICE_TYPE) << QVariant() << bytes({0x02, 0x01, 0x04});
        // With no earbud model the command is still built and carries device type 0, rather than
        // being refused.
        QTest::newRow("device type without earbuds")
            << int(E::UNKNOW) << int(CID_DONGLE_DEVICE_TYPE) << QVariant() << bytes({0x02, 0x01, 0x00});
        // The six address bytes are sent in the order given. Length 7 is the type byte plus the
        // address, which makes eight attribute bytes and a frame length of 11.
        QTest::newRow("delete bound device") << kType3 << int(CID_DONGLE_DEVICE_LIST_DELETE)
                                             << QVariant(kAddress) << bytes({0x07, 0x01}) + kAddress;
        QTest::newRow("connect bound device") << kType3 << int(CID_DONGLE_DEVICE_LIST_CONNECT)
                                              << QVariant(kAddress) << bytes({0x07, 0x01}) + kAddress;
        QTest::newRow("music register on")
            << kType3 << int(CID_MUSIC_REGISTER) << QVariant(true) << bytes({0x02, 0x01, 0x01});
        // Off is sent as 2 for this command, while mute and call mode send 0 for false. The flag
        // can't be copied to the wire in the same way for each command.
        QTest::newRow("music register off")
            << kType3 << int(CID_MUSIC_REGISTER) << QVariant(false) << bytes({0x02, 0x01, 0x02});
        QTest::newRow("mute on") << kType3 << int(CID_MUTE_SET) << QVariant(true) << bytes({0x02, 0x01, 0x01});
        QTest::newRow("mute off") << kType3 << int(CID_MUTE_SET) << QVariant(false) << bytes({0x02, 0x01, 0x00});
        QTest::newRow("enter broadcast")
            << kType3 << int(CID_ENTER_BLUETOOTH) << QVariant(true) << bytes({0x02, 0x01, 0x01});
        QTest::newRow("call mode") << kType3 << int(CID_CALL_STATUS_SET) << QVariant(true) << bytes({0x02, 0x01, 0x01});
        // The flag picks one of two recording modes: true is call mode and goes out as 1, false is
        // caption mode and goes out as 0.
        QTest::newRow("caption mode")
            << kType3 << int(CID_CALL_STATUS_SET) << QVariant(false) << bytes({0x02, 0x01, 0x00});
        // The argument is a number here, not a flag, and reaches the value byte unchanged: 5 is
        // sent as 0x05.
        QTest::newRow("short press") << kType3 << int(CID_SET_SHORTPRESS) << QVariant(5) << bytes({0x02, 0x01, 0x05});
        // The light attribute starts with 0x00 where the other one-value commands have 0x02. The
        // comparison is byte for byte, so the row fails if the light is given the common form.
        QTest::newRow("light on") << kType3 << int(CID_SET_LIGHT) << QVariant(1) << bytes({0x00, 0x01, 0x01});
        QTest::newRow("light off") << kType3 << int(CID_SET_LIGHT) << QVariant(0) << bytes({0x00, 0x01, 0x00});
        QTest::newRow("missing flag reads as false")
            << kType3 << int(CID_MUTE_SET) << QVariant() << bytes({0x02, 0x01, 0x00});
    }

    // Builds one frame per row and checks header, attributes and padding separately, so a failure
    // points at the part that differs.
    void dongleFrames()
    {
        QFETCH(int, earbuds);
        QFETCH(int, cm);
        QFETCH(QVariant, para);
        QFETCH(QByteArray, attrs);
        VorxModel model;
        model.connectDevice()->setEquipmentType(E::EquipmentType(earbuds));

        // The equipment type has to be set before this call, since the device type command takes
        // its value from the earbud model.
        const QByteArray frame = model.buildCmd(cm, para);

        QCOMPARE(frame.size(), 64);
        QCOMPARE(u8(frame, 0), 0x55);
        QCOMPARE(u8(frame, 1), 0x60);
        // The length covers the header after byte 0 and the attributes, but no padding: 3 for a
        // bare command, 6 for a three-byte attribute, 11 for an address.
        QCOMPARE(u8(frame, 2), 3 + attrs.size());
        QCOMPARE(u8(frame, 3), cm);
        QCOMPARE(frame.mid(4, attrs.size()), attrs);
        QVERIFY(allZeroFrom(frame, 4 + attrs.size()));
        // Dongle commands must leave the events table untouched; usage events belong to some of
        // the earbud commands tested further down.
        QVERIFY(events().loadAll().isEmpty());
    }

    // Lists ids for which buildCmd has to return an empty array: messages that only travel towards
    // the program, ids it does not know, and values outside the id range such as 0 and -1.
    void idsWithoutRequestBuildNothing_data()
    {
        QTest::addColumn<int>("cm");
        const int reported[] = {7, 9, 11, 14, 19, 22, 23, 25, 28, 36, 39, 41};
        for (int cm : reported)
            QTest::addRow("dongle report %d", cm) << cm;
        QTest::newRow("unknown dongle id") << 15;
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -1;
        QTest::newRow("earbud result") << int(CID_HEADSET_DENOISE_MODE_GET_RESULT);
        QTest::newRow("earbud notification") << int(CID_HEADSET_DENOISE_MODE_BACK);
        QTest::newRow("earbud info report") << int(CID_HEADSET_INFO);
    }

    // The model is H23 and the argument is valid, so an empty result comes from the id alone and
    // not from unsupported earbuds or a missing value.
    void idsWithoutRequestBuildNothing()
    {
        QFETCH(int, cm);
        VorxModel model;
        model.connectDevice()->setEquipmentType(E::H23);
        QVERIFY(model.buildCmd(cm, QVariant(true)).isEmpty());
        QVERIFY(events().loadAll().isEmpty());
    }

    // Adds three columns to those of the dongle table: whether a frame is built at all, and the id
    // and value of the recorded event. An empty event id means that no event may be recorded.
    void headsetFrames_data()
    {
        QTest::addColumn<int>("earbuds");
        QTest::addColumn<int>("cm");
        QTest::addColumn<QVariant>("para");
        QTest::addColumn<bool>("built");
        QTest::addColumn<QByteArray>("attrs");
        QTest::addColumn<QString>("eventId");
        QTest::addColumn<QString>("eventValue");

        const QString none;
        // The H22 and H23 endings do not limit these ids: each one is built for device types 2, 3
        // and 4. Nine ids with four earbud models give 36 rows.
        const int plain[] = {CID_HEADSET_MUTE_SET_TRUE,       CID_HEADSET_MUTE_SET_FALSE, CID_HEADSET_MUTE_GET,
                             CID_HEADSET_TOUCH_TAP_GET_H22,   CID_HEADSET_INFO_GET,       CID_HEADSET_SN_GET,
                             CID_HEADSET_GAME_MODE_GET,       CID_HEADSET_TOUCH_TRIPLE_GET_H23, CID_HEADSET_TOUCH_GET};
        for (int cm : plain) {
            QTest::addRow("0x%x type 2", cm) << kType2 << cm << QVariant() << true << QByteArray() << none << none;
            QTest::addRow("0x%x type 3", cm) << kType3 << cm << QVariant() << true << QByteArray() << none << none;
            QTest::addRow("0x%x type 4", cm) << kType4 << cm << QVariant() << true << QByteArray() << none << none;
            // Device type 0 has no relayed layout, so the same command that works for the other
            // three gives an empty frame.
            QTest::addRow("0x%x type 0", cm) << kType0 << cm << QVariant() << false << QByteArray() << none << none;
        }
        QTest::newRow("version") << kType3 << int(CID_HEADSET_VERSION_GET) << QVariant() << true
                                 << bytes({0x02, 0x01, 0x07}) << none << none;
        QTest::newRow("version type 2") << kType2 << int(CID_HEADSET_VERSION_GET) << QVariant() << true
                                        << bytes({0x02, 0x01, 0x07}) << none << none;
        // The preset is the value of an attribute of type 0xF0: 02 F0 03 is length 2, type 0xF0,
        // value 3. The matching query below sends the type without a value, hence length 1.
        QTest::newRow("eq set") << kType3 << int(CID_HEADSET_EQ_SET) << QVariant(3) << true
                                << bytes({0x02, 0xF0, 0x03}) << none << none;
        QTest::newRow("eq get") << kType4 << int(CID_HEADSET_EQ_GET) << QVariant() << true << bytes({0x01, 0xF0})
                                << none << none;

        // Pairing list: not for earbuds below device type 2.
        for (int cm : {int(CID_HEADSET_PAIR_LIST), int(CID_HEADSET_PAIR_LIST_NEW)}) {
            QTest::addRow("pair list 0x%x type 0", cm) << kType0 << cm << QVariant() << false << QByteArray() << none
                                                       << none;
            QTest::addRow("pair list 0x%x no earbuds", cm)
                << int(E::UNKNOW) << cm << QVariant() << false << QByteArray() << none << none;
            QTest::addRow("pair list 0x%x type 2", cm) << kType2 << cm << QVariant() << true << QByteArray() << none
                                                       << none;
            QTest::addRow("pair list 0x%x type 3", cm) << kType3 << cm << QVariant() << true << QByteArray() << none
                                                       << none;
            QTest::addRow("pair list 0x%x type 4", cm) << kType4 << cm << QVariant() << true << QByteArray() << none
                                                       << none;
        }
        // The operation in the argument is not the code on the wire. Disconnect 0 becomes
        // attribute type 1, delete 1 becomes 3, and connect 2 stays 2.
        const int op = CID_HEADSET_PAIR_LIST_OP;
        QTest::newRow("pair disconnect") << kType3 << op << QVariant(withOperation(kAddress, 0)) << true
                                         << bytes({0x07, 0x01}) + kAddress << none << none;
        QTest::newRow("pair delete") << kType3 << op << QVariant(withOperation(kAddress, 1)) << true
                                     << bytes({0x07, 0x03}) + kAddress << none << none;
        QTest::newRow("pair connect") << kType2 << op << QVariant(withOperation(kAddress, 2)) << true
                                      << bytes({0x07, 0x02}) + kAddress << none << none;
        // Eight bytes go in: the address, 01 and 02. The address is read from the front and the
        // operation from the end, so the 01 between them is ignored and connect is sent.
        QTest::newRow("pair operation is the last byte")
            << kType4 << op << QVariant(kAddress + bytes({0x01, 0x02})) << true << bytes({0x07, 0x02}) + kAddress
            << none << none;
        // Operations other than 0, 1 and 2 have no wire code and must give no frame instead of
        // some default operation.
        QTest::newRow("pair operation 3") << kType3 << op << QVariant(withOperation(kAddress, 3)) << false
                                          << QByteArray() << none << none;
        QTest::newRow("pair operation 0xff") << kType3 << op << QVariant(withOperation(kAddress, 0xFF)) << false
                                             << QByteArray() << none << none;
        QTest::newRow("pair address without operation")
            << kType3 << op << QVariant(kAddress) << false << QByteArray() << none << none;
        // The last byte is a valid operation, 2, but too few bytes precede it to form an address.
        // The length has to be checked as well as the operation.
        QTest::newRow("pair short address") << kType3 << op << QVariant(bytes({0x11, 0x02})) << false << QByteArray()
                                            << none << none;
        QTest::newRow("pair no argument") << kType3 << op << QVariant() << false << QByteArray() << none << none;

        // Noise control: only earbuds of device type 3.
        const int denoise = CID_HEADSET_DENOISE_MODE_SET;
        // The event value is a small JSON text with the Chinese label of the mode, here "noise
        // reduction off". Stored events are compared as whole strings, so spacing and wording
        // count.
        QTest::newRow("denoise close") << kType3 << denoise << QVariant(3) << true << bytes({0x02, 0x01, 0x03})
                                       << QStringLiteral("K0012") << QStringLiteral("{\"mode\":\"降噪关\"}");
        // Earbuds of another type get no frame and no event either, unlike the game mode rows
        // below, where the event is recorded regardless.
        QTest::newRow("denoise type 4") << kType4 << denoise << QVariant(1) << false << QByteArray() << none << none;
        QTest::newRow("denoise type 2") << kType2 << denoise << QVariant(1) << false << QByteArray() << none << none;
        QTest::newRow("denoise type 0") << kType0 << denoise << QVariant(1) << false << QByteArray() << none << none;
        QTest::newRow("denoise get") << kType3 << int(CID_HEADSET_DENOISE_MODE_GET) << QVariant() << true
                                     << QByteArray() << none << none;
        QTest::newRow("denoise get type 4") << kType4 << int(CID_HEADSET_DENOISE_MODE_GET) << QVariant() << false
                                            << QByteArray() << none << none;
        QTest::newRow("denoise get type 2") << kType2 << int(CID_HEADSET_DENOISE_MODE_GET) << QVariant() << false
                                            << QByteArray() << none << none;

        // Game mode: the attributes depend on the device type; the event is recorded for every request.
        const int game = CID_HEADSET_GAME_MODE_SET;
        const QString on = QStringLiteral("{\"mode\":\"开启\"}");
        const QString off = QStringLiteral("{\"mode\":\"关闭\"}");
        // Type 3 earbuds take two attributes, type 1 and type 2: on is 3 with 30, off is 6 with
        // 50. Type 4 earbuds take a single attribute of type 3 with 1 or 0.
        QTest::newRow("game on type 3") << kType3 << game << QVariant(true) << true
                                        << bytes({0x02, 0x01, 0x03, 0x02, 0x02, 30}) << QStringLiteral("K0013") << on;
        QTest::newRow("game off type 3") << kType3 << game << QVariant(false) << true
                                         << bytes({0x02, 0x01, 0x06, 0x02, 0x02, 50}) << QStringLiteral("K0013") << off;
        QTest::newRow("game on type 4") << kType4 << game << QVariant(true) << true << bytes({0x02, 0x03, 0x01})
                                        << QStringLiteral("K0013") << on;
        QTest::newRow("game off type 4") << kType4 << game << QVariant(false) << true << bytes({0x02, 0x03, 0x00})
                                         << QStringLiteral("K0013") << off;
        // No frame is built for this device type, yet event K0013 is recorded with an empty value.
        // Returning early for unsupported earbuds would lose that event.
        QTest::newRow("game type 2") << kType2 << game << QVariant(true) << false << QByteArray()
                                     << QStringLiteral("K0013") << QString();
        QTest::newRow("game type 0") << kType0 << game << QVariant(false) << false << QByteArray()
                                     << QStringLiteral("K0013") << QString();

        // Touch setting: only earbuds of device type 4, two decimal texts.
        const int touch = CID_HEADSET_TOUCH_SET;
        // Packs the texts as a QStringList inside a QVariant, the form in which the touch command
        // takes its key and function.
        const auto texts = [](std::initializer_list<const char *> list) {
            QStringList out;
            for (const char *t : list)
                out << QString::fromLatin1(t);
            return QVariant(out);
        };
        // The first text becomes the attribute type and the second its value, so "3" and "9" give
        // 02 03 09. In the next row "17" gives 0x11, which shows that the text is read as decimal.
        QTest::newRow("touch") << kType4 << touch << texts({"3", "9"}) << true << bytes({0x02, 0x03, 0x09}) << none
                               << none;
        QTest::newRow("touch other key") << kType4 << touch << texts({"2", "17"}) << true
                                         << bytes({0x02, 0x02, 0x11}) << none << none;
        QTest::newRow("touch type 3") << kType3 << touch << texts({"3", "9"}) << false << QByteArray() << none
                                      << none;
        QTest::newRow("touch type 2") << kType2 << touch << texts({"3", "9"}) << false << QByteArray() << none
                                      << none;
        QTest::newRow("touch one text") << kType4 << touch << texts({"3"}) << false << QByteArray() << none << none;
        QTest::newRow("touch no argument") << kType4 << touch << QVariant() << false << QByteArray() << none << none;
        QTest::newRow("touch key not a number")
            << kType4 << touch << texts({"x", "9"}) << false << QByteArray() << none << none;
        // A hexadecimal text is refused, not converted: "0x9" must fail even though it denotes the
        // same number as the accepted "9".
        QTest::newRow("touch function not decimal")
            << kType4 << touch << texts({"3", "0x9"}) << false << QByteArray() << none << none;
    }

    // Checks events before the frame, then picks the header offsets from the device type the
    // earbud model reports for the row's equipment type.
    void headsetFrames()
    {
        QFETCH(int, earbuds);
        QFETCH(int, cm);
        QFETCH(QVariant, para);
        QFETCH(bool, built);
        QFETCH(QByteArray, attrs);
        QFETCH(QString, eventId);
        QFETCH(QString, eventValue);
        VorxModel model;
        model.connectDevice()->setEquipmentType(E::EquipmentType(earbuds));
        const int deviceType = model.connectDevice()->deviceType();

        const QByteArray frame = model.buildCmd(cm, para);

        const QList<OpCodeEntity> recorded = events().loadAll();
        // This comes before the test of built because the two are independent: a game mode request
        // for type 2 earbuds has an event but no frame.
        if (eventId.isEmpty()) {
            QVERIFY(recorded.isEmpty());
        } else {
            QCOMPARE(recorded.size(), 1);
            QCOMPARE(recorded.first().EVENTID, eventId);
            QCOMPARE(recorded.first().EVENTVALUE, eventValue);
        }
        // A refused command ends here; the checks below would read bytes that an empty frame
        // doesn't have.
        if (!built) {
            QVERIFY(frame.isEmpty());
            return;
        }
        QCOMPARE(frame.size(), 64);
        QCOMPARE(u8(frame, 0), 0x55);
        QCOMPARE(u8(frame, 1), 0x61);
        int start = 0;
        if (deviceType == 2) {
            start = 11;
            // The outer length leaves out the first three bytes. A version query has three
            // attribute bytes, so byte 2 is 11 + 3 - 3 = 11, while byte 6 holds only the attribute
            // size, 3.
            QCOMPARE(u8(frame, 2), start + attrs.size() - 3);
            QCOMPARE(frame.mid(3, 3), bytes({0xFF, 0x01, 0x00}));
            QCOMPARE(u8(frame, 6), attrs.size());
            QCOMPARE(frame.mid(7, 2), bytes({0x00, 0x0F}));
            // The command id is big-endian: bytes 0x5A and 0x11 give 90 * 256 + 17 = 23057, which
            // is 0x5A11.
            QCOMPARE(u8(frame, 9) * 256 + u8(frame, 10), cm);
        } else {
            start = 7;
            // Bytes 2 and 4 hold the same length in this layout, the second one inside the relayed
            // frame. For a version query both are 7 + 3 - 3 = 7.
            QCOMPARE(u8(frame, 2), start + attrs.size() - 3);
            QCOMPARE(u8(frame, 3), 0x55);
            QCOMPARE(u8(frame, 4), start + attrs.size() - 3);
            QCOMPARE(u8(frame, 5) * 256 + u8(frame, 6), cm);
        }
        QCOMPARE(frame.mid(start, attrs.size()), attrs);
        QVERIFY(allZeroFrom(frame, start + attrs.size()));
    }

    // Spells out one complete frame by hand, as a check that does not depend on the offset
    // arithmetic in headsetFrames. Eleven header bytes and 53 zeros make 64, and the length 0x08
    // is 11 - 3.
    void pairListFrameForDeviceType2()
    {
        VorxModel model;
        model.connectDevice()->setEquipmentType(E::H22);
        const QByteArray expected = bytes({0x55, 0x61, 0x08, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x0F, 0x5A, 0x11})
                                    + QByteArray(53, '\0');
        QCOMPARE(model.buildCmd(CID_HEADSET_PAIR_LIST, QVariant()), expected);
    }

    // H28, J27 and H46 replace mode 1 by the noise reduction level and mode 2 by the transparent
    // level held in their status. The other models send the mode as it is, whatever levels are
    // set.
    void denoiseLevelsOfModel_data()
    {
        QTest::addColumn<int>("earbuds");
        QTest::addColumn<int>("denoiseDefault");
        QTest::addColumn<int>("transparentDefault");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("eventValue");

        const QString denoiseOn = QStringLiteral("{\"mode\":\"降噪开\"}");
        const QString transparent = QStringLiteral("{\"mode\":\"通透模式\"}");
        const QString denoiseOff = QStringLiteral("{\"mode\":\"降噪关\"}");
        QTest::newRow("H28 on uses its level") << int(E::H28) << 5 << 6 << 1 << 5 << denoiseOn;
        QTest::newRow("H28 transparent uses its level") << int(E::H28) << 5 << 6 << 2 << 6 << transparent;
        QTest::newRow("J27 on") << int(E::J27) << 4 << 2 << 1 << 4 << denoiseOn;
        QTest::newRow("J27 transparent") << int(E::J27) << 4 << 6 << 2 << 6 << transparent;
        // 12 is labelled as noise reduction on here because it is this row's own level. In the H28
        // row further down the level is 5, so a requested 12 gets an empty label.
        QTest::newRow("H46 on") << int(E::H46) << 12 << 6 << 1 << 12 << denoiseOn;
        QTest::newRow("H46 off is kept") << int(E::H46) << 5 << 6 << 3 << 3 << denoiseOff;
        // The label follows the value sent, not the mode asked for: mode 1 is replaced by level 2,
        // and 2 is recorded as transparent.
        QTest::newRow("H28 own level 2 reads as transparent") << int(E::H28) << 2 << 6 << 1 << 2 << transparent;
        QTest::newRow("H28 own level 3 reads as off") << int(E::H28) << 5 << 3 << 2 << 3 << denoiseOff;
        QTest::newRow("H28 other mode unlabelled") << int(E::H28) << 5 << 6 << 12 << 12 << QString();
        QTest::newRow("H23 on stays generic") << int(E::H23) << 5 << 6 << 1 << 1 << denoiseOn;
        QTest::newRow("H23 transparent stays generic") << int(E::H23) << 5 << 6 << 2 << 2 << transparent;
        QTest::newRow("H25 off") << int(E::H25) << 5 << 6 << 3 << 3 << denoiseOff;
        QTest::newRow("H23 mode 12 unlabelled") << int(E::H23) << 5 << 6 << 12 << 12 << QString();
        QTest::newRow("H42 weak unlabelled") << int(E::H42) << 5 << 6 << 4 << 4 << QString();
    }

    // Gives the earbud model its levels first, then checks that the frame and the recorded label
    // agree with them.
    void denoiseLevelsOfModel()
    {
        QFETCH(int, earbuds);
        QFETCH(int, denoiseDefault);
        QFETCH(int, transparentDefault);
        QFETCH(int, mode);
        QFETCH(int, sent);
        QFETCH(QString, eventValue);
        VorxModel model;
        HeadsetModel *earbudModel = model.connectDevice();
        earbudModel->setEquipmentType(E::EquipmentType(earbuds));
        // Noise control frames exist only for this device type, so a row with another model should
        // fail here and not at the frame size.
        QCOMPARE(earbudModel->deviceType(), 3);
        HeadsetDenoiseModeBean levels;
        levels.denoiseMode = E::DM_CLOSE;
        levels.denoiseDefault = denoiseDefault;
        levels.transparentDefault = transparentDefault;
        // The levels have to be in place before buildCmd, which takes the replacement value from
        // this status.
        earbudModel->setDenoiseStatus(levels);

        const QByteArray frame = model.buildCmd(CID_HEADSET_DENOISE_MODE_SET, QVariant(mode));

        QCOMPARE(frame.size(), 64);
        // 0x5A53 is the id of the noise control command in the short layout, and the attribute
        // with the level follows from byte 7.
        QCOMPARE(frame.mid(5, 2), bytes({0x5A, 0x53}));
        QCOMPARE(frame.mid(7, 3), bytes({0x02, 0x01, sent}));
        const QList<OpCodeEntity> recorded = events().loadAll();
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded.first().EVENTID, QStringLiteral("K0012"));
        QCOMPARE(recorded.first().EVENTVALUE, eventValue);
    }

    // The value asked for is applied once the dongle confirms, and only then.
    void requestedValueAppliedOnConfirmation_data()
    {
        QTest::addColumn<int>("cm");
        QTest::addColumn<QVariantList>("requests");
        QTest::addColumn<int>("property");
        QTest::addColumn<int>("expected");

        // Marks rows whose result is read from model.shortType(), since a confirmed short press
        // setting is not looked for among the announced properties.
        const int shortType = -1;
        QTest::newRow("music register on") << int(CID_MUSIC_REGISTER) << QVariantList{true} << int(E::MUSIC_REG) << 1;
        QTest::newRow("music register off")
            << int(CID_MUSIC_REGISTER) << QVariantList{true, false} << int(E::MUSIC_REG) << 0;
        QTest::newRow("caption mode") << int(CID_CALL_STATUS_SET) << QVariantList{false} << int(E::RECORD_STATUS)
                                      << int(E::RS_CAPTION);
        QTest::newRow("call mode") << int(CID_CALL_STATUS_SET) << QVariantList{true} << int(E::RECORD_STATUS)
                                   << int(E::RS_CALL);
        QTest::newRow("caption after call") << int(CID_CALL_STATUS_SET) << QVariantList{true, false}
                                            << int(E::RECORD_STATUS) << int(E::RS_CAPTION);
        QTest::newRow("short press") << int(CID_SET_SHORTPRESS) << QVariantList{3} << shortType << 3;
        QTest::newRow("short press twice") << int(CID_SET_SHORTPRESS) << QVariantList{3, 2} << shortType << 2;
        QTest::newRow("light off") << int(CID_SET_LIGHT) << QVariantList{0} << int(E::LIGHT) << 0;
        // The light starts on, so the rows first ask for off. That way each request changes the
        // state and produces its own announcement.
        QTest::newRow("light back on") << int(CID_SET_LIGHT) << QVariantList{0, 1} << int(E::LIGHT) << 1;
        QTest::newRow("light value 2 reads as on") << int(CID_SET_LIGHT) << QVariantList{0, 2} << int(E::LIGHT) << 1;
    }

    // Runs the requests of a row one after another on the same model, each followed by the same
    // success report, and collects the values the model announces.
    void requestedValueAppliedOnConfirmation()
    {
        QFETCH(int, cm);
        QFETCH(QVariantList, requests);
        QFETCH(int, property);
        QFETCH(int, expected);
        VorxModel model;
        // The value byte is 1 for each row and only means success. When a row expects 0, that can
        // come only from the value buildCmd remembered.
        const QByteArray confirmation = bytes({2, 0x60, 6, cm, 0x02, 0x01, 0x01}) + QByteArray(57, '\0');

        QList<QVariant> applied;
        for (const QVariant &request : qAsConst(requests)) {
            const int shortTypeBefore = model.shortType();
            // A new spy for each request sees only the signals of this round, so the count of 0
            // after buildCmd is not disturbed by the round before.
            QSignalSpy announced(&model, &EquipmentModel::notifyPropertyIDChanged);
            QVERIFY(!model.buildCmd(cm, request).isEmpty());
            QCOMPARE(announced.count(), 0);
            QCOMPARE(model.shortType(), shortTypeBefore);

            model.paraResult(confirmation);
            for (const QList<QVariant> &args : qAsConst(announced)) {
                // The signal carries the property id, the old value and the new value. Other
                // properties may be announced too, so they are filtered out by id.
                if (args.at(0).toInt() == property)
                    applied << args.at(2);
            }
        }
        if (property == -1) {
            QCOMPARE(model.shortType(), expected);
        } else {
            // Requires one announcement per confirmed request: a missing one and a repeated one
            // both fail.
            QCOMPARE(applied.size(), requests.size());
            QCOMPARE(applied.last().toInt(), expected);
        }
    }

    void disconnectLogsAddress_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("logged");
        QTest::newRow("disconnect") << 0 << true;
        QTest::newRow("delete") << 1 << false;
        QTest::newRow("connect") << 2 << false;
    }

    // Of the three pairing operations only disconnect writes the address to the log. It appears in
    // the order it was passed in, as spaced lower-case hex.
    void disconnectLogsAddress()
    {
        QFETCH(int, operation);
        QFETCH(bool, logged);
        VorxModel model;
        model.connectDevice()->setEquipmentType(E::H23);
        LogCapture log;
        // The frame must be built for each operation, so a missing log line can't be explained by
        // a refused command.
        QVERIFY(!model.buildCmd(CID_HEADSET_PAIR_LIST_OP, QVariant(withOperation(kAddress, operation))).isEmpty());
        QCOMPARE(log.contains(QStringLiteral("buildCmd aa bb cc dd ee ff")), logged);
    }
};

// The .moc include that follows holds the meta-object code for the Q_OBJECT class declared in this
// .cpp; without it the program does not link.
NERBO_TEST_MAIN(TestVorxModelCommands)
#include "tst_vorxmodelcommands.moc"
