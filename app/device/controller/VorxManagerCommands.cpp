/*
 * Turns requests into dongle and earbud commands. Most methods wrap a command id and its argument
 * in send(), which builds the frame with the model and drops it while the dongle is not open; they
 * return nothing, and answers reach the model later as input reports. Several list methods also
 * empty or trim the model's copy before sending. The firmware check is separate: it asks the cloud
 * over HTTP and saves an offered update in the settings.
 */
#include "device/controller/VorxManager.h"

#include "cloud/entity/device/VorxNewVersionBean.h"
#include "cloud/http/HttpRequest.h"
#include "cloud/http/HttpService.h"
#include "cloud/http/ResponseResult.h"
#include "core/log/LogLine.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/protocol/CommandIdNamespace.h"

#include <QJsonDocument>
#include <QPointer>
#include <QStringList>

using E = EquipmentNamespace;
using namespace CommandIdNamespace;

namespace {

const QString kNewVersionPath = QStringLiteral("clientbizservice/upgrade/hardware/config");

QString hex(const QByteArray &mac)
{
    return QString::fromLatin1(mac.toHex());
}

// The earbuds' pair-list operation: the address, then 2 connect, 1 delete, 0 disconnect.
QByteArray pairOperation(const QByteArray &mac, char op)
{
    // One byte is added behind the address: a six-byte one with op 2 gives seven bytes ending in
    // 02.
    return mac + QByteArray(1, op);
}

} // namespace

void VorxManager::setMute(bool mute)
{
    LOG_LINE(QStringLiteral("setMute"));
    LOG_LINE(QStringLiteral("mute=%1").arg(mute));
    send(CID_MUTE_SET, QVariant(mute));
}

void VorxManager::getMute()
{
    send(CID_MUTE_GET);
}

void VorxManager::inquireShortPress()
{
    LOG_LINE(QStringLiteral("inquireShortPress"));
    send(CID_INQUIRE_SHORTPRESS);
}

void VorxManager::setShortPress(int type)
{
    LOG_LINE(QStringLiteral("setShortPress"));
    LOG_LINE(QStringLiteral("type=%1").arg(type));
    send(CID_SET_SHORTPRESS, QVariant(type));
}

void VorxManager::reportShortPress()
{
    LOG_LINE(QStringLiteral("reportShortPress"));
    send(CID_REPORT_SHORTPRESS);
}

void VorxManager::startBroadcastConnect()
{
    LOG_LINE(QStringLiteral("startBroadcastConnect"));
    send(CID_ENTER_BLUETOOTH, QVariant(true));
}

void VorxManager::stopBroadcastConnect()
{
    LOG_LINE(QStringLiteral("stopBroadcastConnect"));
    send(CID_STOP_BLUETOOTH);
}

void VorxManager::queryBroadcastStatus()
{
    LOG_LINE(QStringLiteral("queryBroadcastStatus"));
    send(CID_QUERY_BLUETOOTH);
}

void VorxManager::queryLight()
{
    LOG_LINE(QStringLiteral("queryLight"));
    send(CID_QUERY_LIGHT);
}

void VorxManager::setLight(uchar open)
{
    LOG_LINE(QStringLiteral("setLight"));
    LOG_LINE(QStringLiteral("open=%1").arg(open));
    send(CID_SET_LIGHT, QVariant(int(open)));
}

void VorxManager::pairList()
{
    LOG_LINE(QStringLiteral("pairList"));
    // Emptied before the request, so that old entries do not stand beside those of the answer.
    m_vorxModel.clearPairList();
    send(CID_DONGLE_DEVICE_LIST);
}

void VorxManager::deletePair(QByteArray mac)
{
    LOG_LINE(QStringLiteral("deletePair %1").arg(hex(mac)));
    // Taken out of the model at once, without waiting for the dongle; if the command is then
    // dropped, nothing here puts the entry back.
    m_vorxModel.removePair(mac);
    send(CID_DONGLE_DEVICE_LIST_DELETE, QVariant(mac));
}

