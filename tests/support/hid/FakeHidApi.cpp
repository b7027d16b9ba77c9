// The hidapi functions, as Debian's hidapi 0.13 declares them, on the simulated bus.

#include "support/hid/FakeHidBus.h"
#include "support/hid/FakeHidDevice.h"
#include "support/hid/FakeHidHandle.h"

#include <hidapi.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>

namespace {

// Shared by the three string getters. Text that does not fit is cut and still ends in a null:
// "Dongle" with a maxlen of 4 arrives as "Don". maxlen counts wide characters, not bytes.
int copyString(hid_device *dev, const std::wstring &text, wchar_t *string, size_t maxlen)
{
    if (!string || maxlen == 0) {
        dev->error = L"Zero buffer/length";
        return -1;
    }
    std::wcsncpy(string, text.c_str(), maxlen);
    // wcsncpy() writes no terminator when the text fills the buffer, so the last place is always
    // overwritten.
    string[maxlen - 1] = L'\0';
    return 0;
}

} // namespace

int HID_API_EXPORT HID_API_CALL hid_init(void)
{
    return FakeHidBus::instance().init();
}

int HID_API_EXPORT HID_API_CALL hid_exit(void)
{
    return FakeHidBus::instance().exit();
}

struct hid_device_info HID_API_EXPORT *HID_API_CALL hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    return FakeHidBus::instance().enumerate(vendor_id, product_id);
}

void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info *devs)
{
    FakeHidBus::instance().freeEnumeration(devs);
}

// A failed open leaves open()'s errno, as hidapi's hidraw backend does.
HID_API_EXPORT hid_device *HID_API_CALL hid_open(unsigned short vendor_id, unsigned short product_id,
                                                 const wchar_t *serial_number)
{
    int error = 0;
    hid_device *device = FakeHidBus::instance().open(vendor_id, product_id, serial_number, &error);
    if (!device)
        errno = error;
    return device;
}

HID_API_EXPORT hid_device *HID_API_CALL hid_open_path(const char *path)
{
    int error = 0;
    hid_device *device = FakeHidBus::instance().openPath(path, &error);
    if (!device)
        errno = error;
    return device;
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device *dev, const unsigned char *data, size_t length)
{
    // usable() looks the handle up before anything is read through it, so an unknown or closed one
    // gives -1 and a recorded violation. It has released the bus mutex when it returns, so a
    // device call that waits does not hold up calls on other handles.
    if (!FakeHidBus::instance().usable(dev, "hid_write"))
        return -1;
    return dev->device->write(dev, data, length);
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device *dev, unsigned char *data, size_t length, int milliseconds)
{
    if (!FakeHidBus::instance().usable(dev, "hid_read_timeout"))
        return -1;
    return dev->device->read(dev, data, length, milliseconds);
}

int HID_API_EXPORT HID_API_CALL hid_read(hid_device *dev, unsigned char *data, size_t length)
{
    if (!FakeHidBus::instance().usable(dev, "hid_read"))
        return -1;
    // In hidapi a timeout of 0 polls and -1 waits without limit, which turns the handle's mode
    // into an argument for the same read as hid_read_timeout().
    return dev->device->read(dev, data, length, dev->nonblocking ? 0 : -1);
}

int HID_API_EXPORT HID_API_CALL hid_set_nonblocking(hid_device *dev, int nonblock)
{
    if (!FakeHidBus::instance().usable(dev, "hid_set_nonblocking"))
        return -1;
    dev->nonblocking = nonblock != 0;
    return 0;
}

int HID_API_EXPORT HID_API_CALL hid_send_feature_report(hid_device *dev, const unsigned char *data, size_t length)
{
    if (!FakeHidBus::instance().usable(dev, "hid_send_feature_report"))
        return -1;
    return dev->device->sendFeatureReport(dev, data, length);
}

