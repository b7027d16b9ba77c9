/*
 * Holds the state of a pair of earbuds and reports changes through notify. A typical setter
 * compares, stores and then notifies with the old and new value, so a listener that reads the
 * model back finds the new state. The equipment type comes first in the order of calls: it
 * determines name, image, family, equaliser type and gesture rows, decides whether power readings
 * are accepted, and affects how noise modes are announced. reset brings the model back to its
 * unplugged state and announces that too.
 */
#include "device/model/HeadsetModel.h"

#include "core/log/LogLine.h"
#include "device/equipment/EnumText.h"
#include "device/model/HeadsetGestureRows.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

using E = EquipmentNamespace;

namespace {

struct ModelRow
{
    QString name;
    QString headImage;
    // A coarser grouping than the equipment type, returned by deviceType(): H23, H25 and H28 are
    // all 3, while H24 and L47 are 4.
    int family;
    // Belongs to the model and ends up in m_eqType; the current equaliser setting is kept apart
    // from it in m_eq.
    short eqType;
};

const QString kImageFolder = QStringLiteral(":/img/Resources/image/deviceView/");

// Returns false for a type without an entry and then leaves the row untouched, so the caller has
// to fill it.
bool modelRow(E::EquipmentType type, ModelRow *row)
{
    switch (type) {
    case E::H21: *row = {QStringLiteral("nerbo"), QStringLiteral("head_TOSKBUDS.png"), 0, 0}; return true;
    case E::H22: *row = {QStringLiteral("nerbo Calo"), QStringLiteral("head_TOSKBUDS.png"), 2, 0}; return true;
    case E::H23: *row = {QStringLiteral("nerbo Ostin"), QStringLiteral("head_Ostin.png"), 3, 0}; return true;
    case E::H24:
    case E::L44: *row = {QStringLiteral("nerbo Ferro"), QStringLiteral("head_Ferro.png"), 4, 0}; return true;
    case E::H25:
    case E::H41: *row = {QStringLiteral("nerbo Piri+"), QStringLiteral("head_Piri.png"), 3, 1}; return true;
    case E::H26: *row = {QStringLiteral("nerbo Piri"), QStringLiteral("head_Piri.png"), 3, 1}; return true;
    case E::J27: *row = {QStringLiteral("nerbo 2"), QStringLiteral("head_TOSKBUDS.png"), 3, 2}; return true;
    case E::H28:
    case E::H42: *row = {QStringLiteral("nerbo Vebbit"), QStringLiteral("head_Ostin2.png"), 3, 2}; return true;
    case E::L47: *row = {QStringLiteral("nerbo Sundal"), QStringLiteral("head_Ferro2.png"), 4, 3}; return true;
    case E::H46: *row = {QStringLiteral("nerbo Vebbit 2"), QStringLiteral("head_Ostin2.png"), 3, 4}; return true;
    default: return false;
    }
}

// Models whose noise control knows only "on" and "transparent".
int foldedDenoiseMode(E::EquipmentType type, int mode)
{
    // Other types keep their mode. DM_DENOISE_WEAK becomes DM_DENOISE_STRONG on an H28 but stays
    // as it is on an H25. On the folding types, a mode in neither group also passes unchanged.
    if (type != E::H28 && type != E::J27 && type != E::H46)
        return mode;
    switch (mode) {
    case E::DM_DENOISE_STRONG:
    case E::DM_DENOISE_WEAK:
    case E::DM_DENOISE_MEDIUM:
    case E::DM_AUTO:
        return E::DM_DENOISE_STRONG;
    case E::DM_TRANSPARENT_ALL:
    case E::DM_TRANSPARENT_VOICE:
        return E::DM_TRANSPARENT_ALL;
    default:
        return mode;
    }
}

} // namespace

HeadsetModel::HeadsetModel(QObject *parent)
    : EquipmentModel(parent)
{
    registerSelfProperty();
}

