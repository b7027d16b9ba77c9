/*
 * Seals a payload into a self-contained block for a secp256k1 public key, and opens such a block
 * with the matching private scalar. Sealing makes a fresh key pair, runs ECDH against the
 * recipient, turns the secret into an AES key and encrypts with the header as authenticated data.
 * Opening checks magic, version and length, derives the same key from the scalar and the point in
 * the header, and hands out the payload once the tag matches. Both directions go through blockKey,
 * so changing its inputs makes existing blocks unreadable. No state is kept between calls.
 */
#include "platform/log/LogCipher.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <memory>

namespace xlog {

namespace {

// An array of four chars without a terminating zero, so sizeof gives exactly the 4 bytes that
// magic() returns.
constexpr char kBlockMagic[4] = {'V', 'X', 'L', 'B'};
constexpr char kCurve[] = "secp256k1";
constexpr char kInfo[] = "vorx log block v1";
constexpr int kVersion = 1;
constexpr int kPointSize = 65;
constexpr int kNonceSize = 12;
constexpr int kKeySize = 32;
// Each offset builds on the one before: the point at 5, the nonce at 5 + 65 = 70, the length at 70
// + 12 = 82, and 82 + 4 = 86 ends the header. The assertion stops the build when a field changes
// size and kHeaderSize does not follow.
constexpr int kPointOffset = 5;
constexpr int kNonceOffset = kPointOffset + kPointSize;
constexpr int kLengthOffset = kNonceOffset + kNonceSize;
static_assert(kLengthOffset + 4 == LogCipher::kHeaderSize, "header layout");

struct PkeyFree { void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); } };
struct PkeyCtxFree { void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); } };
struct CipherCtxFree { void operator()(EVP_CIPHER_CTX *p) const { EVP_CIPHER_CTX_free(p); } };
struct KdfFree { void operator()(EVP_KDF *p) const { EVP_KDF_free(p); } };
struct KdfCtxFree { void operator()(EVP_KDF_CTX *p) const { EVP_KDF_CTX_free(p); } };
// BN_clear_free wipes the number before freeing it, since the BIGNUMs held here are private
// scalars.
struct BnFree { void operator()(BIGNUM *p) const { BN_clear_free(p); } };
struct ParamBldFree { void operator()(OSSL_PARAM_BLD *p) const { OSSL_PARAM_BLD_free(p); } };
struct ParamFree { void operator()(OSSL_PARAM *p) const { OSSL_PARAM_free(p); } };
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

const unsigned char *bytes(const QByteArray &a)
{
    return reinterpret_cast<const unsigned char *>(a.constData());
}

// data() detaches a shared array first, so writing through this pointer does not change other
// copies of it.
unsigned char *bytes(QByteArray &a)
{
    return reinterpret_cast<unsigned char *>(a.data());
}

// QByteArray::fromHex skips characters that are not hex digits instead of failing, so the length
// and every digit are checked before it is called.
bool isHex(const QByteArray &text, int digits)
{
    if (text.size() != digits)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

Pkey keyFromData(OSSL_PARAM *params, int selection)
{
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY *key = nullptr;
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1
        || EVP_PKEY_fromdata(ctx.get(), &key, selection, params) != 1)
        return nullptr;
    return Pkey(key);
}

// Builds a key from a 65-byte point and has OpenSSL check it. Null for a wrong size or a point
// that fails the check, so callers can use this both to validate and to load.
Pkey publicKey(const QByteArray &point)
{
    if (point.size() != kPointSize)
        return nullptr;
    // OSSL_PARAM takes a non-const pointer and does not copy the bytes, so this copy has to live
    // until keyFromData returns.
    QByteArray copy = point;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char *>(kCurve), 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, copy.data(), size_t(copy.size())),
        OSSL_PARAM_construct_end()};
    Pkey key = keyFromData(params, EVP_PKEY_PUBLIC_KEY);
    if (!key)
        return nullptr;
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!check || EVP_PKEY_public_check(check.get()) != 1)
        return nullptr;
    return key;
}

// Builds a key from the 32-byte big-endian scalar, refusing zero. Only the curve and the scalar go
// in, without the public point: ECDH needs no more from its own side.
Pkey privateKey(const QByteArray &scalar)
{
    if (scalar.size() != kKeySize)
        return nullptr;
    std::unique_ptr<BIGNUM, BnFree> bn(BN_bin2bn(bytes(scalar), scalar.size(), nullptr));
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
    if (!bn || !bld || BN_is_zero(bn.get())
        || OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurve, 0) != 1
        || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, bn.get()) != 1)
        return nullptr;
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
    if (!params)
        return nullptr;
    return keyFromData(params.get(), EVP_PKEY_KEYPAIR);
}

