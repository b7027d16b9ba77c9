/*
 * Checks how the dongle beans turn commands into attribute bytes and received attributes back into
 * fields. In the table-driven cases a row names a bean, a factory helper builds it, and the result
 * of encode or decode is compared with the row's bytes or with the bean's toString text. The
 * remaining cases set fields or decode several attributes on one bean, to pin what a decode keeps,
 * resets or logs. An attribute here is a length byte, a type byte and a payload, with the length
 * normally counting the type byte too. Beans are created inside each case, so no case depends on
 * another.
 */
#include "device/beans/dongle/RecordStartStopBean.h"
#include "device/beans/dongle/VorxAudioBean.h"
#include "device/beans/dongle/VorxBindDeviceListAppendBean.h"
#include "device/beans/dongle/VorxBindDeviceListBean.h"
#include "device/beans/dongle/VorxBindDeviceListDeleteBean.h"
#include "device/beans/dongle/VorxBindDeviceMacBean.h"
#include "device/beans/dongle/VorxBindDeviceSppBean.h"
#include "device/beans/dongle/VorxBindDeviceTypeBean.h"
#include "device/beans/dongle/VorxBroadcastStatusBean.h"
#include "device/beans/dongle/VorxCallStatusBean.h"
#include "device/beans/dongle/VorxCallStatusSetBean.h"
#include "device/beans/dongle/VorxCaptionsInterruptBean.h"
#include "device/beans/dongle/VorxInquireShortpressBean.h"
#include "device/beans/dongle/VorxLongClickBean.h"
#include "device/beans/dongle/VorxMacBean.h"
#include "device/beans/dongle/VorxMusicRegisterBean.h"
#include "device/beans/dongle/VorxMusicStatusBean.h"
#include "device/beans/dongle/VorxMuteGetBean.h"
#include "device/beans/dongle/VorxMuteSetBean.h"
#include "device/beans/dongle/VorxReportShortpressBean.h"
#include "device/beans/dongle/VorxSetLightBean.h"
#include "device/beans/dongle/VorxSetShortpressBean.h"
#include "device/beans/dongle/VorxSnBean.h"
#include "device/beans/dongle/VorxVersionBean.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <functional>
#include <memory>

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so rows may put spaces between
// address, status and name without changing the bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A fresh receive bean of the named class, as the frame factory makes it.
std::unique_ptr<AttrBean> receiveBean(const QString &name)
{
    // Keys are the class names used by the rows of decodes_data; a new class needs an entry here
    // before a row can name it. The map holds factories, not beans, so fields set by one row's
    // decode cannot leak into the next.
    static const QMap<QString, std::function<AttrBean *()>> make{
        {"VorxLongClickBean", [] { return new VorxLongClickBean; }},
        {"VorxCallStatusBean", [] { return new VorxCallStatusBean; }},
        {"VorxCaptionsInterruptBean", [] { return new VorxCaptionsInterruptBean; }},
        {"VorxInquireShortpressBean", [] { return new VorxInquireShortpressBean; }},
        {"VorxReportShortpressBean", [] { return new VorxReportShortpressBean; }},
        {"RecordStartStopBean", [] { return new RecordStartStopBean; }},
        {"VorxMusicStatusBean", [] { return new VorxMusicStatusBean; }},
        {"VorxMuteGetBean", [] { return new VorxMuteGetBean; }},
        {"VorxBroadcastStatusBean", [] { return new VorxBroadcastStatusBean; }},
        {"VorxMusicRegisterBean", [] { return new VorxMusicRegisterBean; }},
        {"VorxCallStatusSetBean", [] { return new VorxCallStatusSetBean; }},
        {"VorxSetShortpressBean", [] { return new VorxSetShortpressBean; }},
        {"VorxSetLightBean", [] { return new VorxSetLightBean; }},
        {"VorxMacBean", [] { return new VorxMacBean; }},
        {"VorxSnBean", [] { return new VorxSnBean; }},
        {"VorxVersionBean", [] { return new VorxVersionBean; }},
        {"VorxBindDeviceMacBean", [] { return new VorxBindDeviceMacBean; }},
        {"VorxBindDeviceSppBean", [] { return new VorxBindDeviceSppBean; }},
        {"VorxBindDeviceListBean", [] { return new VorxBindDeviceListBean; }},
        {"VorxBindDeviceListAppendBean", [] { return new VorxBindDeviceListAppendBean; }},
        {"VorxAudioBean", [] { return new VorxAudioBean; }},
    };
    // A misspelled name gives null, which the caller's QVERIFY reports. The bean is allocated here
    // and owned by the returned pointer.
    const auto it = make.find(name);
    return std::unique_ptr<AttrBean>(it == make.end() ? nullptr : (*it)());
}

