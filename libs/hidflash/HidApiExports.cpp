// The hidapi functions under their own names, for a host's own HID access.

#include "HidApi.h"

using namespace hidflash;

extern "C" {

// C linkage keeps these names unmangled, so a C host or a symbol lookup finds them. The bodies
// name hid:: explicitly; an unqualified call could bind to an export instead.
int hid_init(void) { return hid::init(); }
int hid_exit(void) { return hid::exit(); }
hid_device_info *hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    return hid::enumerate(vendor_id, product_id);
}
// Takes the head of a list from hid_enumerate. Strings in its entries die with it, so copy a path
// before this call if it is needed later.
void hid_free_enumeration(hid_device_info *devs) { hid::freeEnumeration(devs); }
// Has one parameter more than hidapi's own hid_open, the usage page in third place, so callers
// must be compiled against this library's declaration.
hid_device *hid_open(unsigned short vendor_id, unsigned short product_id, unsigned short usage_page,
                     const wchar_t *serial_number)
{
    return hid::open(vendor_id, product_id, usage_page, serial_number);
}
hid_device *hid_open_path(const char *path) { return hid::openPath(path); }
int hid_write(hid_device *dev, const unsigned char *data, size_t length) { return hid::write(dev, data, length); }
// An addition to the hidapi set. Read its failure text with hid_error before the next call on the
// same device, which discards it.
int hid_write_timeout(hid_device *dev, const unsigned char *data, size_t length, int milliseconds)
{
    return hid::writeTimeout(dev, data, length, milliseconds);
}
int hid_read_timeout(hid_device *dev, unsigned char *data, size_t length, int milliseconds)
{
    return hid::readTimeout(dev, data, length, milliseconds);
}
int hid_read(hid_device *dev, unsigned char *data, size_t length) { return hid::read(dev, data, length); }
int hid_set_nonblocking(hid_device *dev, int nonblock) { return hid::setNonblocking(dev, nonblock); }
int hid_send_feature_report(hid_device *dev, const unsigned char *data, size_t length)
{
    return hid::sendFeatureReport(dev, data, length);
}
int hid_get_feature_report(hid_device *dev, unsigned char *data, size_t length)
{
    return hid::getFeatureReport(dev, data, length);
}
void hid_close(hid_device *dev) { hid::close(dev); }
// For this and the other string getters, maxlen counts wide characters, not bytes.
int hid_get_manufacturer_string(hid_device *dev, wchar_t *string, size_t maxlen)
{
    return hid::getManufacturerString(dev, string, maxlen);
}
int hid_get_product_string(hid_device *dev, wchar_t *string, size_t maxlen)
{
    return hid::getProductString(dev, string, maxlen);
}
int hid_get_serial_number_string(hid_device *dev, wchar_t *string, size_t maxlen)
{
    return hid::getSerialNumberString(dev, string, maxlen);
}
int hid_get_indexed_string(hid_device *dev, int string_index, wchar_t *string, size_t maxlen)
{
    return hid::getIndexedString(dev, string_index, string, maxlen);
}
// The caller must not free the result.
const wchar_t *hid_error(hid_device *dev) { return hid::error(dev); }

} // extern "C"
