/*
 * Bridges a libudev monitor to a Qt signal. start builds the monitor and gives its socket to a
 * notifier; a wake-up runs receive, which turns the queued devices into property sets and hands
 * them to feed, the entry that callers may also use directly. m_handles is filled only by a
 * complete start, so it doubles as the watching flag.
 */
#include "platform/udev/HidrawWatcher.h"

#include <libudev.h>

#include <QDebug>
#include <QSocketNotifier>

struct HidrawWatcher::Handles
{
    udev *context = nullptr;
    udev_monitor *monitor = nullptr;

    // Either pointer may be null after a start that failed part way.
    ~Handles()
    {
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
};

HidrawWatcher::HidrawWatcher(QObject *parent)
    : QObject(parent)
{
    // Lets the event type travel through queued connections.
    qRegisterMetaType<HidrawEvent>("HidrawEvent");
}

// Defined here because unique_ptr needs the complete Handles to delete it.
HidrawWatcher::~HidrawWatcher() = default;

void HidrawWatcher::setNetlinkSource(const QByteArray &source)
{
    m_source = source;
}

bool HidrawWatcher::start()
{
    if (m_handles)
        return true;
    // Kept local until every step worked: an early return releases what was made and leaves start
    // free to be tried again.
    auto handles = std::make_unique<Handles>();
    handles->context = udev_new();
    if (!handles->context) {
        m_error = QStringLiteral("udev context could not be created");
        return false;
    }
    handles->monitor = udev_monitor_new_from_netlink(handles->context, m_source.constData());
    if (!handles->monitor) {
        m_error = QStringLiteral("udev monitor on \"%1\" could not be created").arg(QString::fromLatin1(m_source));
        return false;
    }
    // The filter goes in before receiving is enabled, so that other subsystems' events do not
    // queue up.
    if (udev_monitor_filter_add_match_subsystem_devtype(handles->monitor, "hidraw", nullptr) < 0
        || udev_monitor_enable_receiving(handles->monitor) < 0) {
        m_error = QStringLiteral("udev monitor on \"%1\" could not start receiving").arg(QString::fromLatin1(m_source));
        return false;
    }
    const int fd = udev_monitor_get_fd(handles->monitor);
    if (fd < 0) {
        m_error = QStringLiteral("udev monitor gave no socket");
        return false;
    }
    m_handles = std::move(handles);
    // The descriptor still belongs to the monitor; the notifier only watches it and does not close
    // it.
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &HidrawWatcher::receive);
    m_error.clear();
    return true;
}

bool HidrawWatcher::isWatching() const
{
    return m_handles != nullptr;
}

void HidrawWatcher::feed(const QMap<QString, QString> &properties)
{
    if (!isWatching())
        return;
    const HidrawEvent event = HidrawEvent::fromProperties(properties);
    if (event.isValid())
        emit hidrawEvent(event);
}

QMap<QString, QString> HidrawWatcher::properties(udev_device *device)
{
    QMap<QString, QString> out;
    if (!device)
        return out;
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_device_get_properties_list_entry(device))
    {
        const char *value = udev_list_entry_get_value(entry);
        out.insert(QString::fromUtf8(udev_list_entry_get_name(entry)), QString::fromUtf8(value ? value : ""));
    }
    return out;
}

void HidrawWatcher::receive()
{
    // One notification may stand for several queued events; the socket is non-blocking.
    while (udev_device *device = udev_monitor_receive_device(m_handles->monitor)) {
        // The set holds copies of the strings, so the device can be released before feed runs any
        // slots.
        const QMap<QString, QString> set = properties(device);
        udev_device_unref(device);
        feed(set);
    }
}
