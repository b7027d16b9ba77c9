#include "sync/task/ServiceRequest.h"

#include "cloud/http/HttpService.h"

void ServiceRequest::post(const QString &path, const QJsonObject &body, std::function<void(QByteArray)> onReply,
                          std::function<void(QString)> onError, int timeoutMs)
{
    HttpRequest request = HttpService::instance()->post(path);
    request.body(body).header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.onResponse(onReply).onError(onError);
    if (timeoutMs > 0)
        request.timeout(timeoutMs);
    if (!request.exec())
        onError(QString::fromLatin1(NotSentError));
}
