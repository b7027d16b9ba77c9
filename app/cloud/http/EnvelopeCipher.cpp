/*
 * Runs AES-128-ECB through OpenSSL's EVP interface. encrypt and decrypt share run(), which reports
 * a failure as an empty optional, and the Base64 variants wrap those two. OpenSSL adds the padding
 * on encryption; on decryption its padding is off and decrypt strips it instead, so irregular
 * padding does not fail the call.
 */
#include "EnvelopeCipher.h"

#include <openssl/evp.h>

#include <memory>

namespace {

// Lets the unique_ptr release the context on every return path of run().
struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Runs AES-128-ECB over input in one pass; padding on encryption only.
std::optional<QByteArray> run(bool encrypt, const QByteArray &key, const QByteArray &input)
{
    // OpenSSL gets only a pointer and reads 16 bytes from it, so a shorter key must be stopped
    // here.
    if (key.size() != EnvelopeCipher::kBlockSize)
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        return std::nullopt;
    const auto *keyBytes = reinterpret_cast<const unsigned char *>(key.constData());
    if (EVP_CipherInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, keyBytes, nullptr, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(context.get(), encrypt ? 1 : 0);

    // Padding adds at most one block: 5 bytes of input give 16 and 16 give 32. The buffer is cut
    // to the written length at the end.
    QByteArray output(input.size() + EnvelopeCipher::kBlockSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    int written = 0;
    // Empty input skips the update, yet on encryption the final call still writes one whole block
    // of padding.
    if (!input.isEmpty()
        && EVP_CipherUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char *>(input.constData()),
                            input.size())
               != 1)
        return std::nullopt;
    int last = 0;
    if (EVP_CipherFinal_ex(context.get(), out + written, &last) != 1)
        return std::nullopt;
    output.resize(written + last);
    return output;
}

} // namespace

std::optional<QByteArray> EnvelopeCipher::encrypt(const QByteArray &key, const QByteArray &plain)
{
    return run(true, key, plain);
}

std::optional<QByteArray> EnvelopeCipher::decrypt(const QByteArray &key, const QByteArray &cipher)
{
    if (cipher.size() % kBlockSize != 0)
        return std::nullopt;
    std::optional<QByteArray> plain = run(false, key, cipher);
    if (!plain || plain->isEmpty())
        return plain;
    // Read as signed, a last byte of 0xF0 becomes -16 and removes nothing. A 16-byte text ending
    // in 4 keeps its first 12 bytes.
    const int pad = static_cast<signed char>(plain->at(plain->size() - 1));
    if (pad >= 1 && pad <= plain->size())
        plain->chop(pad);
    return plain;
}

std::optional<QByteArray> EnvelopeCipher::encryptToBase64(const QByteArray &key, const QByteArray &plain)
{
    std::optional<QByteArray> cipher = encrypt(key, plain);
    if (!cipher)
        return std::nullopt;
    return cipher->toBase64();
}

std::optional<QByteArray> EnvelopeCipher::decryptBase64(const QByteArray &key, const QByteArray &base64)
{
    return decrypt(key, QByteArray::fromBase64(base64));
}