void HeadsetModel::registerSelfProperty()
{
    // The base class announces only registered ids, so a property added to this model must be
    // listed here or its notify calls have no effect.
    const int ids[] = {E::MAC,          E::SN,           E::HW_VERSION, E::DEVICE_TYPE,  E::STATUS,
                       E::PAIR_LIST,    E::MUTE,         E::CALL_STATUS, E::MUSIC_STATUS, E::AUDIO_INPUT,
                       E::AUDIO_OUTPUT, E::RECORD_STATUS, E::POWER,      E::GAME_MODE,    E::DENOISE_STATUS,
                       E::EQ,           E::TOUCH_SETTING};
    for (int id : ids)
        registerPropertyID(id);
}

void HeadsetModel::setEquipmentType(E::EquipmentType type)
{
    LOG_LINE(QStringLiteral("setEquipmentType %1").arg(enumToString<E::EquipmentType>(type)));
    if (type == m_equipmentType)
        return;
    // The rows of the new type are appended further down, so those of the old type have to go
    // first.
    m_touchType.clear();
    ModelRow row;
    if (!modelRow(type, &row))
        row = {tr("Unknown device"), QStringLiteral("head_Unknown_Device.png"), 0, 0};
    m_name = row.name;
    m_headImage = QPixmap(kImageFolder + row.headImage);
    m_deviceType = row.family;
    m_eqType = row.eqType;
    m_touchType.append(headsetGestureRows(type));
    // The type is switched and announced last, when the derived fields are in place, so a slot
    // that reads name() or touchType() gets the values of the new type.
    const E::EquipmentType old = m_equipmentType;
    m_equipmentType = type;
    notify(int(E::DEVICE_TYPE), QVariant(int(old)), QVariant(int(type)));
}

void HeadsetModel::setStatus(E::EquipmentStatus status)
{
    if (status == m_status)
        return;
    const E::EquipmentStatus old = m_status;
    m_status = status;
    notify(int(E::STATUS), QVariant(int(old)), QVariant(int(status)));
}

void HeadsetModel::setMac(QString mac)
{
    if (mac == m_mac)
        return;
    LOG_LINE(QStringLiteral("headset mac old=%1 new=%2").arg(m_mac, mac));
    const QString old = m_mac;
    m_mac = mac;
    notify(int(E::MAC), QVariant(old), QVariant(mac));
}

// Stores the addresses of the two sides without a notification; only the address given to setMac
// is announced.
void HeadsetModel::setMacs(QString leftmac, QString rightmac)
{
    m_leftMac = leftmac;
    m_rightMac = rightmac;
}

void HeadsetModel::setSns(QString leftsn, QString rightsn, QString boxsn)
{
    if (leftsn == m_leftSn && rightsn == m_rightSn && boxsn == m_boxSn)
        return;
    const QStringList old{m_leftSn, m_rightSn, m_boxSn};
    m_leftSn = leftsn;
    m_rightSn = rightsn;
    m_boxSn = boxsn;
    // One notification covers the three serial numbers, as lists in the order left, right, box.
    notify(int(E::SN), QVariant(old), QVariant(QStringList{leftsn, rightsn, boxsn}));
}

void HeadsetModel::setVersion(HeadsetVersionBean info)
{
    if (info.leftVersion == m_verInfo.leftVersion && info.rightVersion == m_verInfo.rightVersion
        && info.boxVersion == m_verInfo.boxVersion)
        return;
    const HeadsetVersionBean old = m_verInfo;
    m_verInfo = info;
    notify(int(E::HW_VERSION), QVariant::fromValue(old), QVariant::fromValue(info));
}

void HeadsetModel::setPower(HeadsetPowerBean info)
{
    LOG_LINE(QStringLiteral("setPower"));
    // Relies on the order of the enum: a reading for a type below HEADSET_TYPE is dropped, so the
    // type has to be set before the power.
    if (m_equipmentType < E::HEADSET_TYPE) {
        LOG_LINE(QStringLiteral("power ignored for type %1").arg(int(m_equipmentType)));
        return;
    }
    if (info == m_powerInfo) {
        LOG_LINE(QStringLiteral("power unchanged"));
        return;
    }
    const HeadsetPowerBean old = m_powerInfo;
    m_powerInfo = info;
    notify(int(E::POWER), QVariant::fromValue(old), QVariant::fromValue(info));
}