// Answers from the reports stored in the handle, with no call that reads one from the device. The
// first byte of data selects the report, as hidapi asks of its callers, so an empty buffer is
// refused before that byte is read.
int HID_API_EXPORT HID_API_CALL hid_get_feature_report(hid_device *dev, unsigned char *data, size_t length)
{
    if (!FakeHidBus::instance().usable(dev, "hid_get_feature_report"))
        return -1;
    if (!data || length == 0)
        return -1;
    const auto found = dev->featureReports.find(data[0]);
    // A report number without a stored report and an unplugged device fail alike, with the same
    // text and -1.
    if (found == dev->featureReports.end() || !dev->device->isPlugged()) {
        dev->error = L"ioctl (GFEATURE): Broken pipe";
        return -1;
    }
    // The shorter of buffer and report decides: a 9-byte report read into 65 bytes returns 9, into
    // 4 bytes returns 4. The copy starts at data[0], so the stored report's first byte replaces
    // the number passed in.
    const size_t count = std::min(length, found->second.size());
    std::memcpy(data, found->second.data(), count);
    return static_cast<int>(count);
}

int HID_API_EXPORT HID_API_CALL hid_get_input_report(hid_device *dev, unsigned char *, size_t)
{
    // Fails either way; the text is set only on a usable handle, because an unknown one must not
    // be written through.
    if (FakeHidBus::instance().usable(dev, "hid_get_input_report"))
        dev->error = L"hid_get_input_report: not supported by hidraw";
    return -1;
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device *dev)
{
    FakeHidBus::instance().close(dev);
}

int HID_API_EXPORT_CALL hid_get_manufacturer_string(hid_device *dev, wchar_t *string, size_t maxlen)
{
    if (!FakeHidBus::instance().usable(dev, "hid_get_manufacturer_string"))
        return -1;
    return copyString(dev, dev->manufacturer, string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_product_string(hid_device *dev, wchar_t *string, size_t maxlen)
{
    if (!FakeHidBus::instance().usable(dev, "hid_get_product_string"))
        return -1;
    return copyString(dev, dev->product, string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_serial_number_string(hid_device *dev, wchar_t *string, size_t maxlen)
{
    if (!FakeHidBus::instance().usable(dev, "hid_get_serial_number_string"))
        return -1;
    return copyString(dev, dev->serial, string, maxlen);
}

struct hid_device_info HID_API_EXPORT *HID_API_CALL hid_get_device_info(hid_device *dev)
{
    if (!FakeHidBus::instance().usable(dev, "hid_get_device_info"))
        return nullptr;
    // Points into the handle, which owns the struct and the strings it refers to, so the caller
    // must not free it.
    return &dev->info;
}

int HID_API_EXPORT_CALL hid_get_indexed_string(hid_device *dev, int, wchar_t *, size_t)
{
    if (FakeHidBus::instance().usable(dev, "hid_get_indexed_string"))
        dev->error = L"hid_get_indexed_string: not supported by hidraw";
    return -1;
}

HID_API_EXPORT const wchar_t *HID_API_CALL hid_error(hid_device *dev)
{
    // Null asks for the calling thread's global text, which is where a failed open leaves its
    // reason, as there is no handle to hold one.
    if (!dev)
        return FakeHidBus::globalError();
    // Asking a closed handle for its error is itself recorded as a violation; the literal returned
    // does not depend on the handle.
    if (!FakeHidBus::instance().usable(dev, "hid_error"))
        return L"Invalid handle";
    // Points into the handle's own string, so it holds only until the next call that changes that
    // text.
    return dev->error.c_str();
}

HID_API_EXPORT const struct hid_api_version *HID_API_CALL hid_version(void)
{
    // Static, so the returned pointer stays valid after the call.
    static const hid_api_version version = {HID_API_VERSION_MAJOR, HID_API_VERSION_MINOR, HID_API_VERSION_PATCH};
    return &version;
}

HID_API_EXPORT const char *HID_API_CALL hid_version_str(void)
{
    return HID_API_VERSION_STR;
}
