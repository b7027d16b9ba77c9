#include "device/model/DeviceCloud.h"

#include "cloud/http/HttpRequest.h"
#include "cloud/http/HttpService.h"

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

} // namespace DeviceCloud
