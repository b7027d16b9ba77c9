/*
 * Runs a challenge-response exchange over the plaintext transport and, once the device's answer
 * string matches, leaves a session key in the shared FlasherState. HandShakeDevice sends a
 * challenge, mixes it with the nonce that comes back and sends the SHA-256 of the mix as
 * confirmation; half of that same digest becomes the key. Replies pass through receive and parse,
 * which bound the payload before its fields are read. State-change messages may come before the
 * final answer and set the extra delay. A failing step ends the run with 0 before the key is
 * touched.
 */
#include "Handshake.h"

#include "Clock.h"
#include "Console.h"
#include "Crypto.h"
#include "FlasherState.h"
#include "PacketTransport.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#ifndef HIDFLASH_CHIP_ANSWER
#error "HIDFLASH_CHIP_ANSWER (the chip's answer string, a build setting) is not defined"
#endif

namespace hidflash {
namespace {

constexpr char kName[] = "HandShakeDevice";
constexpr uint16_t kConnInitiate = 0x1001;
constexpr uint16_t kConnInitiateRespond = 0x1002;
constexpr uint16_t kConnConfirm = 0x1003;
constexpr uint16_t kConnConfirmRespond = 0x1000;
// First payload byte that marks a confirm respond as a state change instead of the final answer.
constexpr uint8_t kStateChange = 0x7F;
// Smallest state change that still holds the four delay bytes at offsets 5 to 8.
constexpr size_t kStateChangePayload = 9;
constexpr int kPauseBeforeAnswerMs = 100;

// The answer that shows the chip genuine: a build setting, compared without terminator.
constexpr char kAnswer[] = HIDFLASH_CHIP_ANSWER;
constexpr size_t kAnswerLength = sizeof kAnswer - 1;
static_assert(kAnswerLength == 15, "the chip's answer string has 15 characters");

std::mutex g_fixedLock; // guards g_fixedChallenge
std::vector<uint8_t> g_fixedChallenge;

// Reads two bytes, low byte first: 02 10 gives 0x1002. The caller must make sure both bytes exist.
uint16_t le16(const uint8_t *at)
{
    return uint16_t(at[0] | at[1] << 8);
}

// A received message: type and the payload as far as both its length field and the body
// reach; false when the body is shorter than the header or than the length field says.
struct Message
{
    uint16_t type = 0;
    std::vector<uint8_t> payload;
};

// Splits a body into a four-byte header (type, then payload length, both low byte first) and its
// payload. Bytes beyond the declared length are dropped.
bool parse(const uint8_t *body, size_t length, Message *message)
{
    if (length < 4)
        return false;
    message->type = le16(body);
    const size_t declared = le16(body + 2);
    // The subtraction cannot wrap, because bodies under four bytes have already been refused. A
    // 10-byte body may declare up to 6 payload bytes; 7 is refused.
    if (declared > length - 4)
        return false;
    message->payload.assign(body + 4, body + 4 + declared);
    return true;
}

// Reads one package and parses it. The failure text is used as a print format and must hold
// exactly one %s, which takes kName. A length of 0 counts as a failed read.
bool receive(const char *failure, Message *message)
{
    uint8_t body[kMaxBody];
    const size_t length = Recv_One_Package_Plaintext(body);
    if (length == 0) {
        Console::print(failure, kName);
        return false;
    }
    if (!parse(body, length, message)) {
        Console::print("%s/Error: received message shorter than its length field\n", kName);
        return false;
    }
    return true;
}

std::string hex(const std::vector<uint8_t> &bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

} // namespace

// Returns the fixed challenge if one is set, whatever its length, so the caller checks the size.
// An empty result means that the random source failed.
std::vector<uint8_t> drawChallenge()
{
    {
        std::lock_guard<std::mutex> lock(g_fixedLock);
        if (!g_fixedChallenge.empty())
            return g_fixedChallenge;
    }
    std::vector<uint8_t> challenge;
    // Refused bytes can leave a round of 32 short of the 18 needed, so the loop draws again until
    // the challenge is full.
    while (challenge.size() < kChallengeLength) {
        uint8_t pool[32];
        const ssize_t got = getrandom(pool, sizeof pool, 0);
        // A signal that interrupts getrandom is no failure; the draw is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            Console::print("%s/Error: no random bytes: %s\n", kName, std::strerror(errno));
            return std::vector<uint8_t>();
        }
        // 255 is refused rather than folded, so that 0 to 254 stay equally likely.
        for (ssize_t i = 0; i < got && challenge.size() < kChallengeLength; ++i) {
            if (pool[i] != 255)
                challenge.push_back(pool[i]);
        }
    }
    return challenge;
}

void setChallengeForTesting(const std::vector<uint8_t> &challenge)
{
    std::lock_guard<std::mutex> lock(g_fixedLock);
    g_fixedChallenge = challenge;
}

// Combines the two inputs byte by byte with an operation that cycles through six kinds by
// position. Both sides must compute the same bytes, as the digest sent as confirmation is taken
// over this result.
std::vector<uint8_t> mixChallenge(const std::vector<uint8_t> &challenge, const std::vector<uint8_t> &nonce)
{
    const size_t length = std::max(challenge.size(), nonce.size());
    std::vector<uint8_t> mix(length);
    for (size_t i = 0; i < length; ++i) {
        const unsigned c = i < challenge.size() ? challenge[i] : 0;
        const unsigned d = i < nonce.size() ? nonce[i] : 0;
        unsigned value = 0;
        switch (i % 6) {
        case 0: value = c + d; break;
        case 1: value = c * d; break;
        case 2: value = c & d; break;
        case 3: value = c | d; break;
        case 4: value = c ^ d; break;
        default: value = c * c + d * d; break;
        }
        // Only the low eight bits are kept. At position 1, 200 * 2 = 400 becomes 144; at position
        // 5, 10 and 20 give 100 + 400 = 500, which becomes 244.
        mix[i] = uint8_t(value);
    }
    return mix;
}

int HandShakeDevice()
{
    FlasherState &s = state();
    const std::vector<uint8_t> challenge = drawChallenge();
    // Also catches a fixed test challenge of another length, which would not fit the 23-byte
    // message built below.
    if (challenge.size() != kChallengeLength)
        return 0;

    uint8_t initiate[4 + 1 + kChallengeLength];
    initiate[0] = uint8_t(kConnInitiate);
    initiate[1] = uint8_t(kConnInitiate >> 8);
    // The payload is the count byte plus 18 challenge bytes, so the length field is 19 and its
    // high byte is 0.
    initiate[2] = uint8_t(1 + kChallengeLength);
    initiate[3] = 0;
    initiate[4] = uint8_t(kChallengeLength);
    std::copy(challenge.begin(), challenge.end(), initiate + 5);
    if (!Send_Data_Plaintext(initiate, sizeof initiate)) {
        Console::print("%s/Dongle write CONN_INITIATE operation failed\n", kName);
        return 0;
    }

    sleepMilliseconds(kPauseBeforeAnswerMs);
    Message message;
    if (!receive("%s/Dongle read operation failed\n", &message))
        return 0;
    if (message.type != kConnInitiateRespond) {
        Console::print("%s/Error:received CONN_INITIATE respond %d\n", kName, message.type);
        return 0;
    }
    // The first payload byte counts the nonce bytes after it. Testing for an empty payload first
    // keeps the read of that byte and the subtraction valid: a payload of 17 bytes allows a count
    // of up to 16.
    if (message.payload.empty() || size_t(message.payload[0]) > message.payload.size() - 1) {
        Console::print("%s/Error: nonce length exceeds the CONN_INITIATE respond\n", kName);
        return 0;
    }
    const std::vector<uint8_t> nonce(message.payload.begin() + 1, message.payload.begin() + 1 + message.payload[0]);

    const std::vector<uint8_t> mix = mixChallenge(challenge, nonce);
    const Crypto::Digest digest = Crypto::sha256(mix.data(), mix.size());

    uint8_t confirm[4 + 1 + 32];
    confirm[0] = uint8_t(kConnConfirm);
    confirm[1] = uint8_t(kConnConfirm >> 8);
    confirm[2] = 33;
    confirm[3] = 0;
    confirm[4] = 32;
    std::copy(digest.begin(), digest.end(), confirm + 5);
    if (!Send_Data_Plaintext(confirm, sizeof confirm)) {
        Console::print("%s/Error: Dongle write CONN_CONFIRM failed\n", kName);
        return 0;
    }

    static const char kConfirmFailed[] = "%s/Dongle read OP_TOTA_CONN_COMFIRM operation failed\n";
    sleepMilliseconds(kPauseBeforeAnswerMs);
    if (!receive(kConfirmFailed, &message))
        return 0;
    // Reads on past state changes until another confirm respond arrives. The type is checked again
    // on each pass, since every further message replaces the previous one.
    for (int changes = 0;; ++changes) {
        if (message.type != kConnConfirmRespond) {
            Console::print("%s/Error:received CONN_COMFIRM respond %d\n", kName, message.type);
            return 0;
        }
        if (message.payload.empty() || message.payload[0] != kStateChange)
            break;
        // Bounds the loop: eight state changes are accepted and a ninth ends the handshake, so a
        // device that keeps sending them cannot hold the caller here.
        if (changes == kMaxStateChanges) {
            Console::print("%s/Error: more than %d state changes\n", kName, kMaxStateChanges);
            return 0;
        }
        if (message.payload.size() < kStateChangePayload) {
            Console::print("%s/Error: state change of %d bytes\n", kName, int(message.payload.size()));
            return 0;
        }
        Console::print("State has changed !\n");
        const uint32_t seconds = uint32_t(message.payload[5]) | uint32_t(message.payload[6]) << 8
                                 | uint32_t(message.payload[7]) << 16 | uint32_t(message.payload[8]) << 24;
        // Caps the wait that the device can ask for. Bytes 2C 01 00 00 read as 300 seconds and are
        // stored as 5.0, while 02 00 00 00 is stored as 2.0.
        const double delay = std::min(double(seconds), kMaxStateChangeDelay);
        s.extraDelay.store(delay);
        Console::print("Interval size: %f\n", delay);
        if (!receive(kConfirmFailed, &message))
            return 0;
    }

    // The size test must come first, because memcmp reads 15 bytes. Payload bytes after the answer
    // are ignored.
    if (message.payload.size() < kAnswerLength || std::memcmp(message.payload.data(), kAnswer, kAnswerLength) != 0) {
        // The received bytes in hex: the expected answer is never printed.
        Console::print("%s/Error:received OP_TOTA_STRING respond %s\n", kName, hex(message.payload).c_str());
        return 0;
    }

    // Takes digest bytes 0, 2, 4 and so on up to 30 as the 16 key bytes. The flag is set after the
    // copy, so it never announces a half-written key.
    for (size_t i = 0; i < 16; ++i)
        s.sessionKey[i] = digest[2 * i];
    s.haveSessionKey = true;
    Console::print("%s/handshake between PC Chip succeed\n", kName);
    return 1;
}

} // namespace hidflash
