/*
 * Tests CommandManager, which builds the 64-byte reports sent to a dongle and its earbuds and
 * decodes the reports that come back into beans. Outgoing reports start with 55 and incoming ones
 * with 02; the second byte tells dongle frames (60) from relayed earbud frames (61) and, on input,
 * from the first (62) and following (63) parts of a longer frame. receive returns the command id,
 * or -1 when a report is rejected or its frame is not complete yet, and appends the beans to the
 * caller's list. Partly collected frames are shared by all CommandManager instances, so init
 * clears them before each case.
 */
#include "device/beans/AttrBean.h"
#include "device/beans/dongle/VorxBindDeviceListDeleteBean.h"
#include "device/beans/dongle/VorxBindDeviceSppBean.h"
#include "device/beans/dongle/VorxMacBean.h"
#include "device/beans/dongle/VorxMuteSetBean.h"
#include "device/beans/dongle/VorxSetLightBean.h"
#include "device/beans/headset/HeadsetDenoiseSetBean.h"
#include "device/beans/headset/HeadsetGameModeSetBean.h"
#include "device/beans/headset/HeadsetPairListBean.h"
#include "device/beans/headset/HeadsetPairListDeleteBean.h"
#include "device/protocol/CommandIdNamespace.h"
#include "device/protocol/CommandManager.h"
#include "device/protocol/HeadsetFamilyProvider.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <memory>
#include <vector>

using namespace CommandIdNamespace;

namespace {

// fromHex skips characters that are not hex digits, so the spaces in the test strings only group
// bytes. Even "010 1" reads as 01 01.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A 64-byte report: the given bytes, then zeros.
QByteArray report(const QByteArray &start)
{
    // Input longer than a report is cut to 64 bytes, so the padding length never goes negative.
    QByteArray r = start.left(CommandManager::ReportSize);
    r.append(QByteArray(CommandManager::ReportSize - r.size(), '\0'));
    return r;
}

QByteArray report(const char *text)
{
    return report(hex(text));
}

// Beans handed out by receive, deleted through AttrBean whatever the test does.
struct Received
{
    QList<AttrBean *> beans;
    ~Received() { qDeleteAll(beans); }