void VorxManager::connectPair(QByteArray mac)
{
    LOG_LINE(QStringLiteral("connectPair %1").arg(hex(mac)));
    send(CID_DONGLE_DEVICE_LIST_CONNECT, QVariant(mac));
}

void VorxManager::setHeadsetMute(bool mute)
{
    LOG_LINE(QStringLiteral("setHeadsetMute"));
    LOG_LINE(QStringLiteral("mute=%1").arg(mute));
    // Muting and unmuting have their own command ids; the flag goes along as the argument too.
    send(mute ? CID_HEADSET_MUTE_SET_TRUE : CID_HEADSET_MUTE_SET_FALSE, QVariant(mute));
}

void VorxManager::getHeadsetInfo()
{
    LOG_LINE(QStringLiteral("getHeadsetInfo"));
    send(CID_HEADSET_INFO_GET);
}

void VorxManager::getHeadsetSn()
{
    // 0x5500 and 0x550B are sent crosswise to their names; the earbud read-out sends both,
    // and each answer is matched by its own result id.
    LOG_LINE(QStringLiteral("getHeadsetSn"));
    send(CID_HEADSET_VERSION_GET);
}

void VorxManager::getHeadsetVersion()
{
    LOG_LINE(QStringLiteral("getHeadsetVersion"));
    send(CID_HEADSET_SN_GET);
}

void VorxManager::getHeadsetDenoise()
{
    LOG_LINE(QStringLiteral("getHeadsetDenoise"));
    send(CID_HEADSET_DENOISE_MODE_GET);
}

void VorxManager::setHeadsetDenoise(int status)
{
    LOG_LINE(QStringLiteral("setHeadsetDenoise"));
    LOG_LINE(QStringLiteral("setHeadsetDenoise=%1").arg(status));
    send(CID_HEADSET_DENOISE_MODE_SET, QVariant(status));
}

void VorxManager::getHeadsetEQ()
{
    LOG_LINE(QStringLiteral("getHeadsetEQ"));
    send(CID_HEADSET_EQ_GET);
}

void VorxManager::setHeadsetEQ(int code)
{
    LOG_LINE(QStringLiteral("setHeadsetEQ"));
    send(CID_HEADSET_EQ_SET, QVariant(code));
}

void VorxManager::getHeadsetGameMode()
{
    LOG_LINE(QStringLiteral("getHeadsetGameMode"));
    send(CID_HEADSET_GAME_MODE_GET);
}

void VorxManager::setHeadsetGameMode(bool openGame)
{
    LOG_LINE(QStringLiteral("setHeadsetGameMode"));
    send(CID_HEADSET_GAME_MODE_SET, QVariant(openGame));
}

// The query depends on the earbud type: H23 and H22 have their own, other types ranked above H22
// share the general one, and the rest get none. The exact tests come before the range test, so
// that it cannot take H23.
void VorxManager::getHeadsetTouch()
{
    LOG_LINE(QStringLiteral("getHeadsetTouch"));
    const int type = m_vorxModel.connectDevice()->equipmentType();
    if (type == E::H23)
        send(CID_HEADSET_TOUCH_TRIPLE_GET_H23);
    else if (type == E::H22)
        send(CID_HEADSET_TOUCH_TAP_GET_H22);
    else if (type > E::H22)
        send(CID_HEADSET_TOUCH_GET);
}

// Sent whatever the earbud type; getHeadsetTouch sends the same query only for H23.
void VorxManager::getHeadsetTouchTriple()
{
    LOG_LINE(QStringLiteral("getHeadsetTouchTriple"));
    send(CID_HEADSET_TOUCH_TRIPLE_GET_H23);
}

void VorxManager::setHeadsetTouch(int att, int code)
{
    LOG_LINE(QStringLiteral("setHeadsetTouch"));
    LOG_LINE(QStringLiteral("att=%1,code=%2").arg(att).arg(code));
    // Both numbers travel as decimal text in one list, att first: att 3 and code 5 become "3",
    // "5".
    send(CID_HEADSET_TOUCH_SET, QVariant(QStringList{QString::number(att), QString::number(code)}));
}

