#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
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
    QList<QPair<QByteArray, QByteArray>> headers; // extra response headers, in order
    // When not empty, the body goes out as these pieces instead, without a length: each one
    // after a pause of chunkPauseMs, in chunked transfer encoding or, without it, ended by
    // closing the connection.
    QList<QByteArray> chunks;
    int chunkPauseMs = 0;
    bool chunkedEncoding = true;
    // How a body sent in pieces ends after its last piece.
    enum class StreamEnd {
        Complete, // properly
        Close,    // the connection is dropped before the body's end
        Stall,    // nothing more is sent until the cloud releases its held replies or stops
    };
    StreamEnd streamEnd = StreamEnd::Complete;
    // When 0 or more: the length of the whole body is announced but only this many bytes are
    // sent before the connection closes.
    qint64 cutAfter = -1;

    // The same reply with one more header.
    CloudReply withHeader(const QByteArray &name, const QByteArray &value) const;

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
    // A redirection (301, 302, 303, 307 or 308) to location, absolute or relative.
    static CloudReply redirect(const QByteArray &location, int status = 302);
    // A body without a length, in pieces with a pause before each.
    static CloudReply streamed(const QList<QByteArray> &chunks, int pauseMs, bool chunkedEncoding = true);
    // The same reply, its pieces ending as given.
    CloudReply endingWith(StreamEnd end) const;
    // body's length announced, the connection closed after the first sentBytes of it.
    static CloudReply cutOff(const QByteArray &body, qint64 sentBytes);
    // A file of size bytes with the content of fileBytes.
    static CloudReply file(qint64 size, const QByteArray &contentType = "application/octet-stream");
    // size bytes of a fixed pattern that does not repeat within 251 bytes.
    static QByteArray fileBytes(qint64 size);
    // This reply, sent only once the cloud releases its held replies.
    static CloudReply heldBackUntilReleased(CloudReply reply);
};