    QStringList descriptions() const
    {
        QStringList out;
        for (AttrBean *bean : beans)
            out << bean->toString();
        return out;
    }
};

// Bean lists to send, by name, owned by the returned holder.
struct Outgoing
{
    std::vector<std::unique_ptr<AttrBean>> owned;
    // The pointers are borrowed and valid only as long as this holder lives.
    QList<AttrBean *> list() const
    {
        QList<AttrBean *> out;
        for (const auto &bean : owned)
            out << bean.get();
        return out;
    }
};

// Data rows carry just a name, and the beans are made when the test runs. A name that fits no
// branch gives an empty list, which sends the bare command.
Outgoing outgoing(const QString &name)
{
    Outgoing o;
    const QByteArray mac = hex("112233445566");
    if (name == "mute on") {
        o.owned.emplace_back(new VorxMuteSetBean(true));
    } else if (name == "light 1") {
        o.owned.emplace_back(new VorxSetLightBean(1));
    } else if (name == "delete mac") {
        o.owned.emplace_back(new VorxBindDeviceListDeleteBean(mac));
    } else if (name == "mac bean") {
        o.owned.emplace_back(new VorxMacBean);
    } else if (name == "denoise 3") {
        o.owned.emplace_back(new HeadsetDenoiseSetBean(3));
    } else if (name == "pair delete") {
        o.owned.emplace_back(new HeadsetPairListDeleteBean(mac));
    } else if (name == "game on") {
        o.owned.emplace_back(new HeadsetGameModeSetBean(1, 3));
        o.owned.emplace_back(new HeadsetGameModeSetBean(2, 30));
    }
    return o;
}

// A relayed earbud frame of total length L: 55 L cmd-high cmd-low payload.
QByteArray relayedFrame(int cmd, const QByteArray &payload)
{
    QByteArray frame;
    frame.append('\x55');
    // The length counts the four header bytes and has to fit in one byte, so 251 bytes of payload
    // is the most a frame can carry.
    frame.append(static_cast<char>(payload.size() + 4));
    frame.append(static_cast<char>(cmd >> 8));
    frame.append(static_cast<char>(cmd & 0xFF));
    frame.append(payload);
    return frame;
}

// The reports that carry a multi-report frame: 02 62 .. then 02 63 .., the unused
// tail of the last report filled with noise that must not be read.
QList<QByteArray> multiReports(const QByteArray &frame)
{
    QList<QByteArray> reports;
    // 64 bytes less the three header bytes leave 61 for the frame. A frame of 62 bytes becomes 61
    // + 1, with 60 noise bytes filling the second report.
    for (int at = 0; at < frame.size(); at += 61) {
        QByteArray r;
        r.append('\x02');
        r.append(at == 0 ? '\x62' : '\x63');
        r.append('\0');
        r.append(frame.mid(at, 61));
        r.append(QByteArray(64 - r.size(), '\xEE'));
        reports << r;
    }
    return reports;
}

// A pair-list entry: [0E][01][address][connected][six name bytes].
QByteArray pairEntry(const QByteArray &address, bool connected, const QByteArray &name)
{
    // The length 0E is 14: id 1, address 6, connected 1 and name 6, so an entry takes 15 bytes
    // with its length byte. 0x21 and 0x20 differ in the lowest bit only, so a nonzero byte alone
    // does not mean connected. Longer names are cut to six bytes.
    return hex("0E01") + address + QByteArray(1, connected ? '\x21' : '\x20') + name.leftJustified(6, '\0', true);
}

// Without filler this is 49 bytes: the leading 00, three entries of 15 and the three-byte end
// marker with total 3. The filler zeros read as a length of 0, which ends the walk through the
// attributes.
QByteArray pairListPayload(int filler)
{
    QByteArray payload = hex("00");
    payload += pairEntry(hex("112233445566"), true, "BudsAA");
    payload += pairEntry(hex("0102030405A6"), false, "Phone1");
    payload += pairEntry(hex("A1A2A3A4A5A6"), false, "Laptop");
    payload += hex("020F03");
    payload.append(QByteArray(filler, '\0'));
    return payload;
}

} // namespace

