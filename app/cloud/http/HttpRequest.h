#pragma once

#include "cloud/http/HttpCallbackTypes.h"

#include <QIODevice>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>
#include <QVariant>

class HttpResponse;

// One cloud call being put together: the caller chains the builder operations and ends with
// exec (encrypted envelope of the common parameters and the body) or execDirect (the request
// as it is). The outcome reaches the caller only through the callbacks.
class HttpRequest
{
public:
    HttpRequest(int operation, QNetworkAccessManager *manager);
    HttpRequest(const HttpRequest &) = default;
    HttpRequest &operator=(const HttpRequest &) = default;
    virtual ~HttpRequest();

    // Parses the text in tolerant mode and makes it the request URL.
    HttpRequest &setUrl(const QString &url);
    HttpRequest &header(QNetworkRequest::KnownHeaders header, const QVariant &value);
    // Replaces the parameters sent as the envelope's "param".
    HttpRequest &body(const QJsonObject &body);
    // Called with the reply data on success.
    HttpRequest &onResponse(std::function<void(QByteArray)> callback);
    // Called with an error text when the reply fails.
    HttpRequest &onError(std::function<void(QString)> callback);
    // Adds a callback of a kind to be inferred from the variant's type name.
    HttpRequest &addCallback(const QVariant &callback);
    // Reply time-out in milliseconds; 0 or less means none.
    HttpRequest &timeout(int ms);

    // Sends the encrypted envelope {base, param}. Null when no reply could be started,
    // among others when the URL carries no usable time stamp "t" for the key.
    HttpResponse *exec() const;
    // Sends the request without envelope and without body. Null when no reply was started.
    HttpResponse *execDirect() const;

    const QNetworkRequest &networkRequest() const { return m_request; }
    const QJsonObject &bodyObject() const { return m_body; }
    int operation() const { return m_operation; }
    int timeoutMs() const { return m_timeoutMs; }
    const HttpCallbackMap &callbacks() const { return m_callbacks; }

private:
    QNetworkReply *send(QIODevice *data) const;

    QNetworkRequest m_request;
    QJsonObject m_body;
    int m_operation;
    QNetworkAccessManager *m_manager; // not owned
    int m_timeoutMs = -1;
    HttpCallbackMap m_callbacks;
};