// A send bean built as the command builder builds it.
std::unique_ptr<AttrBean> sendBean(const QString &name)
{
    // Keys are labels rather than class names, because one class appears with several constructor
    // arguments. The last three entries are default-built beans that are expected to encode to
    // nothing.
    static const QMap<QString, std::function<AttrBean *()>> make{
        {"mute on", [] { return new VorxMuteSetBean(true); }},
        {"mute off", [] { return new VorxMuteSetBean(false); }},
        {"music register on", [] { return new VorxMusicRegisterBean(true); }},
        {"music register off", [] { return new VorxMusicRegisterBean(false); }},
        {"call status on", [] { return new VorxCallStatusSetBean(true); }},
        {"call status off", [] { return new VorxCallStatusSetBean(false); }},
        {"short press 3", [] { return new VorxSetShortpressBean(3); }},
        {"short press 0x1FF", [] { return new VorxSetShortpressBean(0x1FF); }},
        {"light 1", [] { return new VorxSetLightBean(1); }},
        {"light 0", [] { return new VorxSetLightBean(0); }},
        {"device type 3", [] { return new VorxBindDeviceTypeBean(3); }},
        {"delete mac", [] { return new VorxBindDeviceListDeleteBean(QByteArray::fromHex("112233445566")); }},
        {"mac (receive only)", [] { return new VorxMacBean; }},
        {"audio (receive only)", [] { return new VorxAudioBean; }},
        {"long click (receive only)", [] { return new VorxLongClickBean; }},
    };
    // As in receiveBean, an unknown label gives null instead of calling an empty function.
    const auto it = make.find(name);
    return std::unique_ptr<AttrBean>(it == make.end() ? nullptr : (*it)());
}

} // namespace

// Qt Test runs each private slot as a case. A slot ending in _data fills the table for the slot of
// the same name without that ending, which then runs once per row, so the two must keep matching
// names and column types.
class TestDongleBeans : public QObject
{
    Q_OBJECT
private slots:
    // Expected bytes are whole attributes. In 02 01 01 the length 2 covers the type byte 01 and
    // one value byte.
    void encodes_data()
    {
        QTest::addColumn<QString>("bean");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("mute on") << "mute on" << hex("020101");
        QTest::newRow("mute off") << "mute off" << hex("020100");
        QTest::newRow("music register on") << "music register on" << hex("020101");
        // Off is not 0 for this bean: the constructor's false goes out as 2, unlike mute and call
        // status, where false goes out as 0.
        QTest::newRow("music register off is 2") << "music register off" << hex("020102");
        QTest::newRow("call status on") << "call status on" << hex("020101");
        QTest::newRow("call status off") << "call status off" << hex("020100");
        QTest::newRow("short press") << "short press 3" << hex("020103");
        // 0x1FF does not fit in the single value byte, so only FF is sent and the length stays 2.
        QTest::newRow("value keeps its low byte") << "short press 0x1FF" << hex("0201FF");
        // The light bean's len stays 0, as constructorsSetTheirFields also checks, so its first
        // byte is 00 although a type and a value follow.
        QTest::newRow("light on, length byte 0") << "light 1" << hex("000101");
        QTest::newRow("light off, length byte 0") << "light 0" << hex("000100");
        QTest::newRow("device type") << "device type 3" << hex("020103");
        // Length 7 is the type byte plus six address bytes, which go out in the order they were
        // passed in, not reversed.
        QTest::newRow("delete mac") << "delete mac" << hex("0701112233445566");
        QTest::newRow("mac bean sends nothing") << "mac (receive only)" << QByteArray();
        QTest::newRow("audio bean sends nothing") << "audio (receive only)" << QByteArray();
        QTest::newRow("value bean sends nothing") << "long click (receive only)" << QByteArray();
    }
    // Both sides are compared as spaced hex so that a failure prints readable bytes. An empty
    // array stays empty in that form, which is how the receive-only rows match.
    void encodes()
    {
        QFETCH(QString, bean);
        QFETCH(QByteArray, bytes);
        const std::unique_ptr<AttrBean> b = sendBean(bean);
        QVERIFY(b);
        QCOMPARE(b->encode().toHex(' '), bytes.toHex(' '));
    }

