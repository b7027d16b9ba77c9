/*
 * Puts a controller on the fake HID bus, brings a simulated dongle to it and takes both down in a
 * fixed order. The constructor empties the bus, shortens the pauses and makes the manager;
 * plugInAndReadOut() then goes through init(), attach() and feed() and waits for the read-out.
 * Tests judge the result by the recorded statuses and by commandIds(). finish() destroys the
 * manager, so manager() and model() must not be used after it, while the dongle and its frames
 * last until the destructor.
 */
#include "ControllerFixture.h"

#include "hidImp.h"
#include "device/monitor/DeviceMonitorWidget.h"
#include "platform/udev/HidrawWatcher.h"
#include "support/LogCapture.h"
#include "support/cloud/TestCloud.h"
#include "support/hid/FakeHidBus.h"
#include "support/udev/HidrawFixtures.h"

#include <QtTest>

using E = EquipmentNamespace;

const QByteArray ControllerFixture::EarbudsMac = QByteArray("\xAA\xBB\xCC\xDD\xEE\xFF", 6);
// The dongle reports addresses last byte first.
const QString ControllerFixture::EarbudsMacText = QStringLiteral("ffeeddccbbaa");

void ControllerFixture::scriptCloud(TestCloud &cloud)
{
    cloud.reply(QStringLiteral("clientbizservice/headset/connect"), CloudReply::envelope(QStringLiteral("000000")));
    const QJsonObject entry{{QStringLiteral("headset_type"), QStringLiteral("H23")},
                            {QStringLiteral("left_mac"), QStringLiteral("0a0a0a0a0a01")},
                            {QStringLiteral("left_sn"), QStringLiteral("LSN0001")},
                            {QStringLiteral("right_mac"), QStringLiteral("0a0a0a0a0a02")},
                            {QStringLiteral("right_sn"), QStringLiteral("RSN0001")},
                            {QStringLiteral("sn"), QStringLiteral("BOX0001")}};
    cloud.reply(QStringLiteral("clientbizservice/headset/mac/to/info"),
                CloudReply::envelope(QStringLiteral("000000"), QJsonObject{{EarbudsMacText, entry}}));
}

ControllerFixture::ControllerFixture(Instance instance)
    : m_processWide(instance == Instance::ProcessWide)
{
    FakeHidBus::instance().reset();
    hidImp::setPausesForTesting(10, 5);
    if (m_processWide) {
        // A fresh one, made with the short pauses and an empty bus.
        VorxManager::destroyInstance();
        m_active = VorxManager::instance();
    } else {
        m_manager = std::make_unique<VorxManager>();
        m_active = m_manager.get();
    }
    // The manager is the context object, so the connection ends with it. Statuses are taken from
    // the notices, which keeps a short-lived one such as PLUGIN even when a polling wait misses
    // it.
    QObject::connect(m_active->vorxModel(), &EquipmentModel::notifyPropertyIDChanged, m_active,
                     [this](int id, QVariant, QVariant value) {
                         if (id == E::STATUS)
                             m_statuses << value.toInt();
                     });
}

ControllerFixture::~ControllerFixture()
{
    // The manager goes first because it works on the simulated devices, then the earbuds, which
    // were built on the dongle. After finish() this first step does nothing.
    releaseManager();
    m_earbuds.reset();
    m_dongle.reset();
    FakeHidBus::instance().reset();
    hidImp::setPausesForTesting(hidImp::ProbePauseMs, hidImp::JoinPauseMs);
}

void ControllerFixture::attach(bool withEarbuds)
{
    m_dongle = std::make_unique<SimDongle>();
    SimDongleReadOut::Identity identity;
    // Last byte first, like the earbuds' address: these bytes read out as "112233445566".
    identity.mac = QByteArray("\x66\x55\x44\x33\x22\x11", 6);
    if (!m_dongleSerial.isEmpty())
        identity.sn = m_dongleSerial;
    if (withEarbuds)
        identity.earbudsMac = EarbudsMac;
    SimDongleReadOut::teach(*m_dongle, identity);
    m_earbuds = std::make_unique<SimEarbuds>(*m_dongle);
}

void ControllerFixture::feed(const QString &action)
{
    HidrawWatcher *watcher = m_active->deviceMonitor()->watcher();
    // Only the events are delivered here; whether the dongle is on the bus is set separately, by
    // attach(), unplug() or replug().
    for (const auto &event : HidrawFixtures::dongleInterfaces(action))
        watcher->feed(event);
}

bool ControllerFixture::plugInAndReadOut(bool withEarbuds)
{
    if (!m_initialised) {
        // The first open finds no dongle; it must have failed before the dongle arrives.
        LogCapture log;
        m_active->init();
        m_initialised = true;
        if (!QTest::qWaitFor([&log] { return log.contains(QStringLiteral("open hid fail")); }, 5000))
            return false;
    }
    attach(withEarbuds);
    feed(QStringLiteral("add"));
    if (!waitForStatus(E::OPENED))
        return false;
    // The chain ends with the bound-device query (6) and its answer: the earbuds' address,
    // or no earbuds, which the controller follows with the broadcast-status query (40).
    return QTest::qWaitFor(
        [this, withEarbuds] {
            HeadsetModel *earbuds = model().connectDevice();
            return withEarbuds ? earbuds->mac() == EarbudsMacText
                               : earbuds->equipmentType() == E::UNDETERMINED && commandIds().contains(40);
        },
        5000);
}

QList<int> ControllerFixture::commandIds() const
{
    QList<int> ids;
    if (!m_dongle)
        return ids;
    for (const QByteArray &frame : m_dongle->frames()) {
        // Byte 1 tells the dongle's own frames from relayed ones: 55 60 06 08 gives id 8, from
        // byte 3. The casts keep ids from 0x80 up positive where char is signed. One id is added
        // per frame, so a frame count can serve as an index into this list.
        if (static_cast<quint8>(frame.at(1)) == 0x60)
            ids << static_cast<quint8>(frame.at(3));
        else
            ids << SimEarbuds::relayedId(frame);
    }
    return ids;
}

bool ControllerFixture::waitForStatus(E::EquipmentStatus status, int timeoutMs)
{
    // This polls the present status, so it succeeds at once when the status is already there.
    return QTest::qWaitFor([this, status] { return model().status() == status; }, timeoutMs);
}

void ControllerFixture::releaseManager()
{
    if (!m_active)
        return;
    // Cleared before the destruction, so the destructor's call after finish() returns early.
    m_active = nullptr;
    if (m_processWide)
        VorxManager::destroyInstance();
    else
        m_manager.reset();
}

QStringList ControllerFixture::finish()
{
    // Handles are counted after the manager is gone, so one still open by then was never closed.
    releaseManager();
    FakeHidBus &bus = FakeHidBus::instance();
    QStringList problems = bus.violations();
    if (bus.openHandles() != 0)
        problems << QStringLiteral("%1 handles left open").arg(bus.openHandles());
    return problems;
}
