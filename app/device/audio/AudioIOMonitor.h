#pragma once

#include <QObject>
#include <QString>

class AudioDeviceChangeNotifier;

// Tells whether the default recording and playback devices are the dongle: a device
// counts as the dongle when its friendly name holds "Vorx" or "USB Audio Device", in any
// case. Reports arrive on the monitor's (GUI) thread.
class AudioIOMonitor : public QObject
{
    Q_OBJECT
public:
    explicit AudioIOMonitor(QObject *parent = nullptr);

    // Reports the current default devices (output first), then every change.
    void init();

    AudioDeviceChangeNotifier *notifier() const { return m_notifier; }

    static bool isDongleName(const QString &friendlyname);

signals:
    void sg_inputDevice(bool isDongle, QString name);
    void sg_outputDevice(bool isDongle, QString name);

public slots:
    void on_defaultDeviceChanged(bool render, QString friendlyname);

private:
    AudioDeviceChangeNotifier *m_notifier; // child
};
