/*
 * Checks when the controller lets a recording start, what it reports when it refuses, and that no
 * audio is lost when a recording ends. Most tests build their own controller and set the model's
 * state directly, with no dongle traffic; free disk space comes from a function the test supplies.
 * Property change signals are counted with a spy, so both the new state and the number of
 * announcements are checked. The tests for newer earbuds and for the end of a recording plug in a
 * simulated dongle instead, and put back the cloud script or the reader interval they changed.
 */
#include "ControllerFixture.h"

#include "core/paths/SystemConfig.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/model/DeviceAudioSink.h"
#include "device/monitor/DeviceMonitorWidget.h"
#include "device/protocol/CommandIdNamespace.h"
#include "hidImp.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"
#include "support/hid/FakeHidDevice.h"

#include <QStorageInfo>

using E = EquipmentNamespace;

namespace {

// 1024 * 1024 * 1024 bytes, the least free space with which a recording may start.
const qint64 kGiB = 1073741824;

// The dongle in a given state, without HID traffic: the status, then its serial (which
// gives its type), the default devices and the earbuds.
struct DongleState
{
    int status = E::OPENED;
    QString serial = QStringLiteral("W12A0001");
    bool input = true;
    bool output = true;
    int earbuds = E::H23;
};

// Goes straight to the model's setters, so a test can reach states such as a link error without a
// dongle that produces them.
void apply(VorxModel &model, const DongleState &state)
{
    model.setStatus(E::EquipmentStatus(state.status));
    model.setSn(state.serial);
    model.setAudioInput(state.input, QStringLiteral("in"));
    model.setAudioOutput(state.output, QStringLiteral("out"));
    model.connectDevice()->setEquipmentType(E::EquipmentType(state.earbuds));
}

// The microphone frames the model hands on while a recording runs.
class MicFrames : public DeviceAudioSink
{
public:
    void decode(bool isMic, QByteArray frame) override
    {
        // Frames of the other channel are dropped, so the list holds microphone frames only, in
        // the order of arrival.
        if (isMic)
            frames.append(frame);
    }
    QList<QByteArray> frames;
};

// Each frame is 40 bytes of its own number, so frame 3 is forty times 0x03. A lost, repeated or
// swapped frame shows up in a plain comparison.
QByteArray micFrame(int n)
{
    return QByteArray(40, char(n));
}

// The first argument of the signal is the property id. Counting only RECORD_STATUS keeps other
// property changes during the same call out of the result.
int recordStatusAnnouncements(const QSignalSpy &spy)
{
    int n = 0;
    for (const QList<QVariant> &change : spy)
        n += change.at(0).toInt() == E::RECORD_STATUS ? 1 : 0;
    return n;
}

} // namespace

