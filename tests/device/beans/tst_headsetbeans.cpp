/*
 * Checks that headset beans encode commands to exact bytes and decode replies into the expected
 * fields, descriptions and maps. The payloads are mostly chunks of one length byte, one type byte
 * and a value, where the length counts the type and value but not itself; many replies put a
 * status byte in front. Qt Test runs the data-driven functions once per row, and each run builds
 * new beans, so no decoded state passes from one row to the next. The remaining functions cover
 * address padding, equality, transport in QVariant and deletion through the base class.
 */
#include "device/beans/headset/HeadsetDenoiseModeBean.h"
#include "device/beans/headset/HeadsetDenoiseSetBean.h"
#include "device/beans/headset/HeadsetEQBean.h"
#include "device/beans/headset/HeadsetEQGetBean.h"
#include "device/beans/headset/HeadsetEQSetBean.h"
#include "device/beans/headset/HeadsetGameModeBean.h"
#include "device/beans/headset/HeadsetGameModeSetBean.h"
#include "device/beans/headset/HeadsetMuteBean.h"
#include "device/beans/headset/HeadsetMuteGetBean.h"
#include "device/beans/headset/HeadsetPairListBean.h"
#include "device/beans/headset/HeadsetPairListConnectBean.h"
#include "device/beans/headset/HeadsetPairListDeleteBean.h"
#include "device/beans/headset/HeadsetPairListDisconnectBean.h"
#include "device/beans/headset/HeadsetPowerBean.h"
#include "device/beans/headset/HeadsetSettingResultBean.h"
#include "device/beans/headset/HeadsetSnBean.h"
#include "device/beans/headset/HeadsetTouchSetBean.h"
#include "device/beans/headset/HeadsetTouchSettingBean.h"
#include "device/beans/headset/HeadsetTouchTapBean.h"
#include "device/beans/headset/HeadsetTouchTripleBean.h"
#include "device/beans/headset/HeadsetVersionBean.h"
#include "device/equipment/EquipmentNamespace.h"
#include "support/TestMain.h"

#include <QSequentialIterable>

#include <functional>
#include <memory>

using E = EquipmentNamespace;
using TouchMap = QMap<int, int>;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the payload
// strings group bytes for the reader and add nothing to the data. "020185 0202FF" gives the six
// bytes 02 01 85 02 02 FF.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Six different bytes, so a reversed address cannot be mistaken for one kept in order.
const QByteArray kMac = QByteArray::fromHex("112233445566");

// Builds a new bean for a row name and hands ownership to the caller. An unknown name gives a null
// pointer, which encodes() turns into a test failure before using the bean.
std::unique_ptr<AttrBean> sendBean(const QString &name)
{
    // The table holds factories rather than beans, so it can be static while every lookup still
    // creates a fresh object. The names must match the first column of encodes_data().
    static const QMap<QString, std::function<AttrBean *()>> make{
        {"denoise", [] { return new HeadsetDenoiseSetBean(5); }},
        {"eq get", [] { return new HeadsetEQGetBean; }},
        {"eq set", [] { return new HeadsetEQSetBean(7); }},
        {"eq set low byte", [] { return new HeadsetEQSetBean(0x1FF); }},
        {"game mode", [] { return new HeadsetGameModeSetBean(2, 30); }},
        {"touch", [] { return new HeadsetTouchSetBean(E::KEY_DOUBLE_LEFT, E::TFT_SIRI); }},
        {"disconnect", [] { return new HeadsetPairListDisconnectBean(kMac); }},
        {"connect", [] { return new HeadsetPairListConnectBean(kMac); }},
        {"delete", [] { return new HeadsetPairListDeleteBean(kMac); }},
        {"version", [] { return new HeadsetVersionBean(7); }},
        {"power (receive only)", [] { return new HeadsetPowerBean; }},
        {"touch setting (receive only)", [] { return new HeadsetTouchSettingBean; }},
    };
    const auto it = make.find(name);
    return std::unique_ptr<AttrBean>(it == make.end() ? nullptr : (*it)());
}

// Builds an expected bean by setting the fields directly, so the comparison does not depend on
// decode(). The arguments are positional: level and charging state for left, right and box, then
// the high, middle and low flags.
HeadsetPowerBean power(int l, bool lc, int r, bool rc, int b, bool bc, int h, int m, int lo)
{
    HeadsetPowerBean p;
    p.leftPower = l;
    p.leftCharging = lc;
    p.rightPower = r;
    p.rightCharging = rc;
    p.boxPower = b;
    p.boxCharging = bc;
    p.flagsHigh = h;
    p.flagsMid = m;
    p.flagsLow = lo;
    return p;
}

} // namespace