    // Each row gives a class name for receiveBean, one raw attribute, and the text toString must
    // return after decoding it. Several rows are deliberately short or oddly typed, to fix what
    // the beans do with them.
    void decodes_data()
    {
        QTest::addColumn<QString>("bean");
        QTest::addColumn<QByteArray>("attribute");
        QTest::addColumn<QString>("description");

        QTest::newRow("long click") << "VorxLongClickBean" << hex("020100") << "vorx click: 0";
        // FF reads as -1, not 255, so the value byte is taken as a signed 8-bit number.
        QTest::newRow("value is signed") << "VorxLongClickBean" << hex("0201FF") << "vorx click: -1";
        QTest::newRow("call status") << "VorxCallStatusBean" << hex("020101") << "call status: 1";
        QTest::newRow("interrupt") << "VorxCaptionsInterruptBean" << hex("020102") << "interrupt status: 2";
        QTest::newRow("short type") << "VorxInquireShortpressBean" << hex("020103") << "short type: 3";
        QTest::newRow("short press report") << "VorxReportShortpressBean" << hex("020104") << "report short press: 4";
        QTest::newRow("record start/stop") << "RecordStartStopBean" << hex("020101") << "success: 1";
        // The length byte announces a value, but the attribute stops after the type byte.
        QTest::newRow("value of a short attribute reads 0") << "RecordStartStopBean" << hex("0201") << "success: 0";

        QTest::newRow("music playing") << "VorxMusicStatusBean" << hex("020101") << "playing: 1";
        // Flags are true for exactly 1; 2 is not treated as true merely for being nonzero.
        QTest::newRow("flag other than 1 is false") << "VorxMusicStatusBean" << hex("020102") << "playing: 0";
        QTest::newRow("muted") << "VorxMuteGetBean" << hex("020101") << "vorx mute: 1";
        QTest::newRow("broadcast") << "VorxBroadcastStatusBean" << hex("020101") << "vorx broadcast status: 1";

        QTest::newRow("short press set ok") << "VorxSetShortpressBean" << hex("020101") << "SetShortpress success";
        QTest::newRow("short press set failed") << "VorxSetShortpressBean" << hex("020100") << "SetShortpress failure";
        QTest::newRow("light confirmed") << "VorxSetLightBean" << hex("020101") << "VorxSetLightBean { open=1 success=1}";
        // The value byte is 1 in both light rows. Only the length byte changes from 2 to 3, and
        // that alone turns success to 0.
        QTest::newRow("light result needs 02 01") << "VorxSetLightBean" << hex("030101") << "VorxSetLightBean { open=1 success=0}";

        // The address arrives last byte first: AA BB CC DD EE FF is shown as ffeeddccbbaa, in
        // lower case.
        QTest::newRow("mac reversed") << "VorxMacBean" << hex("0701AABBCCDDEEFF") << "vorx mac: ffeeddccbbaa";
        // Only the bytes present are reversed, with no padding. The bound-device list bean
        // differs: bindListItemFields expects missing bytes there to read as 0.
        QTest::newRow("mac cut short") << "VorxMacBean" << hex("0701AABB") << "vorx mac: bbaa";
        QTest::newRow("mac of another type") << "VorxMacBean" << hex("0702AABBCCDDEEFF") << "vorx mac: ";
        // The byte 58 after the zero is inside the announced length of 8 but must not appear in
        // the serial.
        QTest::newRow("serial up to the zero") << "VorxSnBean" << hex("0801573132414200 58") << "vorx sn: W12AB";
        // The literal is split before 12 because a hex escape takes every hex digit that follows;
        // joined, the compiler would read a912 as one escape. This serial has no zero byte, so it
        // runs to the end of the attribute.
        QTest::newRow("serial, UTF-8") << "VorxSnBean" << hex("0501C3A93132") << QString::fromUtf8("vorx sn: \xc3\xa9" "12");
        // The two bytes after the type are skipped, and the three after them become the dotted
        // numbers.
        QTest::newRow("version") << "VorxVersionBean" << hex("06010000010203") << "vorx version: 1.2.3";
        // 0x81 is 129 unsigned but prints as -127, so a version part above 127 comes out negative.
        QTest::newRow("version bytes are signed") << "VorxVersionBean" << hex("06010000018103") << "vorx version: 1.-127.3";
        QTest::newRow("version without digits") << "VorxVersionBean" << hex("03010000") << "vorx version: ";

        QTest::newRow("bound earbuds") << "VorxBindDeviceMacBean" << hex("0701112233445566")
                                       << "device mac: 665544332211";
        // Connected is decided by the length byte, so even an attribute with no address counts as
        // connected and leaves the address empty.
        QTest::newRow("any length but 2 means connected") << "VorxBindDeviceMacBean" << hex("0101") << "device mac: ";
        QTest::newRow("no bound earbuds") << "VorxBindDeviceMacBean" << hex("020102") << "device mac: no connect";

        QTest::newRow("earbud link connected") << "VorxBindDeviceSppBean" << hex("020101") << "connected: 1, err: 0";
        QTest::newRow("earbud link down") << "VorxBindDeviceSppBean" << hex("020100") << "connected: 0, err: 0";
        // The flag byte is 1 as in the connected row; the length 3 makes it read as not connected.
        QTest::newRow("connected needs length 2") << "VorxBindDeviceSppBean" << hex("03010100") << "connected: 0, err: 0";
        // Length 1 with type 2 is the error form; it carries no flag byte, and connected stays 0.
        QTest::newRow("earbud link error") << "VorxBindDeviceSppBean" << hex("0102") << "connected: 0, err: 1";

        // Type 0F marks the end of the list instead of an item, and the byte after it is the
        // total.
        QTest::newRow("list end marker") << "VorxBindDeviceListBean" << hex("020F03") << "end total: 3";
        // The total is read only when the length is 2: here the byte after the type is 3, yet the
        // total is 0.
        QTest::newRow("list end marker without total") << "VorxBindDeviceListBean" << hex("030F0300") << "end total: 0";
        // An item holds six address bytes, one status byte, then the name. Length 0E is 14: type
        // 1, address 6, status 1, name 6.
        QTest::newRow("list item connected") << "VorxBindDeviceListBean" << hex("0E01112233445566 01 427564733031")
                                             << "device item: Buds01(665544332211)[1]";
        QTest::newRow("list item name ends at zero")
            << "VorxBindDeviceListBean" << hex("0E01112233445566 00 4275640030 31") << "device item: Bud(665544332211)[0]";
        // 0x21 has its lowest bit set but still reads as not connected, so the whole byte is
        // compared with 1 rather than tested as a bit.
        QTest::newRow("list item byte 8 other than 1")
            << "VorxBindDeviceListBean" << hex("0E01112233445566 21 427564733031") << "device item: Buds01(665544332211)[0]";

        // The bytes are those of the connected list item above, but this bean shows the address
        // unreversed. Text from the two beans cannot be matched directly for one device.
        QTest::newRow("appended device, address as received")
            << "VorxBindDeviceListAppendBean" << hex("0E01112233445566 01 427564733031")
            << "device append: Buds01(112233445566)[1]";

        // The type byte selects the direction: 02 is microphone data and 01 is speaker data.
        QTest::newRow("mic audio") << "VorxAudioBean" << hex("0302AABB") << "mic audio callback";
        QTest::newRow("speaker audio") << "VorxAudioBean" << hex("0301AABB") << "speaker audio callback";
    }
    // The type of 1 and length of 0 are checked before decode, so they are the constructor's
    // defaults for each class a row names. A null bean ends the case at QVERIFY, before it is
    // dereferenced.
    void decodes()
    {
        QFETCH(QString, bean);
        QFETCH(QByteArray, attribute);
        QFETCH(QString, description);
        const std::unique_ptr<AttrBean> b = receiveBean(bean);
        QVERIFY(b);
        QCOMPARE(b->type, 1);
        QCOMPARE(b->len, 0);
        b->decode(attribute);
        QCOMPARE(b->toString(), description);
    }