class TestVorxManagerRecording : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        ControllerFixture::scriptCloud(m_cloud);
        // Empties the stored last serial before a controller is built, so the tests do not start
        // with one kept from an earlier run.
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::VorxLastSn), QString());
    }
    void cleanup() { QVERIFY(m_cloud.settle()); }

    // Several rows break more than one condition on purpose, so the message shows which check
    // comes first. The order is pause or wait, disk space, dongle present, dongle type, then audio
    // devices and earbuds.
    void startRecordChecksInOrder_data()
    {
        QTest::addColumn<int>("recordStatus");
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("input");
        QTest::addColumn<bool>("output");
        QTest::addColumn<int>("earbuds");
        QTest::addColumn<bool>("calling");
        QTest::addColumn<int>("recordtype");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("recordStatusAfter");

        const QString w12 = QStringLiteral("W12A0001");
        // A null QString compares equal to an empty one, so this matches any empty message: the
        // start was not refused.
        const QString ok;
        const int idle = E::RS_IDLE;
        // The disk is full and no dongle is present, yet the pause message is expected, so the
        // pause check must come before both.
        QTest::newRow("paused before a full disk") << int(E::RS_PAUSE_CALL) << qint64(0) << int(E::PLUGOUT) << w12
                                                   << true << true << int(E::H23) << false << 1
                                                   << "Pausing recording..." << int(E::RS_PAUSE_CALL);
        QTest::newRow("waiting before a full disk") << int(E::RS_WAIT_CALL) << qint64(0) << int(E::PLUGOUT) << w12
                                                    << true << true << int(E::H23) << false << 1
                                                    << "Waiting for resuming recording..." << int(E::RS_WAIT_CALL);
        // The limit is inclusive: 1073741823 free bytes are refused, while 1073741824 in the next
        // row pass.
        QTest::newRow("one byte below 1 GiB") << idle << kGiB - 1 << int(E::OPENED) << w12 << true << true
                                              << int(E::H23) << false << 1
                                              << "Insufficient disk space. Retry after freeing up" << idle;
        QTest::newRow("exactly 1 GiB passes") << idle << kGiB << int(E::OPENED) << w12 << true << true << int(E::H23)
                                              << false << 1 << ok << int(E::RS_CAPTION);
        QTest::newRow("plugged in, not open") << idle << kGiB << int(E::PLUGIN) << w12 << true << true << int(E::H23)
                                              << false << 1 << "Connect to Quillor and earbuds" << idle;
        QTest::newRow("no dongle") << idle << kGiB << int(E::PLUGOUT) << w12 << true << true << int(E::H23) << false
                                   << 1 << "Connect to Quillor and earbuds" << idle;
        // The serial decides the dongle type, and one starting with X9 matches no known type, so
        // even an opened dongle is refused.
        QTest::newRow("unknown dongle") << idle << kGiB << int(E::OPENED) << QStringLiteral("X9000001") << true << true
                                        << int(E::H23) << false << 1 << "Abnormal Quillor version" << idle;
        // Both devices are wrong but only one message can be returned; the input is named.
        QTest::newRow("neither default device is the dongle: input first")
            << idle << kGiB << int(E::SPP_CONNECTED) << w12 << false << false << int(E::H23) << false << 1
            << "Abnormal audio input" << idle;
        QTest::newRow("playback elsewhere") << idle << kGiB << int(E::SPP_CONNECTED) << w12 << true << false
                                            << int(E::H23) << false << 1 << "Abnormal audio output" << idle;
        // Type 0 starts a call recording. With the earbuds linked, both default devices have to be
        // the dongle.
        QTest::newRow("earbuds linked, both devices the dongle")
            << idle << kGiB << int(E::SPP_CONNECTED) << w12 << true << true << int(E::H23) << false << 0 << ok
            << int(E::RS_CALL);
        QTest::newRow("earbuds not connected") << idle << kGiB << int(E::SPP_DISCONNECTED) << w12 << true << true
                                               << int(E::H23) << false << 1 << "Earbuds not connected" << idle;
        QTest::newRow("earbud link error") << idle << kGiB << int(E::SPP_CONN_ERR) << w12 << true << true
                                           << int(E::H23) << false << 1 << "Earbuds not connected" << idle;
        // The message is empty although nothing starts, so a caller cannot take an empty message
        // as proof that a recording runs.
        QTest::newRow("other earbuds set nothing") << idle << kGiB << int(E::OPENED) << w12 << true << true
                                                   << int(E::OTHER) << false << 1 << ok << idle;
        // With -1 the calling flag chooses the kind: RS_CALL during a call and RS_CAPTION
        // otherwise, as the next row shows.
        QTest::newRow("-1 during a call") << idle << kGiB << int(E::OPENED) << w12 << true << true << int(E::H23)
                                          << true << -1 << ok << int(E::RS_CALL);
        QTest::newRow("-1 without a call") << idle << kGiB << int(E::OPENED) << w12 << true << true << int(E::H23)
                                           << false << -1 << ok << int(E::RS_CAPTION);
        QTest::newRow("scene") << idle << kGiB << int(E::OPENED) << QStringLiteral("W35A0001") << true << true
                               << int(E::H23) << false << 3 << ok << int(E::RS_SCENE);
        // With -3, and with 2 below, the checks run and pass but the record status stays idle.
        QTest::newRow("-3 only checks") << idle << kGiB << int(E::OPENED) << w12 << true << true << int(E::H23)
                                        << false << -3 << ok << idle;
        QTest::newRow("2 only checks") << idle << kGiB << int(E::OPENED) << w12 << true << true << int(E::H23)
                                       << false << 2 << ok << idle;
    }

    void startRecordChecksInOrder()
    {
        QFETCH(int, recordStatus);
        QFETCH(qint64, freeBytes);
        QFETCH(int, status);
        QFETCH(QString, serial);
        QFETCH(bool, input);
        QFETCH(bool, output);
        QFETCH(int, earbuds);
        QFETCH(bool, calling);
        QFETCH(int, recordtype);
        QFETCH(QString, message);
        QFETCH(int, recordStatusAfter);
        ControllerFixture fixture;
        VorxModel &model = fixture.model();
        apply(model, DongleState{status, serial, input, output, earbuds});
        model.setCalling(calling);
        // Set before the spy exists, so this change cannot be counted as an announcement of
        // startRecord().
        model.setRecordStatus(E::RecordStatus(recordStatus), false);
        int asked = 0;
        // Replaces the real disk query, which makes the 1 GiB limit testable to the byte and
        // counts how often it is asked.
        fixture.manager().setFreeSpaceSource([&asked, freeBytes] {
            ++asked;
            return freeBytes;
        });
        QSignalSpy changes(&model, &EquipmentModel::notifyPropertyIDChanged);

        QCOMPARE(fixture.manager().startRecord(recordtype), message);
        QCOMPARE(int(model.recordStatus()), recordStatusAfter);
        // A status that stays the same must not be announced. Going from idle to RS_CAPTION gives
        // one announcement, and a refusal gives none.
        QCOMPARE(recordStatusAnnouncements(changes), recordStatusAfter == recordStatus ? 0 : 1);
        // Pause and wait decide before the disk is asked.
        QCOMPARE(asked, (recordStatus & (E::RS_PAUSE | E::RS_WAIT)) ? 0 : 1);
        QCOMPARE(fixture.finish(), QStringList());
    }

    // The cloud names the dongle's earbuds with a model code this build has no key for:
    // the maker's own earbuds of a newer model, which record as an unknown device.
    void earbudsOfANewerModelRecord_data()
    {
        QTest::addColumn<int>("recordtype");
        QTest::addColumn<bool>("calling");
        QTest::addColumn<int>("recordStatus");

        QTest::newRow("call") << 0 << true << int(E::RS_CALL);
        QTest::newRow("playback captions") << 1 << false << int(E::RS_CAPTION);
        QTest::newRow("live scene") << 3 << false << int(E::RS_SCENE);
        QTest::newRow("-1 during a call") << -1 << true << int(E::RS_CALL);
        QTest::newRow("-1 without a call") << -1 << false << int(E::RS_CAPTION);
    }
    void earbudsOfANewerModelRecord()
    {
        QFETCH(int, recordtype);
        QFETCH(bool, calling);
        QFETCH(int, recordStatus);
        // Puts the usual cloud script back on every way out, including the early return of a
        // failed check. It is declared before the fixture, so it is destroyed after it and the
        // controller never sees the script change.
        struct CloudBack
        {
            TestCloud &cloud;
            ~CloudBack() { ControllerFixture::scriptCloud(cloud); }
        } cloudBack{m_cloud};
        // H99 is the model code without a key. The serials ending in 0099 differ from the usual
        // script, so the test can tell that this reply was applied.
        const QJsonObject entry{{QStringLiteral("headset_type"), QStringLiteral("H99")},
                                {QStringLiteral("left_mac"), QStringLiteral("0a0a0a0a0a01")},
                                {QStringLiteral("left_sn"), QStringLiteral("LSN0099")},
                                {QStringLiteral("right_mac"), QStringLiteral("0a0a0a0a0a02")},
                                {QStringLiteral("right_sn"), QStringLiteral("RSN0099")},
                                {QStringLiteral("sn"), QStringLiteral("BOX0099")}};
        m_cloud.reply(QStringLiteral("clientbizservice/headset/mac/to/info"),
                      CloudReply::envelope(QStringLiteral("000000"),
                                           QJsonObject{{ControllerFixture::EarbudsMacText, entry}}));
        // Empties the record kept for this address before the controller is built, so one saved by
        // an earlier test cannot stand in for the reply above.
        VorxSetting::instance()->setCommonValue(SettingKeys::headsetJsonKey(ControllerFixture::EarbudsMacText),
                                                QString());

        ControllerFixture fixture;
        QVERIFY(fixture.plugInAndReadOut(true));
        VorxModel &model = fixture.model();
        HeadsetModel *earbuds = model.connectDevice();
        // The reply arrives later than the read-out. The left serial is waited for because the
        // type does not become a known model here.
        QTRY_COMPARE(earbuds->leftSn(), QStringLiteral("LSN0099"));
        model.setAudioInput(true, QStringLiteral("in"));
        model.setAudioOutput(true, QStringLiteral("out"));
        model.setCalling(calling);
        // Exactly the limit, so the outcome does not depend on the disk of the machine running the
        // test.
        fixture.manager().setFreeSpaceSource([] { return kGiB; });
        QVERIFY(fixture.manager().canRecord());
        QSignalSpy changes(&model, &EquipmentModel::notifyPropertyIDChanged);

        QCOMPARE(fixture.manager().startRecord(recordtype), QString());
        QCOMPARE(int(model.recordStatus()), recordStatus);
        QCOMPARE(recordStatusAnnouncements(changes), 1);
        fixture.manager().stopRecord();
        // Known as an unknown device, not as another maker's earbuds.
        QCOMPARE(int(earbuds->equipmentType()), -1);
        QCOMPARE(earbuds->name(), QStringLiteral("Unknown device"));
        QCOMPARE(fixture.finish(), QStringList());
    }

    // Compares the controller's figure with Qt's for the audio path. bytesAvailable() is what the
    // current user may use, which can be less than the free space of the volume.
    void freeSpaceIsTheDataRootsForTheUser()
    {
        // QStorageInfo keeps the figures it read when constructed, so the controller's own query
        // happens slightly later.
        const QStorageInfo storage(SystemConfig::audioPath());
        QVERIFY(storage.isValid());
        const qint64 freeBytes = VorxManager::dataRootFreeBytes();
        QVERIFY(freeBytes > 0);
        // Other processes write meanwhile; the figure is the same query's, not the disk's total.
        QVERIFY(qAbs(freeBytes - storage.bytesAvailable()) < 64 * 1024 * 1024);
        QVERIFY(freeBytes <= storage.bytesTotal());
    }

    // The audio devices matter differently by state: with the earbuds linked both must be the
    // dongle, when paused the input must be, and when merely opened neither is looked at.
    void canRecordTable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("input");
        QTest::addColumn<bool>("output");
        QTest::addColumn<int>("earbuds");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("result");

        const QString w12 = QStringLiteral("W12A0001");
        const QString w35 = QStringLiteral("W35A0001");
        const QString unknown = QStringLiteral("X9000001");
        QTest::newRow("plugged in") << int(E::PLUGIN) << w12 << true << true << int(E::H23) << false << false;
        QTest::newRow("unknown dongle, opened") << int(E::OPENED) << unknown << true << true << int(E::H23) << false
                                                << false;
        QTest::newRow("unknown dongle, linked") << int(E::SPP_CONNECTED) << unknown << true << true << int(E::H23)
                                                << false << false;
        QTest::newRow("linked, both devices the dongle") << int(E::SPP_CONNECTED) << w12 << true << true
                                                         << int(E::H23) << false << true;
        QTest::newRow("linked, playback elsewhere") << int(E::SPP_CONNECTED) << w35 << true << false << int(E::H23)
                                                    << false << false;
        // Both devices are elsewhere and recording is still possible, because the dongle is opened
        // but the earbuds are not linked.
        QTest::newRow("opened, own earbuds") << int(E::OPENED) << w12 << false << false << int(E::H23) << false << true;
        QTest::newRow("opened, other earbuds") << int(E::OPENED) << w12 << true << true << int(E::OTHER) << false
                                               << false;
        // H21 counts as our own earbuds in capabilityQueries(), yet it cannot record.
        QTest::newRow("opened, H21") << int(E::OPENED) << w12 << true << true << int(E::H21) << false << false;
        // The playback device is elsewhere and the answer is still yes; the next row swaps the two
        // and gets no.
        QTest::newRow("paused, input the dongle") << int(E::OPENED) << w35 << true << false << int(E::H23) << true
                                                  << true;
        QTest::newRow("paused, input elsewhere") << int(E::OPENED) << w35 << false << true << int(E::H23) << true
                                                 << false;
        QTest::newRow("earbuds gone") << int(E::SPP_DISCONNECTED) << w12 << true << true << int(E::H23) << false
                                      << false;
    }

    void canRecordTable()
    {
        QFETCH(int, status);
        QFETCH(QString, serial);
        QFETCH(bool, input);
        QFETCH(bool, output);
        QFETCH(int, earbuds);
        QFETCH(bool, paused);
        QFETCH(bool, result);
        ControllerFixture fixture;
        VorxModel &model = fixture.model();
        apply(model, DongleState{status, serial, input, output, earbuds});
        // The status is set after apply() and before the spy, so the two signals counted below
        // come from canRecord() alone.
        model.setRecordStatus(paused ? E::RS_PAUSE_CALL : E::RS_IDLE, false);
        QSignalSpy changes(&model, &EquipmentModel::notifyPropertyIDChanged);
        // Stored and announced on every call, also when it stays the same.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(fixture.manager().canRecord(), result);
            QCOMPARE(model.canRecordEnable(), result);
        }
        // Exactly one announcement per call. The signal carries the property id first and the new
        // value as its third argument.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(1).at(0).toInt(), int(E::RECORD_ENABLE));
        QCOMPARE(changes.at(1).at(2).toBool(), result);
        QCOMPARE(fixture.finish(), QStringList());
    }

    // Walks the small yes/no queries through one controller by changing the model between calls.
    // No dongle is plugged in, so the answers come from the model state alone.
    void capabilityQueries()
    {
        ControllerFixture fixture;
        VorxManager &manager = fixture.manager();
        VorxModel &model = fixture.model();

        // A waiting recording counts as recording, just like one that is running.
        const QList<QPair<int, bool>> recording{{0, false}, {E::RS_WAIT, true}, {E::RS_CAPTION, true}};
        for (const auto &row : recording) {
            model.setRecordStatus(E::RecordStatus(row.first), false);
            QCOMPARE(manager.isRecording(), row.second);
        }
        // Back to idle, so the queries below do not run with a recording still set.
        model.setRecordStatus(E::RS_IDLE, false);

        QVERIFY(!manager.isSppConnected());
        model.setStatus(E::SPP_CONNECTED);
        QVERIFY(manager.isSppConnected());

        const QList<QPair<QString, bool>> kinds{{QStringLiteral("W12A0001"), true},
                                                {QStringLiteral("W35A0001"), true},
                                                {QStringLiteral("X9000001"), false}};
        for (const auto &row : kinds) {
            model.setSn(row.first);
            QCOMPARE(manager.isVorx2(), row.second);
        }

        // For a W35 serial the ending matters: W35A01 is too short, W35A01X qualifies, and W35A00X
        // fails on its sixth character. The W12 serial qualifies without that 1, and an unknown
        // dongle does not qualify at all.
        const QList<QPair<QString, bool>> apac{{QStringLiteral("W35A01"), false},
                                               {QStringLiteral("W35A01X"), true},
                                               {QStringLiteral("W35A00X"), false},
                                               {QStringLiteral("W12A0001"), true},
                                               {QStringLiteral("X9000011"), false}};
        for (const auto &row : apac) {
            model.setSn(row.first);
            QVERIFY2(manager.isAPAC() == row.second, qPrintable(row.first));
        }

        struct Earbuds
        {
            int type;
            bool any;
            bool ours;
            bool other;
        };
        // "any" is true exactly when "ours" or "other" is. UNKNOW and UNDETERMINED count as no
        // earbuds, OTHER as another maker's, and H21 and H23 as ours.
        const Earbuds earbuds[] = {{E::UNKNOW, false, false, false},
                                   {E::UNDETERMINED, false, false, false},
                                   {E::OTHER, true, false, true},
                                   {E::H21, true, true, false},
                                   {E::H23, true, true, false}};
        for (const Earbuds &row : earbuds) {
            model.connectDevice()->setEquipmentType(E::EquipmentType(row.type));
            QCOMPARE(manager.hasConnectHeadset(), row.any);
            QCOMPARE(manager.hasConnectOurHeadset(), row.ours);
            QCOMPARE(manager.hasConnectOtherHeadset(), row.other);
        }

        // A new controller starts with PT_NORMAL; the setter then has to show up in the getter.
        QCOMPARE(int(manager.presentType()), int(E::PT_NORMAL));
        manager.setPresentType(E::PT_CAPTIONS);
        QCOMPARE(int(manager.presentType()), int(E::PT_CAPTIONS));

        // The recording is only a status in the model here, and stopRecord() still has to bring it
        // back to idle.
        model.setRecordStatus(E::RS_CALL, false);
        manager.stopRecord();
        QCOMPARE(int(model.recordStatus()), int(E::RS_IDLE));
        QCOMPARE(fixture.finish(), QStringList());
    }

    // However a recording ends on the GUI thread, what the HID reader read and still holds
    // is parsed before the status leaves the recording: with an interval no test outlasts,
    // the reader holds the whole stream until then.
    void everyEndParsesWhatTheReaderHolds_data()
    {
        // The text picks the way of ending in the test body, where any value other than stop, idle
        // and interrupt falls through to the link error.
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("dongleEndsFirst");
        QTest::newRow("stop") << "stop" << false;
        QTest::newRow("status set to idle") << "idle" << false;
        QTest::newRow("interruption") << "interrupt" << false;
        QTest::newRow("link error") << "link error" << false;
        // The dongle's own end, held among the frames: the frames after it do not count.
        QTest::newRow("dongle's end held") << "stop" << true;
    }

    void everyEndParsesWhatTheReaderHolds()
    {
        QFETCH(QString, end);
        QFETCH(bool, dongleEndsFirst);
        ControllerFixture fixture;
        QVERIFY(fixture.plugInAndReadOut());
        // The interval is a process-wide setting, so it is restored even when a check returns
        // early; otherwise later tests would wait a minute for their reports.
        struct IntervalBack
        {
            ~IntervalBack() { hidImp::setDeliveryIntervalForTesting(hidImp::DeliveryIntervalMs); }
        } intervalBack;
        // Raised only after the read-out has finished. At 60000 ms the reader will not deliver by
        // itself within this test.
        hidImp::setDeliveryIntervalForTesting(60000);
        VorxModel &model = fixture.model();
        MicFrames sink;
        model.setAudioSink(&sink);
        // The recording has to be running before the frames arrive, because the model hands audio
        // to the sink only while a recording counts it.
        model.setRecordStatus(E::RS_SCENE, true);
        // Stays -1 if the recording never ends, which cannot match the expected count.
        int framesAtEnd = -1;
        QSignalSpy changes(&model, &EquipmentModel::notifyPropertyIDChanged);
        // Sender and receiver live on the same thread, so the lambda runs inside the emission. It
        // records how many frames had reached the sink at the moment the status left the
        // recording, not at some later time.
        connect(&model, &EquipmentModel::notifyPropertyIDChanged, this, [&](int id, QVariant, QVariant value) {
            if (id == E::RECORD_STATUS && !VorxModel::audioCounts(E::RecordStatus(value.toInt())))
                framesAtEnd = sink.frames.size();
        });

        constexpr int Frames = 6;
        const auto device = fixture.dongle()->commandInterface();
        // With the dongle's own end the order is frames 0 to 3, the end report, then frames 4 and
        // 5, because it is pushed before the frame with i equal to 4.
        for (int i = 0; i < Frames; ++i) {
            if (dongleEndsFirst && i == Frames - 2)
                fixture.dongle()->push(SimDongle::dongleReport(CommandIdNamespace::CID_CAPTIONS_INTERRUPT,
                                                               SimDongleReadOut::attribute(1, "\x03")));
            fixture.dongle()->push(SimDongleReadOut::audioReport(true, micFrame(i)));
        }
        // Waits until the reader holds the reports. The empty sink on the next line then proves
        // that they were read but not yet parsed.
        QVERIFY(device->waitUntilReportsKept(3000));
        QCOMPARE(sink.frames.size(), 0);

        // Each branch ends the recording by another route. The last one never touches the record
        // status: it reports a link error on the dongle, and the recording has to end as a
        // consequence.
        if (end == QLatin1String("stop"))
            fixture.manager().stopRecord();
        else if (end == QLatin1String("idle"))
            model.setRecordStatus(E::RS_IDLE, true);
        else if (end == QLatin1String("interrupt"))
            model.setRecordStatus(E::RS_INTERRUPT, true);
        else
            model.setStatus(E::SPP_NET_ERR);
        // Six frames normally. With the dongle's end held among them only the four before it
        // count, and the last two must be discarded.
        const int counted = dongleEndsFirst ? Frames - 2 : Frames;
        QCOMPARE(framesAtEnd, counted);
        // One announcement even when the dongle's end and stopRecord() both apply, so the
        // recording must not be ended twice.
        QCOMPARE(recordStatusAnnouncements(changes), 1);
        // Gives stray frames time to turn up; the count must still be the one taken at the end.
        QTest::qWait(100);
        QCOMPARE(sink.frames.size(), counted);
        for (int i = 0; i < counted; ++i)
            QCOMPARE(sink.frames.at(i), micFrame(i));
        // The sink is a local declared after the fixture and is destroyed before it, so the model
        // must let go of the pointer first.
        model.setAudioSink(nullptr);
        QCOMPARE(fixture.finish(), QStringList());
    }

    // Last: the process-wide controller stays until the application object goes (LeakSanitizer
    // checks that it goes then).
    void oneProcessWideController()
    {
        // Qt Test runs slots in the order of declaration, so new tests belong above this one to
        // keep it last.
        VorxManager *manager = VorxManager::instance();
        QVERIFY(manager);
        QCOMPARE(VorxManager::instance(), manager);
        // Without a QObject parent, no other object deletes the controller along with its
        // children.
        QVERIFY(!manager->parent());
        // Nothing is plugged into this controller, so it has to report PLUGOUT and keep its
        // monitor window hidden.
        QCOMPARE(int(manager->vorxModel()->status()), int(E::PLUGOUT));
        QVERIFY(manager->deviceMonitor()->isHidden());
    }
};

NERBO_TEST_MAIN(TestVorxManagerRecording)
#include "tst_vorxmanagerrecording.moc"