// Qt Test pairs a slot with the one of the same name plus "_data" and calls the data slot first to
// fill the table. Rename both together, and keep each QFETCH name and type equal to its addColumn,
// or the fetch fails at run time.
class TestHeadsetBeans : public QObject
{
    Q_OBJECT
private slots:
    void encodes_data()
    {
        QTest::addColumn<QString>("bean");
        QTest::addColumn<QByteArray>("bytes");
        // The length byte is 2 for one type byte and one value byte, and 1 for the query below,
        // which has a type but no value. The address commands use 7: one type byte plus six
        // address bytes.
        QTest::newRow("denoise mode") << "denoise" << hex("020105");
        QTest::newRow("eq query") << "eq get" << hex("01F0");
        QTest::newRow("eq preset") << "eq set" << hex("02F007");
        // The bean is built with 0x1FF, and just the low byte FF goes out, so a large preset
        // cannot spill into a second value byte.
        QTest::newRow("eq preset, low byte") << "eq set low byte" << hex("02F0FF");
        // The constructor arguments 2 and 30 become the type byte 02 and the value byte 1E.
        QTest::newRow("game mode") << "game mode" << hex("02021E");
        QTest::newRow("touch") << "touch" << hex("020105");
        QTest::newRow("pair disconnect") << "disconnect" << hex("0701112233445566");
        QTest::newRow("pair connect") << "connect" << hex("0702112233445566");
        QTest::newRow("pair delete") << "delete" << hex("0703112233445566");
        QTest::newRow("version query") << "version" << hex("020107");
        // Beans that are only decoded must encode to an empty array, not to a chunk with a zero
        // length.
        QTest::newRow("power sends nothing") << "power (receive only)" << QByteArray();
        QTest::newRow("touch setting sends nothing") << "touch setting (receive only)" << QByteArray();
    }
    void encodes()
    {
        QFETCH(QString, bean);
        QFETCH(QByteArray, bytes);
        const std::unique_ptr<AttrBean> b = sendBean(bean);
        QVERIFY(b);
        // Both sides are turned into spaced hex so that a failure prints readable bytes.
        QCOMPARE(b->encode().toHex(' '), bytes.toHex(' '));
    }

    // The address field has a fixed width: eight bytes are cut to the first six, and two bytes are
    // filled up with zeros at the end. The length byte therefore stays 07 whatever array the
    // caller passes in.
    void pairOperationKeepsSixAddressBytes()
    {
        HeadsetPairListDeleteBean longer(hex("11223344556677"));
        QCOMPARE(longer.encode(), hex("0703112233445566"));
        HeadsetPairListConnectBean shorter(hex("1122"));
        QCOMPARE(shorter.encode(), hex("0702112200000000"));
        // The description prints the address bytes as characters, not as hex, so this uses six
        // printable letters.
        QCOMPARE(HeadsetPairListConnectBean(QByteArray("abcdef")).toString(), QStringLiteral("connect item mac: abcdef"));
        QCOMPARE(HeadsetPairListDeleteBean(QByteArray("abcdef")).toString(), QStringLiteral("delete item mac: abcdef"));
        QCOMPARE(HeadsetPairListDisconnectBean(QByteArray("abcdef")).toString(),
                 QStringLiteral("disconnect item mac: abcdef"));
    }