void HeadsetModel::setMute(bool mute)
{
    if (mute == m_mute)
        return;
    m_mute = mute;
    // Equal values have already returned, so the old value must be the opposite of the new one.
    notify(int(E::MUTE), QVariant(!mute), QVariant(mute));
}

void HeadsetModel::addPairList(HeadsetPairListBean bean)
{
    // The end marker is not stored. It announces the collected list once, while the entries before
    // it change the list silently.
    if (bean.isEnd) {
        notify(int(E::PAIR_LIST), QVariant(), QVariant::fromValue(m_pairList));
        return;
    }
    for (int i = 0; i < m_pairList.size(); ++i) {
        // The address identifies a device. A repeated one updates only the connection flag, so
        // name and position stay and the list does not grow.
        if (m_pairList.at(i).mac == bean.mac) {
            LOG_LINE(QStringLiteral("pair list entry %1 connected=%2").arg(i).arg(bean.connected));
            m_pairList[i].connected = bean.connected;
            return;
        }
    }
    LOG_LINE(QStringLiteral("pair list add %1").arg(bean.name));
    m_pairList.append(bean);
}

void HeadsetModel::clearPairList()
{
    // Sends no notification. addPairList never removes an entry, so a device that is no longer
    // paired stays listed until the list is cleared.
    m_pairList.clear();
}

void HeadsetModel::setGameMode(bool mode)
{
    if (mode == m_gameMode)
        return;
    m_gameMode = mode;
    notify(int(E::GAME_MODE), QVariant(!mode), QVariant(mode));
}

void HeadsetModel::setDenoiseStatus(HeadsetDenoiseModeBean info)
{
    LOG_LINE(QStringLiteral("setDenoiseStatus new=%1 old=%2").arg(info.toString(), m_denoiseMode.toString()));
    if (info.denoiseMode == m_denoiseMode.denoiseMode && info.denoiseDefault == m_denoiseMode.denoiseDefault
        && info.transparentDefault == m_denoiseMode.transparentDefault)
        return;
    m_denoiseMode = info;
    // The mode is stored as received but announced folded: on an H46, DM_AUTO is kept in
    // denoiseMode() while listeners get DM_DENOISE_STRONG. A change in the defaults alone is
    // announced too.
    notify(int(E::DENOISE_STATUS), QVariant(), QVariant(foldedDenoiseMode(m_equipmentType, info.denoiseMode)));
}

void HeadsetModel::setEq(short eqType)
{
    // There is no comparison here, so a repeated value is announced again. The old value is only a
    // flag for a setting other than 0: going from 3 to 5 reports true and 5.
    const bool wasSet = m_eq != 0;
    m_eq = eqType;
    notify(int(E::EQ), QVariant(wasSet), QVariant(int(eqType)));
}

void HeadsetModel::setTouchSetting(HeadsetTouchSettingBean info)
{
    if (info.touchMap() == m_touchSetting.touchMap())
        return;
    const HeadsetTouchSettingBean old = m_touchSetting;
    m_touchSetting = info;
    notify(int(E::TOUCH_SETTING), QVariant::fromValue(old), QVariant::fromValue(info));
}

