/*
 * Posts an empty JSON object to the configuration endpoint and turns the outcome into signals. A
 * reply goes through onReply, which replaces the kept bean only if parsing succeeded and a version
 * is named; a network error skips it and emits an empty bean.
 */
#include "cloud/client/ClientInformationManager.h"

#include "cloud/http/HttpService.h"
#include "cloud/http/ResponseResult.h"
#include "core/log/LogLine.h"
#include "core/util/Singleton.h"

#include <QPointer>

ClientInformationManager *ClientInformationManager::instance()
{
    return Singleton<ClientInformationManager>::instance();
}

ClientInformationManager::ClientInformationManager() : QObject(nullptr), m_updateBean(new VorxUpdateBean) {}

ClientInformationManager::~ClientInformationManager() = default;

void ClientInformationManager::queryVersion(bool istip)
{
    // Becomes null when the manager is destroyed, so a late callback finds that out instead of
    // using a dead pointer.
    const QPointer<ClientInformationManager> self(this);
    HttpService::instance()
        ->post(QStringLiteral("clientbizservice/demo/config"), QString(), false)
        .body(QJsonObject())
        .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
        .onResponse([self, istip](QByteArray data) {
            if (self)
                self->onReply(data, istip);
        })
        .onError([self, istip](QString error) {
            LOG_LINE(QStringLiteral("queryVersion err=%1").arg(error));
            if (self)
                emit self->sg_newVersionInfo(VorxUpdateBean(), istip);
        })
        .exec();
}

void ClientInformationManager::onReply(const QByteArray &data, bool istip)
{
    VorxUpdateBean bean;
    ResponseResult result;
    result.bean = &bean;
    const bool ok = parseResponse(data, result);
    LOG_LINE(QStringLiteral("queryVersion succ=%1").arg(ok ? 1 : 0));
    if (ok && bean.hasVersion()) {
        emit sg_newVersion();
        // Frees the previous bean, so a pointer obtained earlier from updateBean() must not be
        // used after this.
        m_updateBean.reset(new VorxUpdateBean(bean));
    }
    // Emitted for refused replies and replies without a version too, so whoever waits for the
    // query gets an answer.
    emit sg_newVersionInfo(bean, istip);
}