    // Attributes that do not fit a bean's layout leave it as it was.
    void mismatchedAttributesKeepTheBean()
    {
        // The field starts at 7 and the payload is 5, so a wrongly accepted attribute would show.
        // The first attribute has the wrong length byte, the second the wrong type byte.
        VorxLongClickBean click;
        click.value = 7;
        click.decode(hex("030105"));
        QCOMPARE(click.value, 7);
        click.decode(hex("020205"));
        QCOMPARE(click.value, 7);

        VorxMuteGetBean mute;
        mute.mute = true;
        mute.decode(hex("03010100"));
        QVERIFY(mute.mute);

        VorxBindDeviceMacBean mac;
        mac.connected = true;
        mac.mac = QStringLiteral("665544332211");
        // Length 2 is the form without an address, and only value 2 there means no earbuds. Value
        // 5 changes nothing, while the 02 01 02 further down clears both the flag and the address.
        mac.decode(hex("020105"));
        QVERIFY(mac.connected);
        QCOMPARE(mac.mac, QStringLiteral("665544332211"));
        mac.decode(hex("0702112233445566"));
        QCOMPARE(mac.mac, QStringLiteral("665544332211"));
        mac.decode(hex("020102"));
        QVERIFY(!mac.connected);
        QVERIFY(mac.mac.isEmpty());
    }

