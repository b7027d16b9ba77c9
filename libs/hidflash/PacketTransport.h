#pragma once

#include <cstddef>
#include <cstdint>

// The chip's packet layer: 64-byte reports (feature report 0xA0 out, input report 0xA1
// in), "HEAD" | length | body | CRC-32 | "TAIL" packets, plaintext and AES-encrypted,
// and messages split into paced packets. All on the thread running the upgrade, on the
// device and session key of FlasherState.
namespace hidflash {

constexpr size_t kReportData = 63;
constexpr size_t kMaxBody = 640;
constexpr size_t kMaxEncryptedPiece = 32;
// A plaintext packet of 48 bytes would not fit the 63 data bytes of a report.
constexpr size_t kMaxPlaintextPiece = 47;
constexpr int kReadTimeoutMs = 5000;

// 64 when sent; -1 without a device or on failure (the error kept for the HID error line).
int SendFeatureReport(const uint8_t data[kReportData]);
// The bytes read with an input report 0xA1 within the time-out, its data in out; 0 on
// time-out; -1 on a read error, another report id or without a device.
int ReadInputReport(uint8_t out[kReportData]);

int Send_One_Package_Encrypt(const uint8_t *bytes, size_t count);
int Send_One_Package_Plaintext(const uint8_t *bytes, size_t count);
int Send_Data_Plaintext(const uint8_t *message, size_t length);
int Send_Data_Encrypt(const uint8_t *message, size_t length);

// The body length of one received packet (out holds kMaxBody bytes), or 0.
size_t Recv_One_Package_Encrypt(uint8_t *out);
size_t Recv_One_Package_Plaintext(uint8_t *out);
// Fills length bytes from the bodies of consecutive encrypted packets; 1, or 0 when a
// packet does not arrive or buffer is null.
int ReceiveData(uint8_t *buffer, size_t length);

} // namespace hidflash
