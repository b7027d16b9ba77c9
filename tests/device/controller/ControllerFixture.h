#pragma once

#include "device/controller/VorxManager.h"
#include "support/hid/SimDongle.h"
#include "support/hid/SimDongleReadOut.h"
#include "support/hid/SimEarbuds.h"

#include <QList>
#include <QStringList>

#include <memory>

class TestCloud;

// One controller on the fake HID bus, with a simulated dongle that is not yet on the bus
// until plugIn(), arrival events fed to the controller's own udev watcher, and the status
// changes recorded. Short HID pauses while it lives; the bus is checked and emptied by
// finish(). With ProcessWide it runs VorxManager::instance() (made anew), for code that
// reaches the controller through it, and destroys that instance at the end.
class ControllerFixture
{
public:
    enum class Instance { Own, ProcessWide };

    // The earbuds the read-out finds: "aabbccddeeff", known to the test cloud as an H23 model.
    static const QByteArray EarbudsMac;
    static const QString EarbudsMacText;

    // Scripts the device endpoints of the cloud: earbud links are taken, and the earbuds
    // "ffeeddccbbaa" are an H23 model with left, right and case serials.
    static void scriptCloud(TestCloud &cloud);

    explicit ControllerFixture(Instance instance = Instance::Own);
    ~ControllerFixture();
    ControllerFixture(const ControllerFixture &) = delete;
    ControllerFixture &operator=(const ControllerFixture &) = delete;

    VorxManager &manager() { return *m_active; }
    VorxModel &model() { return *m_active->vorxModel(); }
    SimDongle *dongle() { return m_dongle.get(); }
    SimEarbuds *earbuds() { return m_earbuds.get(); }

    // The serial number the next attached dongle reads out (default "W12A0001", second generation).
    void setDongleSerial(const QByteArray &sn) { m_dongleSerial = sn; }
    // Puts a simulated dongle on the bus that answers the read-out; earbuds optional.
    void attach(bool withEarbuds = false);
    // Arrival (add) or removal (remove) events of the dongle's two interfaces.
    void feed(const QString &action);
    // attach(), init() when not yet done, the arrival, and the wait until the read-out ended.
    bool plugInAndReadOut(bool withEarbuds = false);

    // The command ids of the frames the dongle saw (dongle ids, relayed earbud ids).
    QList<int> commandIds() const;
    QList<int> statuses() const { return m_statuses; }
    bool waitForStatus(EquipmentNamespace::EquipmentStatus status, int timeoutMs = 5000);

    // Empties the bus; the misuse the fake saw, or empty.
    QStringList finish();

private:
    void releaseManager();

    std::unique_ptr<VorxManager> m_manager; // Own only
    VorxManager *m_active = nullptr;
    bool m_processWide = false;
    std::unique_ptr<SimDongle> m_dongle;
    std::unique_ptr<SimEarbuds> m_earbuds;
    QList<int> m_statuses;
    bool m_initialised = false;
    QByteArray m_dongleSerial;
};
