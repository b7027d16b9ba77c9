/*
 * Runs a DeviceManager against a simulated dongle and lets a test script the answers and look at
 * what was sent. Frames written by the controller reach the handlers set in the constructor, which
 * look up the scripted answer in Shared and note the time. The setters and accessors work on the
 * same Shared under its mutex, so answers have to be set before the command that asks for them.
 * Waiting is done by polling these records while the event loop runs.
 */
#include "ManagerFixture.h"

#include "device/manager/DeviceManager.h"
#include "hidImp.h"
#include "support/hid/FakeHidBus.h"
#include "support/hid/SimDongleReadOut.h"
#include "support/hid/SimEarbuds.h"

#include <QMap>
#include <QMutexLocker>
#include <QtTest>

// Six bytes, last one first in the text: the closing AA becomes the leading "aa", in lower case
// and without separators. The earbuds' pair below follows the same scheme.
const QByteArray ManagerFixture::DongleRawMac = QByteArray("\xFF\xEE\xDD\xCC\xBB\xAA", 6);
const QString ManagerFixture::DongleMac = QStringLiteral("aabbccddeeff");
const QByteArray ManagerFixture::EarbudsRawMac = QByteArray("\x66\x55\x44\x33\x22\x11", 6);
const QString ManagerFixture::EarbudsMac = QStringLiteral("112233445566");

namespace {

// Ids routed to Shared::answer(). 8 and 27 have no case there, so they are time-stamped but get no
// report.
const quint8 DongleCommands[] = {1, 2, 3, 6, 8, 10, 27};

} // namespace

// Held by shared_ptr because the dongle's handlers keep a reference of their own beside the
// fixture's.
struct ManagerFixture::Shared
{
    mutable QMutex mutex;
    QElapsedTimer clock;
    QByteArray serial;
    QList<QByteArray> boundList;
    // Together with boundMac this gives three behaviours for command 6: false means silence, true
    // with an empty address the fixed "none bound" report, true with an address that address.
    bool answerBound = true;
    QByteArray boundMac;
    QMap<int, QList<QByteArray>> earbudAnswers;
    QMap<int, qint64> dongleAt;
    QList<Relayed> relayed;

    QList<QByteArray> answer(quint8 id)
    {
        QMutexLocker lock(&mutex);
        // Only the first time is kept, so a repeated command does not move the value that
        // dongleIdAt() returns.
        if (!dongleAt.contains(id))
            dongleAt.insert(id, clock.elapsed());
        switch (id) {
        case 1:
            return {SimDongle::dongleReport(1, SimDongleReadOut::attribute(1, DongleRawMac))};
        case 2:
            return {SimDongle::dongleReport(2, SimDongleReadOut::attribute(1, serial))};
        case 3:
            // The explicit length is needed: without it the QByteArray would end at the first zero
            // byte and be empty. The controller reads these bytes as version "1.2.3".
            return {SimDongle::dongleReport(3, SimDongleReadOut::attribute(1, QByteArray("\x00\x00\x01\x02\x03", 5)))};
        case 6:
            if (!answerBound)
                return {};
            if (boundMac.isEmpty())
                return {SimDongle::dongleReport(6, QByteArray("\x02\x01\x02", 3))};
            return {SimDongle::dongleReport(6, SimDongleReadOut::attribute(1, boundMac))};
        // The end marker carries the number of entries: two entries make three reports, the last
        // with count 2. An empty list still sends the marker, with 0.
        case 10: {
            QList<QByteArray> reports;
            for (const QByteArray &entry : qAsConst(boundList))
                reports.append(SimDongle::dongleReport(10, entry));
            reports.append(SimDongle::dongleReport(10, listEnd(boundList.size())));
            return reports;
        }
        default:
            return {};
        }
    }

    // The frame is recorded before the answer is looked up, so a command without a scripted answer
    // still shows in relayed().
    QList<QByteArray> relay(const QByteArray &frame)
    {
        QMutexLocker lock(&mutex);
        const int id = SimEarbuds::relayedId(frame);
        relayed.append({id, clock.elapsed(), frame});
        return earbudAnswers.value(id);
    }
};

