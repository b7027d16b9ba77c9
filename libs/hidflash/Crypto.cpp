/*
 * Wraps OpenSSL and zlib behind plain buffer functions that keep no state between calls. Both
 * cipher directions go through run(), which sets up a new context each time, so every call starts
 * its chaining again from kVector.
 */
#include "Crypto.h"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <climits>
#include <memory>

namespace hidflash {
namespace Crypto {
namespace {

const uint8_t kVector[16] = {0x6d, 0x2b, 0x9e, 0x4f, 0x1a, 0x7c, 0x3e, 0x8b,
                             0x5d, 0x0f, 0x2a, 0x6c, 0x9e, 0x1b, 0x4d, 0x7f};

bool run(bool encrypting, const Key &key, const uint8_t *in, size_t count, uint8_t *out)
{
    // With padding off, only whole blocks can be processed: 32 bytes pass, 40 are refused. OpenSSL
    // takes the length as an int, hence the upper limit.
    if (count % 16 != 0 || count > size_t(INT_MAX))
        return false;
    if (count == 0)
        return true;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    if (!context
        || EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.data(), kVector, encrypting ? 1 : 0) != 1
        || EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1)
        return false;
    int written = 0;
    int last = 0;
    if (EVP_CipherUpdate(context.get(), out, &written, in, int(count)) != 1
        || EVP_CipherFinal_ex(context.get(), out + written, &last) != 1)
        return false;
    return size_t(written + last) == count;
}

} // namespace

bool encrypt(const Key &key, const uint8_t *in, size_t count, uint8_t *out)
{
    return run(true, key, in, count, out);
}

bool decrypt(const Key &key, const uint8_t *in, size_t count, uint8_t *out)
{
    return run(false, key, in, count, out);
}

Digest sha256(const uint8_t *bytes, size_t count)
{
    Digest digest{};
    unsigned int length = 0;
    EVP_Digest(bytes, count, digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

uint32_t crc32(const uint8_t *bytes, size_t count)
{
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (count > 0) {
        // zlib's length type can be narrower than size_t, so long input goes in pieces of at most
        // 1 GiB, each continuing the running value. No bytes at all give 0.
        const uInt chunk = count > 0x40000000u ? 0x40000000u : uInt(count);
        crc = ::crc32(crc, bytes, chunk);
        bytes += chunk;
        count -= chunk;
    }
    return uint32_t(crc);
}

} // namespace Crypto
} // namespace hidflash
