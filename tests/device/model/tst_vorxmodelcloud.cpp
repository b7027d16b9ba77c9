/*
 * Checks how the model identifies earbuds through the cloud, with a TestCloud answering in place
 * of the real service. Setting an address on connectDevice() while the dongle is open sends a
 * look-up; a hit fills the earbud model and is cached in settings, while a failure emits
 * vorxBindDeviceHeadsetQuery, after which the cache, then the bound device's name, decide. A reply
 * has to be set up before the address, since the address starts the request. The cloud and the
 * settings are shared by the tests, so init() resets both. The dongle's own description and the
 * connection report are tested as well.
 */
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/model/DeviceCloud.h"
#include "device/model/VorxModel.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"

#include <QJsonArray>
#include <QSemaphore>
#include <QSignalSpy>

#include <memory>

using E = EquipmentNamespace;

// Lets a CloudReply travel in a QVariant, which the data tables need for addColumn and QFETCH. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(CloudReply)

namespace {

const QString kQueryPath = QStringLiteral("clientbizservice/headset/mac/to/info");
const QString kConnectPath = QStringLiteral("clientbizservice/headset/connect");
const QString kEarbuds = QStringLiteral("aabbccddeeff");
const QString kOtherEarbuds = QStringLiteral("112233445566");
// Tells "not written" from "written as empty". When the earbuds go, the last address is stored as
// an empty string, which a blank starting value could not show.
const QString kUntouched = QStringLiteral("untouched");

QString common(const QString &key)
{
    return VorxSetting::instance()->getCommonValue(key);
}

void setCommon(const QString &key, const QString &value)
{
    VorxSetting::instance()->setCommonValue(key, value);
}

QString cacheOf(const QString &mac)
{
    return common(SettingKeys::headsetJsonKey(mac));
}

// The tag runs through the entry's values, so a test can tell which entry was applied: tag "a"
// gives left_mac "l-a" and sn "box-a". There is no "mac" in it, because the cloud names the
// address by the key the entry stands under.
QJsonObject earbudEntry(const QString &type, const QString &tag)
{
    return QJsonObject{{QStringLiteral("headset_type"), type},
                       {QStringLiteral("left_mac"), QStringLiteral("l-") + tag},
                       {QStringLiteral("left_sn"), QStringLiteral("ls-") + tag},
                       {QStringLiteral("right_mac"), QStringLiteral("r-") + tag},
                       {QStringLiteral("right_sn"), QStringLiteral("rs-") + tag},
                       {QStringLiteral("sn"), QStringLiteral("box-") + tag}};
}

// With no argument this is a successful reply that knows nothing about the earbuds, which the
// model treats differently from a refused one.
CloudReply ok(const QJsonObject &result = QJsonObject())
{
    return CloudReply::envelope(QStringLiteral("000000"), result);
}

CloudReply hitFor(const QString &mac, const QString &type, const QString &tag)
{
    return ok(QJsonObject{{mac, earbudEntry(type, tag)}});
}

QString queriedAddress(const CloudRequest &request)
{
    return request.param().value(QLatin1String("mac")).toArray().at(0).toString();
}

// The address is neither kEarbuds nor kOtherEarbuds, so what the fallback concludes from this
// device rests on its name and its connection, not on a matching address.
VorxBindDeviceListBean bound(const QString &name, bool connected)
{
    VorxBindDeviceListBean bean;
    bean.mac = QStringLiteral("0a0b0c0d0e0f");
    bean.name = name;
    bean.connected = connected;
    return bean;
}

// The dongle open, as the controller leaves it after a successful open.
void openDongle(VorxModel &model)
{
    model.setStatus(E::PLUGIN);
    model.setStatus(E::OPENED);
}

// What the reply parser does when the dongle reports that no earbuds are connected.
void earbudsGone(VorxModel &model)
{
    // Clears the address and the type but not the side addresses and serials. Tests that need
    // those gone clear them themselves. With the address empty, setting the same one afterwards is
    // a change again.
    model.connectDevice()->setMac(QString());
    model.connectDevice()->setEquipmentType(E::UNDETERMINED);
}

} // namespace

class TestVorxModelCloud : public QObject
{
    Q_OBJECT
private:
    // One cloud serves the whole class. It is started once, and init() drops the replies and
    // requests of the previous test.
    TestCloud m_cloud;

