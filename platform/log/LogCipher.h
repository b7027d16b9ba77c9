#pragma once

#include <QByteArray>

namespace xlog {

// Encryption of log blocks to a secp256k1 public key. Every block carries its own
// ephemeral key, so each block can be read on its own and a damaged block costs
// only its own records.
//
// Block layout (integers little endian):
//   offset  size  field
//        0     4  magic "VXLB"
//        4     1  format version, 1
//        5    65  ephemeral public key, uncompressed point 0x04 || X || Y
//       70    12  AES-GCM nonce
//       82     4  payload length n
//       86     n  payload encrypted with AES-256-GCM
//     86+n    16  GCM tag
// The 86 header bytes are the GCM additional data. The AES key is
// HKDF-SHA256(secret = ECDH(ephemeral, recipient) X coordinate,
//             salt = ephemeral public key, info = "vorx log block v1").
class LogCipher
{
public:
    // The four magic bytes, over constant data: no object of static storage to outlive.
    static QByteArray magic();
    static constexpr int kHeaderSize = 86;
    static constexpr int kTagSize = 16;
    static constexpr int kMaxPayload = 64 * 1024 * 1024;

    // 128 hex digits (X then Y) -> the uncompressed point; empty unless the point is
    // on the curve.
    static QByteArray publicKeyFromHex(const QByteArray &hex);
    // 64 hex digits -> the 32-byte private scalar; empty when malformed.
    static QByteArray privateKeyFromHex(const QByteArray &hex);
    // A new key pair as hex: 64 digits private, 128 digits public (X then Y).
    static bool generateKeyPair(QByteArray *privateHex, QByteArray *publicHex);

    // One block holding payload for the point; empty on failure.
    static QByteArray seal(const QByteArray &recipientPoint, const QByteArray &payload);

    enum class OpenResult { Ok, Incomplete, Invalid };
    // Opens the block that starts at data. On Ok, *payload is filled and *blockSize is
    // the block's length; Incomplete means data ends inside the block.
    static OpenResult open(const QByteArray &privateKey, const char *data, qint64 size,
                           QByteArray *payload, qint64 *blockSize);
};

} // namespace xlog
