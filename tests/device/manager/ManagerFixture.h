#pragma once

#include "support/hid/SimDongle.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QString>

#include <memory>

class DeviceManager;

// A simulated dongle with the answers the second device controller asks for, its
// earbuds behind it, and a fresh controller. The dongle answers its address, serial and
// version; the bound-device list and the bound earbuds' address are answered when set.
// Relayed earbud frames are recorded with the time they were written. Reports are built
// with SimDongleReadOut::attribute and SimEarbuds::report.
class ManagerFixture
{
public:
    struct Relayed
    {
        int id;
        qint64 atMs;
        QByteArray frame;
    };

    // The dongle's address as its reports carry it (reversed) and as the controller reads it.
    static const QByteArray DongleRawMac;
    static const QString DongleMac;
    static const QByteArray EarbudsRawMac;
    static const QString EarbudsMac;

    explicit ManagerFixture(const QByteArray &serial = QByteArrayLiteral("W12A0001"));
    ~ManagerFixture();
    ManagerFixture(const ManagerFixture &) = delete;
    ManagerFixture &operator=(const ManagerFixture &) = delete;

    SimDongle &dongle() { return *m_dongle; }
    DeviceManager &manager() { return *m_manager; }
    // Deletes the controller before the fixture ends.
    void destroyManager();

    // The bound-device list the dongle answers to CID 10: one report per entry, then the end marker.
    void setBoundList(const QList<QByteArray> &entries);
    // The bound earbuds' raw address the dongle answers to CID 6; empty: none bound.
    void setBoundEarbuds(const QByteArray &rawMac, bool answer = true);
    // Answers the earbuds' relayed command id with these relayed reports.
    void onEarbuds(int id, const QList<QByteArray> &reports);

    // Plugs in (state 1) and waits until the address was asked and answered; false on time-out.
    bool arrive();
    // Dongle command ids written so far, in order.
    QList<int> dongleIds() const;
    bool waitForDongleId(int id, int timeoutMs = 3000) const;
    QList<Relayed> relayed() const;
    QList<int> relayedIds() const;
    bool waitForRelayed(int id, int count = 1, int timeoutMs = 3000) const;
    // Milliseconds since the fixture started when a dongle frame of this id was first written; -1 never.
    qint64 dongleIdAt(int id) const;
    qint64 nowMs() const { return m_clock.elapsed(); }

    // One entry of a bound-device or pairing list: raw address, connected byte, name.
    static QByteArray listEntry(int type, const QByteArray &rawMac, bool connected, const QByteArray &name);
    static QByteArray listEnd(int total);

private:
    struct Shared;

    std::shared_ptr<Shared> d;
    std::unique_ptr<SimDongle> m_dongle;
    std::unique_ptr<DeviceManager> m_manager;
    QElapsedTimer m_clock;
};
