/*
 * Filters hidraw events by vendor and product id and turns them into state signals, using a tick
 * timer to tell a lasting removal from a brief one. The ids parsed in startMonitor are needed for
 * any match. Matching removals restart the quiet time, and a matching arrival cancels it. The
 * timer id is -1 whenever no timer runs, and the handlers rely on that.
 */
#include "device/monitor/DeviceMonitorWidget.h"

#include "core/log/LogLine.h"
#include "platform/udev/HidrawWatcher.h"

#include <QTimerEvent>

namespace {

// Reads "BE57" as 48727; text that isn't hexadecimal or exceeds FFFF fails.
bool hexId(const QString &text, quint16 *id)
{
    bool ok = false;
    *id = text.toUShort(&ok, 16);
    return ok;
}

} // namespace

DeviceMonitorWidget::DeviceMonitorWidget(QWidget *parent)
    : QWidget(parent)
    , m_watcher(new HidrawWatcher(this))
{
    setAttribute(Qt::WA_DontShowOnScreen);
    connect(m_watcher, &HidrawWatcher::hidrawEvent, this, &DeviceMonitorWidget::onHidrawEvent);
}

DeviceMonitorWidget::~DeviceMonitorWidget()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
}

void DeviceMonitorWidget::startMonitor(QString vid, QString pid)
{
    if (!m_watcher->start()) {
        LOG_LINE(QStringLiteral("device watch failed: %1").arg(m_watcher->error()));
        emit sg_deviceChanged(-1);
    }
    // The ids are stored even when the watch failed, so matchDevice still works.
    m_vendorId = vid;
    m_productId = pid;
    m_idsValid = hexId(vid, &m_vendor) && hexId(pid, &m_product);
    if (!m_idsValid)
        LOG_LINE(QStringLiteral("device watch ids are no hexadecimal numbers: %1 %2").arg(vid, pid));
}

bool DeviceMonitorWidget::matchDevice(const QString &devicePath) const
{
    HidrawEvent event;
    if (!HidrawEvent::parseHidId(devicePath, &event))
        return false;
    event.kind = HidrawEvent::Added;
    return matches(event);
}

bool DeviceMonitorWidget::matches(const HidrawEvent &event) const
{
    return m_idsValid && event.matches(m_vendor, m_product);
}

void DeviceMonitorWidget::onHidrawEvent(const HidrawEvent &event)
{
    if (!matches(event))
        return;
    if (event.kind == HidrawEvent::Added) {
        LOG_LINE(QStringLiteral("device arrival %1").arg(event.hidId));
        m_lastEvent.start();
        if (m_timerId != -1) {
            killTimer(m_timerId);
            m_timerId = -1;
        }
        emit sg_deviceChanged(1);
    } else if (event.kind == HidrawEvent::Removed) {
        LOG_LINE(QStringLiteral("device removal %1").arg(event.hidId));
        emit sg_deviceChanged(2);
        m_lastEvent.start();
        // A running timer is kept, and only the quiet time restarts: removals at 0 and 300 ms give
        // a single 0, shortly after 1300 ms.
        if (m_timerId == -1)
            m_timerId = startTimer(SettleTickMs, Qt::PreciseTimer);
    }
}

void DeviceMonitorWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    if (!m_lastEvent.isValid() || m_lastEvent.elapsed() <= m_settleInterval)
        return;
    // Stopped before the signal, so that the end is reported once and slots see no pending timer.
    killTimer(m_timerId);
    m_timerId = -1;
    LOG_LINE(QStringLiteral("device removal settled"));
    emit sg_deviceChanged(0);
    LOG_LINE(QStringLiteral("device removal settled, reported"));
}
