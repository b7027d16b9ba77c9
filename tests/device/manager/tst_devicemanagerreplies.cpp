/*
 * Drives a DeviceManager through a simulated dongle and a local test cloud, and checks what it
 * records, emits, stores and sends. Some tests bind earbuds first, so that a report leads to a
 * cloud query, and the answer or the cached JSON leads to a filled record and a device type sent
 * back to the dongle. Others hand raw reports straight to onHidResult with nothing bound. The
 * cloud object and the VorxSetting singleton are shared by all tests, so init clears them before
 * each one. Replies have to be set before the earbuds are bound, and signal or log recorders have
 * to exist before the event they should catch.
 */
#include "ManagerFixture.h"

#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/manager/DeviceManager.h"
#include "device/record/ConnectDeviceCache.h"
#include "device/record/VorxInfo.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/hid/SimDongleReadOut.h"
#include "support/hid/SimEarbuds.h"
#include "support/ToastRecorder.h"
#include "support/cloud/TestCloud.h"

#include <QJsonArray>
#include <QMetaMethod>
#include <QSignalSpy>

#include <memory>
#include <vector>

// QTest::addColumn and QFETCH carry values in a QVariant, so the type must be declared before it
// can be a column in lookupFallback_data.
Q_DECLARE_METATYPE(CloudReply)

namespace {

const QString kQueryPath = QStringLiteral("clientbizservice/headset/mac/to/info");
const QString kConnectPath = QStringLiteral("clientbizservice/headset/connect");
// The raw form holds the address bytes in reverse order: 0F 0E 0D 0C 0B 0A on the wire is the text
// 0a0b0c0d0e0f. The two constants must be changed together.
const QByteArray kOtherRawMac("\x0F\x0E\x0D\x0C\x0B\x0A", 6);
const QString kOtherMac = QStringLiteral("0a0b0c0d0e0f");

QString common(const QString &key)
{
    return VorxSetting::instance()->getCommonValue(key);
}

void setCommon(const QString &key, const QString &value)
{
    VorxSetting::instance()->setCommonValue(key, value);
}

// The tag makes each field's value unique, so a test can tell which entry and which side a value
// came from: tag "a" gives left_mac "l-a", right_sn "rs-a" and sn "box-a".
QJsonObject earbudEntry(const QString &type, const QString &tag)
{
    return QJsonObject{{QStringLiteral("headset_type"), type},
                       {QStringLiteral("left_mac"), QStringLiteral("l-") + tag},
                       {QStringLiteral("left_sn"), QStringLiteral("ls-") + tag},
                       {QStringLiteral("right_mac"), QStringLiteral("r-") + tag},
                       {QStringLiteral("right_sn"), QStringLiteral("rs-") + tag},
                       {QStringLiteral("sn"), QStringLiteral("box-") + tag}};
}

// The data object is keyed by address, so the mac passed here decides whose entry it is. Giving an
// address other than the queried one builds the mismatched answer that staleAnswersChangeNothing
// uses.
CloudReply hitFor(const QString &mac, const QString &type, const QString &tag)
{
    return CloudReply::envelope(QStringLiteral("000000"), QJsonObject{{mac, earbudEntry(type, tag)}});
}

// The query sends its addresses as an array and only the first is read. If the parameter is absent
// or empty, the JSON accessors yield an empty string instead of failing.
QString queriedAddress(const CloudRequest &request)
{
    return request.param().value(QLatin1String("mac")).toArray().at(0).toString();
}

// Every signal of the controller as readable lines: "name(arg, arg)" in the order each
// signal was declared, one line per emission.
class SignalLog
{
public:
    // Starting at methodOffset leaves out the signals inherited from QObject. The "2" in front of
    // the signature is the code that Qt's SIGNAL() macro adds, which QSignalSpy expects. Emissions
    // made before construction are not recorded.
    explicit SignalLog(DeviceManager *manager)
    {
        const QMetaObject *meta = manager->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            m_names.push_back(QString::fromLatin1(method.name()));
            m_spies.push_back(std::make_unique<QSignalSpy>(manager, QByteArray("2") + method.methodSignature()));
        }
    }