// The order matters: the bus is reset and the pauses are set before anything uses them, and the
// dongle has its handlers before the controller exists.
ManagerFixture::ManagerFixture(const QByteArray &serial)
    : d(std::make_shared<Shared>())
{
    FakeHidBus::instance().reset();
    hidImp::setPausesForTesting(10, 5);
    m_clock.start();
    d->clock.start();
    d->serial = serial;
    m_dongle = std::make_unique<SimDongle>();
    std::shared_ptr<Shared> shared = d;
    for (quint8 id : DongleCommands)
        m_dongle->onCommand(id, [shared, id](const QByteArray &) { return shared->answer(id); });
    m_dongle->onOtherFrame([shared](const QByteArray &frame) { return shared->relay(frame); });
    m_manager = std::make_unique<DeviceManager>();
}

// The controller goes first, while the dongle it talks to still exists. Violations are read after
// both are gone, so that teardown is covered too, and before the bus is reset. They give a warning
// and do not fail the test.
ManagerFixture::~ManagerFixture()
{
    m_manager.reset();
    m_dongle.reset();
    const QStringList violations = FakeHidBus::instance().violations();
    if (!violations.isEmpty())
        qWarning() << "fake hidapi misuse:" << violations;
    FakeHidBus::instance().reset();
}

// manager() must not be called after this, as it dereferences the pointer emptied here.
void ManagerFixture::destroyManager()
{
    m_manager.reset();
}

void ManagerFixture::setBoundList(const QList<QByteArray> &entries)
{
    QMutexLocker lock(&d->mutex);
    d->boundList = entries;
}

void ManagerFixture::setBoundEarbuds(const QByteArray &rawMac, bool answer)
{
    QMutexLocker lock(&d->mutex);
    d->boundMac = rawMac;
    d->answerBound = answer;
}

void ManagerFixture::onEarbuds(int id, const QList<QByteArray> &reports)
{
    QMutexLocker lock(&d->mutex);
    d->earbudAnswers.insert(id, reports);
}

// On return the serial has been asked for but may not have been handled yet. Tests that need the
// finished read-out also wait for id 6.
bool ManagerFixture::arrive()
{
    m_manager->onDeviceChanged(1);
    return waitForDongleId(2);
}

// Dongle commands have 0x60 in byte 1 and their id in byte 3. Repeats are kept, so callers can
// count them. The casts keep ids from 0x80 up from turning negative where char is signed.
QList<int> ManagerFixture::dongleIds() const
{
    QList<int> ids;
    for (const QByteArray &frame : m_dongle->frames()) {
        if (static_cast<quint8>(frame.at(1)) == 0x60)
            ids.append(static_cast<quint8>(frame.at(3)));
    }
    return ids;
}

// Returns at once if the id was written earlier, so it cannot detect a second sending; count the
// ids for that.
bool ManagerFixture::waitForDongleId(int id, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return dongleIds().contains(id); }, timeoutMs);
}

QList<ManagerFixture::Relayed> ManagerFixture::relayed() const
{
    QMutexLocker lock(&d->mutex);
    return d->relayed;
}

QList<int> ManagerFixture::relayedIds() const
{
    QList<int> ids;
    for (const Relayed &frame : relayed())
        ids.append(frame.id);
    return ids;
}

bool ManagerFixture::waitForRelayed(int id, int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return relayedIds().count(id) >= count; }, timeoutMs);
}

qint64 ManagerFixture::dongleIdAt(int id) const
{
    QMutexLocker lock(&d->mutex);
    return d->dongleAt.value(id, -1);
}

// The value is the address, one connected byte and the name: a six-byte address with name "a"
// makes eight bytes.
QByteArray ManagerFixture::listEntry(int type, const QByteArray &rawMac, bool connected, const QByteArray &name)
{
    QByteArray value = rawMac;
    value.append(connected ? '\x01' : '\x00');
    value.append(name);
    return SimDongleReadOut::attribute(type, value);
}

QByteArray ManagerFixture::listEnd(int total)
{
    return SimDongleReadOut::attribute(15, QByteArray(1, static_cast<char>(total)));
}
