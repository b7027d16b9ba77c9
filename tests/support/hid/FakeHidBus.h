#pragma once

#include "support/hid/FakeHidDevice.h"

#include <hidapi.h>

#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// The simulated HID devices that the fake hidapi functions see, in enumeration order, and
// a record of how hidapi was used. Tests add interfaces here (or through SimDongle), run
// the code under test, check violations() and then reset().
class FakeHidBus
{
public:
    static FakeHidBus &instance();

    // Adds a plugged interface at the end of the enumeration order.
    std::shared_ptr<FakeHidDevice> add(FakeHidDevice::Identity identity);
    // Takes an interface off the bus; open handles keep working on it.
    void remove(const std::shared_ptr<FakeHidDevice> &device);
    // Removes every interface and frees every handle and list; clears all records.
    void reset();

    // Misuse of the hidapi functions seen so far: closing a handle twice or during a
    // read on it, using a closed handle, freeing a list twice, calls that replace
    // hidapi's global error text from two threads at once.
    QStringList violations() const;
    void violation(const QString &what);

    int enumerateCalls() const;
    int outstandingEnumerations() const;
    int openHandles() const;
    int initCalls() const;
    int exitCalls() const;

    // Called by the fake hidapi functions.
    int init();
    int exit();
    hid_device_info *enumerate(unsigned short vendorId, unsigned short productId);
    void freeEnumeration(hid_device_info *list);
    // Null on failure, with the errno hidapi leaves in *error (when given).
    hid_device *open(unsigned short vendorId, unsigned short productId, const wchar_t *serialNumber,
                     int *error = nullptr);
    hid_device *openPath(const char *path, int *error = nullptr);
    void close(hid_device *handle);
    // False (and a violation) for a closed or unknown handle.
    bool usable(hid_device *handle, const char *function);
    static void setGlobalError(const wchar_t *text);
    static const wchar_t *globalError();

    // Marks a call that replaces hidapi's global error text.
    class GlobalCall
    {
    public:
        explicit GlobalCall(const char *function);
        ~GlobalCall();
        GlobalCall(const GlobalCall &) = delete;
        GlobalCall &operator=(const GlobalCall &) = delete;
    };

private:
    FakeHidBus() = default;
    bool known(hid_device *handle) const;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<FakeHidDevice>> m_devices;
    std::vector<std::unique_ptr<hid_device>> m_handles;
    std::set<hid_device_info *> m_lists;
    QStringList m_violations;
    int m_nextPath = 0;
    int m_enumerateCalls = 0;
    int m_initCalls = 0;
    int m_exitCalls = 0;
    std::atomic<int> m_globalCalls{0};
};
