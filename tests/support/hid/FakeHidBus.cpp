/*
 * Keeps the simulated devices, the handles and lists given out, and the record of misuse behind
 * the hidapi functions. A device enters through add(), is copied into lists by enumerate() and is
 * tied to a new handle by openPath(), which open() also ends in. Handles and lists stay registered
 * here, so a wrong pointer is found by lookup and becomes a violation instead of a crash. One
 * mutex guards the containers and counters; it is not recursive, so violation() and GlobalCall
 * must be used without holding it.
 */
#include "support/hid/FakeHidBus.h"

#include "support/hid/FakeHidHandle.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// One text per thread, so a pointer from globalError() is not changed by another thread.
// Overlapping calls would therefore go unnoticed here; GlobalCall counts them instead.
thread_local std::wstring t_globalError = L"Success";

wchar_t *copyWide(const QString &text)
{
    const std::wstring wide = text.toStdWString();
    // The extra zeroed element is the terminator. An empty text gives an allocated empty string,
    // not null, and the result must be released with free().
    auto *copy = static_cast<wchar_t *>(std::calloc(wide.size() + 1, sizeof(wchar_t)));
    std::wmemcpy(copy, wide.c_str(), wide.size());
    return copy;
}

// Zero is a wildcard for either number, as in hid_enumerate(). open() does not use this and
// compares both numbers exactly.
bool matches(const FakeHidDevice &device, unsigned short vendorId, unsigned short productId)
{
    return (vendorId == 0 || device.identity().vendorId == vendorId)
           && (productId == 0 || device.identity().productId == productId);
}

} // namespace

FakeHidBus &FakeHidBus::instance()
{
    static FakeHidBus bus;
    return bus;
}

std::shared_ptr<FakeHidDevice> FakeHidBus::add(FakeHidDevice::Identity identity)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only a device without a path uses up a number: after a reset the first two such devices
    // become /dev/hidraw0 and /dev/hidraw1, whatever devices with their own paths were added
    // between them.
    if (identity.path.isEmpty())
        identity.path = "/dev/hidraw" + QByteArray::number(m_nextPath++);
    auto device = std::make_shared<FakeHidDevice>(identity);
    m_devices.push_back(device);
    return device;
}

void FakeHidBus::remove(const std::shared_ptr<FakeHidDevice> &device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
}

// Handles and lists are swapped out under the lock and freed after it, the handles when the local
// vector goes out of scope. Every hid_device and list pointer given out before is dangling
// afterwards, so no thread may still be using one.
void FakeHidBus::reset()
{
    std::vector<std::unique_ptr<hid_device>> handles;
    std::set<hid_device_info *> lists;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devices.clear();
        handles.swap(m_handles);
        lists.swap(m_lists);
        m_violations.clear();
        m_nextPath = 0;
        m_enumerateCalls = 0;
        m_initCalls = 0;
        m_exitCalls = 0;
    }
    for (hid_device_info *list : lists) {
        while (list) {
            hid_device_info *next = list->next;
            std::free(list->path);
            std::free(list->serial_number);
            std::free(list->manufacturer_string);
            std::free(list->product_string);
            std::free(list);
            list = next;
        }
    }
    // Resets the calling thread's text only; other threads keep theirs.
    t_globalError = L"Success";
}

QStringList FakeHidBus::violations() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_violations;
}

void FakeHidBus::violation(const QString &what)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_violations.append(what);
}

int FakeHidBus::enumerateCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_enumerateCalls;
}

int FakeHidBus::outstandingEnumerations() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_lists.size());
}

int FakeHidBus::openHandles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Closed handles stay in m_handles until reset(), so the size of the vector would count too
    // many.
    return static_cast<int>(std::count_if(m_handles.begin(), m_handles.end(),
                                          [](const std::unique_ptr<hid_device> &h) { return !h->closed; }));
}

int FakeHidBus::initCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_initCalls;
}

int FakeHidBus::exitCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_exitCalls;
}

