#pragma once

#include "hidflash/hidflash.h"

// The library's hidapi functions. The exports of the same names forward here, and the
// library calls these, never its exports: a host's function of the same name cannot take
// the library's own calls. Semantics as the exports in hidflash.h describe.
namespace hidflash {
namespace hid {

int init();
int exit();
hid_device_info *enumerate(unsigned short vendorId, unsigned short productId);
void freeEnumeration(hid_device_info *list);
hid_device *open(unsigned short vendorId, unsigned short productId, unsigned short usagePage,
                 const wchar_t *serialNumber);
hid_device *openPath(const char *path);
int write(hid_device *device, const unsigned char *data, size_t length);
int writeTimeout(hid_device *device, const unsigned char *data, size_t length, int milliseconds);
int readTimeout(hid_device *device, unsigned char *data, size_t length, int milliseconds);
int read(hid_device *device, unsigned char *data, size_t length);
int setNonblocking(hid_device *device, int nonblock);
int sendFeatureReport(hid_device *device, const unsigned char *data, size_t length);
int getFeatureReport(hid_device *device, unsigned char *data, size_t length);
void close(hid_device *device);
int getManufacturerString(hid_device *device, wchar_t *string, size_t maxlen);
int getProductString(hid_device *device, wchar_t *string, size_t maxlen);
int getSerialNumberString(hid_device *device, wchar_t *string, size_t maxlen);
int getIndexedString(hid_device *device, int index, wchar_t *string, size_t maxlen);
const wchar_t *error(hid_device *device);

} // namespace hid
} // namespace hidflash