E::EquipmentType HeadsetModel::equipmentType() const { return m_equipmentType; }
QString HeadsetModel::equipmentTypeDesc() const { return enumToString<E::EquipmentType>(m_equipmentType); }
QString HeadsetModel::name() const { return m_name; }
QString HeadsetModel::mac() const { return m_mac; }
QString HeadsetModel::leftMac() const { return m_leftMac; }
QString HeadsetModel::rightMac() const { return m_rightMac; }
QString HeadsetModel::leftSn() const { return m_leftSn; }
QString HeadsetModel::rightSn() const { return m_rightSn; }
QString HeadsetModel::boxSn() const { return m_boxSn; }
E::EquipmentStatus HeadsetModel::status() const { return m_status; }
int HeadsetModel::deviceType() const { return m_deviceType; }
bool HeadsetModel::gameMode() const { return m_gameMode; }
// The equaliser type of the model, not the value last passed to setEq.
short HeadsetModel::eqType() const { return m_eqType; }
// Points into the model, so a write through it skips the comparison and the notification in
// setPower.
HeadsetPowerBean *HeadsetModel::powerInfo() { return &m_powerInfo; }
QPixmap *HeadsetModel::backgroundImage() { return &m_backgroundImage; }
QPixmap HeadsetModel::showHeadImage() const { return m_headImage; }
QString HeadsetModel::contentQss() const { return m_contentQss; }
HeadsetTouchSettingBean HeadsetModel::touchSetting() const { return m_touchSetting; }
HeadsetDenoiseModeBean HeadsetModel::denoiseMode() const { return m_denoiseMode; }
HeadsetVersionBean *HeadsetModel::verInfo() { return &m_verInfo; }
// Points to the list that setEquipmentType clears and refills, so references to single rows do not
// survive a change of type.
const QList<TouchTypeEntity> *HeadsetModel::touchType() const { return &m_touchType; }
QList<HeadsetPairListBean> HeadsetModel::pairList() const { return m_pairList; }

void HeadsetModel::reset()
{
    // Also replaces the name, image and gesture rows with those of an unknown device.
    setEquipmentType(E::UNKNOW);
    if (m_status != E::PLUGOUT) {
        const E::EquipmentStatus old = m_status;
        m_status = E::PLUGOUT;
        notify(int(E::STATUS), QVariant(int(old)), QVariant(0));
    }
    setMac(QString());
    m_leftMac.clear();
    m_rightMac.clear();
    setSns(QString(), QString(), QString());
    setVersion(HeadsetVersionBean());
    // Cleared directly because setPower decides by the type, which has just been reset.
    if (m_powerInfo != HeadsetPowerBean()) {
        const HeadsetPowerBean old = m_powerInfo;
        m_powerInfo = HeadsetPowerBean();
        notify(int(E::POWER), QVariant::fromValue(old), QVariant::fromValue(m_powerInfo));
    }
    if (m_mute) {
        m_mute = false;
        notify(int(E::MUTE), QVariant(true), QVariant(false));
    }
    m_pairList.clear();
    // Sent even if the list was already empty, and the equaliser below is handled the same way. A
    // second reset in a row therefore repeats these two signals, while the other properties stay
    // quiet.
    notify(int(E::PAIR_LIST), QVariant(), QVariant::fromValue(m_pairList));
    if (m_gameMode) {
        m_gameMode = false;
        notify(int(E::GAME_MODE), QVariant(true), QVariant(false));
    }
    setDenoiseStatus(HeadsetDenoiseModeBean());
    const bool wasSet = m_eq != 0;
    m_eq = 0;
    notify(int(E::EQ), QVariant(wasSet), QVariant(0));
    setTouchSetting(HeadsetTouchSettingBean());
    m_backgroundImage = QPixmap();
    m_contentQss.clear();
}

QString HeadsetModel::toString() const
{
    // The object sorts its keys, so the order of the inserts does not affect the text. The key
    // "sn" carries the serial number of the box.
    QJsonObject json;
    json.insert(QStringLiteral("headset_type"), equipmentTypeDesc());
    json.insert(QStringLiteral("left_mac"), m_leftMac);
    json.insert(QStringLiteral("left_sn"), m_leftSn);
    json.insert(QStringLiteral("mac"), m_mac);
    json.insert(QStringLiteral("right_mac"), m_rightMac);
    json.insert(QStringLiteral("right_sn"), m_rightSn);
    json.insert(QStringLiteral("sn"), m_boxSn);
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}
