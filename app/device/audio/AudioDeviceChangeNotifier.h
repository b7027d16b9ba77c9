#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>

class DefaultAudioDevices;

// Reports the default playback and recording devices of the sound server: once on init(),
// then on every change, as sg_defaultDeviceChanged (render true for playback) with the
// device's friendly name. Registration starts in the constructor.
//
// Created and destroyed on the GUI thread. The sound server's notifications (the On...
// operations) run on its own thread and emit from there; the name cache is shared with
// getFriendlyName and guarded by m_cacheLock.
class AudioDeviceChangeNotifier : public QObject
{
    Q_OBJECT
public:
    // The sound server's roles of a default device; it has one default per direction,
    // reported as the console role.
    enum Role { eConsole = 0, eMultimedia = 1, eCommunications = 2 };
    // Device states as the notifications name them.
    enum DeviceState { Active = 1, Disabled = 2, NotPresent = 4, Unplugged = 8 };

    explicit AudioDeviceChangeNotifier(QObject *parent = nullptr);
    ~AudioDeviceChangeNotifier() override;

    // Reports the current default output, then the current default input; a direction
    // without a default device is reported with an empty name. Nothing when the sound
    // server could not be reached.
    void init();

    // Notifications of the sound server; called on its thread.
    void OnDeviceStateChanged(const QString &id, int state);
    void OnDeviceAdded(const QString &id);
    void OnDeviceRemoved(const QString &id);
    void OnDefaultDeviceChanged(bool render, int role, const QString &id, const QString &name);

    // The cached names of devices, by id (for tests and the log).
    QMap<QString, QString> cachedNames() const;

public slots:
    // The friendly name of a device: the cached one, else asked of the sound server and
    // then cached (an empty name too).
    QString getFriendlyName(const QString &id);

signals:
    void sg_defaultDeviceChanged(bool render, QString friendlyname);

private:
    std::unique_ptr<DefaultAudioDevices> m_devices;
    mutable QMutex m_cacheLock;
    QMap<QString, QString> m_names; // id -> friendly name
    // The direction of each cached id, so that the sound server is asked the right way.
    QMap<QString, bool> m_render;
};
