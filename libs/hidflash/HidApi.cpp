/*
 * Forwards each HID call to the backend table and gives a fixed failure value when there is no
 * table. Calls on a device go through ready, which first drops the text of an earlier timed write
 * and then looks up the backend. Only writeTimeout stores such a text, and error prefers it to the
 * backend's own message. The texts sit in one process-wide map behind a mutex, with an atomic
 * count that lets calls skip the lock while no text is stored.
 */
#include "HidApi.h"

#include "Console.h"
#include "HidBackend.h"

#include <atomic>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>

namespace hidflash {
namespace hid {
namespace {

const wchar_t kNoBackend[] = L"hidapi (libhidapi-hidraw.so.0) is not available";

// The failures of hid_write_timeout, which the backend does not know of: hid_error shows
// one until the next call on its device.
struct WriteErrors
{
    std::mutex lock; // guards texts
    std::map<hid_device *, std::wstring> texts;
    // Follows the number of entries in texts, so it changes only when an entry is added or
    // removed, not when a text is replaced.
    std::atomic<int> count{0};
};

// The function-local static is built on first use, so it is ready even for a call made during
// another file's static initialisation.
WriteErrors &writeErrors()
{
    static WriteErrors errors;
    return errors;
}

void forgetWriteError(hid_device *device)
{
    WriteErrors &errors = writeErrors();
    // The usual case: with no stored text, a device call costs one atomic load and no lock.
    if (errors.count.load() == 0)
        return;
    std::lock_guard<std::mutex> lock(errors.lock);
    if (errors.texts.erase(device))
        errors.count.fetch_sub(1);
}

// Common entry of the calls on a device. The old text goes even if the call then fails for lack of
// a backend. A null device yields null, which callers turn into -1 or, in close, into doing
// nothing.
const HidBackend *ready(hid_device *device)
{
    forgetWriteError(device);
    return device ? backend() : nullptr;
}

} // namespace

int init()
{
    const HidBackend *b = backend();
    return b ? b->init() : -1;
}

int exit()
{
    const HidBackend *b = backend();
    return b ? b->exit() : -1;
}

hid_device_info *enumerate(unsigned short vendorId, unsigned short productId)
{
    const HidBackend *b = backend();
    return b ? static_cast<hid_device_info *>(b->enumerate(vendorId, productId)) : nullptr;
}

void freeEnumeration(hid_device_info *list)
{
    const HidBackend *b = backend();
    if (b && list)
        b->freeEnumeration(list);
}

// Finds a device by serial number if one is given, else by usage page; with a serial number the
// usage page plays no part. The first match in list order is opened, and null is returned if there
// is none.
hid_device *open(unsigned short vendorId, unsigned short productId, unsigned short usagePage,
                 const wchar_t *serialNumber)
{
    const HidBackend *b = backend();
    if (!b)
        return nullptr;
    if (!serialNumber)
        Console::print("usage_page is :  %d\n", usagePage);
    hid_device_info *list = enumerate(vendorId, productId);
    std::string path;
    for (const hid_device_info *info = list; info; info = info->next) {
        // Ids are compared again although the enumeration was filtered: hidapi takes an id of 0 as
        // a wildcard, while here 0 matches only a device whose id really is 0. Entries without a
        // path cannot be opened and are skipped.
        if (info->vendor_id != vendorId || info->product_id != productId || !info->path)
            continue;
        const bool match = serialNumber
                               ? info->serial_number && std::wcscmp(info->serial_number, serialNumber) == 0
                               : info->usage_page == usagePage;
        if (match) {
            // Copies the path, because the string belongs to the list that is freed before
            // openPath runs.
            path = info->path;
            break;
        }
    }
    freeEnumeration(list);
    return path.empty() ? nullptr : openPath(path.c_str());
}

hid_device *openPath(const char *path)
{
    const HidBackend *b = backend();
    return b ? static_cast<hid_device *>(b->openPath(path)) : nullptr;
}

int write(hid_device *device, const unsigned char *data, size_t length)
{
    const HidBackend *b = ready(device);
    if (!b)
        return -1;
    // hidraw writes at once: the call's result is also what an overlapped wait would give.
    Console::print("output_report_length:  %d\n", b->outputReportLength(device));
    const int written = b->write(device, data, length);
    Console::print("WriteFile:  %d\n", written);
    // A failed write is shown as 0 bytes here, while the caller still gets the negative result: -1
    // prints -1 above and 0 on this line.
    Console::print("GetOverlappedResult:  %d\n", written > 0 ? written : 0);
    return written;
}

// Writes with a time limit and, on failure, files the backend's text under the device for a later
// call to error.
int writeTimeout(hid_device *device, const unsigned char *data, size_t length, int milliseconds)
{
    const HidBackend *b = ready(device);
    if (!b)
        return -1;
    std::wstring text;
    const int written = b->writeWithin(device, data, length, milliseconds, &text);
    if (written < 0) {
        WriteErrors &errors = writeErrors();
        std::lock_guard<std::mutex> lock(errors.lock);
        // insert_or_assign reports true only for a new entry; replacing a device's text must leave
        // the count alone.
        if (errors.texts.insert_or_assign(device, text).second)
            errors.count.fetch_add(1);
    }
    return written;
}

int readTimeout(hid_device *device, unsigned char *data, size_t length, int milliseconds)
{
    const HidBackend *b = ready(device);
    return b ? b->readTimeout(device, data, length, milliseconds) : -1;
}

int read(hid_device *device, unsigned char *data, size_t length)
{
    const HidBackend *b = ready(device);
    return b ? b->read(device, data, length) : -1;
}

int setNonblocking(hid_device *device, int nonblock)
{
    const HidBackend *b = ready(device);
    return b ? b->setNonblocking(device, nonblock) : -1;
}

int sendFeatureReport(hid_device *device, const unsigned char *data, size_t length)
{
    const HidBackend *b = ready(device);
    return b ? b->sendFeatureReport(device, data, length) : -1;
}

int getFeatureReport(hid_device *device, unsigned char *data, size_t length)
{
    const HidBackend *b = ready(device);
    return b ? b->getFeatureReport(device, data, length) : -1;
}

// Going through ready also removes the stored text, so a later device that gets the same handle
// address does not inherit it.
void close(hid_device *device)
{
    const HidBackend *b = ready(device);
    if (b)
        b->close(device);
}

int getManufacturerString(hid_device *device, wchar_t *string, size_t maxlen)
{
    const HidBackend *b = ready(device);
    return b ? b->getManufacturerString(device, string, maxlen) : -1;
}

int getProductString(hid_device *device, wchar_t *string, size_t maxlen)
{
    const HidBackend *b = ready(device);
    return b ? b->getProductString(device, string, maxlen) : -1;
}

int getSerialNumberString(hid_device *device, wchar_t *string, size_t maxlen)
{
    const HidBackend *b = ready(device);
    return b ? b->getSerialNumberString(device, string, maxlen) : -1;
}

int getIndexedString(hid_device *device, int index, wchar_t *string, size_t maxlen)
{
    const HidBackend *b = ready(device);
    return b ? b->getIndexedString(device, index, string, maxlen) : -1;
}

// Does not go through ready, since that would erase the very text asked for; repeated calls
// therefore give the same answer.
const wchar_t *error(hid_device *device)
{
    WriteErrors &errors = writeErrors();
    if (device && errors.count.load() > 0) {
        std::lock_guard<std::mutex> lock(errors.lock);
        const auto found = errors.texts.find(device);
        // The pointer refers to the string in the map. It stays valid until the next call on this
        // device erases or replaces the text; entries of other devices do not move it, as map
        // nodes stay in place.
        if (found != errors.texts.end())
            return found->second.c_str();
    }
    const HidBackend *b = backend();
    return b ? b->error(device) : kNoBackend;
}

} // namespace hid
} // namespace hidflash
