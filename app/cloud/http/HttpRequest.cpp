/*
 * Gathers URL, headers, body, callbacks and time-out through chained setters and turns them into a
 * running network request. exec wraps the body in a JSON envelope and encrypts it with a key taken
 * from the URL's "t" value, while execDirect skips both steps; the two meet in send, which picks
 * the manager call for the operation. A started reply goes to a new HttpResponse together with the
 * callbacks, so setters must be called before either of them.
 */
#include "HttpRequest.h"

#include "cloud/http/EnvelopeCipher.h"
#include "cloud/http/EnvelopeKey.h"
#include "cloud/http/HttpResponse.h"
#include "cloud/http/HttpService.h"
#include "cloud/http/LogRedactor.h"
#include "core/log/LogLine.h"

#include <QBuffer>
#include <QDateTime>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

HttpRequest::HttpRequest(int operation, QNetworkAccessManager *manager)
    : m_operation(operation), m_manager(manager)
{
}

HttpRequest::~HttpRequest() = default;

HttpRequest &HttpRequest::setUrl(const QString &url)
{
    m_request.setUrl(QUrl(url, QUrl::TolerantMode));
    return *this;
}

HttpRequest &HttpRequest::header(QNetworkRequest::KnownHeaders header, const QVariant &value)
{
    m_request.setHeader(header, value);
    return *this;
}

HttpRequest &HttpRequest::body(const QJsonObject &body)
{
    m_body = body;
    return *this;
}

HttpRequest &HttpRequest::onResponse(std::function<void(QByteArray)> callback)
{
    return addCallback(QVariant::fromValue(callback));
}

HttpRequest &HttpRequest::onError(std::function<void(QString)> callback)
{
    return addCallback(QVariant::fromValue(callback));
}

HttpRequest &HttpRequest::addCallback(const QVariant &callback)
{
    // The callback waits under AutoInfer with its type name beside it; HttpResponse works out the
    // real kind from that text once a reply exists.
    m_callbacks.insert(HttpResponse::AutoInfer, qMakePair(QString::fromLatin1(callback.typeName()), callback));
    return *this;
}

HttpRequest &HttpRequest::timeout(int ms)
{
    m_timeoutMs = ms;
    return *this;
}

HttpResponse *HttpRequest::exec() const
{
    LOG_LINE(QStringLiteral("url: ") + m_request.url().toString());

    QJsonObject envelope;
    envelope.insert(QStringLiteral("base"), HttpService::baseParam());
    envelope.insert(QStringLiteral("param"), m_body);
    const QByteArray plain = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    LOG_LINE(QStringLiteral("req: ") + LogRedactor::redactJson(plain));

    // The key's second half is the day and time part of the URL's time stamp; without one the
    // key would be short and the server could not read the request.
    const QString t = QUrlQuery(m_request.url()).queryItemValue(QStringLiteral("t"));
    const QString keySuffix = EnvelopeKey::suffixOfTimeStamp(t);
    if (keySuffix.isEmpty()) {
        LOG_LINE(QStringLiteral("request not sent: the URL carries no usable time stamp for the envelope key"));
        return nullptr;
    }
    const std::optional<QByteArray> cipherText = EnvelopeCipher::encryptToBase64(EnvelopeKey::forSuffix(keySuffix), plain);
    if (!cipherText) {
        LOG_LINE(QStringLiteral("request not sent: the envelope could not be encrypted"));
        return nullptr;
    }

    // The manager reads this buffer while the upload runs, so it must outlive the function: it
    // becomes the reply's child below and is freed with it, or is released by hand when no reply
    // was started.
    auto *data = new QBuffer();
    data->setData(*cipherText);
    data->open(QIODevice::ReadOnly);
    QNetworkReply *reply = send(data);
    if (!reply) {
        data->deleteLater();
        return nullptr;
    }
    data->setParent(reply);
    // The response gets the suffix this request was encrypted with, because it needs the same key
    // to decrypt the reply.
    return new HttpResponse(reply, m_callbacks, m_timeoutMs, keySuffix);
}

HttpResponse *HttpRequest::execDirect() const
{
    // The buffer stays empty, so send sees a size of 0: GET and DELETE go out without a body, PUT
    // and POST upload zero bytes.
    auto *data = new QBuffer();
    data->open(QIODevice::ReadOnly);
    QNetworkReply *reply = send(data);
    LOG_LINE(QStringLiteral("url: ") + m_request.url().toString());
    if (!reply) {
        data->deleteLater();
        return nullptr;
    }
    data->setParent(reply);
    return new HttpResponse(reply, m_callbacks, m_timeoutMs, QString::number(QDateTime::currentSecsSinceEpoch()));
}

QNetworkReply *HttpRequest::send(QIODevice *data) const
{
    if (!m_manager)
        return nullptr;
    // Qt's get and deleteResource accept no body, so a GET or DELETE that carries an envelope is
    // sent as a custom request with the same verb.
    const bool hasData = data && data->size() > 0;
    switch (m_operation) {
    case QNetworkAccessManager::HeadOperation:
        return m_manager->head(m_request);
    case QNetworkAccessManager::GetOperation:
        return hasData ? m_manager->sendCustomRequest(m_request, QByteArrayLiteral("GET"), data) : m_manager->get(m_request);
    case QNetworkAccessManager::PutOperation:
        return m_manager->put(m_request, data);
    case QNetworkAccessManager::PostOperation:
        return m_manager->post(m_request, data);
    case QNetworkAccessManager::DeleteOperation:
        return hasData ? m_manager->sendCustomRequest(m_request, QByteArrayLiteral("DELETE"), data)
                       : m_manager->deleteResource(m_request);
    case QNetworkAccessManager::CustomOperation:
        return m_manager->sendCustomRequest(
            m_request, m_request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray(), data);
    // An operation without a case starts nothing; the null makes exec and execDirect free their
    // buffer and return null too.
    default:
        return nullptr;
    }
}