int FakeHidBus::init()
{
    // Must come before the lock: its constructor may record a violation, which takes m_mutex
    // itself and would deadlock. Being counted before the wait for the mutex also lets two
    // overlapping calls be noticed although the mutex runs them one after the other.
    GlobalCall call("hid_init");
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_initCalls;
    t_globalError = L"Success";
    return 0;
}

int FakeHidBus::exit()
{
    GlobalCall call("hid_exit");
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_exitCalls;
    t_globalError = L"Success";
    return 0;
}

hid_device_info *FakeHidBus::enumerate(unsigned short vendorId, unsigned short productId)
{
    GlobalCall call("hid_enumerate");
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_enumerateCalls;
    hid_device_info *head = nullptr;
    // tail points at the link to fill next, first head and then each entry's next, so the list
    // keeps the order of m_devices without a special case for the first entry.
    hid_device_info **tail = &head;
    for (const std::shared_ptr<FakeHidDevice> &device : m_devices) {
        if (!device->isPlugged() || !matches(*device, vendorId, productId))
            continue;
        const FakeHidDevice::Identity &id = device->identity();
        auto *info = static_cast<hid_device_info *>(std::calloc(1, sizeof(hid_device_info)));
        info->path = strdup(id.path.constData());
        info->vendor_id = id.vendorId;
        info->product_id = id.productId;
        info->serial_number = copyWide(id.serialNumber);
        info->release_number = id.releaseNumber;
        info->manufacturer_string = copyWide(id.manufacturer);
        info->product_string = copyWide(id.product);
        info->usage_page = id.usagePage;
        info->usage = id.usage;
        info->interface_number = id.interfaceNumber;
        info->bus_type = id.busType;
        *tail = info;
        tail = &info->next;
    }
    // Only a list with entries counts as outstanding. An empty result is null, which
    // freeEnumeration() accepts without a record.
    if (head)
        m_lists.insert(head);
    else
        t_globalError = L"No HID devices with requested VID/PID found in the system.";
    return head;
}

void FakeHidBus::freeEnumeration(hid_device_info *list)
{
    if (!list)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Lists are known by their head. Taking it out before freeing makes a second call with the
        // same pointer a violation that frees nothing, and so does a pointer to a later entry.
        if (m_lists.erase(list) == 0) {
            m_violations.append(QStringLiteral("hid_free_enumeration of a list that is not outstanding"));
            return;
        }
    }
    while (list) {
        hid_device_info *next = list->next;
        std::free(list->path);
        std::free(list->serial_number);
        std::free(list->manufacturer_string);
        std::free(list->product_string);
        std::free(list);
        list = next;
    }
}

hid_device *FakeHidBus::open(unsigned short vendorId, unsigned short productId, const wchar_t *serialNumber,
                             int *error)
{
    QByteArray path;
    {
        GlobalCall call("hid_open");
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::shared_ptr<FakeHidDevice> &device : m_devices) {
            const FakeHidDevice::Identity &id = device->identity();
            if (!device->isPlugged() || id.vendorId != vendorId || id.productId != productId)
                continue;
            // Without a serial number the first plugged device with both numbers is taken.
            if (serialNumber && id.serialNumber.toStdWString() != serialNumber)
                continue;
            path = id.path;
            break;
        }
    }
    if (path.isEmpty()) {
        setGlobalError(L"No such device");
        if (error)
            *error = ENOENT;
        return nullptr;
    }
    return openPath(path.constData(), error);
}

