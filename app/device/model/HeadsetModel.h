/*
 * Holds what is known about the earbuds behind the dongle: addresses, serial numbers, battery,
 * sound and touch settings, and their pair list. VorxModel owns one instance and listens to its
 * announcements. An address announced from here can start a look-up, whose answer comes back
 * through setMacs, setSns and setEquipmentType.
 */
#pragma once

#include "device/presets/TouchTypeEntity.h"
#include "device/beans/headset/HeadsetDenoiseModeBean.h"
#include "device/beans/headset/HeadsetPairListBean.h"
#include "device/beans/headset/HeadsetPowerBean.h"
#include "device/beans/headset/HeadsetTouchSettingBean.h"
#include "device/beans/headset/HeadsetVersionBean.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/model/EquipmentModel.h"

#include <QList>
#include <QPixmap>
#include <QString>

// The earbuds connected through the dongle. Setters store and announce by
// property id; most announce only a real change.
class HeadsetModel : public EquipmentModel
{
    Q_OBJECT
public:
    explicit HeadsetModel(QObject *parent = nullptr);

public slots:
    // VorxModel passes -1, cast to the enum, for a model key it cannot match, so code that
    // switches on the type has to allow for a value with no name.
    void setEquipmentType(EquipmentNamespace::EquipmentType type);
    void setStatus(EquipmentNamespace::EquipmentStatus status);
    void setMac(QString mac);
    // These come from the look-up answer, while setMac takes the single address by which the
    // look-up is made.
    void setMacs(QString leftmac, QString rightmac);
    void setSns(QString leftsn, QString rightsn, QString boxsn);
    void setVersion(HeadsetVersionBean info);
    void setPower(HeadsetPowerBean info);
    void setMute(bool mute);
    void addPairList(HeadsetPairListBean bean);
    void clearPairList();
    void setGameMode(bool mode);
    void setDenoiseStatus(HeadsetDenoiseModeBean info);
    void setEq(short eqType);
    void setTouchSetting(HeadsetTouchSettingBean info);

    EquipmentNamespace::EquipmentType equipmentType() const;
    QString equipmentTypeDesc() const;
    QString name() const;
    QString mac() const;
    QString leftMac() const;
    QString rightMac() const;
    QString leftSn() const;
    QString rightSn() const;
    QString boxSn() const;
    EquipmentNamespace::EquipmentStatus status() const;
    int deviceType() const;
    bool gameMode() const;
    short eqType() const;
    HeadsetPowerBean *powerInfo();
    QPixmap *backgroundImage();
    QPixmap showHeadImage() const;
    QString contentQss() const;
    HeadsetTouchSettingBean touchSetting() const;
    HeadsetDenoiseModeBean denoiseMode() const;
    HeadsetVersionBean *verInfo();
    const QList<TouchTypeEntity> *touchType() const;
    // Returned by value, so a list obtained earlier does not follow later calls of addPairList or
    // clearPairList.
    QList<HeadsetPairListBean> pairList() const;

    // VorxModel calls this from its own reset, both when the dongle is plugged in and when it is
    // removed.
    void reset();
    // VorxModel stores this text in the settings and later reads it back as a JSON object with
    // BindDeviceInfoBean::parse, accepting it only if the address in it equals the one asked for.
    // A change of format here must stay readable there.
    QString toString() const;

private slots:
    void registerSelfProperty();

private:
    EquipmentNamespace::EquipmentType m_equipmentType = EquipmentNamespace::UNKNOW;
    EquipmentNamespace::EquipmentStatus m_status = EquipmentNamespace::PLUGOUT;
    QString m_mac;
    QString m_leftMac;
    QString m_rightMac;
    QString m_leftSn;
    QString m_rightSn;
    QString m_boxSn;
    HeadsetVersionBean m_verInfo;
    HeadsetPowerBean m_powerInfo;
    HeadsetTouchSettingBean m_touchSetting;
    HeadsetDenoiseModeBean m_denoiseMode;
    QList<HeadsetPairListBean> m_pairList;
    int m_deviceType = 0;
    short m_eqType = 0;
    QString m_name;
    bool m_gameMode = false;
    bool m_mute = false;
    short m_eq = -1;
    QPixmap m_backgroundImage;
    QPixmap m_headImage;
    QString m_contentQss;
    QList<TouchTypeEntity> m_touchType;
};
