#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The cloud's side of the envelope cipher, written apart from the program's: AES-128-ECB
// with strict PKCS#7, and the key rule (shared prefix + 8 characters).
class CloudCipher
{
public:
    // The envelope key prefix the program was built with.
    static QByteArray keyPrefix();
    // prefix + suffix, cut to 16 bytes; empty when shorter.
    static QByteArray key(const QString &suffix);

    static QByteArray encrypt(const QByteArray &key, const QByteArray &plain);
    // Empty optional unless the input is whole blocks with valid PKCS#7 padding.
    static std::optional<QByteArray> decrypt(const QByteArray &key, const QByteArray &cipher);

    CloudCipher() = delete;
};
