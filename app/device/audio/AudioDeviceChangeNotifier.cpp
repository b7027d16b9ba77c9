/*
 * Turns the sound server's callbacks into log lines, a name cache and one signal. The constructor
 * registers two callbacks: a changed default goes to OnDefaultDeviceChanged, an arriving or
 * leaving device to the added, removed and state handlers. init() asks for both defaults itself
 * and emits the same signal, so a listener needs a single slot for the first report and the later
 * ones. The callbacks and getFriendlyName share the two maps, and both hold m_cacheLock while they
 * touch them.
 */
#include "device/audio/AudioDeviceChangeNotifier.h"

#include "core/log/LogLine.h"
#include "platform/audio/DefaultAudioDevices.h"

#include <QStringList>

namespace {

QString roleName(int role)
{
    switch (role) {
    case AudioDeviceChangeNotifier::eConsole:
        return QStringLiteral("eConsole");
    case AudioDeviceChangeNotifier::eMultimedia:
        return QStringLiteral("eMultimedia");
    case AudioDeviceChangeNotifier::eCommunications:
        return QStringLiteral("eCommunications");
    default:
        return QString();
    }
}

QString stateName(int state)
{
    switch (state) {
    case AudioDeviceChangeNotifier::Active:
        return QStringLiteral("ACTIVE");
    case AudioDeviceChangeNotifier::Disabled:
        return QStringLiteral("DISABLED");
    case AudioDeviceChangeNotifier::NotPresent:
        return QStringLiteral("NOTPRESENT");
    case AudioDeviceChangeNotifier::Unplugged:
        return QStringLiteral("UNPLUGGED");
    default:
        return QStringLiteral("?????");
    }
}

} // namespace

AudioDeviceChangeNotifier::AudioDeviceChangeNotifier(QObject *parent)
    : QObject(parent)
    , m_devices(std::make_unique<DefaultAudioDevices>())
{
    const bool started = m_devices->start(
        [this](bool render, const QString &id, const QString &name) {
            OnDefaultDeviceChanged(render, eConsole, id, name);
        },
        [this](bool, const QString &id, bool present) {
            // One flag becomes two notifications: an arrival is reported as added, then active; a
            // departure as not present, which drops the cached entries, then removed.
            if (present) {
                OnDeviceAdded(id);
                OnDeviceStateChanged(id, Active);
            } else {
                OnDeviceStateChanged(id, NotPresent);
                OnDeviceRemoved(id);
            }
        });
    LOG_LINE(QStringLiteral("AudioDeviceChangeNotifier %1").arg(started ? QStringLiteral("ok") : m_devices->error()));
    if (started)
        LOG_LINE(QStringLiteral("Listening for audio device changes. Press Enter to exit..."));
}

AudioDeviceChangeNotifier::~AudioDeviceChangeNotifier()
{
    // No notification runs once the sound server's thread is stopped.
    m_devices.reset();
}

void AudioDeviceChangeNotifier::init()
{
    if (!m_devices->isConnected())
        return;
    const bool directions[] = {true, false};
    for (bool render : directions) {
        QString id;
        QString name;
        if (m_devices->currentDefault(render, &id, &name))
            LOG_LINE(QStringLiteral("Friendly Name: ") + name);
        else
            LOG_LINE(QStringLiteral("Friendly Name: Not Available"));
        emit sg_defaultDeviceChanged(render, name);
    }
}

QString AudioDeviceChangeNotifier::getFriendlyName(const QString &id)
{
    bool render = true;
    {
        QMutexLocker lock(&m_cacheLock);
        const auto cached = m_names.constFind(id);
        if (cached != m_names.constEnd())
            return cached.value();
        // Only default changes record a direction, so an id that was never a default is first
        // taken for a playback device.
        render = m_render.value(id, true);
    }
    // The server is asked with the lock released, so a notification that needs the cache does not
    // wait for the query.
    QString name = m_devices->friendlyName(render, id);
    // The playback direction may have been a guess, so recording is tried next. A device recorded
    // as an input has already been asked that way.
    if (name.isEmpty() && render)
        name = m_devices->friendlyName(false, id);
    if (!name.isEmpty())
        LOG_LINE(QStringLiteral("getFriendlyName"));
    QMutexLocker lock(&m_cacheLock);
    m_names.insert(id, name);
    return name;
}

QMap<QString, QString> AudioDeviceChangeNotifier::cachedNames() const
{
    QMutexLocker lock(&m_cacheLock);
    return m_names;
}

void AudioDeviceChangeNotifier::OnDeviceStateChanged(const QString &id, int state)
{
    const QString name = stateName(state);
    // Once the entries are gone, getFriendlyName asks the server again if the id comes back.
    if (state == NotPresent) {
        QMutexLocker lock(&m_cacheLock);
        m_names.remove(id);
        m_render.remove(id);
    }
    LOG_LINE(QStringLiteral("device %1 state changed DEVICE_STATE_%2 %3").arg(id, name).arg(state));
}

void AudioDeviceChangeNotifier::OnDeviceAdded(const QString &id)
{
    LOG_LINE(QStringLiteral("Device added: ") + id);
}

void AudioDeviceChangeNotifier::OnDeviceRemoved(const QString &id)
{
    LOG_LINE(QStringLiteral("Device removed: ") + id);
}

void AudioDeviceChangeNotifier::OnDefaultDeviceChanged(bool render, int role, const QString &id, const QString &name)
{
    // The name comes with the notification: the sound server cannot be asked from its own thread.
    QStringList names;
    // An empty id is not cached and leaves the logged list empty, but the signal below still goes
    // out.
    if (!id.isEmpty()) {
        QMutexLocker lock(&m_cacheLock);
        m_names.insert(id, name);
        m_render.insert(id, render);
        names = m_names.values();
    }
    LOG_LINE(QStringLiteral("New default device render=%1, role=%2, id=%3, fname=%4 ")
                 .arg(render)
                 .arg(roleName(role), id, name));
    // Other roles are cached and logged without a signal, so a change reported for several roles
    // is announced once.
    if (role != eConsole)
        return;
    LOG_LINE(QStringLiteral("OnDefaultDeviceChanged ") + names.join(QLatin1Char(';')));
    emit sg_defaultDeviceChanged(render, name);
}
