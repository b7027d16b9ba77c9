#pragma once

#include <QByteArray>

#include <optional>

// AES-128 in ECB mode with PKCS#7 padding, the cipher of the request envelope and of
// encrypted replies.
class EnvelopeCipher
{
public:
    // The cipher text of plain, padded with PKCS#7 (1 to 16 bytes). Empty optional when the
    // key is not 16 bytes or the cipher fails.
    static std::optional<QByteArray> encrypt(const QByteArray &key, const QByteArray &plain);

    // The plain text of whole 16-byte blocks. The padding is removed leniently: the last byte,
    // read as a signed byte n, is dropped together with the n-1 bytes before it when
    // 1 <= n <= length; otherwise every byte is kept. Empty input gives empty output. Empty
    // optional when the key is not 16 bytes or the input is not a whole number of blocks.
    static std::optional<QByteArray> decrypt(const QByteArray &key, const QByteArray &cipher);

    // Base64 (standard alphabet, "=" padding, no line breaks) of the encrypted plain text.
    static std::optional<QByteArray> encryptToBase64(const QByteArray &key, const QByteArray &plain);
    // Decrypts the Base64 text (characters outside the alphabet are skipped).
    static std::optional<QByteArray> decryptBase64(const QByteArray &key, const QByteArray &base64);

    static constexpr int kBlockSize = 16;

    EnvelopeCipher() = delete;
};
