#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

class TestCloud;

// An object store on the test cloud: raw PUT routes that accept an object only with a
// valid signature, made with the credential the store granted and checked with the kit's
// own HMAC (Qt's, not the program's), the announced length and the Content-MD5 of the body.
// It keeps what it stored and can refuse, fail, stall or close mid-reply instead. Thread-safe: the cloud's
// handlers run on its server threads.
class FakeObjectStore
{
public:
    enum class Mode {
        Store,  // check and keep the object, 200
        Refuse, // 403 with an XML error message
        Fail,   // 500
        Stall,  // no answer until the cloud releases held replies
        Cut,    // 200 with a body announced and the connection closed in the middle of it
    };

    static constexpr const char *Bucket = "nerbo-test";

    explicit FakeObjectStore(TestCloud &cloud);

    // Hands out a fresh credential for one object and opens its route: the `result` of a
    // file-permission reply (oss_endpoint, oss_bucket, oss_object_key, access_key_id,
    // access_key_secret, security_token, expiration, oss_id).
    QJsonObject grant(const QString &objectKey);

    void setMode(Mode mode);
    // The object stored under the key; empty when none.
    QByteArray object(const QString &objectKey) const;
    int storedCount() const;
    // Why requests were turned away ("signature", "md5", "length", "token", "key id", "date").
    QStringList rejections() const;
    // Every credential value handed out so far.
    QStringList secretsGranted() const;

    static constexpr const char *RefusalMessage = "The bucket refuses this object";

private:
    struct Credential
    {
        QString keyId;
        QString secret;
        QString token;
    };

    TestCloud &m_cloud;
    mutable QMutex m_mutex;
    Mode m_mode = Mode::Store;
    QMap<QString, Credential> m_credentials; // by object key
    QMap<QString, QByteArray> m_objects;     // by object key
    QStringList m_rejections;
    int m_granted = 0;
};
