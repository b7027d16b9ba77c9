#pragma once

#include "device/equipment/EquipmentNamespace.h"
#include "device/model/VorxModel.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>

class AudioIOMonitor;
class DeviceMonitorWidget;
class DeviceParamSource;
class MediaPlayer;
class Vorx_hid;

// The process-wide controller of the dongle and the earbuds connected through it. Owns
// the dongle model and the HID link; opens the dongle when it arrives, reads it out,
// hands every input report to the model's parser and is the one path by which command
// frames reach the dongle. Screens and the recording manager check and drive recordings
// and settings through its slots and follow the models' announcements; it emits nothing
// itself. GUI thread only; the HID link's signals arrive queued.
class VorxManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReopenIntervalMs = 3000;
    static constexpr int EarbudReadOutStepMs = 300;
    static constexpr qint64 MinimumFreeBytes = 1073741824; // 1 GiB

    // Free bytes for the program's user on the disk that holds the data root; 0 when unknown.
    using FreeSpaceSource = std::function<qint64()>;

    static VorxManager *instance();
    // Whether instance() has made the controller (and it was not destroyed since).
    static bool hasInstance();
    // Deletes the controller now, while the application object still exists; a later
    // instance() makes a new one.
    static void destroyInstance();

    explicit VorxManager(QObject *parent = nullptr);
    ~VorxManager() override;

    VorxModel *vorxModel() { return &m_vorxModel; }

    // Replaces the free-space query; an empty function restores the disk's own.
    void setFreeSpaceSource(FreeSpaceSource source);
    static qint64 dataRootFreeBytes();
    // What the user is told when the data root's disk has no room for a recording.
    static QString diskFullText();
    // What the user is told when a recording's file cannot be made in its folder for
    // another cause than a full disk (a read-only disk, no permission).
    static QString folderNotWritableText();
    // What the user is told while the dongle is plugged in but the system refuses this user
    // its node (no udev rule gives it to the user at the seat).
    static QString openDeniedText();

    static QString usbVendorId();
    static QString usbProductId();

    // The owned neighbours, for the screens and tests that watch them.
    DeviceMonitorWidget *deviceMonitor() const { return m_deviceMonitor.get(); }
    AudioIOMonitor *audioMonitor() const { return m_audioMonitor; }
    MediaPlayer *mediaPlayer() const { return m_mediaPlayer.get(); }

public slots:
    void init();

    // Recording control and capability tests.
    QString startRecord(int recordtype);
    void stopRecord();
    bool canRecord();
    bool isRecording();
    bool isSppConnected();
    bool isVorx2();
    bool isAPAC();
    bool hasConnectHeadset();
    bool hasConnectOurHeadset();
    bool hasConnectOtherHeadset();
    void setPresentType(EquipmentNamespace::PresentType presentType);
    EquipmentNamespace::PresentType presentType();
    void startCallRecord();
    void stopCallRecord();
    void startCaptionsRecord();
    void stopCaptionsRecord();
    void startSceneRecord();
    void stopSceneRecord();
    void lockAndSetCallStatus(bool isCall);
    void unlock();
    void musicRegister(bool reg);
    void playTip();

    // Dongle commands.
    void setMute(bool mute);
    void getMute();
    void inquireShortPress();
    void setShortPress(int type);
    void reportShortPress();
    void startBroadcastConnect();
    void stopBroadcastConnect();
    void queryBroadcastStatus();
    void queryLight();
    void setLight(uchar open);
    void pairList();
    void deletePair(QByteArray mac);
    void connectPair(QByteArray mac);

    // Earbud commands, relayed by the dongle.
    void setHeadsetMute(bool mute);
    void getHeadsetInfo();
    void getHeadsetSn();
    void getHeadsetVersion();
    void getHeadsetDenoise();
    void setHeadsetDenoise(int status);
    void getHeadsetEQ();
    void setHeadsetEQ(int code);
    void getHeadsetGameMode();
    void setHeadsetGameMode(bool openGame);
    void getHeadsetTouch();
    void getHeadsetTouchTriple();
    void setHeadsetTouch(int att, int code);
    void getHeadsetPairList();
    void newHeadsetPair();
    void connectHeadsetPair(QByteArray mac);
    void deleteHeadsetPair(QByteArray mac);
    void disconnectHeadsetPair(QByteArray mac);
    void clearHeadsetPairList();

    // Asks the cloud whether newer firmware exists for a W12 dongle.
    void htppGetVorxNewVersion();

private slots:
    void createMonitor();
    void openHid();
    void sendHid(int cm, QByteArray array);
    void onOpenDevice(bool issuccess);
    void onOpenFailed(QString path, QString error, bool denied);
    void onHidResult(QByteArray info);
    void onDeviceChanged(int state);
    void onInputDevice(bool state, QString inputName);
    void onOutputDevice(bool state, QString outputName);
    void onPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);
    void onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);

private:
    // Builds the command with the model and hands it to sendHid.
    void send(int cm, const QVariant &para = QVariant());
    void onStatusEntered(EquipmentNamespace::EquipmentStatus status);
    void onVorxNewVersionReply(QByteArray data);

    VorxModel m_vorxModel;
    std::unique_ptr<Vorx_hid> m_hid;
    std::unique_ptr<DeviceMonitorWidget> m_deviceMonitor;
    AudioIOMonitor *m_audioMonitor = nullptr; // child
    EquipmentNamespace::PresentType m_presentType = EquipmentNamespace::PT_NORMAL;
    std::unique_ptr<MediaPlayer> m_mediaPlayer;
    bool m_initialised = false;
    // Re-opens a dongle that is plugged in but failed to open: while PLUGIN, and while the
    // failed open still found the dongle listed (one present at the start stays PLUGOUT).
    // Ends with a successful open, a status change, or an open that finds no dongle.
    QTimer m_reopenTimer;
    // What sg_openFailed said about the open request answered next; taken by onOpenDevice.
    struct OpenFailure
    {
        bool listed = false;
        QString path;
        QString error;
        bool denied = false;
    };
    OpenFailure m_openFailure;
    // The failure line last logged: a retry that fails the same way logs it no more.
    QString m_loggedFailure;
    FreeSpaceSource m_freeSpace;
    std::unique_ptr<DeviceParamSource> m_paramSource;
};
