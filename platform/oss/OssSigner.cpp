/*
 * Produces the pieces of a signed object-store request: the URL, the canonical resource, the text
 * to sign, its signature and the header that carries it. Each step is a pure function of its
 * arguments. The caller must send the same date, type, MD5 and store headers that it passed for
 * signing, or the store computes a different signature.
 */
#include "platform/oss/OssSigner.h"

#include <QDateTime>
#include <QHostAddress>
#include <QLocale>

#include <openssl/evp.h>
#include <openssl/hmac.h>

QUrl OssSigner::objectUrl(const QString &endpoint, const QString &bucket, const QString &objectKey)
{
    const QString trimmed = endpoint.trimmed();
    // A slash in the bucket would move the border between bucket and key.
    if (trimmed.isEmpty() || bucket.isEmpty() || objectKey.isEmpty() || bucket.contains(QLatin1Char('/')))
        return QUrl();
    QUrl url(trimmed.contains(QLatin1String("://")) ? trimmed : QStringLiteral("https://") + trimmed,
             QUrl::StrictMode);
    // User info, a query or a fragment would end up in the object's URL, so such an endpoint is
    // turned down. A path is accepted but replaced below.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return QUrl();
    QString key = objectKey;
    while (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    if (key.isEmpty())
        return QUrl();
    // An IP address cannot take a bucket as a subdomain. Bucket b and key /a.mp3 on a named host h
    // give host b.h and path /a.mp3; on an IP address the path becomes /b/a.mp3. A port is kept
    // either way.
    if (QHostAddress().setAddress(url.host())) {
        url.setPath(QLatin1Char('/') + bucket + QLatin1Char('/') + key);
    } else {
        url.setHost(bucket + QLatin1Char('.') + url.host());
        url.setPath(QLatin1Char('/') + key);
    }
    return url.isValid() ? url : QUrl();
}

QByteArray OssSigner::canonicalResource(const QString &bucket, const QString &objectKey)
{
    QString key = objectKey;
    // Strips leading slashes just as objectUrl does, so that the signed resource and the requested
    // object agree.
    while (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    return (QLatin1Char('/') + bucket + QLatin1Char('/') + key).toUtf8();
}

QByteArray OssSigner::stringToSign(const QByteArray &method, const QByteArray &contentMd5,
                                   const QByteArray &contentType, const QByteArray &date,
                                   const QMap<QByteArray, QByteArray> &headers, const QByteArray &resource)
{
    // The map sorts by name, the order the signature needs. Names are lowered before the
    // insertion, so the order is that of the lower-case forms.
    QMap<QByteArray, QByteArray> signedHeaders;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        const QByteArray name = it.key().toLower().trimmed();
        if (name.startsWith(HeaderPrefix))
            signedHeaders.insert(name, it.value().trimmed());
    }
    QByteArray text = method + '\n' + contentMd5 + '\n' + contentType + '\n' + date + '\n';
    for (auto it = signedHeaders.cbegin(); it != signedHeaders.cend(); ++it)
        text += it.key() + ':' + it.value() + '\n';
    return text + resource;
}

QByteArray OssSigner::signature(const QByteArray &secret, const QByteArray &text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), secret.constData(), secret.size(), reinterpret_cast<const unsigned char *>(text.constData()),
              size_t(text.size()), digest, &length))
        return QByteArray();
    // A SHA-1 digest has 20 bytes, which makes 28 Base64 characters.
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toBase64();
}

QByteArray OssSigner::authorization(const QString &keyId, const QByteArray &signature)
{
    return QByteArray(AuthorizationScheme) + ' ' + keyId.toUtf8() + ':' + signature;
}

QByteArray OssSigner::httpDate(const QDateTime &utc)
{
    // The C locale keeps day and month names English on any system. The conversion to UTC makes
    // the literal GMT true for a time given in another zone.
    return QLocale::c().toString(utc.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}
