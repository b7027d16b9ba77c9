/*
 * Builds a JSON POST on HttpService, hooks up both callbacks and sends it. The overload with a
 * context wraps the callbacks in a liveness check and then takes the same path.
 */
#include "sync/task/ServiceRequest.h"

#include "cloud/http/HttpService.h"

#include <QPointer>

void ServiceRequest::post(const QString &path, const QJsonObject &body, std::function<void(QByteArray)> onReply,
                          std::function<void(QString)> onError, int timeoutMs)
{
    HttpRequest request = HttpService::instance()->post(path);
    request.body(body).header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.onResponse(onReply).onError(onError);
    if (timeoutMs > 0)
        request.timeout(timeoutMs);
    // This failure is reported synchronously, so the caller must not hold a lock here that its
    // onError takes.
    if (!request.exec())
        onError(QString::fromLatin1(NotSentError));
}

void ServiceRequest::post(QObject *context, const QString &path, const QJsonObject &body,
                          std::function<void(QByteArray)> onReply, std::function<void(QString)> onError, int timeoutMs)
{
    // QPointer turns null when the object is destroyed, so a late reply finds nothing to call.
    const QPointer<QObject> alive(context);
    post(
        path, body,
        [alive, onReply](QByteArray data) {
            if (alive)
                onReply(data);
        },
        [alive, onError](QString error) {
            if (alive)
                onError(error);
        },
        timeoutMs);
}