    // Result beans and the earbud-link and audio beans start from false at every decode.
    void resultsAreRecomputed()
    {
        VorxMusicRegisterBean music;
        music.decode(hex("020101"));
        QVERIFY(music.result);
        music.decode(hex("020100"));
        QVERIFY(!music.result);

        // This bean's result is true from construction, so only a decode that resets it first can
        // leave false after an attribute that matches nothing.
        VorxCallStatusSetBean call;
        QVERIFY(call.result);
        call.decode(hex("000000"));
        QVERIFY(!call.result);

        VorxBindDeviceSppBean spp;
        spp.decode(hex("0102"));
        QVERIFY(spp.error);
        // A single zero byte has no type or value to read, yet it must clear the error left by the
        // previous decode.
        spp.decode(hex("00"));
        QVERIFY(!spp.error);
        QVERIFY(!spp.connected);

        VorxAudioBean audio;
        audio.decode(hex("0302AABB"));
        QVERIFY(audio.isMic);
        QCOMPARE(audio.micAudio, hex("AABB"));
        // Only the direction flag is recomputed. Each direction has its own buffer, so the
        // microphone bytes from the earlier decode are still there after a speaker attribute.
        audio.decode(hex("0301CCDD"));
        QVERIFY(!audio.isMic);
        QCOMPARE(audio.speakerAudio, hex("CCDD"));
        QCOMPARE(audio.micAudio, hex("AABB"));
    }

