/*
 * Plays an object store whose upload routes live on the test cloud. A grant makes a credential,
 * keeps it under the object key and opens a raw route; the route's handler later verifies a
 * request against that credential, then either stores the body or records what was wrong. Handlers
 * run on server threads while the test reads results, so one mutex guards the mode, credentials,
 * objects and rejections. The cloud has to be started before a grant, because the grant carries
 * the cloud's port.
 */
#include "support/cloud/FakeObjectStore.h"

#include "support/cloud/TestCloud.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QMutexLocker>
#include <QRegularExpression>

namespace {

// The store's own reading of the signed text, written apart from the program's signer.
QByteArray expectedStringToSign(const CloudRequest &request, const QString &resource)
{
    QStringList ossHeaders;
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("x-oss-")))
            ossHeaders << it.key() + QLatin1Char(':') + it.value().trimmed();
    }
    ossHeaders.sort();
    // Method, MD5, type and date take one line each, and an absent header leaves its line empty,
    // so the positions stay fixed. The x-oss- lines follow, each with its own line feed, and the
    // resource comes last without one.
    QString text = request.method + QLatin1Char('\n') + request.headers.value(QStringLiteral("content-md5"))
                   + QLatin1Char('\n') + request.headers.value(QStringLiteral("content-type")) + QLatin1Char('\n')
                   + request.headers.value(QStringLiteral("date")) + QLatin1Char('\n');
    for (const QString &header : ossHeaders)
        text += header + QLatin1Char('\n');
    return (text + resource).toUtf8();
}

QByteArray errorXml(const QByteArray &code, const QByteArray &message)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code + "</Code><Message>" + message
           + "</Message><RequestId>5F1A</RequestId></Error>";
}

} // namespace

FakeObjectStore::FakeObjectStore(TestCloud &cloud) : m_cloud(cloud) {}

QJsonObject FakeObjectStore::grant(const QString &objectKey)
{
    Credential credential;
    {
        // The lock ends before the route is opened, so this mutex is not held while the cloud
        // takes its own.
        QMutexLocker lock(&m_mutex);
        ++m_granted;
        credential.keyId = QStringLiteral("STS.KeyId%1x7Q").arg(m_granted);
        credential.secret = QStringLiteral("Secret%1kq9Vb3ZtLw").arg(m_granted);
        credential.token = QStringLiteral("Token%1CAIS8gF1q2+/w==").arg(m_granted);
        // Stored before the route opens, so a request finds its credential. A second grant for the
        // same key replaces the first, whose key id is then turned away.
        m_credentials.insert(objectKey, credential);
    }
    const QString bucket = QString::fromLatin1(Bucket);
    const QString path = bucket + QLatin1Char('/') + objectKey;
    // The cloud strips the leading slash of a request path before it looks up a route, while the
    // signed resource keeps it.
    const QString resource = QLatin1Char('/') + path;
    m_cloud.on(
        path,
        [this, objectKey, resource](const CloudRequest &request) {
            Mode mode;
            Credential granted;
            {
                // Copies let the hashing run unlocked; a mode set meanwhile applies from the next
                // request on.
                QMutexLocker lock(&m_mutex);
                mode = m_mode;
                granted = m_credentials.value(objectKey);
            }
            // The modes other than Store answer before any check, so their requests show up
            // neither in the objects nor in the rejections.
            if (mode == Mode::Stall)
                return CloudReply::noReply();
            // The XML is far longer than 40 bytes, so the connection closes inside it.
            if (mode == Mode::Cut)
                return CloudReply::cutOff(errorXml("InternalError", QByteArray(400, 'x')), 40);
            if (mode == Mode::Fail)
                return CloudReply::httpStatus(500, "internal error");
            if (mode == Mode::Refuse) {
                CloudReply reply = CloudReply::httpStatus(403, errorXml("AccessDenied", RefusalMessage));
                reply.contentType = "application/xml";
                return reply;
            }
            QStringList problems;
            if (request.method != QLatin1String("PUT"))
                problems << QStringLiteral("method");
            // A missing header reads as 0 and so fails for a body that is not empty.
            if (request.headers.value(QStringLiteral("content-length")).toLongLong() != request.body.size())
                problems << QStringLiteral("length");
            const QByteArray md5 = QCryptographicHash::hash(request.body, QCryptographicHash::Md5).toBase64();
            if (request.headers.value(QStringLiteral("content-md5")).toLatin1() != md5)
                problems << QStringLiteral("md5");
            if (request.headers.value(QStringLiteral("x-oss-security-token")) != granted.token)
                problems << QStringLiteral("token");
            static const QRegularExpression httpDate(
                QStringLiteral("^[A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2} GMT$"));
            if (!httpDate.match(request.headers.value(QStringLiteral("date"))).hasMatch())
                problems << QStringLiteral("date");
            const QString authorization = request.headers.value(QStringLiteral("authorization"));
            // The header is "OSS ", the key id, a colon and the signature. With a wrong key id the
            // signature is not compared, since it would have been made with another secret.
            const QString prefix = QStringLiteral("OSS ") + granted.keyId + QLatin1Char(':');
            if (!authorization.startsWith(prefix)) {
                problems << QStringLiteral("key id");
            } else {
                const QByteArray expected = QMessageAuthenticationCode::hash(expectedStringToSign(request, resource),
                                                                             granted.secret.toUtf8(),
                                                                             QCryptographicHash::Sha1)
                                                .toBase64();
                if (authorization.mid(prefix.size()).toLatin1() != expected)
                    problems << QStringLiteral("signature");
            }
            QMutexLocker lock(&m_mutex);
            if (!problems.isEmpty()) {
                // One request can add several entries, for example "md5" and "signature", so the
                // size of the list is not the number of requests turned away.
                m_rejections << problems;
                CloudReply reply = CloudReply::httpStatus(403, errorXml("SignatureDoesNotMatch", problems.join(QLatin1Char(',')).toUtf8()));
                reply.contentType = "application/xml";
                return reply;
            }
            // A later upload under the same key overwrites the body, and storedCount stays the
            // same.
            m_objects.insert(objectKey, request.body);
            return CloudReply::httpStatus(200);
        },
        TestCloud::Route::Raw);

    return QJsonObject{
        {QStringLiteral("oss_endpoint"), m_cloud.rootUrl().chopped(1)},
        {QStringLiteral("oss_bucket"), bucket},
        {QStringLiteral("oss_object_key"), objectKey},
        {QStringLiteral("access_key_id"), credential.keyId},
        {QStringLiteral("access_key_secret"), credential.secret},
        {QStringLiteral("security_token"), credential.token},
        {QStringLiteral("expiration"), 3600},
        {QStringLiteral("oss_id"), QStringLiteral("oss-%1").arg(objectKey)},
    };
}

void FakeObjectStore::setMode(Mode mode)
{
    QMutexLocker lock(&m_mutex);
    m_mode = mode;
}

QByteArray FakeObjectStore::object(const QString &objectKey) const
{
    QMutexLocker lock(&m_mutex);
    return m_objects.value(objectKey);
}

int FakeObjectStore::storedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_objects.size();
}

QStringList FakeObjectStore::rejections() const
{
    QMutexLocker lock(&m_mutex);
    return m_rejections;
}

QStringList FakeObjectStore::secretsGranted() const
{
    QMutexLocker lock(&m_mutex);
    QStringList secrets;
    for (const Credential &credential : m_credentials)
        secrets << credential.keyId << credential.secret << credential.token;
    return secrets;
}