    void decodesPower_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<HeadsetPowerBean>("expected");
        // In a level byte the top bit means charging and the rest is the level: 85 is 5 and
        // charging. FF is special: it reads as -1 for the right part but 0 for the box, with no
        // charging in either case. The flags byte E6 is 111 001 10 in binary, giving 7, 1 and 2.
        QTest::newRow("all parts") << hex("020185 0202FF 0203FF 0204E6 00")
                                   << power(5, true, -1, false, 0, false, 7, 1, 2);
        // Two chunks of the same type: 64 is 100 without charging, then E4 is 100 with the top bit
        // set. The later chunk decides the result.
        QTest::newRow("case level and charging") << hex("020364 0203 E4") << power(0, false, 0, false, 100, true, 0, 0, 0);
        QTest::newRow("unknown types skipped") << hex("020933 02020A") << power(0, false, 10, false, 0, false, 0, 0, 0);
        // The last chunk announces a value that is not there. It reads as 0, and the left level
        // decoded before it is kept.
        QTest::newRow("value past the end reads 0") << hex("020185 0202") << power(5, true, 0, false, 0, false, 0, 0, 0);
        // Chunks before the bad length keep their effect, while the well-formed chunk after it,
        // which would set the right level to 10, must not be read.
        QTest::newRow("length 0x80 or more ends the walk")
            << hex("020185 9002 0A 02020A") << power(5, true, 0, false, 0, false, 0, 0, 0);
        // Taken as a signed byte, FF is -1, and a walk that moves on by length plus one would then
        // stay in place. The expected result is that nothing is read, not even the valid chunk
        // that follows.
        QTest::newRow("length FF ends the walk") << hex("FF0185 020185") << power(0, false, 0, false, 0, false, 0, 0, 0);
        QTest::newRow("empty") << QByteArray() << power(0, false, 0, false, 0, false, 0, 0, 0);
    }
    void decodesPower()
    {
        QFETCH(QByteArray, payload);
        QFETCH(HeadsetPowerBean, expected);
        HeadsetPowerBean bean;
        bean.decode(payload);
        // The text comparison comes first because it shows both values on failure. The equality
        // check is still needed: the description holds two charging values for three parts, so it
        // cannot show every field.
        QCOMPARE(bean.toString(), expected.toString());
        QVERIFY(bean == expected);
    }

    void powerDescription()
    {
        HeadsetPowerBean bean;
        bean.decode(hex("020185 0202FF 0203FF 0204E6 00"));
        QCOMPARE(bean.toString(), QStringLiteral("device info: 5/-1/0|1/0|7/1/2"));
    }

    void decodesGameMode_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("gameMode");
        // Types 1 and 2 form a pair, and 6 with 50 (hex 32) is the one pair tested here that means
        // off. Changing 50 to 49 (hex 31) is enough to turn the mode on.
        QTest::newRow("6 and 50 is off") << hex("00 020106 020232") << false;
        QTest::newRow("3 and 30 is on") << hex("00 020103 02021E") << true;
        QTest::newRow("any other pair is on") << hex("00 020106 020231") << true;
        QTest::newRow("single value 1 is on") << hex("00 020301") << true;
        QTest::newRow("single value 0 is off") << hex("00 020300") << false;
        // The pair counts when both halves are present. With type 2 absent, the type 3 value
        // decides, so the 1 here gives on; in the next row there is no type 3 either and the
        // result is off.
        QTest::newRow("one of the pair alone uses the single value") << hex("00 020103 020301") << true;
        QTest::newRow("first of the pair alone uses the single value") << hex("00 020106") << false;
        // The first byte is skipped but not checked, so a status of 5 still lets the value
        // through. The denoise result and the touch replies behave differently and drop everything
        // on a failed status.
        QTest::newRow("status is not tested") << hex("05 020301") << true;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void decodesGameMode()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, gameMode);
        HeadsetGameModeBean bean;
        bean.decode(payload);
        QCOMPARE(bean.gameMode, gameMode);
        QCOMPARE(bean.toString(), QStringLiteral("device game: ") + (gameMode ? "1" : "0"));
    }

    void decodesPairListEntry_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QByteArray>("rawMac");
        // Length 0E is 14: the type, six address bytes, one state byte and six name bytes. The
        // name bytes spell BudsAA, and the low nibble of the state byte 21 is 1, meaning
        // connected.
        const QByteArray item = hex("0E01112233445566 21 427564734141");
        // The family given to the constructor sets the order of the address text: 3 prints it back
        // to front, 2 as received. rawMac keeps the received order in both cases.
        QTest::newRow("family 3 reverses") << 3 << item << "headset device item: BudsAA(665544332211)[1]" << kMac;
        QTest::newRow("family 2 keeps the order") << 2 << item << "headset device item: BudsAA(112233445566)[1]" << kMac;
        // State 12 has the low nibble 2, which is not connected although the high nibble is 1. The
        // row also shows that type 09 is read as an item just like type 01.
        QTest::newRow("connected is the low nibble")
            << 3 << hex("0E09112233445566 12 427564734141") << "headset device item: BudsAA(665544332211)[0]" << kMac;
        QTest::newRow("name ends at zero")
            << 3 << hex("0E01112233445566 01 41420043 4445") << "headset device item: AB(665544332211)[1]" << kMac;
        // Type 0F closes the list and carries a total. The total is taken when the length is
        // exactly 2; with length 3 the entry is still an end marker, but its total stays 0.
        QTest::newRow("end marker") << 3 << hex("020F03") << "headset end total: 3" << QByteArray();
        QTest::newRow("end marker, other length") << 3 << hex("030F0300") << "headset end total: 0" << QByteArray();
        QTest::newRow("other type") << 3 << hex("0E0A112233445566 21 427564734141") << "headset device item: ()[0]"
                                    << QByteArray();
        // Missing address bytes are filled with zeros instead of the entry being rejected, so
        // rawMac still has six bytes.
        QTest::newRow("cut short") << 2 << hex("0E011122") << "headset device item: (112200000000)[0]"
                                   << hex("112200000000");
    }
    void decodesPairListEntry()
    {
        QFETCH(int, family);
        QFETCH(QByteArray, entry);
        QFETCH(QString, description);
        QFETCH(QByteArray, rawMac);
        HeadsetPairListBean bean(family);
        bean.decode(entry);
        QCOMPARE(bean.toString(), description);
        QCOMPARE(bean.rawMac, rawMac);
    }

    void decodesDenoise_data()
    {
        // isBack tells the decoder whether the payload is a notification, which starts directly
        // with a chunk, or a command result, which has a status byte first. Passing the wrong
        // value would shift the whole walk by one byte.
        QTest::addColumn<bool>("isBack");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("description");
        QTest::newRow("result") << false << hex("00 020103 020201 020306")
                                << "HeadsetDenoiseMode { denoiseMode=DM_CLOSE | denoiseDefault=DM_DENOISE_STRONG | "
                                   "transparentDefault=DM_TRANSPARENT_VOICE }";
        // The chunks are the same as in the row above, but status 01 stops them from being
        // applied, so all three names stay blank.
        QTest::newRow("result with failed status") << false << hex("01 020103 020201 020306")
                                                   << "HeadsetDenoiseMode { denoiseMode= | denoiseDefault= | "
                                                      "transparentDefault= }";
        QTest::newRow("notification has no status byte") << true << hex("020103 020201 020306")
                                                         << "HeadsetDenoiseMode { denoiseMode=DM_CLOSE | "
                                                            "denoiseDefault=DM_DENOISE_STRONG | "
                                                            "transparentDefault=DM_TRANSPARENT_VOICE }";
        // A value with no enum key, here 9, prints as blank text, so the description looks the
        // same as for a mode that was not received.
        QTest::newRow("mode without a key") << true << hex("020109") << "HeadsetDenoiseMode { denoiseMode= | "
                                                                      "denoiseDefault= | transparentDefault= }";
        QTest::newRow("auto") << true << hex("02010C") << "HeadsetDenoiseMode { denoiseMode=DM_AUTO | "
                                                        "denoiseDefault= | transparentDefault= }";
    }
    void decodesDenoise()
    {
        QFETCH(bool, isBack);
        QFETCH(QByteArray, payload);
        QFETCH(QString, description);
        HeadsetDenoiseModeBean bean(isBack);
        bean.decode(payload);
        QCOMPARE(bean.toString(), description);
    }

    void decodesSmallReplies_data()
    {
        QTest::addColumn<QString>("bean");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("description");
        // The report carries its value in type 2 and has no status byte; the result below has a
        // status byte and uses type 1. The two layouts need separate beans.
        QTest::newRow("mute report") << "mute" << hex("020201") << "device mute: 1";
        QTest::newRow("mute report, wrong type") << "mute" << hex("020101") << "device mute: 0";
        QTest::newRow("mute result") << "mute get" << hex("00020101") << "device mute: 1";
        QTest::newRow("mute result, status not tested") << "mute get" << hex("07020101") << "device mute: 1";
        QTest::newRow("mute result off") << "mute get" << hex("00020100") << "device mute: 0";
        // C8 must read as 200, so the preset is an unsigned byte. The setting result below treats
        // its byte as signed: FE becomes -2.
        QTest::newRow("eq") << "eq" << hex("0002F0C8") << "device eq: 200";
        QTest::newRow("eq of another type") << "eq" << hex("000201C8") << "device eq: 0";
        QTest::newRow("setting ok") << "result" << hex("00") << "HeadsetSettingResult { success=1 | code=0 }";
        QTest::newRow("setting failed") << "result" << hex("FE") << "HeadsetSettingResult { success=0 | code=-2 }";
        QTest::newRow("serials") << "sn" << (hex("00 0F01") + "L0000000000001" + hex("0F02") + "R0000000000002"
                                            + hex("0F04") + "B0000000000003")
                                 << "device sn L: L0000000000001 R: R0000000000002 B: B0000000000003";
        // Length 05 would leave four characters after the type, yet all five letters of SHORT are
        // read, up to the zero byte. Type 3 fills the box serial here, as type 4 does in the row
        // above.
        QTest::newRow("serial ends at zero, read whatever the length")
            << "sn" << (hex("00 0503") + "SHORT" + hex("00")) << "device sn L:  R:  B: SHORT";
    }
    void decodesSmallReplies()
    {
        QFETCH(QString, bean);
        QFETCH(QByteArray, payload);
        QFETCH(QString, description);
        std::unique_ptr<AttrBean> b;
        if (bean == "mute")
            b.reset(new HeadsetMuteBean);
        else if (bean == "mute get")
            b.reset(new HeadsetMuteGetBean);
        else if (bean == "eq")
            b.reset(new HeadsetEQBean);
        else if (bean == "result")
            b.reset(new HeadsetSettingResultBean);
        else if (bean == "sn")
            b.reset(new HeadsetSnBean);
        // A row name that matches no branch leaves the pointer null and fails here instead of
        // crashing in decode().
        QVERIFY(b);
        b->decode(payload);
        QCOMPARE(b->toString(), description);
    }

    void decodesTouchMaps_data()
    {
        QTest::addColumn<QString>("bean");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<TouchMap>("map");
        // Both chunks have type 1, the double left key, so the second value 5 replaces the first
        // value 4. In this reply the type is the key and the value is the function code.
        QTest::newRow("setting, later chunk wins")
            << "setting" << hex("00 020104 020105") << TouchMap{{E::KEY_DOUBLE_LEFT, E::TFT_SIRI}};
        QTest::newRow("setting, several keys") << "setting" << hex("00 020A01 020907")
                                               << TouchMap{{E::KEY_SINGLE_LEFT, E::TFT_OPEN_CLOSE_MIC},
                                                           {E::KEY_SINGLE_RIGHT, E::TFT_PLAY_PAUSE}};
        QTest::newRow("setting with failed status") << "setting" << hex("01 020104") << TouchMap{};
        QTest::newRow("tap right begin record")
            << "tap" << hex("00 020207") << TouchMap{{E::KEY_SINGLE_RIGHT, E::TFT_BEGIN_RECORD}};
        // Tap replies use their own codes, which are translated into function values. A code
        // without a translation adds no entry, so the key is absent from the map rather than set
        // to a default.
        QTest::newRow("tap code 8 writes nothing") << "tap" << hex("00 020208") << TouchMap{};
        // Types 1 and 2 are the left and right single tap, and types 3 and 4 the same taps during
        // a call. Each group has its own code table: code 4 during a call writes nothing, as the
        // next row shows.
        QTest::newRow("tap codes") << "tap" << hex("00 020101 020205 020302 020403")
                                   << TouchMap{{E::KEY_SINGLE_LEFT, E::TFT_PREVIOUS_SONG},
                                               {E::KEY_SINGLE_RIGHT, E::TFT_SIRI},
                                               {E::KEY_SINGLE_LEFT_INCALL, E::TFT_HANGUP_INCALL},
                                               {E::KEY_SINGLE_RIGHT_INCALL, E::TFT_CLOSE}};
        QTest::newRow("tap in call code 4 writes nothing") << "tap" << hex("00 020304") << TouchMap{};
        QTest::newRow("tap other type") << "tap" << hex("00 020501") << TouchMap{};
        QTest::newRow("tap with failed status") << "tap" << hex("01 020207") << TouchMap{};
        // One value sets both ears: the single byte 01 fills the left and the right in-call entry
        // with the same function.
        QTest::newRow("triple mic") << "triple" << hex("00020101")
                                    << TouchMap{{E::KEY_TRIP_LEFT_INCALL, E::TFT_OPEN_CLOSE_MIC},
                                                {E::KEY_TRIP_RIGHT_INCALL, E::TFT_OPEN_CLOSE_MIC}};
        QTest::newRow("triple off") << "triple" << hex("00020100")
                                    << TouchMap{{E::KEY_TRIP_LEFT_INCALL, E::TFT_CLOSE},
                                                {E::KEY_TRIP_RIGHT_INCALL, E::TFT_CLOSE}};
        // The length must be exactly 2. With 3, the map stays empty even though the type and the
        // first value byte match the row for the microphone.
        QTest::newRow("triple other layout") << "triple" << hex("00030101") << TouchMap{};
    }
    void decodesTouchMaps()
    {
        QFETCH(QString, bean);
        QFETCH(QByteArray, payload);
        QFETCH(TouchMap, map);
        std::unique_ptr<HeadsetTouchMapBean> b;
        if (bean == "setting")
            b.reset(new HeadsetTouchSettingBean);
        else if (bean == "tap")
            b.reset(new HeadsetTouchTapBean);
        else
            b.reset(new HeadsetTouchTripleBean);
        b->decode(payload);
        // QMap is ordered by key, so the comparison does not depend on the order of the chunks in
        // the payload.
        QCOMPARE(b->touchMap(), map);
    }

    void touchDescriptions()
    {
        HeadsetTouchSettingBean setting;
        setting.decode(hex("00 020A01 020907"));
        QCOMPARE(setting.toString(), QStringLiteral("HeadsetTouchSetting {"
                                                    " keytype=KEY_SINGLE_LEFT | functype=TFT_OPEN_CLOSE_MIC \n"
                                                    " keytype=KEY_SINGLE_RIGHT | functype=TFT_PLAY_PAUSE \n}"));
        HeadsetTouchTapBean tap;
        tap.decode(hex("00 020207"));
        QCOMPARE(tap.toString(), QStringLiteral("HeadsetTouchTap { keytype=KEY_SINGLE_RIGHT | functype=TFT_BEGIN_RECORD \n}"));
        HeadsetTouchTripleBean triple;
        QCOMPARE(triple.toString(), QStringLiteral("HeadsetTouchTripleBean {}"));
        // A tap result becomes a touch setting through the map.
        const HeadsetTouchSettingBean converted(tap.touchMap());
        QCOMPARE(converted.touchMap(), tap.touchMap());
    }

    void decodesVersions_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("description");
        // Each earbud chunk has length 5: the type and four version bytes. Type 1 is left, type 2
        // right and type 4 the box.
        QTest::newRow("earbuds") << hex("00 050101020304 05020102 0304") << "device version L: 1.2.3.4 R: 1.2.3.4 B: ";
        // Earbud bytes are signed, so 81 prints as -127. The last byte of a box version is
        // unsigned: 84 prints as 132.
        QTest::newRow("earbud bytes are signed") << hex("00 05010102 8103") << "device version L: 1.2.-127.3 R:  B: ";
        // With six value bytes, the two AA bytes in front are dropped and the last four are used.
        QTest::newRow("last four value bytes") << hex("00 0701AAAA01020304") << "device version L: 1.2.3.4 R:  B: ";
        QTest::newRow("case in ASCII") << hex("00 050431323334") << "device version L:  R:  B: 1.2.3.4";
        QTest::newRow("case in numbers") << hex("00 050401020304") << "device version L:  R:  B: 1.2.3.4";
        QTest::newRow("case last byte unsigned") << hex("00 050401020384") << "device version L:  R:  B: 1.2.3.132";
        // The second value byte is 02, which is not an ASCII digit, so the whole version is read
        // as numbers. The outer bytes 31 and 34 then print as 49 and 52, not as 1 and 4.
        QTest::newRow("case judged by its second value byte")
            << hex("00 050431020334") << "device version L:  R:  B: 49.2.3.52";
        QTest::newRow("part 3 ignored") << hex("00 050301020304") << "device version L:  R:  B: ";
        // Two value bytes are aligned to the end, with zeros filled in front: 01 02 becomes
        // 0.0.1.2.
        QTest::newRow("short value") << hex("00 030101 02") << "device version L: 0.0.1.2 R:  B: ";
    }
    void decodesVersions()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, description);
        HeadsetVersionBean bean;
        bean.decode(payload);
        QCOMPARE(bean.toString(), description);
    }

    void equalityRules()
    {
        const HeadsetPowerBean p = power(5, true, 6, false, 7, false, 1, 2, 3);
        HeadsetPowerBean q = p;
        QVERIFY(p == q);
        q.boxCharging = true;
        QVERIFY(p != q);

        // The two beans take different layouts, one without and one with a status byte, but decode
        // the same mode. Equality must compare the decoded values and ignore isBack.
        HeadsetDenoiseModeBean a(true);
        a.decode(hex("020103"));
        HeadsetDenoiseModeBean b(false);
        b.decode(hex("00 020103"));
        QVERIFY(a == b);
        b.transparentDefault = 2;
        QVERIFY(a != b);

        // The constructor argument is not part of equality; the version strings are.
        HeadsetVersionBean v1(7);
        HeadsetVersionBean v2;
        QVERIFY(v1 == v2);
        v2.boxVersion = QStringLiteral("1.0.0.0");
        QVERIFY(v1 != v2);

        HeadsetTouchSettingBean t1(TouchMap{{1, 5}});
        HeadsetTouchSettingBean t2(TouchMap{{1, 5}});
        QVERIFY(t1 == t2);
        HeadsetTouchSettingBean t3(TouchMap{{1, 6}});
        QVERIFY(t1 != t3);

        // These entries share an address but differ in name and connection state, and still count
        // as equal. Code that looks for changes cannot rely on this operator to notice a rename or
        // a disconnect.
        HeadsetPairListBean e1(3);
        e1.decode(hex("0E01112233445566 21 427564734141"));
        HeadsetPairListBean e2(3);
        e2.decode(hex("0E01112233445566 00 4F7468657200"));
        QVERIFY(e1 == e2);
        // The same bytes with family 2 give the address text in the other order, so the entries
        // differ.
        HeadsetPairListBean e3(2);
        e3.decode(hex("0E01112233445566 21 427564734141"));
        QVERIFY(e1 != e3);
    }

    void announcedBeansTravelInVariants()
    {
        // The names are looked up before the fromValue calls below, because QVariant::fromValue
        // registers a type by itself and would hide a missing registration.
        for (const char *name : {"HeadsetDenoiseModeBean", "HeadsetPairListBean", "HeadsetPowerBean",
                                 "HeadsetTouchSettingBean", "HeadsetVersionBean", "QList<HeadsetPairListBean>"})
            QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);

        HeadsetPowerBean p;
        p.decode(hex("020185"));
        const QVariant pv = QVariant::fromValue(p);
        QVERIFY(pv.value<HeadsetPowerBean>() == p);
        QCOMPARE(pv.value<HeadsetPowerBean>().leftPower, 5);

        HeadsetPairListBean first(3);
        first.decode(hex("0E01112233445566 21 427564734141"));
        HeadsetPairListBean end(3);
        end.decode(hex("020F01"));
        const QVariant list = QVariant::fromValue(QList<HeadsetPairListBean>{first, end});
        QVERIFY(list.canConvert<QVariantList>());
        // The iterable reads from the list stored inside the variant, so that variant must stay
        // alive while entries is used. It gives access to the elements without naming the QList
        // type.
        const QSequentialIterable entries = list.value<QSequentialIterable>();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).value<HeadsetPairListBean>().mac, QStringLiteral("665544332211"));
        QVERIFY(entries.at(1).value<HeadsetPairListBean>().isEnd);
    }

    void beansAreFreedThroughTheBase()
    {
        // Heap beans of every kind deleted through AttrBean (the sanitizer build checks
        // the sizes match).
        QList<AttrBean *> beans{new HeadsetPowerBean,     new HeadsetDenoiseModeBean(true),
                                new HeadsetPairListBean(2), new HeadsetTouchTapBean,
                                new HeadsetVersionBean(7), new HeadsetPairListDeleteBean(kMac),
                                new HeadsetSnBean};
        // Every bean gets the same serial payload, so the ones meant for other layouts must also
        // cope with it before they are deleted.
        for (AttrBean *bean : beans)
            bean->decode(hex("00 0F01") + "L0000000000001");
        // HeadsetSnBean has to stay last in the list: for any other type the dynamic_cast would
        // give null.
        QCOMPARE(dynamic_cast<HeadsetSnBean *>(beans.last())->leftSn, QStringLiteral("L0000000000001"));
        qDeleteAll(beans);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the generated .moc must be included here,
// after the full class definition, or the link lacks its meta-object code.
NERBO_TEST_MAIN(TestHeadsetBeans)
#include "tst_headsetbeans.moc"
