#pragma once

// The plain C interface of libhidflash.so: load a firmware container, write it into the
// dongle's audio chip, and the hidapi functions under their own names for a host's own
// HID access. Not re-entrant: one upgrade at a time, on the caller's thread.

#include "hidflash/hidflash_ota.h"

#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

// One HID interface as hid_enumerate lists it; the list ends at a null next.
struct hid_device_info
{
    char *path;
    unsigned short vendor_id;
    unsigned short product_id;
    wchar_t *serial_number;
    unsigned short release_number;
    wchar_t *manufacturer_string;
    wchar_t *product_string;
    unsigned short usage_page;
    unsigned short usage;
    int interface_number;
    struct hid_device_info *next;
};

HIDFLASH_EXPORT int hid_init(void);
HIDFLASH_EXPORT int hid_exit(void);
HIDFLASH_EXPORT struct hid_device_info *hid_enumerate(unsigned short vendor_id, unsigned short product_id);
HIDFLASH_EXPORT void hid_free_enumeration(struct hid_device_info *devs);
// With a serial number: the first interface with these ids and that serial number; without
// one: the first with these ids on usage_page. Null when none matches or the open fails.
HIDFLASH_EXPORT hid_device *hid_open(unsigned short vendor_id, unsigned short product_id, unsigned short usage_page,
                                     const wchar_t *serial_number);
HIDFLASH_EXPORT hid_device *hid_open_path(const char *path);
HIDFLASH_EXPORT int hid_write(hid_device *dev, const unsigned char *data, size_t length);
// Waits at most milliseconds until the interface takes a report, then writes data padded
// with zeros to its output report length. The bytes written, or -1 (see hid_error).
HIDFLASH_EXPORT int hid_write_timeout(hid_device *dev, const unsigned char *data, size_t length, int milliseconds);
HIDFLASH_EXPORT int hid_read_timeout(hid_device *dev, unsigned char *data, size_t length, int milliseconds);
HIDFLASH_EXPORT int hid_read(hid_device *dev, unsigned char *data, size_t length);
HIDFLASH_EXPORT int hid_set_nonblocking(hid_device *dev, int nonblock);
HIDFLASH_EXPORT int hid_send_feature_report(hid_device *dev, const unsigned char *data, size_t length);
HIDFLASH_EXPORT int hid_get_feature_report(hid_device *dev, unsigned char *data, size_t length);
HIDFLASH_EXPORT void hid_close(hid_device *dev);
HIDFLASH_EXPORT int hid_get_manufacturer_string(hid_device *dev, wchar_t *string, size_t maxlen);
HIDFLASH_EXPORT int hid_get_product_string(hid_device *dev, wchar_t *string, size_t maxlen);
HIDFLASH_EXPORT int hid_get_serial_number_string(hid_device *dev, wchar_t *string, size_t maxlen);
HIDFLASH_EXPORT int hid_get_indexed_string(hid_device *dev, int string_index, wchar_t *string, size_t maxlen);
HIDFLASH_EXPORT const wchar_t *hid_error(hid_device *dev);

#ifdef __cplusplus
}
#endif