void VorxManager::getHeadsetPairList()
{
    LOG_LINE(QStringLiteral("getHeadsetPairList"));
    send(CID_HEADSET_PAIR_LIST);
}

void VorxManager::newHeadsetPair()
{
    LOG_LINE(QStringLiteral("newHeadsetPair"));
    // The list is emptied first here and in the three operations below, so that entries from
    // before the change do not linger.
    clearHeadsetPairList();
    send(CID_HEADSET_PAIR_LIST_NEW);
}

void VorxManager::connectHeadsetPair(QByteArray mac)
{
    LOG_LINE(QStringLiteral("connectHeadsetPair %1").arg(hex(mac)));
    clearHeadsetPairList();
    send(CID_HEADSET_PAIR_LIST_OP, QVariant(pairOperation(mac, 2)));
}

void VorxManager::deleteHeadsetPair(QByteArray mac)
{
    LOG_LINE(QStringLiteral("deleteHeadsetPair %1").arg(hex(mac)));
    clearHeadsetPairList();
    send(CID_HEADSET_PAIR_LIST_OP, QVariant(pairOperation(mac, 1)));
}

void VorxManager::disconnectHeadsetPair(QByteArray mac)
{
    LOG_LINE(QStringLiteral("disconnectHeadsetPair %1").arg(hex(mac)));
    clearHeadsetPairList();
    send(CID_HEADSET_PAIR_LIST_OP, QVariant(pairOperation(mac, 0)));
}

// Empties only the model's copy; nothing is sent to the earbuds.
void VorxManager::clearHeadsetPairList()
{
    LOG_LINE(QStringLiteral("clearHeadsetPairList"));
    m_vorxModel.connectDevice()->clearPairList();
}

void VorxManager::htppGetVorxNewVersion()
{
    LOG_LINE(QStringLiteral("htppGetVorxNewVersion"));
    const QString typeText = m_vorxModel.equipmentTypeDesc();
    const QString firmware = m_vorxModel.version();
    const bool isW12 = typeText == QLatin1String("W12");
    LOG_LINE(QStringLiteral("type empty=%1 version empty=%2 W12=%3")
                 .arg(typeText.isEmpty())
                 .arg(firmware.isEmpty())
                 .arg(isW12));
    // The version is known only after the dongle's read-out, so a call made before that ends here
    // without a request.
    if (!isW12 || firmware.isEmpty())
        return;
    // The reply may come after the controller is destroyed; the guarded pointer is then null and
    // the reply is ignored.
    const QPointer<VorxManager> self(this);
    HttpService::instance()
        ->post(kNewVersionPath, QString(), false)
        .body(QJsonObject{{QStringLiteral("headset_type"), typeText},
                          {QStringLiteral("headset_version"), QString()},
                          {QStringLiteral("box_version"), firmware}})
        .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
        .onResponse([self](QByteArray data) {
            if (self)
                self->onVorxNewVersionReply(data);
        })
        .exec();
}

void VorxManager::onVorxNewVersionReply(QByteArray data)
{
    VorxNewVersionBean bean;
    ResponseResult result;
    // The result only borrows the bean, which lives on this stack frame, so neither may be kept
    // after the return.
    result.bean = &bean;
    if (!parseResponse(data, result)) {
        LOG_LINE(QStringLiteral("vorx htppGetVorxNewVersion fail"));
        return;
    }
    // With no update offered, a value saved earlier stays in the settings.
    if (!bean.update)
        return;
    const QString box = QString::fromUtf8(QJsonDocument(bean.box.toObject()).toJson(QJsonDocument::Compact));
    // What is saved is the whole box object as compact JSON text, although the key's name speaks
    // of a URL; a box that is no object is saved as {}.
    VorxSetting::instance()->setValue(QStringLiteral("common"), QLatin1String(SettingKeys::UpdateProgressDownLoadUrl),
                                      box);
}
