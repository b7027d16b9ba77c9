/*
 * Builds and starts one JSON POST through the shared HttpService, setting a timeout only when
 * timeoutMs is above 0 and an error callback only when one is given, so a call that omits both
 * keeps the request's own defaults.
 */
#include "ui/material/RecordCategoryRequest.h"

#include "cloud/http/HttpService.h"

const QString RecordCategoryRequest::SavePath = QStringLiteral("clientbizservice/transfer/record/category/save");
const QString RecordCategoryRequest::DeletePath = QStringLiteral("clientbizservice/transfer/record/category/delete");

void RecordCategoryRequest::post(const QString &path, const QJsonObject &body, std::function<void(QByteArray)> reply,
                                 int timeoutMs, std::function<void(QString)> error)
{
    HttpRequest request = HttpService::instance()->post(path, QString(), false);
    request.body(body)
        .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
        .onResponse(std::move(reply));
    if (timeoutMs > 0)
        request.timeout(timeoutMs);
    if (error)
        request.onError(std::move(error));
    request.exec();
}
