#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// What the test cloud answers to one request.
struct CloudReply
{
    enum class Encryption {
        None,          // the body goes out as it is
        RequestKey,    // encrypted with the key of the request's envelope (prefix + its key suffix)
        GivenSuffix,   // encrypted with prefix + keySuffix
    };

    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    Encryption encryption = Encryption::None;
    QString keySuffix;
    bool never = false; // the reply is held until the cloud is stopped or releases it
    bool heldBack = false; // the reply waits until the cloud releases it, then goes out as it is

    // A body sent as it is.
    static CloudReply json(const QByteArray &body);
    static CloudReply json(const QJsonObject &object);
    // The reply envelope {desc, error_code, status, result} of every cloud endpoint.
    static CloudReply envelope(const QString &errorCode, const QJsonObject &result = QJsonObject(),
                               const QString &desc = QString(), const QString &status = QString());
    // The plain text, encrypted with the request's own envelope key and sent as Base64.
    static CloudReply encrypted(const QByteArray &plain);
    // The plain text, encrypted with prefix + suffix and sent as Base64.
    static CloudReply encryptedWithSuffix(const QByteArray &plain, const QString &suffix);
    // An HTTP status with a body.
    static CloudReply httpStatus(int status, const QByteArray &body = QByteArray());
    // A reply that does not come.
    static CloudReply noReply();
    // This reply, sent only once the cloud releases its held replies.
    static CloudReply heldBackUntilReleased(CloudReply reply);
};
