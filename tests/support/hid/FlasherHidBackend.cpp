// The HID backend of libhidflash's test build: the fake hidapi on the simulated bus.
//
// The library exports hidapi's names itself, so the fake's functions are compiled here a
// second time under other names (every hidapi 0.13 function, renamed before hidapi.h is
// read) and the backend table points at those; the fake's own hid_* functions stay out of
// the library's link.

#define hid_init fakehid_init
// A macro replaces whole names only, so hid_read leaves hid_read_timeout alone and each function
// needs its own line. Types such as hid_device are not renamed, and the code below uses them as
// they are.
#define hid_exit fakehid_exit
#define hid_enumerate fakehid_enumerate
#define hid_free_enumeration fakehid_free_enumeration
#define hid_open fakehid_open
#define hid_open_path fakehid_open_path
#define hid_write fakehid_write
#define hid_read_timeout fakehid_read_timeout
#define hid_read fakehid_read
#define hid_set_nonblocking fakehid_set_nonblocking
#define hid_send_feature_report fakehid_send_feature_report
#define hid_get_feature_report fakehid_get_feature_report
#define hid_get_input_report fakehid_get_input_report
#define hid_close fakehid_close
#define hid_get_manufacturer_string fakehid_get_manufacturer_string
#define hid_get_product_string fakehid_get_product_string
#define hid_get_serial_number_string fakehid_get_serial_number_string
#define hid_get_device_info fakehid_get_device_info
#define hid_get_indexed_string fakehid_get_indexed_string
#define hid_error fakehid_error
#define hid_version fakehid_version
#define hid_version_str fakehid_version_str

#include "support/hid/FakeHidApi.cpp"

#include "HidBackend.h"

#include <mutex>

namespace {

// The table passes handles as void pointers. The cast checks nothing, so only a pointer that
// fakehid_open_path returned may come in here.
hid_device *device(void *handle)
{
    return static_cast<hid_device *>(handle);
}

int outputReportLength(void *handle)
{
    return device(handle)->device->identity().outputReportLength;
}

// Fills a short report up with zeros to the interface's output report length before sending it.
// With a length of 64, a 10-byte report goes out as 64 bytes, and the result is that of the
// 64-byte write. A longer report is passed on uncut. The unnamed int has no effect.
int writeWithin(void *handle, const unsigned char *data, size_t length, int, std::wstring *error)
{
    std::vector<unsigned char> report(data, data + length);
    const int reportLength = outputReportLength(handle);
    // The sign is tested first, because a negative length turned into size_t would become huge.
    // With a length of 0 or less the report goes out as it came.
    if (reportLength > 0 && report.size() < size_t(reportLength))
        report.resize(size_t(reportLength), 0);
    const int written = fakehid_write(device(handle), report.data(), report.size());
    // The text is written only on failure, so the caller should look at it only after a negative
    // result.
    if (written < 0)
        *error = fakehid_error(device(handle));
    return written;
}

// The entries are matched to HidBackend's members by position, so their order must follow that
// struct. Some share a signature, such as the manufacturer and product strings, and swapping those
// would still compile.
const hidflash::HidBackend g_table = {
    [] { return fakehid_init(); },
    [] { return fakehid_exit(); },
    [](unsigned short vendorId, unsigned short productId) -> void * {
        return fakehid_enumerate(vendorId, productId);
    },
    [](void *list) { fakehid_free_enumeration(static_cast<hid_device_info *>(list)); },
    [](const char *path) -> void * { return fakehid_open_path(path); },
    [](void *h, const unsigned char *data, size_t length) { return fakehid_write(device(h), data, length); },
    [](void *h, unsigned char *data, size_t length, int ms) { return fakehid_read_timeout(device(h), data, length, ms); },
    [](void *h, unsigned char *data, size_t length) { return fakehid_read(device(h), data, length); },
    [](void *h, int nonblock) { return fakehid_set_nonblocking(device(h), nonblock); },
    [](void *h, const unsigned char *data, size_t length) {
        return fakehid_send_feature_report(device(h), data, length);
    },
    [](void *h, unsigned char *data, size_t length) { return fakehid_get_feature_report(device(h), data, length); },
    [](void *h) { fakehid_close(device(h)); },
    [](void *h, wchar_t *text, size_t maxlen) { return fakehid_get_manufacturer_string(device(h), text, maxlen); },
    [](void *h, wchar_t *text, size_t maxlen) { return fakehid_get_product_string(device(h), text, maxlen); },
    [](void *h, wchar_t *text, size_t maxlen) { return fakehid_get_serial_number_string(device(h), text, maxlen); },
    [](void *h, int index, wchar_t *text, size_t maxlen) {
        return fakehid_get_indexed_string(device(h), index, text, maxlen);
    },
    [](void *h) { return fakehid_error(device(h)); },
    outputReportLength,
    writeWithin,
};

} // namespace

namespace hidflash {

const HidBackend *backend()
{
    // The table has static storage: callers share the one instance and must not free it.
    return &g_table;
}

} // namespace hidflash
