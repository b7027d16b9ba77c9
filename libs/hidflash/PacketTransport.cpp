/*
 * Turns messages into framed HID reports and back. Outgoing data is cut into pieces, encrypted if
 * asked, framed by sendPacket and passed to SendFeatureReport, one packet per report. Incoming
 * packets may span several reports: a Recv function reads the first, gatherPacket collects and
 * checks the rest, and ReceiveData joins decrypted bodies until the caller's buffer is full.
 * Device, session key, last error text and the time-out flag are shared through FlasherState, so
 * calls must not overlap.
 */
#include "PacketTransport.h"

#include "Clock.h"
#include "Console.h"
#include "FlasherState.h"
#include "HidApi.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace hidflash {
namespace {

constexpr uint8_t kFeatureReportId = 0xA0;
constexpr uint8_t kInputReportId = 0xA1;
constexpr size_t kHeader = 8;  // "HEAD" and the length
constexpr size_t kTrailer = 8; // CRC and "TAIL"
constexpr int kPlaintextReads = 3;
constexpr int kPauseAfterPacketMs = 10;

void putLe32(uint8_t *at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

uint32_t le32(const uint8_t *at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Frames body into a zeroed report area and sends it.
bool sendPacket(const uint8_t *body, size_t count)
{
    // The zeroed area pads a short packet to the full report. Header and trailer take 16 of its 63
    // bytes, so count must not exceed 47; the callers check this before they get here.
    uint8_t area[kReportData] = {};
    std::memcpy(area, "HEAD", 4);
    putLe32(area + 4, uint32_t(count));
    if (count)
        std::memcpy(area + kHeader, body, count);
    // The CRC covers the body as sent, which is the ciphertext for an encrypted packet. The
    // receiving side therefore checks it before decrypting.
    putLe32(area + kHeader + count, Crypto::crc32(body, count));
    std::memcpy(area + kHeader + count + 4, "TAIL", 4);
    return SendFeatureReport(area) == 64;
}

void sendFailed(const char *name)
{
    Console::print("%s/error: hid send encrypt data failed\n", name);
    Console::hidError(state().lastError.c_str());
}

// Steps 3 to 6 of a receive on the first report read: the body (ciphertext when
// encrypted) in out, its length returned; 0 when the packet is refused.
size_t gatherPacket(const char *name, const uint8_t first[kReportData], uint8_t *out)
{
    // "HEAD" counts only where its header fits the report.
    size_t offset = kReportData;
    // The first match wins, and the last position tried is 55, where the eight header bytes just
    // fit. An offset still at kReportData means none was found.
    for (size_t at = 0; at + kHeader <= kReportData; ++at) {
        if (std::memcmp(first + at, "HEAD", 4) == 0) {
            offset = at;
            break;
        }
    }
    if (offset == kReportData)
        return 0;
    const uint32_t length = le32(first + offset + 4);
    // Checked before the length is used, because out and the caller's cipher buffer hold kMaxBody
    // bytes.
    if (length > kMaxBody) {
        Console::print("%s/error: length of MSG package overflowed\n", name);
        return 0;
    }
    const size_t needed = length + kTrailer;
    // Takes what the first report holds after the header. With "HEAD" at 0 and a length of 64, 72
    // bytes are needed: 55 come from here and 17 from the next report.
    std::vector<uint8_t> packet(first + offset + kHeader,
                                first + offset + kHeader + std::min(needed, kReportData - kHeader - offset));
    while (packet.size() < needed) {
        uint8_t report[kReportData];
        // Later reports are pure continuation, with no search for "HEAD". A time-out here drops
        // the packet and leaves readTimedOut as it was.
        if (ReadInputReport(report) <= 0) {
            Console::print("%s/error: dongle read decrypt data failed\n", name);
            return 0;
        }
        packet.insert(packet.end(), report, report + std::min(needed - packet.size(), kReportData));
    }
    if (Crypto::crc32(packet.data(), length) != le32(packet.data() + length)) {
        Console::print("%s/error: package crc check failed\n", name);
        return 0;
    }
    if (std::memcmp(packet.data() + length + 4, "TAIL", 4) != 0) {
        Console::print("%s/error: package TAIL checked failed\n", name);
        return 0;
    }
    std::memcpy(out, packet.data(), length);
    // An empty body that passes the checks also returns 0, which callers treat as no packet.
    return length;
}

} // namespace

int SendFeatureReport(const uint8_t data[kReportData])
{
    FlasherState &s = state();
    if (!s.device)
        return -1;
    uint8_t report[1 + kReportData];
    report[0] = kFeatureReportId;
    std::memcpy(report + 1, data, kReportData);
    if (hid::sendFeatureReport(s.device, report, sizeof report) < 0) {
        // The text is copied into the state up to the first carriage return, for sendFailed to
        // print later. Without a device, lastError stays unchanged.
        const wchar_t *text = hid::error(s.device);
        std::wstring error = text ? text : L"";
        const size_t cut = error.find(L'\r');
        if (cut != std::wstring::npos)
            error.resize(cut);
        s.lastError = error;
        return -1;
    }
    return 64;
}

int ReadInputReport(uint8_t out[kReportData])
{
    FlasherState &s = state();
    if (!s.device)
        return -1;
    // Zeroed so that a short report leaves zeros in the rest of out. out itself is written only on
    // success.
    uint8_t report[1 + kReportData] = {};
    Clock &clock = Clock::current();
    const int read = hid::readTimeout(s.device, report, sizeof report, clock.readTimeout(kReadTimeoutMs));
    if (read == 0) {
        clock.readTimedOut(kReadTimeoutMs);
        Console::print("HID read timeout exceeded\n");
        return 0;
    }
    if (read < 0) {
        Console::print("Unable to read\n");
        return -1;
    }
    if (report[0] != kInputReportId) {
        Console::print("HID read failed !\n");
        return -1;
    }
    std::memcpy(out, report + 1, kReportData);
    return read;
}

int Send_One_Package_Encrypt(const uint8_t *bytes, size_t count)
{
    if (!bytes || count > kMaxEncryptedPiece)
        return 0;
    // Rounds up to whole 16-byte cipher blocks: 11 becomes 16 and 18 becomes 32. The packet's
    // length field then holds the padded size; the true length is in the message header that
    // sendRequest writes.
    const size_t padded = count == kMaxEncryptedPiece ? count : (count + 15) / 16 * 16;
    uint8_t plain[kMaxEncryptedPiece] = {};
    std::memcpy(plain, bytes, count);
    uint8_t cipher[kMaxEncryptedPiece];
    if (!Crypto::encrypt(state().sessionKey, plain, padded, cipher) || !sendPacket(cipher, padded)) {
        sendFailed("Send_One_Package_Encrypt");
        return 0;
    }
    return 1;
}

int Send_One_Package_Plaintext(const uint8_t *bytes, size_t count)
{
    // A null pointer is accepted for an empty body, since sendPacket then copies nothing.
    if ((!bytes && count) || count > kMaxPlaintextPiece)
        return 0;
    if (!sendPacket(bytes, count)) {
        sendFailed("Send_One_Package_Plaintext");
        return 0;
    }
    return 1;
}

int Send_Data_Plaintext(const uint8_t *message, size_t length)
{
    if (!message)
        return 0;
    // 100 bytes go out as 47, 47 and 6. An empty message sends nothing and still succeeds.
    for (size_t at = 0, index = 0; at < length; at += kMaxPlaintextPiece, ++index) {
        if (!Send_One_Package_Plaintext(message + at, std::min(kMaxPlaintextPiece, length - at))) {
            Console::print("%s/error: send plaintext package 0x04%d failed\n", "Send_Data_Plaintext", int(index));
            return 0;
        }
    }
    return 1;
}

int Send_Data_Encrypt(const uint8_t *message, size_t length)
{
    if (!message)
        return 0;
    FlasherState &s = state();
    // A 459-byte message makes fourteen packets of 32 bytes and one of 11, padded to 16. A failure
    // stops at once, with the earlier pieces already sent.
    for (size_t at = 0; at < length; at += kMaxEncryptedPiece) {
        const size_t count = std::min(kMaxEncryptedPiece, length - at);
        if (!Send_One_Package_Encrypt(message + at, count)) {
            Console::print("%s/error: send encrypt package failed\n", "Send_Data_Encrypt");
            return 0;
        }
        if (s.logOn) {
            if (!s.log) {
                Console::printError("Failed to open log file.\n");
                return 0;
            }
            // The log receives the piece as it was before encryption, without padding.
            WriteHexDump(message + at, count, 32, s.log);
        }
        // Both delays are read again after each packet, so a change takes effect in the middle of
        // a message.
        waitSeconds(s.currentExtraDelay());
        waitSeconds(s.baseInterval.load());
    }
    if (s.logOn && s.log)
        std::fputc('\n', s.log);
    return 1;
}

size_t Recv_One_Package_Encrypt(uint8_t *out)
{
    static const char kName[] = "Recv_One_Package_Encrypt";
    FlasherState &s = state();
    uint8_t report[kReportData];
    const int read = ReadInputReport(report);
    if (read < 0) {
        Console::print("%s/hid handle error: hid read failed !\n\n", kName);
        Console::hidError(s.device ? hid::error(s.device) : L"");
        return 0;
    }
    if (read == 0) {
        Console::print("hid read block! \n");
        // Tells SendImageSegments that the chip stayed silent, so that it can repeat the check
        // without the data; it clears the flag when it does.
        s.readTimedOut = true;
        return 0;
    }
    Console::print("recv raw data: %s", hexDump(report, kReportData, 16).c_str());

    uint8_t cipher[kMaxBody];
    const size_t length = gatherPacket(kName, report, cipher);
    if (length == 0)
        return 0;
    if (length % 16 != 0) {
        Console::print("%s/error: length of MSG package is no multiple of 16\n", kName);
        return 0;
    }
    if (!Crypto::decrypt(s.sessionKey, cipher, length, out))
        return 0;
    // The length still includes the sender's padding; ReceiveData cuts it off by taking only what
    // was asked for.
    return length;
}

size_t Recv_One_Package_Plaintext(uint8_t *out)
{
    static const char kName[] = "Recv_One_Package_Plaintext";
    FlasherState &s = state();
    uint8_t report[kReportData];
    int read = 0;
    // Only a time-out is retried, up to three reads; an error ends the loop at once. readTimedOut
    // is not touched here.
    for (int attempt = 0; attempt < kPlaintextReads && read == 0; ++attempt)
        read = ReadInputReport(report);
    if (read <= 0) {
        Console::print("%s/error: hid read head failed\n", kName);
        Console::hidError(s.device ? hid::error(s.device) : L"");
        return 0;
    }
    return gatherPacket(kName, report, out);
}

int ReceiveData(uint8_t *buffer, size_t length)
{
    if (!buffer)
        return 0;
    size_t filled = 0;
    uint8_t body[kMaxBody];
    while (filled < length) {
        const size_t count = Recv_One_Package_Encrypt(body);
        if (count == 0)
            return 0;
        // Bytes beyond the requested length are dropped, not kept for the next call: a 10-byte
        // request met by a 16-byte body discards 6. The length asked for must therefore match the
        // whole expected message. On failure, buffer keeps what earlier packets filled.
        const size_t take = std::min(count, length - filled);
        std::memcpy(buffer + filled, body, take);
        filled += take;
        sleepMilliseconds(kPauseAfterPacketMs);
    }
    return 1;
}

} // namespace hidflash