    // The lines are grouped by signal, not by time: all emissions of the first declared signal
    // come before those of the second. Don't use the result to check the order between different
    // signals.
    QStringList lines() const
    {
        QStringList out;
        for (size_t i = 0; i < m_spies.size(); ++i) {
            for (const QList<QVariant> &arguments : *m_spies[i]) {
                QStringList texts;
                for (const QVariant &argument : arguments) {
                    // A pairing list has no text form of its own, so it is shown by its size, such
                    // as "3 entries".
                    if (argument.canConvert<QList<HeadsetPairListBean>>())
                        texts << QStringLiteral("%1 entries").arg(argument.value<QList<HeadsetPairListBean>>().size());
                    else
                        texts << argument.toString();
                }
                out << QStringLiteral("%1(%2)").arg(m_names[i], texts.join(QStringLiteral(", ")));
            }
        }
        return out;
    }

    // The opening bracket is part of the prefix, so a name that merely begins another signal's
    // name does not match that one too.
    QStringList named(const QString &name) const
    {
        QStringList out;
        for (const QString &line : lines()) {
            if (line.startsWith(name + QLatin1Char('(')))
                out << line;
        }
        return out;
    }

private:
    // Both vectors are filled in step, and lines() relies on index i meaning the same signal in
    // each. The spies sit behind unique_ptr because a QSignalSpy can't be copied or moved when the
    // vector grows.
    std::vector<QString> m_names;
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

} // namespace