// The key's public point, or empty unless it comes out as 65 bytes starting with 0x04, the mark of
// the uncompressed form that the header layout has room for.
QByteArray pointOf(EVP_PKEY *key)
{
    QByteArray point(kPointSize, Qt::Uninitialized);
    size_t length = 0;
    if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, bytes(point), size_t(point.size()), &length) != 1
        || length != size_t(kPointSize) || point.at(0) != 0x04)
        return {};
    return point;
}

// The AES key both sides derive from the ECDH secret and the ephemeral point.
QByteArray blockKey(EVP_PKEY *own, EVP_PKEY *peer, const QByteArray &ephemeralPoint)
{
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr));
    size_t length = 0;
    // The first derive call, with a null buffer, only asks for the room the secret needs; the
    // second one fills it and sets the real length.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer) != 1
        || EVP_PKEY_derive(ctx.get(), nullptr, &length) != 1)
        return {};
    QByteArray secret(int(length), Qt::Uninitialized);
    if (EVP_PKEY_derive(ctx.get(), bytes(secret), &length) != 1)
        return {};
    secret.resize(int(length));

    std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> kctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!kctx)
        return {};
    // The salt is the ephemeral point on both sides: seal passes the point it has just made, open
    // the one it reads from the header. One differing byte gives another key, and the tag then
    // fails.
    QByteArray salt = ephemeralPoint;
    QByteArray info(kInfo);
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char *>("SHA256"), 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, secret.data(), size_t(secret.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), size_t(salt.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), size_t(info.size())),
        OSSL_PARAM_construct_end()};
    QByteArray key(kKeySize, Qt::Uninitialized);
    const bool ok = EVP_KDF_derive(kctx.get(), bytes(key), size_t(key.size()), params) == 1;
    secret.fill('\0');
    return ok ? key : QByteArray();
}

// Lowest byte first, whatever the machine's byte order: 300 (0x012c) is written as 2c 01 00 00.
void putLength(QByteArray &out, quint32 n)
{
    for (int i = 0; i < 4; ++i)
        out += char((n >> (8 * i)) & 0xff);
}

quint32 getLength(const char *p)
{
    quint32 n = 0;
    // The cast to unsigned char matters where char is signed: a byte of 0xff would otherwise widen
    // to 0xffffffff and set every higher bit.
    for (int i = 0; i < 4; ++i)
        n |= quint32(static_cast<unsigned char>(p[i])) << (8 * i);
    return n;
}

} // namespace

QByteArray LogCipher::magic()
{
    return QByteArray::fromRawData(kBlockMagic, sizeof kBlockMagic);
}

QByteArray LogCipher::publicKeyFromHex(const QByteArray &hex)
{
    if (!isHex(hex, 128))
        return {};
    // 128 digits decode to 64 bytes, and the 0x04 in front makes the 65 that publicKey expects.
    const QByteArray point = char(0x04) + QByteArray::fromHex(hex);
    return publicKey(point) ? point : QByteArray();
}

QByteArray LogCipher::privateKeyFromHex(const QByteArray &hex)
{
    if (!isHex(hex, 64))
        return {};
    const QByteArray scalar = QByteArray::fromHex(hex);
    return privateKey(scalar) ? scalar : QByteArray();
}

bool LogCipher::generateKeyPair(QByteArray *privateHex, QByteArray *publicHex)
{
    Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kCurve));
    if (!key)
        return false;
    BIGNUM *raw = nullptr;
    if (EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &raw) != 1)
        return false;
    // EVP_PKEY_get_bn_param allocated the number, so it is owned and wiped here.
    std::unique_ptr<BIGNUM, BnFree> bn(raw);
    QByteArray scalar(kKeySize, Qt::Uninitialized);
    const QByteArray point = pointOf(key.get());
    // Pads with leading zeros to 32 bytes, so a small scalar still gives the 64 digits
    // privateKeyFromHex asks for.
    if (point.isEmpty() || BN_bn2binpad(bn.get(), bytes(scalar), scalar.size()) != kKeySize)
        return false;
    *privateHex = scalar.toHex();
    *publicHex = point.mid(1).toHex();
    scalar.fill('\0');
    return true;
}

