#pragma once

#include <QByteArray>

// The key pair the tests encrypt log files to. Never used by a real build.
namespace logtestkey {

inline QByteArray privateHex()
{
    return QByteArrayLiteral("13de0d514df66b317ad84047636e12199f5ff68c6d85f10480f017aea79165b4");
}

inline QByteArray publicHex()
{
    return QByteArrayLiteral("5e148bf22dd32e9142b12befdf14277e2eacef57fa6f228258038f6bae2f146a"
                             "b89756d0c24c44ef145aafc2a591c666e5380a028f487703b3cc52dcdc507c4e");
}

// A different pair: its private key must not read the files of the one above.
inline QByteArray otherPrivateHex()
{
    return QByteArrayLiteral("803ab6fc41ca90688935fb721c16f3d6816d7c1989b64f2f6e5326fd267dd483");
}

} // namespace logtestkey
