#pragma once

// The dongle's USB identity. It keeps it in every mode: the firmware update writes to another
// interface of the same device. The udev rule in udev/ gives the seat's user the HID nodes of
// these ids; its test compares the two. Plain constants, for the firmware module too.
namespace DongleUsbIds {

constexpr unsigned short VendorId = 0xBE57;
constexpr unsigned short ProductId = 0x0201;

} // namespace DongleUsbIds