hid_device *FakeHidBus::openPath(const char *path, int *error)
{
    GlobalCall call("hid_open_path");
    std::lock_guard<std::mutex> lock(m_mutex);
    t_globalError = L"Success";
    std::shared_ptr<FakeHidDevice> found;
    for (const std::shared_ptr<FakeHidDevice> &device : m_devices) {
        if (path && device->identity().path == path && device->isPlugged())
            found = device;
    }
    // A null or unknown path, or an unplugged device, gives ENOENT. Otherwise the device decides:
    // 0 lets the open go on, while EACCES, for example, ends up in *error and in the text, and no
    // handle is made.
    const int refusal = found ? found->openError() : ENOENT;
    if (refusal != 0) {
        t_globalError = QStringLiteral("Failed to open a device with path '%1': %2")
                            .arg(QString::fromLocal8Bit(path ? path : "(null)"),
                                 QString::fromLocal8Bit(std::strerror(refusal)))
                            .toStdWString();
        if (error)
            *error = refusal;
        return nullptr;
    }
    auto handle = std::make_unique<hid_device>();
    const FakeHidDevice::Identity &id = found->identity();
    handle->device = found;
    handle->serial = id.serialNumber.toStdWString();
    handle->manufacturer = id.manufacturer.toStdWString();
    handle->product = id.product.toStdWString();
    handle->infoPath = id.path.toStdString();
    // The info fields point into strings held by the handle, so those are filled first and must
    // not change while the info is in use.
    handle->info.path = handle->infoPath.data();
    handle->info.vendor_id = id.vendorId;
    handle->info.product_id = id.productId;
    handle->info.serial_number = handle->serial.data();
    handle->info.release_number = id.releaseNumber;
    handle->info.manufacturer_string = handle->manufacturer.data();
    handle->info.product_string = handle->product.data();
    handle->info.usage_page = id.usagePage;
    handle->info.usage = id.usage;
    handle->info.interface_number = id.interfaceNumber;
    handle->info.bus_type = id.busType;
    found->opened();
    // The vector holds owning pointers, so the address returned stays the same when it grows.
    m_handles.push_back(std::move(handle));
    return m_handles.back().get();
}

void FakeHidBus::close(hid_device *handle)
{
    GlobalCall call("hid_close");
    if (!handle)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!known(handle)) {
            m_violations.append(QStringLiteral("hid_close of an unknown handle"));
            return;
        }
        if (handle->closed) {
            m_violations.append(QStringLiteral("hid_close of a closed handle"));
            return;
        }
        // The handle is marked, not deleted. Its address cannot be reused before reset(), so a
        // later call with it is recognised as use of a closed handle.
        handle->closed = true;
    }
    // Runs after the lock is released, because violation() takes it again.
    if (handle->device->closed(handle))
        violation(QStringLiteral("hid_close while a read runs on the handle"));
}

bool FakeHidBus::usable(hid_device *handle, const char *function)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // known() compares addresses only, so a wrong pointer is never dereferenced; closed is read
    // once the handle is found.
    if (!handle || !known(handle)) {
        m_violations.append(QStringLiteral("%1 on an unknown handle").arg(QLatin1String(function)));
        return false;
    }
    if (handle->closed) {
        m_violations.append(QStringLiteral("%1 on a closed handle").arg(QLatin1String(function)));
        return false;
    }
    return true;
}

void FakeHidBus::setGlobalError(const wchar_t *text)
{
    t_globalError = text;
}

const wchar_t *FakeHidBus::globalError()
{
    // Valid until the same thread's text is next replaced.
    return t_globalError.c_str();
}

bool FakeHidBus::known(hid_device *handle) const
{
    // Takes no lock itself; the caller must hold m_mutex.
    return std::any_of(m_handles.begin(), m_handles.end(),
                       [handle](const std::unique_ptr<hid_device> &h) { return h.get() == handle; });
}

FakeHidBus::GlobalCall::GlobalCall(const char *function)
{
    // fetch_add() returns the count before this call: 0 when it is alone, 1 when another is still
    // running, which is recorded. The later call is the one named.
    if (instance().m_globalCalls.fetch_add(1) > 0)
        instance().violation(QStringLiteral("%1 while another call replaces the global error text")
                                 .arg(QLatin1String(function)));
}

FakeHidBus::GlobalCall::~GlobalCall()
{
    instance().m_globalCalls.fetch_sub(1);
}
