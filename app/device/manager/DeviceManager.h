#pragma once

#include "device/beans/dongle/VorxBindDeviceListBean.h"
#include "device/beans/headset/HeadsetPairListBean.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class AttrBean;
class CommandManager;
class DeviceAudioSink;
class DeviceMonitorWidget;
class Vorx_hid;
struct ConnectDeviceCache;
struct VorxInfo;

// A second, self-contained controller of the dongle and the earbuds bound to it. It keeps
// its state in its own members and two plain records, announces every change through a
// signal of its own, and frames commands with its own CommandManager. It enumerates the
// dongle before opening it and, after a removal, tears its state down only when the dongle
// is really gone.
//
// Nothing starts it: it must never run beside VorxManager (two readers on one dongle, and
// the frame layer's reassembly state is shared by every instance). GUI thread only; the
// HID library's signals arrive here queued.
class DeviceManager : public QObject
{
    Q_OBJECT
public:
    explicit DeviceManager(QObject *parent = nullptr);
    ~DeviceManager() override;

    static DeviceManager *instance();

    // Link state: 0 no dongle, 1 enumerated, 2 open, 3 identified, 6 earbuds bound.
    int status() const { return m_status; }
    bool isVorx2() const { return m_isVorx2; }
    // Null until the dongle or the earbuds answered; owned.
    const VorxInfo *vorxInfo() const { return m_vorxInfo; }
    const ConnectDeviceCache *connectDevice() const { return m_connectDevice; }
    QList<VorxBindDeviceListBean> bindDeviceList() const;
    QList<HeadsetPairListBean> headsetPairList() const;

    // The arrival monitor whose states drive onDeviceChanged; owned, not started here.
    DeviceMonitorWidget *monitor() const { return m_monitor; }

    // Receives the audio frames while recording is set; not owned, may be null.
    void setAudioSink(DeviceAudioSink *sink);

    void onEnumDevices(bool found);
    void onEnumDevicesReset(bool found);
    void onOpenDevice(bool ok);
    void sendMsg(QByteArray frame);
    void reset();
    void setBindDeviceType(int type);

    void getHeadsetInfo();
    void getHeadsetSn();
    void getHeadsetVersion();
    void getHeadsetMute();
    void getHeadsetGameMode();
    void getHeadsetDenoise();
    void getHeadsetPairList();
    void disconnectHeadsetPair(QByteArray rawMac);
    void httpQueryHeadset(QString mac);

signals:
    void vorxPullingOut();
    void vorxMuteChange(bool mute);
    void vorxLongClick();
    void vorxBindDeviceMac(QString mac);
    void vorxBindDeviceNotSupport();
    void vorxBindDeviceSpp(bool connected, bool err);
    void vorxBindDeviceList();
    void vorxBindDeviceCallStatus(bool call);
    void vorxSetCallStatus(bool call);
    void vorxCaptionsInterruptStatus(int status);
    void vorxBindDeviceInfo();
    void vorxBindDeviceVersion();
    void vorxBindDeviceMuteChange(bool mute);
    void vorxMusicRegister(bool reg);
    void vorxMusicStatusChange(bool playing);
    void vorxBindDeviceGame(bool game);
    void vorxBindDeviceDenoise(int status);
    void vorxBindDeviceEQ(int eartype, int eq);
    void vorxBindDeviceTouch();
    void vorxBindDevicePairList(QList<HeadsetPairListBean> list);
    void vorxBindDeviceHeadsetQuery(QString mac);
    void vorxBindQueryBlueTooth(QList<HeadsetPairListBean> list);
    void VorxBindInquireShortPress(int type);
    void VorxUsingVorx2(bool isVorx2);

public slots:
    void onHidResult(QByteArray info);
    void onDeviceChanged(int state);
    void onQueryHeadset(QString mac);

private:
    // Reply rows; each takes the report's first bean (or all of them) as its class.
    void onDongleMac(AttrBean *bean);
    void onDongleSn(AttrBean *bean);
    void onDongleVersion(AttrBean *bean);
    void onBindDeviceMac(AttrBean *bean);
    void onBindDeviceSpp(AttrBean *bean);
    void onBindDeviceListEntry(QList<AttrBean *> &beans);
    void onReportShortpress(AttrBean *bean);
    void onHeadsetPairList(QList<AttrBean *> &beans, bool stopBroadcast);
    void onHeadsetMuteAnswer(AttrBean *bean);
    void onQueryReply(const QString &mac, const QByteArray &data);
    void identify();
    void disconnectSurplus(const QList<HeadsetPairListBean> &connected);
    void sendDongle(int cmd, QList<AttrBean *> beans = QList<AttrBean *>());
    void sendHeadset(int frameType, int cmd, QList<AttrBean *> beans = QList<AttrBean *>());
    int frameType() const;
    VorxInfo *vorxRecord();
    ConnectDeviceCache *earbudRecord();
    void dropEarbudRecord();
    void dropRecordsAndLists();
    void clearBindDeviceList();
    void clearHeadsetPairList();
    // The look-up answer for mac may touch the earbud record only while it still names mac.
    bool stillBound(const QString &mac) const;

    Vorx_hid *m_hid;
    // Drives onDeviceChanged; nothing here starts it.
    DeviceMonitorWidget *m_monitor;
    CommandManager *m_commands;
    int m_status = 0;
    bool m_sppConnected = false;
    bool m_sppError = false;
    bool m_ownEarbudsFound = false;
    bool m_recording = false;
    bool m_inCall = false;
    bool m_requestedCallStatus = false;
    bool m_musicPlaying = false;
    bool m_musicRegisterRequested = false;
    bool m_isVorx2 = false;
    int m_denoiseMode = -1;
    int m_lastDeviceState = -1;
    VorxInfo *m_vorxInfo = nullptr;                // owned
    ConnectDeviceCache *m_connectDevice = nullptr; // owned
    QList<VorxBindDeviceListBean *> m_bindDeviceList; // entries owned
    QList<HeadsetPairListBean *> m_headsetPairList;   // entries owned
    QString m_vendorId;
    QString m_productId;
    DeviceAudioSink *m_audioSink = nullptr; // not owned
};