    // Runs until the reply for the connected earbuds was handled in one of its ways.
    static bool waitHandled(VorxModel &model, const QSignalSpy &spy, const LogCapture &log)
    {
        // Each way of handling leaves a different trace: a failure emits the signal, a hit sets a
        // type, and a stale reply is only logged. UNKNOW and UNDETERMINED are the types before an
        // answer, so they do not end the wait, but the -1 of a newer model does. The wait keeps
        // the event loop running, which the reply needs to arrive, and gives false after five
        // seconds.
        return QTest::qWaitFor(
            [&] {
                const int type = model.connectDevice()->equipmentType();
                return spy.count() > 0 || (type != E::UNKNOW && type != E::UNDETERMINED)
                    || log.contains(QStringLiteral("dropped"));
            },
            5000);
    }

private slots:
    void initTestCase()
    {
        // If this fails, Qt Test skips the test functions, so none of them runs without the cloud.
        QVERIFY(m_cloud.startAsBuiltIn());
    }

    void init()
    {
        m_cloud.reset();
        for (const char *key : {SettingKeys::VorxLastMac, SettingKeys::VorxLastSn, SettingKeys::VorxLastVersion})
            setCommon(QLatin1String(key), QString());
        setCommon(QLatin1String(SettingKeys::HeadsetLastMac), kUntouched);
        // The upper case key is blanked too, because lookUpOutcome() checks that nothing gets
        // stored under it.
        for (const QString &mac : {kEarbuds, kOtherEarbuds, kEarbuds.toUpper()})
            setCommon(SettingKeys::headsetJsonKey(mac), QString());
    }
    // Runs after each data row and fails it if the cloud does not settle, before init() resets the
    // cloud for the next one.
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void dongleDescription_data()
    {
        QTest::addColumn<QStringList>("stored");  // vorx_last_sn, _mac, _version before
        QTest::addColumn<QStringList>("dongle");  // serial, address, version read from the dongle
        QTest::addColumn<bool>("unplugged");
        QTest::addColumn<QStringList>("expected"); // sn, mac, firmware_ver; empty for no object

        // The rows follow one rule: a dongle with a serial is described by its own values, even
        // incomplete ones. Without a serial the stored values are used, but only if serial,
        // address and version are all there. Otherwise the object is empty.
        QTest::newRow("no dongle ever seen") << QStringList{"", "", ""} << QStringList{"", "", ""} << false
                                             << QStringList{};
        QTest::newRow("last dongle from settings")
            << QStringList{"W12A01", "0102030405ff", "2.0.1"} << QStringList{"", "", ""} << false
            << QStringList{"W12A01", "0102030405ff", "2.0.1"};
        QTest::newRow("serial missing") << QStringList{"", "0102030405ff", "2.0.1"} << QStringList{"", "", ""}
                                        << false << QStringList{};
        QTest::newRow("address missing") << QStringList{"W12A01", "", "2.0.1"} << QStringList{"", "", ""} << false
                                         << QStringList{};
        QTest::newRow("version missing") << QStringList{"W12A01", "0102030405ff", ""} << QStringList{"", "", ""}
                                         << false << QStringList{};
        QTest::newRow("plugged dongle beats settings")
            << QStringList{"W12A01", "0102030405ff", "2.0.1"} << QStringList{"W35B02", "a1a2a3a4a5a6", "3.1.0"}
            << false << QStringList{"W35B02", "a1a2a3a4a5a6", "3.1.0"};
        // The stored version 2.0.1 belongs to another dongle, so it must not fill the gap. The
        // description keeps an empty version instead of mixing two devices.
        QTest::newRow("version not read yet")
            << QStringList{"W12A01", "0102030405ff", "2.0.1"} << QStringList{"W35B02", "a1a2a3a4a5a6", ""} << false
            << QStringList{"W35B02", "a1a2a3a4a5a6", ""};
        QTest::newRow("serial only") << QStringList{"", "", ""} << QStringList{"W35B02", "", ""} << false
                                     << QStringList{"W35B02", "", ""};
        // The settings start blank here, so the expected values can only be those kept from the
        // setters before the dongle was unplugged.
        QTest::newRow("read, then unplugged")
            << QStringList{"", "", ""} << QStringList{"W35B02", "a1a2a3a4a5a6", "3.1.0"} << true
            << QStringList{"W35B02", "a1a2a3a4a5a6", "3.1.0"};
    }
    void dongleDescription()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, dongle);
        QFETCH(bool, unplugged);
        QFETCH(QStringList, expected);
        // Stored before the setters run, because a value read from the dongle replaces the stored
        // one. The empty strings in the dongle column leave the stored values as they are.
        setCommon(QLatin1String(SettingKeys::VorxLastSn), stored.at(0));
        setCommon(QLatin1String(SettingKeys::VorxLastMac), stored.at(1));
        setCommon(QLatin1String(SettingKeys::VorxLastVersion), stored.at(2));

        VorxModel model;
        model.setSn(dongle.at(0));
        model.setMac(dongle.at(1));
        model.setVersion(dongle.at(2));
        if (unplugged) {
            // Opened first, so that PLUGOUT is a real change of status. The empty address
            // afterwards proves that the model was reset and the description no longer comes from
            // its live values.
            model.setStatus(E::OPENED);
            model.setStatus(E::PLUGOUT);
            QVERIFY(model.mac().isEmpty());
        }

        const QJsonObject info = model.httpInfo();
        if (expected.isEmpty()) {
            QCOMPARE(info, QJsonObject());
            return;
        }
        // QJsonObject gives its keys sorted, so this list is alphabetical. It also fails on an
        // extra key.
        QCOMPARE(info.keys(), (QStringList{"firmware_ver", "mac", "sn", "type"}));
        QCOMPARE(info.value(QLatin1String("sn")).toString(), expected.at(0));
        QCOMPARE(info.value(QLatin1String("mac")).toString(), expected.at(1));
        QCOMPARE(info.value(QLatin1String("firmware_ver")).toString(), expected.at(2));
        QCOMPARE(info.value(QLatin1String("type")).toString(), QStringLiteral("vorx"));
        // toString() gives an empty string for a missing or null value too, so the comparison
        // above cannot show that an unread version is sent as a string.
        QVERIFY(info.value(QLatin1String("firmware_ver")).isString());
    }

    void addressChangeStartsLookUp_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("earlier"); // earbud address set before the dongle opened
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("queried");
        QTest::addColumn<QString>("lastMac");

        // The three states of an opened dongle start a look-up, a failed earbud link included.
        // Merely plugged in or unplugged, the model neither asks nor stores the address.
        QTest::newRow("opened") << int(E::OPENED) << QString() << kEarbuds << true << kEarbuds;
        QTest::newRow("earbud link up") << int(E::SPP_CONNECTED) << QString() << kEarbuds << true << kEarbuds;
        QTest::newRow("earbud link error") << int(E::SPP_CONN_ERR) << QString() << kEarbuds << true << kEarbuds;
        QTest::newRow("only plugged in") << int(E::PLUGIN) << QString() << kEarbuds << false << kUntouched;
        QTest::newRow("unplugged") << int(E::PLUGOUT) << QString() << kEarbuds << false << kUntouched;
        // An empty address is stored as the last one but not looked up.
        QTest::newRow("earbuds gone") << int(E::OPENED) << kEarbuds << QString() << false << QString();
    }
    void addressChangeStartsLookUp()
    {
        QFETCH(int, status);
        QFETCH(QString, earlier);
        QFETCH(QString, address);
        QFETCH(bool, queried);
        QFETCH(QString, lastMac);
        m_cloud.reply(kQueryPath, ok());

        VorxModel model;
        model.setStatus(E::PLUGIN);
        // Set while the dongle is only plugged in, so this address starts no look-up of its own
        // that would disturb the count below.
        model.connectDevice()->setMac(earlier);
        model.setStatus(E::EquipmentStatus(status));
        model.connectDevice()->setMac(address);

        QCOMPARE(common(QLatin1String(SettingKeys::HeadsetLastMac)), lastMac);
        if (!queried) {
            // A request that must not come can only be waited for, so this spends up to 300 ms per
            // row. The default wait in the other branch ends as soon as the request is there.
            QVERIFY(!m_cloud.waitForRequests(1, 300));
            return;
        }
        QVERIFY(m_cloud.waitForRequests(1));
        const QList<CloudRequest> seen = m_cloud.requests();
        QCOMPARE(seen.size(), 1);
        const CloudRequest &request = seen.first();
        QVERIFY2(request.problems.isEmpty(), qPrintable(request.problems.join(QLatin1Char('\n'))));
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.api, CloudRequest::Api::Business);
        QCOMPARE(request.path, kQueryPath);
        QCOMPARE(request.headers.value(QStringLiteral("content-type")), QStringLiteral("application/json"));
        // The address goes out in an array although there is just one: {"mac":["aabbccddeeff"]}.
        // The whole object is compared, so an extra parameter fails as well.
        QCOMPARE(request.param(), (QJsonObject{{QStringLiteral("mac"), QJsonArray{address}}}));
    }

    void otherEarbudPropertiesStartNothing()
    {
        VorxModel model;
        openDongle(model);
        model.connectDevice()->setMute(true);
        model.connectDevice()->setSns(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
        model.connectDevice()->setEquipmentType(E::H23);
        // The sentinel is still there, so none of these changes was taken for a change of address.
        QCOMPARE(common(QLatin1String(SettingKeys::HeadsetLastMac)), kUntouched);
        QVERIFY(!m_cloud.waitForRequests(1, 300));
    }

    void lookUpOutcome_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<int>("neterr"); // -1: no signal
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("tag"); // what the applied entry carries; empty when none applied

        // In the neterr column, 0 means the cloud answered but had no entry for these earbuds, and
        // 1 means that no usable answer came: refused, unreadable or a server error. The fallback
        // turns this difference into different statuses.
        QTest::newRow("known earbuds") << hitFor(kEarbuds, "H23", "a") << -1 << int(E::H23) << "a";
        QTest::newRow("accepted second code")
            << CloudReply::envelope(QStringLiteral("010221"), QJsonObject{{kEarbuds, earbudEntry("H24", "b")}})
            << -1 << int(E::H24) << "b";
        // The entry's address is matched without regard to case, but the cache key is built from
        // the lower case address the dongle gave.
        QTest::newRow("entry in upper case") << hitFor(kEarbuds.toUpper(), "H28", "c") << -1 << int(E::H28) << "c";
        // The maker's earbuds of a model newer than this build: kept as -1, not as another maker's.
        QTest::newRow("unknown model code") << hitFor(kEarbuds, "Z99", "d") << -1 << -1 << "d";
        // The cloud's entries come in key order: the queried one is not the first here.
        QTest::newRow("two entries, queried one second")
            << ok(QJsonObject{{QStringLiteral("000000000001"), earbudEntry("H24", "wrong")},
                              {kEarbuds, earbudEntry("H23", "e")}})
            << -1 << int(E::H23) << "e";
        // Found nothing for these earbuds: the fallback decides, here with nothing bound.
        QTest::newRow("only another address") << hitFor(kOtherEarbuds, "H23", "f") << 0 << int(E::OTHER) << "";
        QTest::newRow("not known") << ok() << 0 << int(E::OTHER) << "";
        // This reply does contain an entry for the earbuds. It must not be applied, because the
        // code refuses the request.
        QTest::newRow("refused")
            << CloudReply::envelope(QStringLiteral("100001"), QJsonObject{{kEarbuds, earbudEntry("H23", "g")}}) << 1
            << int(E::OTHER) << "";
        QTest::newRow("not an envelope") << CloudReply::json(QByteArray("[1,2]")) << 1 << int(E::OTHER) << "";
        QTest::newRow("server error") << CloudReply::httpStatus(500, "boom") << 1 << int(E::OTHER) << "";
    }
    void lookUpOutcome()
    {
        QFETCH(CloudReply, reply);
        QFETCH(int, neterr);
        QFETCH(int, type);
        QFETCH(QString, tag);
        m_cloud.reply(kQueryPath, reply);

        LogCapture log;
        VorxModel model;
        openDongle(model);
        // The spy has to exist before the address is set, since that starts the look-up whose
        // signal it counts.
        QSignalSpy spy(&model, &VorxModel::vorxBindDeviceHeadsetQuery);
        model.connectDevice()->setMac(kEarbuds);
        QVERIFY(waitHandled(model, spy, log));

        HeadsetModel *earbuds = model.connectDevice();
        QCOMPARE(int(earbuds->equipmentType()), type);
        if (neterr < 0) {
            QCOMPARE(spy.count(), 0);
        } else {
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.first().at(0).toString(), kEarbuds);
            QCOMPARE(spy.first().at(1).toBool(), neterr == 1);
        }
        // Nothing is bound in this test, so even a failed look-up ends in type OTHER and leaves
        // the status alone.
        QCOMPARE(model.status(), E::OPENED);
        if (tag.isEmpty()) {
            QVERIFY(earbuds->leftMac().isEmpty());
            QVERIFY(earbuds->boxSn().isEmpty());
            QVERIFY(cacheOf(kEarbuds).isEmpty());
            return;
        }
        QCOMPARE(earbuds->leftMac(), QStringLiteral("l-") + tag);
        QCOMPARE(earbuds->rightMac(), QStringLiteral("r-") + tag);
        QCOMPARE(earbuds->leftSn(), QStringLiteral("ls-") + tag);
        QCOMPARE(earbuds->rightSn(), QStringLiteral("rs-") + tag);
        QCOMPARE(earbuds->boxSn(), QStringLiteral("box-") + tag);
        // Cached under the address the dongle reported, with the earbud model's own text.
        QCOMPARE(cacheOf(kEarbuds), earbuds->toString());
        QVERIFY(cacheOf(kEarbuds.toUpper()).isEmpty());
        const QJsonObject cached = QJsonDocument::fromJson(cacheOf(kEarbuds).toUtf8()).object();
        // The cloud's entry has no "mac", so it is added when the entry is cached. The fallback
        // compares it with the address asked for before it uses the entry.
        QCOMPARE(cached.value(QLatin1String("mac")).toString(), kEarbuds);
    }

    void staleReplyIsDropped_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QString>("change");

        const QStringList changes{"other earbuds", "earbuds gone", "dongle unplugged"};
        const QList<QPair<const char *, CloudReply>> replies{
            {"hit", hitFor(kEarbuds, "H23", "old")},
            {"not known", ok()},
            {"refused", CloudReply::envelope(QStringLiteral("100001"))},
            {"server error", CloudReply::httpStatus(503)},
        };
        // Four replies times three changes give twelve rows. Failures belong here as much as hits,
        // since a late failure would start the fallback for earbuds that are no longer the current
        // ones.
        for (const auto &reply : replies) {
            for (const QString &change : changes)
                QTest::addRow("%s, %s", reply.first, qPrintable(change)) << reply.second << change;
        }
    }
    void staleReplyIsDropped()
    {
        QFETCH(CloudReply, reply);
        QFETCH(QString, change);
        // The first look-up's answer waits until the test lets it go; others answer at once.
        auto gate = std::make_shared<QSemaphore>();
        // The gate is shared with the handler, because the cloud that holds the handler outlives
        // this function. The wait ends after five seconds, so a test that fails before release()
        // does not block the handler for good.
        m_cloud.on(kQueryPath, [gate, reply](const CloudRequest &request) {
            if (queriedAddress(request) == kEarbuds) {
                gate->tryAcquire(1, 5000);
                return reply;
            }
            return hitFor(queriedAddress(request), "H24", "new");
        });

        LogCapture log;
        VorxModel model;
        openDongle(model);
        // Makes a wrongly handled failure visible: with this device connected, the fallback would
        // change the status to SPP_NO_STOCK or SPP_NET_ERR.
        model.addPairList(bound(QStringLiteral("nerbo Ostin"), true));
        VorxBindDeviceListBean end;
        end.isEnd = true;
        model.addPairList(end);
        QSignalSpy spy(&model, &VorxModel::vorxBindDeviceHeadsetQuery);
        HeadsetModel *earbuds = model.connectDevice();
        earbuds->setMac(kEarbuds);
        // The request has to be on its way before the earbuds change, or there would be no late
        // reply to drop.
        QVERIFY(m_cloud.waitForRequests(1));

        int expectedType = E::UNDETERMINED;
        if (change == QLatin1String("other earbuds")) {
            earbuds->setMac(kOtherEarbuds);
            expectedType = E::H24;
            // The second look-up is finished before the first is let go, so the old reply really
            // arrives last and could overwrite the new identity.
            QTRY_COMPARE(int(earbuds->equipmentType()), expectedType);
        } else if (change == QLatin1String("earbuds gone")) {
            earbudsGone(model);
        } else {
            model.setStatus(E::PLUGOUT);
            // Unplugging resets the earbuds to UNKNOW, whereas earbuds that merely disconnect are
            // UNDETERMINED.
            expectedType = E::UNKNOW;
        }
        // Taken after the change, because unplugging alters the status itself.
        const E::EquipmentStatus status = model.status();

        gate->release();
        // Whatever the late answer would have done shows here; dropping it only logs.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return log.contains(QStringLiteral("dropped")) || spy.count() > 0 || !cacheOf(kEarbuds).isEmpty()
                    || int(earbuds->equipmentType()) != expectedType || model.status() != status;
            },
            5000));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(int(earbuds->equipmentType()), expectedType);
        QCOMPARE(model.status(), status);
        QVERIFY(cacheOf(kEarbuds).isEmpty());
        if (change == QLatin1String("other earbuds")) {
            QCOMPARE(earbuds->leftMac(), QStringLiteral("l-new"));
            QCOMPARE(cacheOf(kOtherEarbuds), earbuds->toString());
        } else {
            QVERIFY(earbuds->leftMac().isEmpty());
        }
        QVERIFY(log.contains(QStringLiteral("dropped")));
    }

    void replyAfterModelIsGone()
    {
        m_cloud.reply(kQueryPath, CloudReply::noReply());
        LogCapture log;
        auto model = std::make_unique<VorxModel>();
        openDongle(*model);
        model->connectDevice()->setMac(kEarbuds);
        QVERIFY(m_cloud.waitForRequests(1));
        // The cloud has to hold the request before the model goes, or releaseHeld() would find
        // nothing to answer.
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        model.reset();

        // Answered with 503: the error reaches a handler whose model no longer exists.
        m_cloud.releaseHeld();
        QTRY_COMPARE(m_cloud.heldCount(), 0);
        // Gives the event loop time to deliver the error. The checks below are for things that
        // must not happen, so without the wait they would pass too early.
        QTest::qWait(100);
        QVERIFY(!log.contains(QStringLiteral("earbud look-up of %1 failed").arg(kEarbuds)));
        QVERIFY(cacheOf(kEarbuds).isEmpty());
    }

    void fallbackAfterLookUp_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QString>("knownAs"); // model code of an earlier look-up of the same earbuds; empty for none
        QTest::addColumn<QString>("boundName"); // connected bound device; empty for none
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("type");

        const CloudReply refused = CloudReply::envelope(QStringLiteral("100001"));
        const CloudReply serverError = CloudReply::httpStatus(502);
        const CloudReply otherAddress = hitFor(kOtherEarbuds, "H24", "wrong");
        const QString none;
        // The rows show the order of the fallback. A cached identity wins, whatever the reason of
        // the failure. Next comes a connected device with one of the maker's names, where a failed
        // request gives SPP_NET_ERR and an unknown address SPP_NO_STOCK. Otherwise the type
        // becomes OTHER and the status stays OPENED.
        QTest::newRow("refused, cached") << refused << "H23" << "nerbo Ostin" << int(E::OPENED) << int(E::H23);
        QTest::newRow("server error, cached") << serverError << "H23" << "" << int(E::OPENED) << int(E::H23);
        QTest::newRow("not known, cached") << ok() << "H23" << "nerbo Ostin" << int(E::OPENED) << int(E::H23);
        // The cached code H99 is unknown to this build, so the type comes back as -1. It still
        // counts as a hit and does not fall through to the bound name.
        QTest::newRow("refused, cached newer model") << refused << "H99" << "nerbo Ostin" << int(E::OPENED) << -1;
        // UNDETERMINED is what earbudsGone() set just before the look-up. The fallback reports
        // these earbuds through the status and leaves their type as it is.
        QTest::newRow("refused, own earbuds") << refused << none << "nerbo Ostin" << int(E::SPP_NET_ERR)
                                              << int(E::UNDETERMINED);
        QTest::newRow("server error, own earbuds") << serverError << none << "nerbo Ostin" << int(E::SPP_NET_ERR)
                                                   << int(E::UNDETERMINED);
        QTest::newRow("not known, own earbuds") << ok() << none << "nerbo Ostin" << int(E::SPP_NO_STOCK)
                                                << int(E::UNDETERMINED);
        QTest::newRow("refused, another maker's") << refused << none << "Pods" << int(E::OPENED) << int(E::OTHER);
        QTest::newRow("not known, nothing bound") << ok() << none << "" << int(E::OPENED) << int(E::OTHER);
        // Another address's entry is no identity for these earbuds: as a look-up that found nothing.
        QTest::newRow("only another address, cached") << otherAddress << "H23" << "nerbo Ostin" << int(E::OPENED)
                                                      << int(E::H23);
        QTest::newRow("only another address, own earbuds") << otherAddress << none << "nerbo Ostin"
                                                           << int(E::SPP_NO_STOCK) << int(E::UNDETERMINED);
    }
    void fallbackAfterLookUp()
    {
        QFETCH(CloudReply, reply);
        QFETCH(QString, knownAs);
        QFETCH(QString, boundName);
        const bool knownBefore = !knownAs.isEmpty();
        QFETCH(int, status);
        QFETCH(int, type);

        LogCapture log;
        VorxModel model;
        openDongle(model);
        if (!boundName.isEmpty()) {
            model.addPairList(bound(boundName, true));
            VorxBindDeviceListBean end;
            end.isEnd = true;
            model.addPairList(end);
        }
        HeadsetModel *earbuds = model.connectDevice();
        if (knownBefore) {
            // The cache is filled by a real look-up rather than by hand, so the test also covers
            // that what the model writes can be read back by it.
            m_cloud.reply(kQueryPath, hitFor(kEarbuds, knownAs, "a"));
            earbuds->setMac(kEarbuds);
            QTRY_COMPARE(earbuds->leftMac(), QStringLiteral("l-a"));
            QCOMPARE(int(earbuds->equipmentType()), type);
            QVERIFY(!cacheOf(kEarbuds).isEmpty());
            // Disconnected, and the identity forgotten as a new connection starts.
            earbudsGone(model);
            // Without this the values of the first look-up would still be in the earbud model, and
            // finding "l-a" at the end would prove nothing about the cache.
            earbuds->setMacs(QString(), QString());
            earbuds->setSns(QString(), QString(), QString());
        }
        QSignalSpy spy(&model, &VorxModel::vorxBindDeviceHeadsetQuery);
        m_cloud.reply(kQueryPath, reply);
        // The dongle reports no earbuds, then these ones.
        earbudsGone(model);
        earbuds->setMac(kEarbuds);
        // The signal is expected in the cached rows too, since the cache is read in answer to it.
        // When the count is seen here the model has finished handling the signal, so status and
        // type can be compared directly.
        QTRY_COMPARE(spy.count(), 1);

        QCOMPARE(int(model.status()), status);
        QCOMPARE(int(earbuds->equipmentType()), type);
        if (knownBefore) {
            QCOMPARE(earbuds->leftMac(), QStringLiteral("l-a"));
            QCOMPARE(earbuds->boxSn(), QStringLiteral("box-a"));
            QCOMPARE(cacheOf(kEarbuds), earbuds->toString());
        } else {
            QVERIFY(earbuds->leftMac().isEmpty());
            QVERIFY(cacheOf(kEarbuds).isEmpty());
        }
    }

    void cacheOfOtherAddressIsIgnored()
    {
        // An entry filed under this address that describes other earbuds is no hit.
        QJsonObject foreign = earbudEntry("H23", "x");
        // The key says kEarbuds, the text says kOtherEarbuds. Without the comparison of the two,
        // the refused look-up below would end in H23 instead of OTHER.
        foreign.insert(QStringLiteral("mac"), kOtherEarbuds);
        setCommon(SettingKeys::headsetJsonKey(kEarbuds), QString::fromUtf8(QJsonDocument(foreign).toJson()));
        m_cloud.reply(kQueryPath, CloudReply::envelope(QStringLiteral("100001")));

        VorxModel model;
        openDongle(model);
        QSignalSpy spy(&model, &VorxModel::vorxBindDeviceHeadsetQuery);
        model.connectDevice()->setMac(kEarbuds);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(model.connectDevice()->equipmentType(), E::OTHER);
        QVERIFY(model.connectDevice()->leftMac().isEmpty());
    }

    void onlyPlainAddressesBecomeKeys_data()
    {
        QTest::addColumn<QString>("address");
        // The rows miss the accepted form, twelve hexadecimal digits without separators, in one
        // way each: too short, too long, a "g" at the end, colons, and a text with a slash that
        // reads like a path of settings groups.
        QTest::newRow("eleven digits") << QStringLiteral("aabbccddeef");
        QTest::newRow("thirteen digits") << QStringLiteral("aabbccddeeff0");
        QTest::newRow("not hexadecimal") << QStringLiteral("aabbccddeefg");
        QTest::newRow("separators") << QStringLiteral("aa:bb:cc:dd:ee:ff");
        QTest::newRow("group path") << QStringLiteral("login/token");
    }
    void onlyPlainAddressesBecomeKeys()
    {
        QFETCH(QString, address);
        const QString key = SettingKeys::headsetJsonKey(address);
        // init() does not know these keys, so the test blanks its own here and again at the end.
        setCommon(key, QString());
        m_cloud.reply(kQueryPath, hitFor(address, "H23", "a"));

        LogCapture log;
        VorxModel model;
        openDongle(model);
        HeadsetModel *earbuds = model.connectDevice();
        earbuds->setMac(address);
        // The form of the address limits only the cache. The look-up itself is sent and its entry
        // applied.
        QTRY_COMPARE(earbuds->equipmentType(), E::H23);
        QCOMPARE(earbuds->leftMac(), QStringLiteral("l-a"));
        QVERIFY(common(key).isEmpty());
        QVERIFY(log.contains(QStringLiteral("not cached")));

        // A later failed look-up does not read a key built from it either.
        setCommon(key, earbuds->toString());
        QSignalSpy spy(&model, &VorxModel::vorxBindDeviceHeadsetQuery);
        m_cloud.reply(kQueryPath, CloudReply::envelope(QStringLiteral("100001")));
        earbudsGone(model);
        // Removes the "l-a" of the first look-up, so that an empty left address at the end shows
        // that nothing was read from the planted entry.
        earbuds->setMacs(QString(), QString());
        earbuds->setMac(address);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(earbuds->equipmentType(), E::OTHER);
        QVERIFY(earbuds->leftMac().isEmpty());
        setCommon(key, QString());
    }

    void connectionReport_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<CloudReply>("reply");
        // The reply differs between rows but the checks do not: what is sent depends on the result
        // alone.
        QTest::newRow("connected") << 1 << ok();
        QTest::newRow("failed") << 0 << ok();
        QTest::newRow("cloud refuses") << 1 << CloudReply::envelope(QStringLiteral("100001"));
        QTest::newRow("cloud fails") << 0 << CloudReply::httpStatus(500);
    }
    void connectionReport()
    {
        QFETCH(int, result);
        QFETCH(CloudReply, reply);
        m_cloud.reply(kConnectPath, reply);

        // Needs no model and no open dongle, and returns nothing the test could check, so the
        // request that reaches the cloud is the evidence.
        DeviceCloud::httpHeadsetConnect(result);
        QVERIFY(m_cloud.waitForRequests(1));
        const CloudRequest request = m_cloud.requests().first();
        QVERIFY2(request.problems.isEmpty(), qPrintable(request.problems.join(QLatin1Char('\n'))));
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.api, CloudRequest::Api::Business);
        QCOMPARE(request.path, kConnectPath);
        QCOMPARE(request.headers.value(QStringLiteral("content-type")), QStringLiteral("application/json"));
        const QJsonObject param = request.param();
        QCOMPARE(param.keys(), QStringList{QStringLiteral("result")});
        // The result has to go out as a JSON number, not as a string or a boolean. The default of
        // -1 below keeps a value that is not a whole number from passing as the 0 of a failed
        // connection.
        QVERIFY(param.value(QLatin1String("result")).isDouble());
        QCOMPARE(param.value(QLatin1String("result")).toInt(-1), result);
        // Let the reply arrive and go nowhere.
        QTest::qWait(50);
    }
};

NERBO_TEST_MAIN(TestVorxModelCloud)
#include "tst_vorxmodelcloud.moc"
