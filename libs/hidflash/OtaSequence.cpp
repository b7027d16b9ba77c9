/*
 * Drives the firmware upgrade as a fixed dialogue of requests and answers over the encrypted
 * packet layer. RunOtaSequence sends each command through exchange, which strips the answer's
 * header and leaves the verdict bytes to the caller. For each image it announces length and CRC,
 * sends the configure block, hands over to SendImageSegments for the data and then asks for the
 * whole-image check; one confirm request ends the run. SendImageSegments has its own send and
 * receive loop, because a failed segment is repeated there instead of ending the upgrade. The
 * session key and device in FlasherState must be set up before the first request.
 */
#include "OtaSequence.h"

#include "Clock.h"
#include "Console.h"
#include "Crypto.h"
#include "FirmwareContainer.h"
#include "FlasherState.h"
#include "PacketTransport.h"

#include <algorithm>
#include <cstring>

namespace hidflash {
namespace {

constexpr uint16_t kRequestType = 0x9000;
const uint8_t kMagic[4] = {'B', 'E', 'S', 'T'};

// These values leave the file as plain ints. NoAnswer covers a refusal by the chip as well as
// silence, so -3 alone does not tell the two apart.
enum Result { Done = 1, SendFailed = -2, NoAnswer = -3 };

class Payload
{
public:
    Payload &byte(uint8_t value)
    {
        m_bytes.push_back(value);
        return *this;
    }
    // Little-endian: 449 (0x1C1) becomes C1 01 00 00.
    Payload &u32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(uint8_t(value >> (8 * i)));
        return *this;
    }
    Payload &bytes(const uint8_t *data, size_t count)
    {
        m_bytes.insert(m_bytes.end(), data, data + count);
        return *this;
    }
    Payload &magic() { return bytes(kMagic, sizeof kMagic); }
    // The reference dies with its Payload. A chained temporary may be passed straight into a call,
    // but a result needed later has to be copied, as check is in SendImageSegments.
    const std::vector<uint8_t> &get() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Puts a four-byte header before the payload: type, then payload length, both 16-bit
// little-endian. A full data packet has 6 + 449 = 455 payload bytes, so its message starts 00 90
// C7 01. The length field limits a payload to 65535 bytes.
bool sendRequest(const std::vector<uint8_t> &payload)
{
    std::vector<uint8_t> message;
    message.reserve(4 + payload.size());
    message.push_back(uint8_t(kRequestType));
    message.push_back(uint8_t(kRequestType >> 8));
    message.push_back(uint8_t(payload.size()));
    message.push_back(uint8_t(payload.size() >> 8));
    message.insert(message.end(), payload.begin(), payload.end());
    return Send_Data_Encrypt(message.data(), message.size()) == 1;
}

// total also fixes which answer indices exist: 10 leaves six payload bytes, so answer[5] is the
// last one, and 19 leaves fifteen, up to answer[14]. Lower a total only together with the indices
// its caller reads.
struct Step
{
    size_t total; // header and payload of the answer
    const char *sendFailed;
    const char *noAnswer;
};

// Sends one request and gathers its answer's payload; Done, SendFailed or NoAnswer.
int exchange(const Step &step, const std::vector<uint8_t> &payload, std::vector<uint8_t> *answer)
{
    if (!sendRequest(payload)) {
        Console::line(step.sendFailed);
        return SendFailed;
    }
    std::vector<uint8_t> response(step.total);
    if (!ReceiveData(response.data(), response.size())) {
        Console::line(step.noAnswer);
        return NoAnswer;
    }
    // The header goes here, so callers count from the first payload byte. On a failure above,
    // answer keeps its earlier content.
    answer->assign(response.begin() + 4, response.end());
    return Done;
}

void printSix(const char *prefix, const std::vector<uint8_t> &payload)
{
    std::string text = prefix;
    char hex[4];
    for (size_t i = 0; i < 6 && i < payload.size(); ++i) {
        std::snprintf(hex, sizeof hex, "%02X ", payload[i]);
        text += hex;
    }
    Console::line(text.c_str());
}

} // namespace

// Adding 255 and clearing the low eight bits rounds up to a multiple of 256. For 250000 bytes:
// 2500 + 255 = 2755, which gives 2560. Below 100 bytes the quotient is 0 and so is the result,
// which SendImageSegments rejects before dividing by it.
uint32_t segmentSize(uint32_t length)
{
    return ((length / 100) + 255) & ~uint32_t(255);
}

std::vector<uint8_t> SendConfigureCommand(const FirmwareContainer &container, const FirmwareImage &image)
{
    Payload payload;
    // 92 counts everything after this first length: the inner length 88 itself, the trailer, a
    // zero word, 76 zero bytes and the closing CRC (4 + 4 + 4 + 76 + 4).
    payload.byte(image.id()).byte(0x86).u32(92).u32(88).u32(container.trailer()).u32(0);
    for (int i = 0; i < 76; ++i)
        payload.byte(0);
    const std::vector<uint8_t> &bytes = payload.get();
    // The CRC covers the 88 bytes from offset 6 up to here, without id, command and outer length.
    // It is computed before u32 appends, so the pointer is used before the vector can reallocate.
    payload.u32(Crypto::crc32(bytes.data() + 6, 88));
    return payload.get();
}

int SendImageSegments(const FirmwareContainer &container, const FirmwareImage &image, hidflash_progress progress,
                      double playingInterval)
{
    const uint32_t length = image.length;
    const uint32_t size = segmentSize(length);
    if (size == 0) {
        Console::line("segment size error");
        return SendFailed;
    }
    if (container.file.empty()) {
        Console::line("bin file is empty !");
        return SendFailed;
    }
    // A remainder adds one shorter segment: 250000 bytes at 2560 give 98 segments, the last with
    // 1680 bytes. The check below multiplies in 64 bits so that the products cannot wrap.
    const uint32_t segments = length / size + (length % size ? 1 : 0);
    if (uint64_t(segments - 1) * size >= length || uint64_t(segments) * size < length) {
        Console::line("dividing into segments failed");
        return SendFailed;
    }

    state().playingInterval.store(playingInterval);
    const uint8_t *bytes = container.bytes(image);
    int lastReported = -1;
    for (uint32_t index = 0; index < segments; ++index) {
        const uint8_t *segment = bytes + size_t(index) * size;
        const uint32_t count = std::min(size, length - index * size);
        const uint32_t crc = Crypto::crc32(segment, count);
        // Built once per segment, since repeated checks send the same bytes.
        const std::vector<uint8_t> check = Payload().byte(image.id()).byte(0x82).u32(8).magic().u32(crc).get();
        // Both counters start at 1 for each segment and are compared before they increase, so the
        // fifth mismatch or the tenth counted silence gives up. They run separately: a mismatch
        // does not reset the silences.
        int silences = 1;
        int mismatches = 1;
        bool resend = true;
        bool reaskLeft = true;
        for (;;) {
            if (resend) {
                reaskLeft = true;
                // A 2560-byte segment goes out as five packets of 449 bytes and one of 315. No
                // answer is read between them; the chip is asked only after the last one.
                for (uint32_t at = 0; at < count; at += kDataPacket) {
                    const uint32_t n = std::min<uint32_t>(kDataPacket, count - at);
                    if (!sendRequest(
                            Payload().byte(image.id()).byte(0x85).u32(n & 0x3FF).bytes(segment + at, n).get())) {
                        Console::line("send  OTA data packet failed");
                        return SendFailed;
                    }
                    sleepMilliseconds(kPauseAfterDataPacketMs);
                }
            }
            if (!sendRequest(check)) {
                Console::line("send seg crc check failed");
                return SendFailed;
            }
            uint8_t response[10] = {};
            // response starts zeroed, so without an answer the line printed below shows zeros. The
            // last of the ten bytes is the verdict, and 1 means the segment matched.
            const bool complete = ReceiveData(response, sizeof response) == 1;
            printSix("crc parsing data: ", std::vector<uint8_t>(response + 4, response + 10));
            if (complete && response[4 + 5] == 1)
                break;
            if (complete) {
                Console::print("Verify the crc response failed\n");
                if (mismatches++ < kMismatchLimit) {
                    Console::print("Retransmit the previous segment !\n");
                    resend = true;
                    continue;
                }
                return NoAnswer;
            }
            FlasherState &s = state();
            // After a time-out the check is repeated once without the data, as the segment may
            // have arrived and only the answer be missing. This does not count as a silence.
            // Sending the data again restores the re-ask, so a chip that stays silent gets ten
            // transmissions and twenty checks before the segment fails.
            if (s.readTimedOut && reaskLeft) {
                Console::print("send cmd 0x82 again! \n");
                s.readTimedOut = false;
                reaskLeft = false;
                resend = false;
                continue;
            }
            if (silences++ < kSilenceLimit) {
                Console::print("Retransmit the segment due to crc block ! \n");
                resend = true;
                continue;
            }
            Console::print("Hid Read Failed \n");
            Console::print("Received the seg crc response failed\n");
            return NoAnswer;
        }
        // Counts within this image only, so progress starts over with the next one. A percentage
        // equal to the last one is not reported twice.
        const int percent = int(uint64_t(100) * (index + 1) / segments);
        if (progress && percent != lastReported)
            progress(unsigned(percent));
        lastReported = percent;
    }
    return Done;
}

int RunOtaSequence(const FirmwareContainer &container, hidflash_progress progress, double playingInterval)
{
    std::vector<uint8_t> answer;

    int result = exchange({13, "send getting ota protocol version cmd failed",
                           "Receive OTA protocol version response failed"},
                          Payload().byte(0x99).u32(4).byte(0).byte(0).byte(0).byte(1).get(), &answer);
    if (result != Done)
        return result;
    // The verdict only selects the console line here, as in the user and side steps; the sequence
    // goes on either way. Only a failed exchange ends it.
    Console::line(answer[8] == 1 ? "Receive OTA protocol version successfully" : "Receive OTA protocol version error ");

    result = exchange({10, "send setting ota user cmd failed", "Receive OTA protocol version response failed"},
                      Payload().byte(0x97).u32(1).byte(1).get(), &answer);
    if (result != Done)
        return result;
    Console::line(answer[5] == 1 ? "Receive OTA user response successfully" : "Receive OTA protocol version error ");

    result = exchange({48, "send getting current version cmd failed", "Receive current version response failed"},
                      Payload().byte(0x8E).u32(4).magic().get(), &answer);
    if (result != Done)
        return result;
    // An answer carries the request's command plus one: 0x8E is answered by 0x8F, 0x80 by 0x81 and
    // 0x86 by 0x87.
    if (answer[0] != 0x8F) {
        Console::line("Receive current version response failed ");
        return SendFailed;
    }
    Console::line("Receive current version response successfully");

    result = exchange({10, "send selecting side cmd failed", "Receive side selection response failed "},
                      Payload().byte(0x90).u32(1).byte(0x11).get(), &answer);
    if (result != Done)
        return result;
    Console::line(answer[5] == 1 ? "Receive side selection response successfully"
                                 : "Receive side selection response failed ");

    for (const FirmwareImage &image : container.images) {
        const uint8_t *bytes = container.bytes(image);
        result = exchange({19, "send start OTA cmd failed ", "Receive start OTA response failed "},
                          Payload()
                              .byte(image.id())
                              .byte(0x80)
                              .u32(12)
                              .magic()
                              .u32(image.length)
                              .u32(Crypto::crc32(bytes, image.length))
                              .get(),
                          &answer);
        if (result != Done)
            return result;
        if (answer[0] != 0x81) {
            Console::line("Receive start OTA response failed ");
            return NoAnswer;
        }
        // Little-endian, so bytes 00 02 print as 512. The value is only shown; data packets keep
        // the size kDataPacket.
        Console::print("Received MTU: %u\n", unsigned(answer[13] | answer[14] << 8));

        result = exchange({10, "send start OTA cmd failed", "Receive configure command response failed "},
                          SendConfigureCommand(container, image), &answer);
        if (result != Done)
            return result;
        printSix("parsing data: ", answer);
        if (answer[0] != 0x87 || answer[5] != 1) {
            Console::line("Receive configure command response failed ");
            return NoAnswer;
        }

        // Either failure code of the data phase becomes -2 here, even when the chip refused a
        // segment.
        if (SendImageSegments(container, image, progress, playingInterval) != Done) {
            Console::line("send  OTA data failed");
            return SendFailed;
        }

        // This request carries no CRC; the one for the whole image went out with the start
        // request.
        result = exchange({10, "send the whole image crc check failed",
                           "Received the whole image CRC check result response failed "},
                          Payload().byte(image.id()).byte(0x88).u32(0).get(), &answer);
        if (result != Done)
            return result;
        printSix("", answer);
        if (answer[5] != 1) {
            Console::line("Received the whole image CRC check result response failed ");
            return NoAnswer;
        }
    }

    // A single image is confirmed under its own id; with several, one request with 0xFF stands for
    // them together.
    const uint8_t confirmId = container.images.size() == 1 ? container.images.front().id() : 0xFF;
    result = exchange({10, "confirm image overwriting failed", "Received Image overwriting confirmation response failed "},
                      Payload().byte(confirmId).byte(0x92).u32(4).magic().get(), &answer);
    if (result != Done)
        return result;
    printSix("", answer);
    if (answer[5] != 1) {
        Console::line("Received Image overwriting confirmation response failed ");
        return NoAnswer;
    }
    Console::print("send OTA cmd successfully \n");
    return Done;
}

} // namespace hidflash
