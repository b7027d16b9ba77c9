#pragma once

#include "platform/udev/HidrawEvent.h"

#include <QElapsedTimer>
#include <QWidget>

class HidrawWatcher;

// Tells the device controller when the dongle's HID interfaces arrive or leave. A widget
// that is never shown; the system's notifications come from a hidraw watcher. Values of
// sg_deviceChanged: 1 an interface arrived, 2 one was removed (both at once, per
// interface), 0 the dongle is gone (once, when more than the settle interval passed after
// the last removal without an arrival), -1 the watch could not be started. Lives on the
// GUI thread.
class DeviceMonitorWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SettleIntervalMs = 1000;
    static constexpr int SettleTickMs = 10;

    explicit DeviceMonitorWidget(QWidget *parent = nullptr);
    ~DeviceMonitorWidget() override;

    // Starts watching for the HID interfaces with these hexadecimal ids ("BE57", "0201").
    void startMonitor(QString vid, QString pid);

    // True when a device path names a HID device with the ids given to startMonitor,
    // compared as numbers; false before startMonitor.
    bool matchDevice(const QString &devicePath) const;

    // The system side, for tests that feed recorded events.
    HidrawWatcher *watcher() const { return m_watcher; }

signals:
    void sg_deviceChanged(int state);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void onHidrawEvent(const HidrawEvent &event);
    bool matches(const HidrawEvent &event) const;

    HidrawWatcher *m_watcher; // child
    QString m_vendorId;
    QString m_productId;
    quint16 m_vendor = 0;
    quint16 m_product = 0;
    bool m_idsValid = false;
    // Monotonic: a clock change must neither cut the quiet time short nor stretch it.
    QElapsedTimer m_lastEvent;
    quint16 m_settleInterval = SettleIntervalMs;
    int m_timerId = -1;
};
