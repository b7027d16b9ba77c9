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

CloudReply CloudReply::heldBackUntilReleased(CloudReply reply)
{
    reply.heldBack = true;
    return reply;
}
