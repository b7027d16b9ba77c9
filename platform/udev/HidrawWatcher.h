#pragma once

#include "platform/udev/HidrawEvent.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

struct udev_device;
class QSocketNotifier;

// Watches the kernel's hidraw interfaces coming and going through a udev monitor, read
// on the owner's thread by a socket notifier. Every add or remove of a hidraw interface
// is reported as hidrawEvent; other events are dropped. Created, started and destroyed
// on one thread with an event loop.
class HidrawWatcher : public QObject
{
    Q_OBJECT
public:
    explicit HidrawWatcher(QObject *parent = nullptr);
    ~HidrawWatcher() override;

    // The udev netlink source to listen to, "udev" unless set before start().
    void setNetlinkSource(const QByteArray &source);
    // Starts the monitor; false, with the reason in error(), when it cannot be started.
    // A second call while watching does nothing and returns true.
    bool start();
    bool isWatching() const;
    QString error() const { return m_error; }

    // Handles a property set as if the monitor had received it; nothing while not watching.
    void feed(const QMap<QString, QString> &properties);
    // The property set of a udev device, as the monitor passes it on.
    static QMap<QString, QString> properties(udev_device *device);

signals:
    void hidrawEvent(const HidrawEvent &event);

private:
    void receive();

    struct Handles;
    std::unique_ptr<Handles> m_handles;
    QSocketNotifier *m_notifier = nullptr; // child
    QByteArray m_source = QByteArrayLiteral("udev");
    QString m_error;
};
