/*
 * Builds descriptions of replies; nothing is sent, encrypted or delayed here. The factories start
 * from a default reply and set only the fields that differ, and TestCloud reads those fields when
 * it answers a request. The const methods return a changed copy, so calls can be chained and one
 * reply can be the base of several.
 */
#include "support/cloud/CloudReply.h"

#include <QJsonDocument>

CloudReply CloudReply::json(const QByteArray &body)
{
    CloudReply reply;
    reply.body = body;
    return reply;
}

CloudReply CloudReply::json(const QJsonObject &object)
{
    return json(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

CloudReply CloudReply::envelope(const QString &errorCode, const QJsonObject &result, const QString &desc,
                                const QString &status)
{
    return json(QJsonObject{{QStringLiteral("desc"), desc},
                            {QStringLiteral("error_code"), errorCode},
                            {QStringLiteral("status"), status},
                            {QStringLiteral("result"), result}});
}

CloudReply CloudReply::encrypted(const QByteArray &plain)
{
    CloudReply reply;
    // The body stays plain here, since the request's key suffix is known only when a request
    // arrives; the cloud encrypts and encodes it while serving.
    reply.body = plain;
    reply.contentType = "text/plain";
    reply.encryption = Encryption::RequestKey;
    return reply;
}

CloudReply CloudReply::encryptedWithSuffix(const QByteArray &plain, const QString &suffix)
{
    CloudReply reply = encrypted(plain);
    reply.encryption = Encryption::GivenSuffix;
    reply.keySuffix = suffix;
    return reply;
}

CloudReply CloudReply::httpStatus(int status, const QByteArray &body)
{
    CloudReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = "text/plain";
    return reply;
}

CloudReply CloudReply::noReply()
{
    CloudReply reply;
    reply.never = true;
    return reply;
}

CloudReply CloudReply::withHeader(const QByteArray &name, const QByteArray &value) const
{
    CloudReply reply = *this;
    reply.headers.append({name, value});
    return reply;
}

CloudReply CloudReply::redirect(const QByteArray &location, int status)
{
    return httpStatus(status).withHeader("Location", location);
}

CloudReply CloudReply::streamed(const QList<QByteArray> &chunks, int pauseMs, bool chunkedEncoding)
{
    CloudReply reply;
    reply.contentType = "application/octet-stream";
    // With an empty list the cloud falls back to the plain body, which is empty here, and the
    // pause and the ending have no effect.
    reply.chunks = chunks;
    reply.chunkPauseMs = pauseMs;
    reply.chunkedEncoding = chunkedEncoding;
    return reply;
}

CloudReply CloudReply::endingWith(StreamEnd end) const
{
    CloudReply reply = *this;
    reply.streamEnd = end;
    return reply;
}

CloudReply CloudReply::cutOff(const QByteArray &body, qint64 sentBytes)
{
    CloudReply reply;
    reply.contentType = "application/octet-stream";
    reply.body = body;
    // Clamping keeps a negative sentBytes from becoming the -1 that means no cut: -1 turns into 0,
    // and the connection closes before any byte of the body.
    reply.cutAfter = qBound<qint64>(0, sentBytes, body.size());
    return reply;
}

CloudReply CloudReply::file(qint64 size, const QByteArray &contentType)
{
    CloudReply reply;
    reply.body = fileBytes(size);
    reply.contentType = contentType;
    return reply;
}

QByteArray CloudReply::fileBytes(qint64 size)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    // 251 is prime, so the pattern does not line up with power-of-two blocks: offset 1024 holds
    // 20, not 0, and a lost or swapped block shows up.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

CloudReply CloudReply::heldBackUntilReleased(CloudReply reply)
{
    reply.heldBack = true;
    return reply;
}