class TestCommandManager : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Forget any frame a previous case left half collected.
        QList<AttrBean *> none;
        // A first report whose frame does not begin with 55 starts nothing and drops what was
        // collected so far.
        CommandManager().receive(report("0262000000"), none);
        // Back to an unknown earbud family, as a source set by an earlier case would stay in
        // place.
        HeadsetFamilyProvider::setSource({});
    }

    void sendBuildsDongleFrames_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QString>("beans");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("mac query") << int(CID_DONGLE_MAC) << "" << report("55600301");
        // The length byte is 3 plus the attribute bytes: 02 01 01 (length, id, value) makes 06.
        // The attribute's own length counts id and value but not itself.
        QTest::newRow("mute on") << int(CID_MUTE_SET) << "mute on" << report("5560061A020101");
        // The attribute length is 0 where other beans would have 02, while the frame length 06
        // still counts all three bytes.
        QTest::newRow("light keeps length byte 0") << int(CID_SET_LIGHT) << "light 1" << report("5560062C000101");
        QTest::newRow("bound device delete")
            << int(CID_DONGLE_DEVICE_LIST_DELETE) << "delete mac" << report("55600B0C0701112233445566");
        QTest::newRow("bound device connect, same bean")
            << int(CID_DONGLE_DEVICE_LIST_CONNECT) << "delete mac" << report("55600B0D0701112233445566");
        // A bean that serializes to nothing leaves the same frame as the query without beans.
        QTest::newRow("bean without bytes adds none") << int(CID_DONGLE_MAC) << "mac bean" << report("55600301");
    }
    void sendBuildsDongleFrames()
    {
        QFETCH(int, cmd);
        QFETCH(QString, beans);
        QFETCH(QByteArray, frame);
        const Outgoing o = outgoing(beans);
        const QByteArray built = CommandManager().send(cmd, o.list());
        QCOMPARE(built.toHex(' '), frame.toHex(' '));
    }

    void headsetSendBuildsRelayedFrames_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QString>("beans");
        QTest::addColumn<QByteArray>("frame");
        // Type 2 uses the FF layout. Its length byte counts from FF on, so 08 is the bare header,
        // and the byte after FF 01 00 counts only the attributes: 00 here, 08 in the next row.
        QTest::newRow("type 2 pair list")
            << 2 << int(CID_HEADSET_PAIR_LIST) << "" << report("556108FF010000000F5A11");
        QTest::newRow("type 2 with attribute")
            << 2 << int(CID_HEADSET_PAIR_LIST_OP) << "pair delete"
            << report("556110FF010008000F5A12 0703112233445566");
        // The attributes follow each other in list order. 30 is sent as 1E, and two attributes of
        // three bytes give 06 inside and 0E (8 + 6) outside.
        QTest::newRow("type 2 two attributes")
            << 2 << int(CID_HEADSET_GAME_MODE_SET) << "game on" << report("55610EFF010006000F5A6A 020103 02021E");
        // Types 3 and 4 use the 55 layout, where both length bytes hold the size of the inner
        // frame: 04 for a bare command, 07 with one three-byte attribute.
        QTest::newRow("type 3 mute query") << 3 << int(CID_HEADSET_MUTE_GET) << "" << report("55610455045408");
        QTest::newRow("type 4 with attribute")
            << 4 << int(CID_HEADSET_DENOISE_MODE_SET) << "denoise 3" << report("5561075507 5A53 020103");
        QTest::newRow("type 1 builds nothing") << 1 << int(CID_HEADSET_MUTE_GET) << "" << QByteArray();
        QTest::newRow("type 0 builds nothing") << 0 << int(CID_HEADSET_MUTE_GET) << "" << QByteArray();
        QTest::newRow("type 5 builds nothing") << 5 << int(CID_HEADSET_MUTE_GET) << "" << QByteArray();
    }
    void headsetSendBuildsRelayedFrames()
    {
        QFETCH(int, deviceType);
        QFETCH(int, cmd);
        QFETCH(QString, beans);
        QFETCH(QByteArray, frame);
        const Outgoing o = outgoing(beans);
        LogCapture log;
        const QByteArray built = CommandManager().headsetSend(deviceType, cmd, o.list());
        QCOMPARE(built.toHex(' '), frame.toHex(' '));
        // A frame is logged as it is built; no frame, no line.
        QCOMPARE(log.contains(QStringLiteral("headsetSend")), !frame.isEmpty());
    }

    void sendLogsTheFrame()
    {
        LogCapture log;
        CommandManager().send(CID_DONGLE_MAC, {});
        QVERIFY(log.contains(QStringLiteral("send")));
        QVERIFY(log.contains(QString::fromLatin1(report("55600301").toHex(' '))));
    }

    void receiveDecodesReports_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QStringList>("beans");

        // The attribute 04 01 AA BB CC has id 1 and three value bytes, and the bean prints them in
        // reverse. The 00 after it ends the walk.
        QTest::newRow("dongle mac") << report("0260050104 01AABBCC00") << 1 << QStringList{"vorx mac: ccbbaa"};
        QTest::newRow("length byte 63 accepted") << report("02603F0104 01AABBCC") << 1 << QStringList{"vorx mac: ccbbaa"};
        QTest::newRow("length byte 64 rejected") << report("0260400104 01AABBCC") << -1 << QStringList{};
        QTest::newRow("length byte FF rejected") << report("0260FF0104 01AABBCC") << -1 << QStringList{};
        QTest::newRow("not an input report") << report("5560050104 01AABBCC") << -1 << QStringList{};
        QTest::newRow("unknown kind") << report("0264050104 01AABBCC") << -1 << QStringList{};
        // A valid report whose id has no bean still returns the id (0F is 15) and adds nothing. -1
        // is kept for reports that are not accepted.
        QTest::newRow("dongle id without a bean class") << report("0260050F0401AABBCC") << 15 << QStringList{};
        QTest::newRow("sent-only id yields no beans") << report("0260051A020101") << 26 << QStringList{};
        QTest::newRow("no attributes") << report("02600301") << 1 << QStringList{};
        QTest::newRow("audio, two attributes in order")
            << report("02600C16 0302AABB 0301CCDD") << 22
            << QStringList{"mic audio callback", "speaker audio callback"};
        QTest::newRow("bound list items then end marker")
            << report("02601F0A 0E01112233445566014275647331 00 0E01A1A2A3A4A5A600 50686F6E6531 020F02")
            << 10
            << QStringList{"device item: Buds1(665544332211)[1]", "device item: Phone1(a6a5a4a3a2a1)[0]",
                           "end total: 2"};
        QTest::newRow("broadcast answers share a bean")
            << report("02600626020101") << 38 << QStringList{"vorx broadcast status: 1"};
        QTest::newRow("light answer") << report("0260062B020101") << 43
                                      << QStringList{"VorxSetLightBean { open=1 success=1}"};
        QTest::newRow("earbud link connected") << report("02600609020101") << 9
                                               << QStringList{"connected: 1, err: 0"};
        QTest::newRow("earbud link down") << report("02600609020100") << 9 << QStringList{"connected: 0, err: 0"};
        // An attribute of length 1 is an id without a value. Id 2 by its mere presence means an
        // error.
        QTest::newRow("earbud link error") << report("0260050901 02") << 9 << QStringList{"connected: 0, err: 1"};
        // Both attributes end up in one bean, whichever comes first, as the next row shows.
        QTest::newRow("earbud link connected and error in one report")
            << report("0260080902010101 02") << 9 << QStringList{"connected: 1, err: 1"};
        QTest::newRow("earbud link error then connected")
            << report("02600809010202010 1") << 9 << QStringList{"connected: 1, err: 1"};

        // Malformed payloads end cleanly.
        QTest::newRow("length FF: one shortened attribute")
            << report("02600601FF01AABB 0401CCDDEE") << 1
            << QStringList{"vorx mac: " + QString(51 * 2, '0') + "eeddcc0104bbaa"};
        // The first attribute is decoded as usual. The second has its value at index 11, so 53
        // bytes remain: 11 22 33 and 50 zeros.
        QTest::newRow("length 90 after a good attribute")
            << report("02600A01 0401AABBCC 9001112233") << 1
            << QStringList{"vorx mac: ccbbaa", "vorx mac: " + QString(50 * 2, '0') + "332211"};
        // 3A is 58, the id and 57 value bytes, which puts the final 05 at index 63. That attribute
        // has neither id nor value left and gives a bean with an empty address.
        QTest::newRow("last attribute runs past the report")
            << report(hex("02603F01") + hex("3A01") + QByteArray(57, '\x11') + hex("05")) << 1
            << QStringList{"vorx mac: " + QString::fromLatin1(QByteArray(57, '\x11').toHex()), "vorx mac: "};

        // Short and long inputs.
        QTest::newRow("empty input") << QByteArray() << -1 << QStringList{};
        QTest::newRow("three bytes") << hex("026005") << -1 << QStringList{};
        QTest::newRow("63 bytes") << report("0260050104 01AABBCC").left(63) << -1 << QStringList{};
        // 3B is 59, the id and 58 value bytes, which fills the report exactly. The extra 22 must
        // not show up in the address.
        QTest::newRow("65 bytes: the report is its first 64")
            << (report(hex("02603F01") + hex("3B01") + QByteArray(58, '\x11')) + hex("22")) << 1
            << QStringList{"vorx mac: " + QString::fromLatin1(QByteArray(58, '\x11').toHex())};

        // Single-report earbud frames.
        QTest::newRow("earbud 55 layout") << report("02610755 0454 14 020201") << 0x5414
                                          << QStringList{"device mute: 1"};
        // In the FF layout the command follows 0F, and a 00 stands before the first attribute.
        QTest::newRow("earbud FF layout") << report("02610BFF010004000FD408 00020101") << 0xD408
                                          << QStringList{"device mute: 1"};
        QTest::newRow("earbud result without request record")
            << report("02610755 08DA69 0002F005") << 0xDA69 << QStringList{"device eq: 5"};
        // The result byte is signed, so FE reads as code -2, and a code other than 0 is no
        // success.
        QTest::newRow("earbud setting result") << report("02610755 05DA91 FE") << 0xDA91
                                               << QStringList{"HeadsetSettingResult { success=0 | code=-2 }"};
        QTest::newRow("earbud id without a bean") << report("02610755 045A11") << 0x5A11 << QStringList{};
        QTest::newRow("earbud unknown layout") << report("02610712 045414020201") << -1 << QStringList{};
        // With no family source the address is reversed, as for families 3 and 4 below.
        QTest::newRow("earbud pair list, family unknown")
            << report("02611355 13DA11 00 0E01112233445566 21 427564734141 020F01") << 0xDA11
            << QStringList{"headset device item: BudsAA(665544332211)[1]", "headset end total: 1"};
    }
    void receiveDecodesReports()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, cmd);
        QFETCH(QStringList, beans);
        Received got;
        QCOMPARE(CommandManager().receive(input, got.beans), cmd);
        QCOMPARE(got.descriptions(), beans);
    }

    // receive never clears the list, so beans from earlier calls stay in front and remain the
    // caller's to delete.
    void receiveAppendsToTheCallersList()
    {
        Received got;
        CommandManager manager;
        QCOMPARE(manager.receive(report("0260050104 01AABBCC"), got.beans), 1);
        QCOMPARE(manager.receive(report("0260050104 01DDEEFF"), got.beans), 1);
        QCOMPARE(got.descriptions(), (QStringList{"vorx mac: ccbbaa", "vorx mac: ffeedd"}));
    }

    void receiveLogsEveryReportButAudio_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("logged");
        QTest::newRow("answer") << report("0260050104 01AABBCC") << true;
        QTest::newRow("rejected report") << report("5560050104 01AABBCC") << true;
        QTest::newRow("short report") << hex("02600501") << true;
        QTest::newRow("audio") << report("02600C16 0302AABB 0301CCDD") << false;
        // 0x16 is 22, the audio id. Byte 3 alone decides, even in a report that is rejected for
        // its first byte.
        QTest::newRow("rejected report with byte 3 = 22") << report("0970001605") << false;
    }
    void receiveLogsEveryReportButAudio()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, logged);
        LogCapture log;
        Received got;
        CommandManager().receive(input, got.beans);
        QCOMPARE(log.contains(QString::fromLatin1(input.toHex(' '))), logged);
    }

    void reassemblesMultiReportFrames_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("reports");
        QTest::newRow("62 bytes: 61 + 1") << 62 << 2;
        QTest::newRow("100 bytes: 61 + 39") << 100 << 2;
        QTest::newRow("122 bytes: 61 + 61") << 122 << 2;
        QTest::newRow("123 bytes: 61 + 61 + 1") << 123 << 3;
        // 255 is the largest length one byte can state: four full reports and one with 11 bytes.
        QTest::newRow("255 bytes") << 255 << 5;
    }
    void reassemblesMultiReportFrames()
    {
        QFETCH(int, total);
        QFETCH(int, reports);
        HeadsetFamilyProvider::setSource([] { return 3; });
        // 4 header bytes and the 49 payload bytes without filler are taken off, so a total of 62
        // needs 9 filler bytes.
        const QByteArray frame = relayedFrame(CID_HEADSET_PAIR_LIST_RESULT, pairListPayload(total - 4 - 49));
        QCOMPARE(frame.size(), total);
        const QList<QByteArray> parts = multiReports(frame);
        QCOMPARE(parts.size(), reports);

        CommandManager manager;
        // Every part but the last must answer -1 and hand out no beans.
        for (int i = 0; i + 1 < parts.size(); ++i) {
            Received early;
            QCOMPARE(manager.receive(parts[i], early.beans), -1);
            QVERIFY(early.beans.isEmpty());
        }
        Received got;
        QCOMPARE(manager.receive(parts.last(), got.beans), int(CID_HEADSET_PAIR_LIST_RESULT));
        QCOMPARE(got.descriptions(),
                 (QStringList{"headset device item: BudsAA(665544332211)[1]",
                              "headset device item: Phone1(a60504030201)[0]",
                              "headset device item: Laptop(a6a5a4a3a2a1)[0]", "headset end total: 3"}));
        // The frame is decoded once: the last continuation again belongs to no frame.
        Received again;
        QCOMPARE(manager.receive(parts.last(), again.beans), -1);
        QVERIFY(again.beans.isEmpty());
    }

    void reassemblyPayloadIsExact()
    {
        // One entry that ends on the frame's last byte (total length 65, so the second
        // report carries 4 bytes): a payload taken one byte off changes the entry.
        const QByteArray payload = hex("00") + hex("3B01") + QByteArray(6, '\x01') + hex("01")
                                   + QByteArray(50, 'x') + QByteArray("z");
        const QByteArray frame = relayedFrame(CID_HEADSET_PAIR_LIST_RESULT, payload);
        QCOMPARE(frame.size(), 65);
        const QList<QByteArray> reports = multiReports(frame);
        QCOMPARE(reports.size(), 2);
        Received got;
        CommandManager manager;
        QCOMPARE(manager.receive(reports[0], got.beans), -1);
        QCOMPARE(manager.receive(reports[1], got.beans), int(CID_HEADSET_PAIR_LIST_RESULT));
        QCOMPARE(got.beans.size(), 1);
        auto *entry = dynamic_cast<HeadsetPairListBean *>(got.beans[0]);
        QVERIFY(entry);
        QCOMPARE(entry->name, QString(50, 'x') + "z");
        QCOMPARE(entry->rawMac, QByteArray(6, '\x01'));
        QVERIFY(entry->connected);
    }

    void dropsContinuationsThatBelongToNoFrame_data()
    {
        QTest::addColumn<QList<QByteArray>>("before");
        QTest::newRow("nothing collected") << QList<QByteArray>{};
        // 3D is 61, which still fits in one report, so such a frame is not collected in parts.
        QTest::newRow("first report of 61 bytes or less")
            << QList<QByteArray>{report("02620055 3DDA11")};
        QTest::newRow("first report of length 0") << QList<QByteArray>{report("02620055 00DA11")};
        // The length 64 (100 bytes) would need a second report, so the wrong start byte is what
        // rejects it.
        QTest::newRow("first report without 55") << QList<QByteArray>{report("02620054 64DA11")};
        // The first part belongs to a 100-byte frame that would wait for 39 more bytes. The
        // complete report in between discards it.
        QTest::newRow("abandoned by a single-report frame")
            << QList<QByteArray>{multiReports(relayedFrame(0xDA11, pairListPayload(47)))[0],
                                 report("02610755 0454 14 020201")};
    }
    void dropsContinuationsThatBelongToNoFrame()
    {
        QFETCH(QList<QByteArray>, before);
        CommandManager manager;
        for (const QByteArray &r : before) {
            Received ignored;
            manager.receive(r, ignored.beans);
        }
        Received got;
        QCOMPARE(manager.receive(report("0263001122334455"), got.beans), -1);
        QVERIFY(got.beans.isEmpty());
    }

    void newFirstReportReplacesAnAbandonedFrame()
    {
        // This frame has 123 bytes in three reports, of which two are delivered: 122 bytes are
        // collected and one is missing.
        const QList<QByteArray> longer = multiReports(relayedFrame(0xDA11, pairListPayload(119 - 49)));
        const QByteArray shorterPayload = hex("00") + pairEntry(hex("0A0B0C0D0E0F"), true, "Second")
                                          + QByteArray(96 - 16, '\0');
        const QList<QByteArray> shorter = multiReports(relayedFrame(0xDA11, shorterPayload));
        CommandManager manager;
        Received got;
        QCOMPARE(manager.receive(longer[0], got.beans), -1);
        QCOMPARE(manager.receive(longer[1], got.beans), -1);
        QCOMPARE(manager.receive(shorter[0], got.beans), -1);
        QCOMPARE(manager.receive(shorter[1], got.beans), 0xDA11);
        QCOMPARE(got.descriptions(), QStringList{"headset device item: Second(0f0e0d0c0b0a)[1]"});
    }

    void reassemblyIsSharedByInstances()
    {
        const QList<QByteArray> reports = multiReports(relayedFrame(0xDA11, pairListPayload(47)));
        Received got;
        // The temporary manager is destroyed after the first part, and another instance completes
        // the frame. The four beans are three entries and the end marker.
        QCOMPARE(CommandManager().receive(reports[0], got.beans), -1);
        QCOMPARE(CommandManager::instance()->receive(reports[1], got.beans), 0xDA11);
        QCOMPARE(got.beans.size(), 4);
    }

    void pairListFollowsTheEarbudFamily_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("mac");
        QTest::newRow("family 2 keeps the order") << 2 << "112233445566";
        QTest::newRow("family 3 reverses") << 3 << "665544332211";
        QTest::newRow("family 4 reverses") << 4 << "665544332211";
    }
    void pairListFollowsTheEarbudFamily()
    {
        QFETCH(int, family);
        QFETCH(QString, mac);
        // Captured by value because the source stays installed after this function returns, until
        // the next init replaces it.
        HeadsetFamilyProvider::setSource([family] { return family; });
        Received got;
        const QByteArray r = report("02611355 13DA11 00 0E01112233445566 21 427564734141 020F01");
        QCOMPARE(CommandManager().receive(r, got.beans), 0xDA11);
        QCOMPARE(got.beans.size(), 2);
        auto *entry = dynamic_cast<HeadsetPairListBean *>(got.beans[0]);
        QVERIFY(entry);
        QCOMPARE(entry->mac, mac);
        // rawMac keeps the received order in every family; only the text form is reversed.
        QCOMPARE(entry->rawMac, hex("112233445566"));
    }

    void pairListLengthOfEightyOrMoreEndsTheWalk()
    {
        // In a long frame an entry of length 0x85 fits; the walk still stops after it.
        QByteArray payload = hex("00") + hex("8501") + QByteArray(132, '\0');
        payload += pairEntry(hex("112233445566"), true, "After1");
        payload.append(QByteArray(200 - payload.size(), '\0'));
        const QList<QByteArray> reports = multiReports(relayedFrame(0xDA11, payload));
        Received got;
        CommandManager manager;
        int cmd = -1;
        // Only the answer to the last part matters; the calls before it return -1.
        for (const QByteArray &r : reports)
            cmd = manager.receive(r, got.beans);
        QCOMPARE(cmd, 0xDA11);
        QCOMPARE(got.beans.size(), 1);
    }

    void combinedEarbudLinkBeanIsTheOneBean()
    {
        Received got;
        // Three attributes in one report: an error, connected 01, then connected 00. The last one
        // does not undo the connection, and all of them share one bean.
        QCOMPARE(CommandManager().receive(report("02600B09 0102 020101 020100"), got.beans), 9);
        QCOMPARE(got.beans.size(), 1);
        auto *spp = dynamic_cast<VorxBindDeviceSppBean *>(got.beans[0]);
        QVERIFY(spp);
        QVERIFY(spp->error);
        QVERIFY(spp->connected);
    }
};

NERBO_TEST_MAIN(TestCommandManager)
#include "tst_commandmanager.moc"
