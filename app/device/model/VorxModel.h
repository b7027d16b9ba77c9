#pragma once

#include "cloud/entity/device/BindDeviceInfoBean.h"
#include "device/beans/dongle/VorxBindDeviceListBean.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/model/EquipmentModel.h"
#include "device/model/HeadsetModel.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>

class CommandManager;
class DeviceAudioSink;
class OpcodeManager;

Q_DECLARE_METATYPE(VorxBindDeviceListBean)

// The plugged-in dongle: identity, link and record status, bound devices, and
// the earbuds connected through it. Setters store and announce by property id.
class VorxModel : public EquipmentModel
{
    Q_OBJECT
public:
    VorxModel();

    QString audioInputName() const;
    QString audioOutputName() const;

    // Where audio frames go while a recording runs; null drops them. Not owned.
    void setAudioSink(DeviceAudioSink *sink);
    // Audio values that were not one whole frame, dropped since construction.
    int droppedAudioFrames() const;
    // Runs before the record status leaves the statuses whose audio counts (a stop, an
    // interruption), so that what the device link still holds is parsed while it counts.
    // It may parse reports, and so change the record status itself. Empty: nothing runs.
    void setBeforeAudioEnds(std::function<void()> flush);
    // Whether the dongle's audio frames count at this record status.
    static bool audioCounts(EquipmentNamespace::RecordStatus status);

signals:
    void vorxLongClick();
    void vorxBindDeviceHeadsetQuery(QString mac, bool neterr);

public slots:
    QString mac() const;
    QString sn() const;
    // The firmware version the dongle reported (HW_VERSION); empty until it did.
    QString version() const;
    EquipmentNamespace::EquipmentStatus status() const;
    EquipmentNamespace::EquipmentType equipmentType() const;
    QString equipmentTypeDesc() const;
    bool mute() const;
    bool calling() const;
    bool playing() const;
    bool audioInput() const;
    bool audioOutput() const;
    bool canRecordEnable() const;
    EquipmentNamespace::RecordStatus recordStatus() const;
    int shortType() const;
    HeadsetModel *connectDevice();
    QList<VorxBindDeviceListBean> pairList() const;
    // The dongle's node while the system refuses this user to open it (EACCES, EPERM); empty otherwise.
    QString openDenied() const;

    void setMac(QString mac);
    void setSn(QString sn);
    void setVersion(QString ver);
    void setEquipmentType(EquipmentNamespace::EquipmentType type);
    void setStatus(EquipmentNamespace::EquipmentStatus status);
    void addPairList(VorxBindDeviceListBean bean);
    void removePair(QByteArray mac);
    void clearPairList();
    void setMute(bool mute);
    void setCalling(bool calling);
    void setMusicStatus(bool playing);
    void setAudioInput(bool input, QString inputName);
    void setAudioOutput(bool output, QString outputName);
    void setRecordStatus(EquipmentNamespace::RecordStatus status, bool isnotify);
    void setRecordStatus(EquipmentNamespace::RecordStatus status);
    void setMusicReg(bool musicreg);
    void setShortType(int type);
    void setBroadcast(bool broadcast);
    void setCanRecordEnable(bool enable);
    void switchLight(bool open);
    void setCallRecordEnable(bool enable);
    // Announces OPEN_DENIED (old and new node) when it changed.
    void setOpenDenied(QString node);

    // One output frame for a command id and its argument; empty when there is nothing to send.
    QByteArray buildCmd(int cm, QVariant para);
    // Applies one input report; returns a follow-up frame to write at once, or empty.
    QByteArray paraResult(QByteArray info);
    // The dongle entry of the cloud requests' base parameters.
    QJsonObject httpInfo();

private slots:
    void registerSelfProperty();
    void reset();
    void httpQueryHeadset(QString mac);
    void onQueryHeadset(QString mac, bool neterr);
    void onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);
    void setConnectDeviceCache(BindDeviceInfoBean info);
    void onWaitCallTimeout();

private:
    // Writes text to a "common" settings key, and announces, when it changed.
    void setIdentity(QString *stored, const QString &value, const char *settingKey, int propertyID);

    EquipmentNamespace::EquipmentStatus m_status = EquipmentNamespace::PLUGOUT;
    EquipmentNamespace::EquipmentType m_equipmentType = EquipmentNamespace::UNKNOW;
    QString m_mac;
    QString m_sn;
    QString m_version;
    QList<VorxBindDeviceListBean> m_pairList;
    HeadsetModel m_connectDevice;
    QString m_audioInputName;
    QString m_audioOutputName;
    bool m_audioInput = false;
    bool m_audioOutput = false;
    bool m_mute = false;
    bool m_calling = false;
    bool m_playing = false;
    EquipmentNamespace::RecordStatus m_recordStatus = EquipmentNamespace::RS_IDLE;
    bool m_requestedMusicReg = false;
    int m_lastEquipmentType = 0;
    int m_shortType = 1;
    int m_requestedShortType = 1;
    bool m_broadcast = false;
    int m_requestedCallStatus = -1;
    bool m_canRecord = false;
    bool m_light = true;
    bool m_requestedLight = true;
    QString m_openDenied;

    CommandManager *m_commandManager;
    OpcodeManager *m_opcodeManager;
    DeviceAudioSink *m_audioSink = nullptr;
    std::function<void()> m_beforeAudioEnds;
    int m_droppedAudioFrames = 0;
    // Ends a call recording a while after the call ended, unless something else happened.
    QTimer m_waitCallTimer;
};