QByteArray LogCipher::seal(const QByteArray &recipientPoint, const QByteArray &payload)
{
    if (payload.size() > kMaxPayload)
        return {};
    Pkey recipient = publicKey(recipientPoint);
    Pkey ephemeral(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kCurve));
    if (!recipient || !ephemeral)
        return {};
    const QByteArray point = pointOf(ephemeral.get());
    if (point.isEmpty())
        return {};
    QByteArray key = blockKey(ephemeral.get(), recipient.get(), point);
    QByteArray nonce(kNonceSize, Qt::Uninitialized);
    if (key.isEmpty() || RAND_bytes(bytes(nonce), nonce.size()) != 1)
        return {};

    // The header has to be complete before encryption starts, because its 86 bytes are read back
    // from the block as additional data. A payload of 100 bytes gives a block of 86 + 100 + 16 =
    // 202.
    QByteArray block;
    block.reserve(kHeaderSize + payload.size() + kTagSize);
    block += magic();
    block += char(kVersion);
    block += point;
    block += nonce;
    putLength(block, quint32(payload.size()));
    block.resize(kHeaderSize + payload.size() + kTagSize);

    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    unsigned char *out = bytes(block);
    int n = 0;
    int tail = 0;
    // The update with a null output feeds the header as additional data; the next one overwrites n
    // with the ciphertext length. The 12-byte nonce is the GCM default, so no call sets its
    // length.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) == 1
                    && EVP_EncryptUpdate(ctx.get(), nullptr, &n, out, kHeaderSize) == 1
                    && EVP_EncryptUpdate(ctx.get(), out + kHeaderSize, &n, bytes(payload), payload.size()) == 1
                    && EVP_EncryptFinal_ex(ctx.get(), out + kHeaderSize + n, &tail) == 1
                    && n + tail == payload.size()
                    && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                                           out + kHeaderSize + payload.size()) == 1;
    key.fill('\0');
    return ok ? block : QByteArray();
}

LogCipher::OpenResult LogCipher::open(const QByteArray &privateScalar, const char *data, qint64 size,
                                      QByteArray *payload, qint64 *blockSize)
{
    // Fewer than 4 bytes cannot be told from the start of a block and count as Incomplete; from 4
    // on, a wrong magic is already Invalid.
    if (size < kHeaderSize)
        return size >= 4 && QByteArray::fromRawData(data, 4) != magic() ? OpenResult::Invalid
                                                                         : OpenResult::Incomplete;
    if (QByteArray::fromRawData(data, 4) != magic() || data[4] != char(kVersion))
        return OpenResult::Invalid;
    const quint32 length = getLength(data + kLengthOffset);
    // The length has not been authenticated yet. Bounding it here keeps the allocation below
    // limited and the casts to int in range.
    if (length > quint32(kMaxPayload))
        return OpenResult::Invalid;
    const qint64 total = qint64(kHeaderSize) + length + kTagSize;
    if (size < total)
        return OpenResult::Incomplete;

    const QByteArray point(data + kPointOffset, kPointSize);
    Pkey own = privateKey(privateScalar);
    Pkey peer = publicKey(point);
    if (!own || !peer)
        return OpenResult::Invalid;
    QByteArray key = blockKey(own.get(), peer.get(), point);
    if (key.isEmpty())
        return OpenResult::Invalid;

    // Decrypted bytes stay in this local array until the final step has checked the tag; on
    // failure neither payload nor blockSize is touched.
    QByteArray plain(int(length), Qt::Uninitialized);
    QByteArray tag(data + kHeaderSize + length, kTagSize);
    const auto *in = reinterpret_cast<const unsigned char *>(data);
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    int tail = 0;
    // The tag must be set before EVP_DecryptFinal_ex, which compares it and fails if the header,
    // the ciphertext or the key differs.
    const bool ok = ctx
                    && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key),
                                          in + kNonceOffset) == 1
                    && EVP_DecryptUpdate(ctx.get(), nullptr, &n, in, kHeaderSize) == 1
                    && EVP_DecryptUpdate(ctx.get(), bytes(plain), &n, in + kHeaderSize, int(length)) == 1
                    && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1
                    && EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + n, &tail) == 1;
    key.fill('\0');
    if (!ok)
        return OpenResult::Invalid;
    *payload = plain;
    *blockSize = total;
    return OpenResult::Ok;
}

} // namespace xlog
