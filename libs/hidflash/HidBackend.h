#pragma once

#include <cstddef>
#include <string>

namespace hidflash {

// The hidapi functions the library forwards to, as a table: the shipped library fills it
// from the system's hidapi, opened with local binding, so that neither the library's own
// exports nor a host's functions of the same names stand in for them; the test build fills
// it with adapters onto the test kit's HID bus. Device handles and enumeration lists are
// the backend's own; the library passes them through to the host unchanged (a list has the
// layout of hid_device_info). Every entry is set when backend() returns a table.
struct HidBackend
{
    int (*init)();
    int (*exit)();
    void *(*enumerate)(unsigned short vendorId, unsigned short productId);
    void (*freeEnumeration)(void *list);
    void *(*openPath)(const char *path);
    int (*write)(void *device, const unsigned char *data, size_t length);
    int (*readTimeout)(void *device, unsigned char *data, size_t length, int milliseconds);
    int (*read)(void *device, unsigned char *data, size_t length);
    int (*setNonblocking)(void *device, int nonblock);
    int (*sendFeatureReport)(void *device, const unsigned char *data, size_t length);
    int (*getFeatureReport)(void *device, unsigned char *data, size_t length);
    void (*close)(void *device);
    int (*getManufacturerString)(void *device, wchar_t *string, size_t maxlen);
    int (*getProductString)(void *device, wchar_t *string, size_t maxlen);
    int (*getSerialNumberString)(void *device, wchar_t *string, size_t maxlen);
    int (*getIndexedString)(void *device, int index, wchar_t *string, size_t maxlen);
    const wchar_t *(*error)(void *device);

    // Beyond hidapi: the interface's output report length in bytes (report id included),
    // 0 when unknown; and a write that waits at most milliseconds for the interface to
    // take it (the bytes written, or -1 with *error set).
    int (*outputReportLength)(void *device);
    int (*writeWithin)(void *device, const unsigned char *data, size_t length, int milliseconds, std::wstring *error);
};

// The backend of this build; null when the system's hidapi cannot be loaded (the reason is
// printed once). Defined by the shipped library's SystemHidBackend.cpp or by the test kit.
const HidBackend *backend();

} // namespace hidflash
