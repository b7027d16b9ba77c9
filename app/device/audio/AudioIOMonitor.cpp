/*
 * Sorts the reports of default devices by direction and tells listeners whether the device is the
 * dongle. The notifier is made and connected in the constructor, so the reports that init()
 * triggers already find their slot. Each one passes through on_defaultDeviceChanged and leaves as
 * either the output or the input signal.
 */
#include "device/audio/AudioIOMonitor.h"

#include "core/log/LogLine.h"
#include "device/audio/AudioDeviceChangeNotifier.h"

namespace {

const QString kDongleMarker = QStringLiteral("Vorx");
const QString kUsbAudioMarker = QStringLiteral("USB Audio Device");

} // namespace

AudioIOMonitor::AudioIOMonitor(QObject *parent)
    : QObject(parent)
    , m_notifier(new AudioDeviceChangeNotifier(this))
{
    // Changes are emitted on the sound server's thread and queued to this one.
    connect(m_notifier, &AudioDeviceChangeNotifier::sg_defaultDeviceChanged, this,
            &AudioIOMonitor::on_defaultDeviceChanged);
}

void AudioIOMonitor::init()
{
    m_notifier->init();
}

bool AudioIOMonitor::isDongleName(const QString &friendlyname)
{
    // An empty name, as reported for a direction without a device, matches neither marker and so
    // is not the dongle.
    return friendlyname.contains(kDongleMarker, Qt::CaseInsensitive)
           || friendlyname.contains(kUsbAudioMarker, Qt::CaseInsensitive);
}

void AudioIOMonitor::on_defaultDeviceChanged(bool render, QString friendlyname)
{
    const bool isDongle = isDongleName(friendlyname);
    LOG_LINE(QStringLiteral("%1 render=%2 name=%3")
                 .arg(isDongle ? QStringLiteral("true") : QStringLiteral("false"))
                 .arg(render)
                 .arg(friendlyname));
    if (render)
        emit sg_outputDevice(isDongle, friendlyname);
    else
        emit sg_inputDevice(isDongle, friendlyname);
}
