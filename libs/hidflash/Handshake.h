#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hidflash {

constexpr size_t kChallengeLength = 18;
constexpr int kMaxStateChanges = 8;
constexpr double kMaxStateChangeDelay = 5.0;

// Authenticates the chip in plaintext packets and sets the session key: 1 on success,
// else 0 with the reason printed.
int HandShakeDevice();

// The mix of challenge and nonce (the bytes after their length bytes), over the longer of
// the two with the shorter one's missing bytes taken as 0.
std::vector<uint8_t> mixChallenge(const std::vector<uint8_t> &challenge, const std::vector<uint8_t> &nonce);

// 18 bytes from the system's random source, each 0 to 254.
std::vector<uint8_t> drawChallenge();

// A fixed challenge for the next handshakes (empty: random again).
void setChallengeForTesting(const std::vector<uint8_t> &challenge);

} // namespace hidflash