// Replies, earbud identification and the cloud look-up of the second controller, with the
// simulated dongle and the test cloud.
class TestDeviceManagerReplies : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;

    // Plugs in with the earbuds bound and lets the look-up run; true when it was asked.
    bool bindEarbuds(ManagerFixture &fixture, const QByteArray &rawMac = ManagerFixture::EarbudsRawMac)
    {
        fixture.setBoundEarbuds(rawMac);
        // The request may be answered while this waits, so a test sets its query reply before
        // calling. If the arrival fails, the cloud is not waited for.
        return fixture.arrive() && m_cloud.waitForRequests(1, 5000);
    }

    // The dongle's report of its earbud link: connected, or an error.
    static QByteArray linkReport(bool connected, bool error)
    {
        // Each state is a three-byte entry of 2, the entry's number and its value. Connected gives
        // 02 01 01, an error gives 02 02 01, both flags give the two in a row, and neither gives
        // 02 01 00. The explicit lengths keep the zero byte, at which a plain C string would end.
        QByteArray payload;
        if (connected)
            payload.append(QByteArray("\x02\x01\x01", 3));
        if (error)
            payload.append(QByteArray("\x02\x02\x01", 3));
        if (payload.isEmpty())
            payload = QByteArray("\x02\x01\x00", 3);
        return SimDongle::dongleReport(9, payload);
    }

    // Looks for the first frame of kind 0x60 with id 8 and returns the byte at index 6, or -1 if
    // there is none. Later frames of the same id are not looked at, and a matching frame must have
    // at least seven bytes.
    static int deviceTypeSent(ManagerFixture &fixture)
    {
        for (const QByteArray &frame : fixture.dongle().frames()) {
            if (static_cast<quint8>(frame.at(1)) == 0x60 && frame.at(3) == 8)
                return frame.at(6);
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        // Done once before any SignalLog exists, because the spies need the list type to be known
        // to the meta-object system to record the argument of the pairing list signal.
        qRegisterMetaType<QList<HeadsetPairListBean>>();
        QVERIFY(m_cloud.startAsBuiltIn());
    }

    // Runs before each test and each data row. The settings outlive a single ManagerFixture, so a
    // headset JSON left by one test would otherwise serve as the cache in the next.
    void init()
    {
        m_cloud.reset();
        // The connect path gets a plain success by default, so that tests set only the query reply
        // they are about.
        m_cloud.reply(kConnectPath, CloudReply::envelope(QStringLiteral("000000")));
        for (const QString &mac : {ManagerFixture::EarbudsMac, kOtherMac})
            setCommon(SettingKeys::headsetJsonKey(mac), QString());
        setCommon(QLatin1String(SettingKeys::HeadsetLastMac), QString());
        setCommon(QLatin1String(SettingKeys::HeadsetSppSucc), QString());
    }
    // Qt Test runs this after each test and data row, even a failed one, and a false result counts
    // as a failure of that row.
    void cleanup() { QVERIFY(m_cloud.settle()); }

    // Follows one successful look-up to its end: queried address, filled record, device type 3 for
    // "H25", status 6, and the last address and the record's JSON written to the settings.
    void cloudHitFillsTheRecord()
    {
        ManagerFixture fixture;
        m_cloud.reply(kQueryPath, hitFor(ManagerFixture::EarbudsMac, QStringLiteral("H25"), QStringLiteral("a")));
        QVERIFY(bindEarbuds(fixture));
        // The device type frame is awaited before the record is read, since bindEarbuds returns
        // once the query was asked and not once its answer was handled.
        QVERIFY(fixture.waitForDongleId(8, 5000));
        QCOMPARE(queriedAddress(m_cloud.requests(kQueryPath).constFirst()), ManagerFixture::EarbudsMac);
        const ConnectDeviceCache *record = fixture.manager().connectDevice();
        QVERIFY(record);
        QCOMPARE(record->mac, ManagerFixture::EarbudsMac);
        QCOMPARE(record->headsetType, QStringLiteral("H25"));
        QCOMPARE(record->macL, QStringLiteral("l-a"));
        QCOMPARE(record->snR, QStringLiteral("rs-a"));
        QCOMPARE(record->sn, QStringLiteral("box-a"));
        QCOMPARE(deviceTypeSent(fixture), 3);
        QCOMPARE(fixture.manager().status(), 6);
        QCOMPARE(common(QLatin1String(SettingKeys::HeadsetLastMac)), ManagerFixture::EarbudsMac);
        QCOMPARE(common(SettingKeys::headsetJsonKey(ManagerFixture::EarbudsMac)), record->toJson());

        // The same address again logs and asks nobody.
        LogCapture log;
        fixture.dongle().push(SimDongle::dongleReport(6, SimDongleReadOut::attribute(1, ManagerFixture::EarbudsRawMac)));
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("same mac, return")); }, 3000));
        // Leaves time for an unwanted second query to reach the cloud. Without the pause the count
        // of 1 could pass too early.
        QTest::qWait(200);
        QCOMPARE(m_cloud.requests(kQueryPath).size(), 1);
    }

    void lookupFallback_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QString>("cached");
        QTest::addColumn<QString>("boundName");
        QTest::addColumn<QString>("type");    // headsetType afterwards
        QTest::addColumn<int>("deviceType");  // CID 8 sent, -1 none
        QTest::addColumn<bool>("notSupport");

        // A miss is a successful envelope without an entry, a refusal carries another result code,
        // and the third is an HTTP failure. All three must lead to the same fallback to the cache.
        const CloudReply miss = CloudReply::envelope(QStringLiteral("000000"));
        const CloudReply refusal = CloudReply::envelope(QStringLiteral("100001"));
        const CloudReply broken = CloudReply::httpStatus(503);
        // The cache may use either set of key names: headsetType and macL as here, or headset_type
        // and left_mac as in the next string. Both rows expect the type to be read.
        const QString mine = QStringLiteral("{\"mac\":\"112233445566\",\"headsetType\":\"H22\",\"macL\":\"x\"}");
        const QString models = QStringLiteral("{\"mac\":\"112233445566\",\"headset_type\":\"J27\",\"left_mac\":\"x\"}");
        // This JSON is stored under the queried address but names another one inside, so the
        // fallback must not take its type.
        const QString foreign = QStringLiteral("{\"mac\":\"0a0b0c0d0e0f\",\"headsetType\":\"H22\"}");
        QTest::newRow("miss, no cache") << miss << QString() << QString("other") << QString() << -1 << true;
        QTest::newRow("refusal, no cache") << refusal << QString() << QString("other") << QString() << -1 << true;
        QTest::newRow("network error, no cache") << broken << QString() << QString("other") << QString() << -1 << true;
        // The bound name makes the difference here: the type stays empty and no device type is
        // sent, as in the rows above, yet vorxBindDeviceNotSupport must not be emitted.
        QTest::newRow("miss, own earbuds bound") << miss << QString() << QString("nerbo buds") << QString() << -1 << false;
        QTest::newRow("miss, cached") << miss << mine << QString("other") << QString("H22") << 2 << false;
        QTest::newRow("refusal, cached by the dongle model") << refusal << models << QString("other") << QString("J27") << 3
                                                             << false;
        QTest::newRow("network error, cache of other earbuds") << broken << foreign << QString("other") << QString() << -1
                                                               << true;
        QTest::newRow("miss, cache not json") << miss << QString("not json") << QString("other") << QString() << -1 << true;
    }

    // Each row puts a cache value in the settings, lets the look-up fail and checks what is used
    // instead. In "miss, cached" the reply has no entry, the cached "H22" goes into the record, 2
    // is sent to the dongle and no "not supported" signal appears. The query and address signals
    // are expected exactly once whatever the outcome.
    void lookupFallback()
    {
        QFETCH(CloudReply, reply);
        QFETCH(QString, cached);
        QFETCH(QString, boundName);
        QFETCH(QString, type);
        QFETCH(int, deviceType);
        QFETCH(bool, notSupport);
        setCommon(SettingKeys::headsetJsonKey(ManagerFixture::EarbudsMac), cached);
        ManagerFixture fixture;
        // The list entry carries the other address but is marked connected. The row's name reaches
        // the manager through it.
        fixture.setBoundList({ManagerFixture::listEntry(1, kOtherRawMac, true, boundName.toUtf8())});
        m_cloud.reply(kQueryPath, reply);
        SignalLog signals_(&fixture.manager());
        QVERIFY(bindEarbuds(fixture));
        QVERIFY(QTest::qWaitFor([&] { return !signals_.named("vorxBindDeviceMac").isEmpty(); }, 5000));
        // The address signal is what was waited for. The pause lets any later signal or frame
        // arrive, so that the counts and the -1 below mean something.
        QTest::qWait(100);
        QCOMPARE(signals_.named("vorxBindDeviceHeadsetQuery"),
                 QStringList{QStringLiteral("vorxBindDeviceHeadsetQuery(%1)").arg(ManagerFixture::EarbudsMac)});
        QCOMPARE(signals_.named("vorxBindDeviceMac"),
                 QStringList{QStringLiteral("vorxBindDeviceMac(%1)").arg(ManagerFixture::EarbudsMac)});
        QCOMPARE(signals_.named("vorxBindDeviceNotSupport").size(), notSupport ? 1 : 0);
        QVERIFY(fixture.manager().connectDevice());
        QCOMPARE(fixture.manager().connectDevice()->headsetType, type);
        QCOMPARE(fixture.manager().connectDevice()->mac, ManagerFixture::EarbudsMac);
        QCOMPARE(deviceTypeSent(fixture), deviceType);
        // The fallback stores nothing.
        QCOMPARE(common(SettingKeys::headsetJsonKey(ManagerFixture::EarbudsMac)), cached);
    }

    void staleAnswersChangeNothing_data()
    {
        QTest::addColumn<QString>("answered"); // "other address", "changed earbuds", "changed earbuds, error"
        QTest::newRow("entry for another address") << QString("other address");
        QTest::newRow("earbuds changed before the hit") << QString("changed earbuds");
        QTest::newRow("earbuds changed before the error") << QString("changed earbuds, error");
    }

    // An answer counts only if it holds an entry for the queried address and those earbuds are
    // still the bound ones. The first row breaks the first condition. The other two bind new
    // earbuds while the answer is held, once with a hit and once with an HTTP 503.
    void staleAnswersChangeNothing()
    {
        QFETCH(QString, answered);
        ManagerFixture fixture;
        LogCapture log;
        const bool changed = answered.startsWith(QLatin1String("changed"));
        const CloudReply late = answered.endsWith(QLatin1String("error"))
                                    ? CloudReply::httpStatus(503)
                                    : hitFor(ManagerFixture::EarbudsMac, QStringLiteral("H23"), QStringLiteral("a"));
        // The handler refers to locals of this test. A query for the other address gets a held
        // miss, so the new earbuds end up without a type. A query for the first address gets
        // either an entry keyed to the wrong address at once, or the late answer, held until
        // released.
        m_cloud.on(kQueryPath, [&](const CloudRequest &request) {
            if (queriedAddress(request) != ManagerFixture::EarbudsMac)
                return CloudReply::heldBackUntilReleased(CloudReply::envelope(QStringLiteral("000000")));
            if (!changed)
                return hitFor(kOtherMac, QStringLiteral("H23"), QStringLiteral("b"));
            return CloudReply::heldBackUntilReleased(late);
        });
        SignalLog signals_(&fixture.manager());
        QVERIFY(bindEarbuds(fixture));
        if (changed) {
            // Other earbuds are bound while the first answer is on its way.
            fixture.dongle().push(SimDongle::dongleReport(6, SimDongleReadOut::attribute(1, kOtherRawMac)));
            QVERIFY(m_cloud.waitForRequests(2, 5000));
            // Both answers must be held before the release. This guarantees that the manager
            // already knows the new address when the answer for the old one arrives.
            QVERIFY(QTest::qWaitFor([&] { return m_cloud.heldCount() == 2; }, 5000));
            m_cloud.releaseHeld();
            QVERIFY(QTest::qWaitFor([&] { return !signals_.named("vorxBindDeviceMac").isEmpty(); }, 5000));
        }
        // The log line shows that the stale answer was really handled and discarded, so the checks
        // below don't pass merely because it hasn't arrived.
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("dropped")); }, 5000));
        QTest::qWait(100);
        const ConnectDeviceCache *record = fixture.manager().connectDevice();
        QVERIFY(record);
        // After a change the record belongs to the new earbuds, otherwise it keeps the bound
        // address. In either case the type stays empty, nothing is sent or cached, and the query
        // signal for the first address is missing.
        QCOMPARE(record->mac, changed ? kOtherMac : ManagerFixture::EarbudsMac);
        QCOMPARE(record->headsetType, QString());
        QCOMPARE(deviceTypeSent(fixture), -1);
        QCOMPARE(common(SettingKeys::headsetJsonKey(ManagerFixture::EarbudsMac)), QString());
        QVERIFY(!signals_.lines().contains(
            QStringLiteral("vorxBindDeviceHeadsetQuery(%1)").arg(ManagerFixture::EarbudsMac)));
    }

    // Checks the timed chain of queries relayed to the earbuds after the link comes up. The first
    // group is timed from the link report, the second from the mute query, because those frames
    // follow on the mute answer set up below.
    void earbudFollowUpsGoOutAtTheirTimes()
    {
        ManagerFixture fixture;
        m_cloud.reply(kQueryPath, hitFor(ManagerFixture::EarbudsMac, QStringLiteral("H23"), QStringLiteral("a")));
        // The mute answer: status, length, type 1, muted.
        fixture.onEarbuds(0x5408, {SimEarbuds::report(0xD408, QByteArray("\x00\x02\x01\x01", 4))});
        QVERIFY(bindEarbuds(fixture));
        QVERIFY(fixture.waitForDongleId(8, 5000));
        SignalLog signals_(&fixture.manager());

        // Taken before the push, so that the measured times include the handling of the report and
        // can't come out too short.
        const qint64 linked = fixture.nowMs();
        fixture.dongle().push(linkReport(true, false));
        QVERIFY(fixture.waitForRelayed(0x5500, 2, 8000));
        // Gives the time in ms from the link report to the nth frame with this id, counting from
        // 0, or -1 if there is no such frame. For instance, at(0x5500, 1) is the second version
        // query.
        const auto at = [&](int id, int nth = 0) -> qint64 {
            int seen = 0;
            for (const ManagerFixture::Relayed &frame : fixture.relayed()) {
                if (frame.id == id && seen++ == nth)
                    return frame.atMs - linked;
            }
            return -1;
        };
        QVERIFY(fixture.waitForRelayed(0x5A54, 1, 3000));
        const QList<QPair<int, int>> expected{{0x5500, 0}, {0x5408, 300}, {0x550B, 600}};
        for (const auto &step : expected) {
            const qint64 when = at(step.first);
            // Frames may come 20 ms early and up to 1500 ms late, which leaves room for a busy
            // machine. 0x550B, due at 600, passes from 580 to 2099 ms.
            QVERIFY2(when >= step.second - 20 && when < step.second + 1500,
                     qPrintable(QStringLiteral("0x%1 at %2 ms").arg(step.first, 0, 16).arg(when)));
        }
        // The 2000 and 5000 ms timers are coarse: they may fire 5 % early.
        const auto early = [](int delay) { return qMax(20, delay * 6 / 100); };
        const qint64 muted = at(0x5408);
        const QList<QPair<int, int>> afterMute{{0x5505, 0}, {0x5A11, 300}, {0x5A6B, 1000}, {0x5A54, 2000}};
        for (const auto &step : afterMute) {
            const qint64 when = at(step.first) - muted;
            QVERIFY2(when >= step.second - early(step.second) && when < step.second + 1500,
                     qPrintable(QStringLiteral("0x%1 at %2 ms after the mute query").arg(step.first, 0, 16).arg(when)));
        }
        // No version answered: asked again after 5000 ms.
        QVERIFY(at(0x5500, 1) >= 5000 - early(5000));
        QCOMPARE(signals_.named("vorxBindDeviceSpp"), QStringList{QStringLiteral("vorxBindDeviceSpp(true, false)")});
        QCOMPARE(signals_.named("vorxBindDeviceMuteChange"), QStringList{QStringLiteral("vorxBindDeviceMuteChange(true)")});
        QVERIFY(fixture.manager().connectDevice()->mute);
        QCOMPARE(common(QLatin1String(SettingKeys::HeadsetSppSucc)), QStringLiteral("1"));
        // The first request was the look-up and the second reports the connection, with result 1
        // for success.
        QVERIFY(m_cloud.waitForRequests(2, 3000));
        QCOMPARE(m_cloud.requests(kConnectPath).constFirst().param().value(QLatin1String("result")).toInt(), 1);
    }

    // The manager is destroyed as soon as the first query was relayed, before the steps due at 300
    // and 600 ms. The 800 ms wait spans both, so a timer that outlived the manager would show up
    // as an extra id.
    void followUpsEndWithTheController()
    {
        ManagerFixture fixture;
        m_cloud.reply(kQueryPath, hitFor(ManagerFixture::EarbudsMac, QStringLiteral("H23"), QStringLiteral("a")));
        QVERIFY(bindEarbuds(fixture));
        QVERIFY(fixture.waitForDongleId(8, 5000));
        fixture.dongle().push(linkReport(true, false));
        QVERIFY(fixture.waitForRelayed(0x5500));
        fixture.destroyManager();
        QTest::qWait(800);
        QCOMPARE(fixture.relayedIds(), QList<int>{0x5500});
    }

    void linkErrorSchedulesNothing()
    {
        ManagerFixture fixture;
        m_cloud.reply(kQueryPath, hitFor(ManagerFixture::EarbudsMac, QStringLiteral("H23"), QStringLiteral("a")));
        QVERIFY(bindEarbuds(fixture));
        QVERIFY(fixture.waitForDongleId(8, 5000));
        SignalLog signals_(&fixture.manager());
        fixture.dongle().push(linkReport(false, true));
        QVERIFY(QTest::qWaitFor([&] { return !m_cloud.requests(kConnectPath).isEmpty(); }, 5000));
        QCOMPARE(m_cloud.requests(kConnectPath).constFirst().param().value(QLatin1String("result")).toInt(), 0);
        // The cloud report with result 0 shows that the error was handled. The wait then covers
        // the 0, 300 and 600 ms steps of a good link, none of which may be relayed.
        QTest::qWait(800);
        QCOMPARE(fixture.relayedIds(), QList<int>());
        QCOMPARE(signals_.named("vorxBindDeviceSpp"), QStringList{QStringLiteral("vorxBindDeviceSpp(false, true)")});
    }

    void anArrivalWhileBoundToEarbudsReopens()
    {
        // Only an identified dongle without earbuds (status 3) ignores an arrival.
        ManagerFixture fixture;
        m_cloud.reply(kQueryPath, hitFor(ManagerFixture::EarbudsMac, QStringLiteral("H23"), QStringLiteral("a")));
        QVERIFY(bindEarbuds(fixture));
        QTRY_COMPARE(fixture.manager().status(), 6);
        fixture.manager().onDeviceChanged(2);
        // Read after the call with 2, so that only an open caused by the arrival that follows can
        // raise the count.
        const int opens = fixture.dongle().commandInterface()->opensTotal();
        fixture.manager().onDeviceChanged(1);
        QTRY_VERIFY(fixture.dongle().commandInterface()->opensTotal() > opens);
    }

    void pairingListKeepsOnlyTheDongle_data()
    {
        QTest::addColumn<bool>("oneReport");
        QTest::addColumn<QString>("connected"); // the connected entries: p(hone), d(ongle), l(aptop)
        QTest::addColumn<QStringList>("dropped");
        // With all three connected, the phone and the laptop are to be disconnected and the dongle
        // kept. The last row has the phone as the sole connected entry, and it stays although it
        // isn't the dongle.
        QTest::newRow("one entry per report") << false << "pdl" << QStringList{"phone", "laptop"};
        QTest::newRow("all entries in one report") << true << "pdl" << QStringList{"phone", "laptop"};
        QTest::newRow("one connected entry is left alone") << true << "p" << QStringList();
    }

    void pairingListKeepsOnlyTheDongle()
    {
        QFETCH(bool, oneReport);
        QFETCH(QString, connected);
        QFETCH(QStringList, dropped);
        ManagerFixture fixture;
        m_cloud.reply(kQueryPath, hitFor(ManagerFixture::EarbudsMac, QStringLiteral("H23"), QStringLiteral("a")));
        QVERIFY(bindEarbuds(fixture));
        QVERIFY(fixture.waitForDongleId(8, 5000));
        SignalLog signals_(&fixture.manager());

        const QByteArray phone("\x01\x02\x03\x04\x05\x06", 6);
        const QByteArray laptop("\x0A\x0B\x0C\x0D\x0E\x0F", 6);
        const QList<QByteArray> entries{
            ManagerFixture::listEntry(1, phone, connected.contains(QLatin1Char('p')), "phone"),
            ManagerFixture::listEntry(2, ManagerFixture::DongleRawMac, connected.contains(QLatin1Char('d')), "dongle"),
            ManagerFixture::listEntry(3, laptop, connected.contains(QLatin1Char('l')), "laptop")};
        if (oneReport) {
            // The pairing report starts with one zero byte, followed by the entries and the end
            // mark. When the entries come in separate reports, each report has its own zero byte.
            QByteArray payload(1, '\0');
            for (const QByteArray &entry : entries)
                payload.append(entry);
            payload.append(ManagerFixture::listEnd(3));
            fixture.manager().onHidResult(SimEarbuds::report(0xDA11, payload));
        } else {
            for (const QByteArray &entry : entries)
                fixture.manager().onHidResult(SimEarbuds::report(0xDA11, QByteArray(1, '\0') + entry));
            // Entries gather across reports until the end mark comes. Only then is the list
            // announced, once and with all 3 entries, and emptied again.
            QCOMPARE(fixture.manager().headsetPairList().size(), 3);
            fixture.manager().onHidResult(SimEarbuds::report(0xDA11, QByteArray(1, '\0') + ManagerFixture::listEnd(3)));
        }
        QCOMPARE(signals_.named("vorxBindDevicePairList"), QStringList{QStringLiteral("vorxBindDevicePairList(3 entries)")});
        if (!dropped.isEmpty())
            QVERIFY(fixture.waitForRelayed(0x5A12, int(dropped.size()), 3000));
        // Where disconnects are expected, the wait above has already seen them and 100 ms is
        // enough to catch a surplus one. Where none is expected, there was nothing to wait for, so
        // the pause is longer.
        QTest::qWait(dropped.isEmpty() ? 500 : 100);
        QList<QByteArray> disconnects;
        for (const ManagerFixture::Relayed &frame : fixture.relayed()) {
            if (frame.id == 0x5A12)
                disconnects << frame.frame;
        }
        QCOMPARE(disconnects.size(), dropped.size());
        const QMap<QString, QByteArray> macs{{QStringLiteral("phone"), phone}, {QStringLiteral("laptop"), laptop}};
        // Disconnect frames are expected in list order, phone before laptop, each containing the
        // raw address of its target.
        for (int i = 0; i < dropped.size(); ++i)
            QVERIFY2(disconnects.at(i).contains(macs.value(dropped.at(i))), qPrintable(dropped.at(i)));
        QVERIFY(fixture.manager().headsetPairList().isEmpty());
    }

    void shortPressShowsToasts_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("microphone") << 1 << QStringList{"1 Enable/Disable microphone"};
        QTest::newRow("mark") << 2 << QStringList{"1 Mark"};
        QTest::newRow("three") << 3 << QStringList{"1 "};
        QTest::newRow("close listening") << 4 << QStringList{"1 "};
        QTest::newRow("five") << 5 << QStringList{};
    }

    void shortPressShowsToasts()
    {
        QFETCH(int, value);
        QFETCH(QStringList, toasts);
        ManagerFixture fixture;
        ToastRecorder recorder;
        LogCapture log;
        // The pressed value is the third payload byte, so value 4 sends 02 01 04. Values 3 and 4
        // both show a toast without text, and only 4 writes the log line checked below. Value 5
        // shows nothing.
        fixture.manager().onHidResult(SimDongle::dongleReport(36, QByteArray("\x02\x01", 2) + char(value)));
        QCOMPARE(recorder.lines(), toasts);
        QCOMPARE(log.contains(QStringLiteral("this is close listen")), value == 4);
    }

    void dongleAndEarbudRows_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QStringList>("emitted");

        QTest::newRow("long click") << SimDongle::dongleReport(14, "\x02\x01\x00") << QStringList{"vorxLongClick()"};
        QTest::newRow("long click of another value") << SimDongle::dongleReport(14, "\x02\x01\x01") << QStringList{};
        QTest::newRow("call ended") << SimDongle::dongleReport(19, "\x02\x01\x00")
                                    << QStringList{"vorxBindDeviceCallStatus(false)"};
        QTest::newRow("captions interrupted") << SimDongle::dongleReport(23, "\x02\x01\x05")
                                              << QStringList{"vorxCaptionsInterruptStatus(5)"};
        QTest::newRow("music playing") << SimDongle::dongleReport(25, "\x02\x01\x01")
                                       << QStringList{"vorxMusicStatusChange(true)"};
        QTest::newRow("dongle muted") << SimDongle::dongleReport(28, "\x02\x01\x01") << QStringList{"vorxMuteChange(true)"};
        QTest::newRow("short-press type") << SimDongle::dongleReport(34, "\x02\x01\x03")
                                          << QStringList{"VorxBindInquireShortPress(3)"};
        // No earbuds are bound in these tests, so the answer has no record to go to. Its values
        // must still be announced.
        QTest::newRow("equalizer without earbuds") << SimEarbuds::report(0xDA69, QByteArray("\x00\x02\xF0\x07", 4))
                                                   << QStringList{"vorxBindDeviceEQ(0, 7)"};
        QTest::newRow("noise control notification")
            << SimEarbuds::report(0x5A55, QByteArray("\x02\x01\x02", 3)) << QStringList{};
        // The answer consists of the status byte alone and has no mode, which is announced as -1.
        QTest::newRow("noise control answer") << SimEarbuds::report(0xDA54, QByteArray("\x00", 1))
                                              << QStringList{"vorxBindDeviceDenoise(-1)"};
        QTest::newRow("earbuds muted themselves") << SimEarbuds::report(0x5414, QByteArray("\x02\x02\x01", 3))
                                                  << QStringList{"vorxBindDeviceMuteChange(true)"};
        QTest::newRow("touch answer") << SimEarbuds::report(0xDA92, QByteArray("\x00\x02\x01\x01", 4))
                                      << QStringList{"vorxBindDeviceTouch()"};
    }

    // The whole log is compared, so a row also fails if its report sets off a signal beyond the
    // listed ones.
    void dongleAndEarbudRows()
    {
        QFETCH(QByteArray, report);
        QFETCH(QStringList, emitted);
        ManagerFixture fixture;
        SignalLog signals_(&fixture.manager());
        fixture.manager().onHidResult(SimDongle::padded(report));
        QStringList lines = signals_.lines();
        // The notification's mode is whatever the bean read; the row says only that it is announced.
        if (QTest::currentDataTag() == QByteArray("noise control notification")) {
            // Anything but -1 will do, which tells a notification that carries a mode from an
            // answer without one.
            QCOMPARE(lines.size(), 1);
            QVERIFY(lines.first().startsWith(QLatin1String("vorxBindDeviceDenoise(")));
            QVERIFY(lines.first() != QLatin1String("vorxBindDeviceDenoise(-1)"));
            return;
        }
        QCOMPARE(lines, emitted);
    }

    void badInputChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("short") << QByteArray("\x02\x60\x01", 3);
        QTest::newRow("unknown kind") << SimDongle::padded(QByteArray("\x02\x70\x03\x01\x07\x01", 6));
        QTest::newRow("address without beans") << SimDongle::dongleReport(1);
        QTest::newRow("serial without beans") << SimDongle::dongleReport(2);
        QTest::newRow("bound address without beans") << SimDongle::dongleReport(6);
        QTest::newRow("broadcast status where pairing entries belong")
            << SimDongle::dongleReport(38, ManagerFixture::listEntry(1, ManagerFixture::DongleRawMac, true, "x"));
        // This report is well formed: status 0, then length 5 for the type byte and the four
        // characters of "SN01". It changes nothing because there is no earbud record to put the
        // serial into.
        QTest::newRow("earbud serial answer") << SimEarbuds::report(0xD50B, QByteArray("\x00\x05\x01SN01", 7));
        QTest::newRow("pairing report of one odd byte") << SimEarbuds::report(0xDA11, QByteArray("\x00\xFF", 2));
        QTest::newRow("continuation without a start") << SimDongle::padded(QByteArray("\x02\x63\x3D\x01\x02", 5));
        // The length byte claims 0x7F, or 127 bytes, far more than follows, so the parser must not
        // read on past the report.
        QTest::newRow("length past the report") << SimDongle::padded(QByteArray("\x02\x60\x7F\x01\x07\x01", 6));
    }

    // Each report goes to a fresh manager with no dongle plugged in. It must come out as it
    // started: no signals, status 0, no dongle or earbud record and both lists empty.
    void badInputChangesNothing()
    {
        QFETCH(QByteArray, report);
        ManagerFixture fixture;
        SignalLog signals_(&fixture.manager());
        fixture.manager().onHidResult(report);
        // Gives effects queued on the event loop a chance to run before their absence is checked.
        QTest::qWait(20);
        QCOMPARE(signals_.lines(), QStringList());
        QCOMPARE(fixture.manager().status(), 0);
        QVERIFY(!fixture.manager().vorxInfo());
        QVERIFY(!fixture.manager().connectDevice());
        QVERIFY(fixture.manager().bindDeviceList().isEmpty());
        QVERIFY(fixture.manager().headsetPairList().isEmpty());
    }
};

// The .moc include after this is needed because the Q_OBJECT class is defined in a source file and
// not in a header.
NERBO_TEST_MAIN(TestDeviceManagerReplies)
#include "tst_devicemanagerreplies.moc"
