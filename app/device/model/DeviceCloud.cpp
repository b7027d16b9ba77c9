/*
 * Builds JSON POST requests about earbuds and hands them to HttpService, which sends them and runs
 * the callbacks. The address comparison needs no request.
 */
#include "device/model/DeviceCloud.h"

#include "cloud/http/HttpRequest.h"
#include "cloud/http/HttpService.h"

#include <QJsonArray>
#include <QJsonObject>

namespace DeviceCloud {

void httpHeadsetConnect(int result)
{
    HttpService::instance()
        ->post(QStringLiteral("clientbizservice/headset/connect"), QString(), false)
        .body(QJsonObject{{QStringLiteral("result"), result}})
        .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
        .onResponse([](QByteArray) {})
        .exec();
}

void httpQueryHeadset(const QString &mac, std::function<void(QByteArray)> onReply,
                      std::function<void(QString)> onError)
{
    // The address is sent as an array with one element, not as a plain string. Both callbacks are
    // moved into the request, so they must not be used here afterwards.
    HttpService::instance()
        ->post(QStringLiteral("clientbizservice/headset/mac/to/info"), QString(), false)
        .body(QJsonObject{{QStringLiteral("mac"), QJsonArray{mac}}})
        .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
        .onResponse(std::move(onReply))
        .onError(std::move(onError))
        .exec();
}

bool sameAddress(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace DeviceCloud
