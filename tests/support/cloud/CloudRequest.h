#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// One request as the test cloud received it, with the envelope it decrypted.
struct CloudRequest
{
    enum class Api { Business, User, Other };

    QString method;
    QString target;  // the raw request target: path and query as sent
    Api api = Api::Other;
    QString path;    // the endpoint path after the API's base, e.g. "clientbizservice/user/info"
    QList<QPair<QString, QString>> queryItems; // in the order sent, percent-decoded
    QMap<QString, QString> headers;            // names in lower case
    QByteArray body;                           // as sent

    // Filled for envelope routes.
    QString keySuffix;      // the last 8 characters of "t"
    QByteArray envelopeText; // the decrypted envelope, as the program wrote it
    QJsonObject envelope;   // {base, param}
    QStringList problems;   // what did not match the cloud API's rules; empty when all did

    QJsonObject base() const { return envelope.value(QLatin1String("base")).toObject(); }
    QJsonObject param() const { return envelope.value(QLatin1String("param")).toObject(); }
    // The value of the first query item of that name; empty when absent.
    QString queryValue(const QString &name) const;
    // The query item names in order, e.g. ("v", "aid", "v", "t").
    QStringList queryNames() const;
};