    // The default result differs between the two beans: false for music registration, true for
    // call status. Code that reads result before any reply has been decoded sees that difference.
    void constructorsSetTheirFields()
    {
        const VorxMusicRegisterBean musicDefault;
        QCOMPARE(musicDefault.value, 1);
        QVERIFY(!musicDefault.result);
        const VorxCallStatusSetBean callDefault;
        QCOMPARE(callDefault.value, 1);
        QVERIFY(callDefault.result);
        const VorxSetLightBean lightDefault;
        QCOMPARE(lightDefault.value, 1);
        QCOMPARE(lightDefault.len, 0);
        // 7 is the type byte plus the six address bytes, the same length that leads the encoded
        // attribute.
        const VorxBindDeviceListDeleteBean del(hex("112233445566"));
        QCOMPARE(del.len, 7);
    }

    // The item keeps the address twice: rawMac in received order as bytes, and mac reversed as hex
    // text.
    void bindListItemFields()
    {
        VorxBindDeviceListBean item;
        item.decode(hex("0E01112233445566 01 427564733031"));
        QVERIFY(!item.isEnd);
        QCOMPARE(item.rawMac, hex("112233445566"));
        QCOMPARE(item.mac, QStringLiteral("665544332211"));
        QVERIFY(item.connected);
        QCOMPARE(item.name, QStringLiteral("Buds01"));

        // Cut short: the address reads its missing bytes as 0, the name is what is there.
        VorxBindDeviceListBean cut;
        // Two address bytes arrive, 11 and 22. Padding gives 11 22 00 00 00 00, and reversing that
        // puts the zeros in front: 000000002211.
        cut.decode(hex("0E011122"));
        QCOMPARE(cut.rawMac, hex("112200000000"));
        QCOMPARE(cut.mac, QStringLiteral("000000002211"));
        QVERIFY(cut.name.isEmpty());
    }

    // The second entry shares the address of the first but differs in status and name, and is
    // equal. The third shares status and name but differs in the last address byte, and is not.
    void bindListEntriesCompareByAddress()
    {
        VorxBindDeviceListBean a;
        a.decode(hex("0E01112233445566 01 427564733031"));
        VorxBindDeviceListBean b;
        b.decode(hex("0E01112233445566 00 4F74686572"));
        VorxBindDeviceListBean c;
        c.decode(hex("0E01112233445577 01 427564733031"));
        QVERIFY(a == b);
        QVERIFY(a != c);
    }

    void appendBeanDescribesItselfOnDecode()
    {
        LogCapture log;
        VorxBindDeviceListAppendBean append;
        append.decode(hex("0E01112233445566 01 427564733031"));
        QVERIFY(log.contains(QStringLiteral("device append: Buds01(112233445566)[1]")));
        // The text looked for next is a prefix of the message already captured, so without
        // clearing the log the second check would pass on the old message.
        log.clear();
        append.decode(hex("00"));
        QVERIFY(log.contains(QStringLiteral("device append: ")));
    }

    // Each reply carries a value different from the one the bean was built with, 0 against 1 and 9
    // against 4, so an overwritten field would show in encode or toString.
    void sentOnlyBeansIgnoreReplies()
    {
        VorxMuteSetBean mute(true);
        mute.decode(hex("020100"));
        QCOMPARE(mute.encode(), hex("020101"));
        QVERIFY(mute.toString().isEmpty());
        VorxBindDeviceTypeBean type(4);
        type.decode(hex("020109"));
        QCOMPARE(type.toString(), QStringLiteral("type: 4"));
        // The delete bean prints its address bytes as plain text, not as hex, which is why six
        // letters are used here.
        VorxBindDeviceListDeleteBean del(QByteArray("abcdef"));
        QCOMPARE(del.toString(), QStringLiteral("delete item mac: abcdef"));
    }
};

// The moc include that follows is required because a class with Q_OBJECT is defined in this .cpp;
// without it the class's meta-object code would be missing at link time.
NERBO_TEST_MAIN(TestDongleBeans)
#include "tst_donglebeans.moc"
