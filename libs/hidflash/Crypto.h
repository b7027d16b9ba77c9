#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace hidflash {

// The chip protocol's primitives: AES-128-CBC without padding from a fixed vector that
// restarts for every packet, SHA-256 and the IEEE CRC-32 (zlib's).
namespace Crypto {

using Key = std::array<uint8_t, 16>;
using Digest = std::array<uint8_t, 32>;

// count must be a multiple of 16; false when the cipher fails.
bool encrypt(const Key &key, const uint8_t *in, size_t count, uint8_t *out);
bool decrypt(const Key &key, const uint8_t *in, size_t count, uint8_t *out);
Digest sha256(const uint8_t *bytes, size_t count);
uint32_t crc32(const uint8_t *bytes, size_t count);

} // namespace Crypto
} // namespace hidflash
