#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

// How an object PUT is addressed and signed, in the common header-signed object-store
// style: the one place a deployment adapts to the store it talks to.
//
// URL: an endpoint without a scheme means https; the object sits at
// "<scheme>://<bucket>.<host>[:port]/<key>", or at "<scheme>://<host>[:port]/<bucket>/<key>"
// when the host is an IP address. Signature: the Base64 HMAC-SHA1, keyed with the secret, of
//   method \n Content-MD5 \n Content-Type \n Date \n signed headers "/<bucket>/<key>"
// where the signed headers are every header of the store's prefix, names in lower case,
// sorted, each as "name:value\n". The Authorization header is "OSS <key id>:<signature>".
class OssSigner
{
public:
    static constexpr const char *HeaderPrefix = "x-oss-";
    static constexpr const char *TokenHeader = "x-oss-security-token";
    static constexpr const char *AuthorizationScheme = "OSS";

    // The object's URL; invalid when the endpoint, bucket or key cannot make one.
    static QUrl objectUrl(const QString &endpoint, const QString &bucket, const QString &objectKey);
    // "/<bucket>/<key>".
    static QByteArray canonicalResource(const QString &bucket, const QString &objectKey);
    // headers: the store's own headers, any case; others are ignored.
    static QByteArray stringToSign(const QByteArray &method, const QByteArray &contentMd5,
                                   const QByteArray &contentType, const QByteArray &date,
                                   const QMap<QByteArray, QByteArray> &headers, const QByteArray &resource);
    // Base64 of HMAC-SHA1(secret, text); empty when the digest cannot be made.
    static QByteArray signature(const QByteArray &secret, const QByteArray &text);
    static QByteArray authorization(const QString &keyId, const QByteArray &signature);
    // The Date header's form: "Tue, 15 Dec 2026 10:20:00 GMT".
    static QByteArray httpDate(const QDateTime &utc);

    OssSigner() = delete;
};
