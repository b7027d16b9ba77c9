/*
 * Runs AES-128-ECB through OpenSSL, with one helper for both directions so that they share the key
 * check, the buffer size and the error handling. A key is first made from the built-in prefix and
 * a suffix, then passed in with the data. Failures come back as an empty value, not as an
 * exception.
 */
#include "support/cloud/CloudCipher.h"

#include <openssl/evp.h>

#include <memory>

namespace {

using Context = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<QByteArray> crypt(int encrypt, const QByteArray &key, const QByteArray &in)
{
    // The empty key that key() gives for short input ends here too, so encrypt then returns no
    // bytes and decrypt an empty optional.
    if (key.size() != 16)
        return std::nullopt;
    Context context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context
        || EVP_CipherInit_ex(context.get(), EVP_aes_128_ecb(), nullptr,
                             reinterpret_cast<const unsigned char *>(key.constData()), nullptr, encrypt)
               != 1)
        return std::nullopt;
    // Padding adds 1 to 16 bytes, which the spare 32 cover: 16 plain bytes give n = 16 and tail =
    // 16, so 48 bytes are cut to 32.
    QByteArray out(in.size() + 32, '\0');
    int n = 0;
    int tail = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_CipherUpdate(context.get(), o, &n, reinterpret_cast<const unsigned char *>(in.constData()), in.size()) != 1
        || EVP_CipherFinal_ex(context.get(), o + n, &tail) != 1)
        return std::nullopt;
    out.resize(n + tail);
    return out;
}

} // namespace

QByteArray CloudCipher::keyPrefix()
{
    return QByteArray::fromHex(NERBO_TESTCLOUD_KEY_PREFIX_HEX);
}

QByteArray CloudCipher::key(const QString &suffix)
{
    const QByteArray text = keyPrefix() + suffix.toLatin1();
    return text.size() < 16 ? QByteArray() : text.left(16);
}

QByteArray CloudCipher::encrypt(const QByteArray &key, const QByteArray &plain)
{
    return crypt(1, key, plain).value_or(QByteArray());
}

std::optional<QByteArray> CloudCipher::decrypt(const QByteArray &key, const QByteArray &cipher)
{
    return crypt(0, key, cipher);
}
