/*
 * Plays records through one player and one playlist, keeping for each record id a playlist index
 * and a saved position. loadMedia() queues or selects an item; the player's status reports then
 * lead onMediaStatusChanged to announce the load, restore the position and start a pending replay.
 * Three flags link these steps: m_switching keeps passing positions from being saved, m_ended
 * makes the next play() reload, and m_replayPending carries a play across that reload. The stall
 * timer runs while the player is playing and ends, reloads or pauses a record that stands still.
 */
#include "device/audio/AudioMediaManager.h"

#include "core/log/LogLine.h"
#include "core/settings/VorxSetting.h"
#include "core/util/SharedInstance.h"
#include "device/audio/MediaBackendWarmUp.h"

#include <QMediaPlaylist>
#include <QMetaEnum>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <utility>


#define MEDIA_LOG(message) ::logLine("audiomediamanager", __LINE__, __func__, (message))

namespace {

SharedInstance<AudioMediaManager> g_audioMediaManager;

// The player's enums are declared the old way, so they are found by name.
QString mediaEnumName(const char *enumName, int value)
{
    const QMetaObject &meta = QMediaPlayer::staticMetaObject;
    const QMetaEnum e = meta.enumerator(meta.indexOfEnumerator(enumName));
    const char *key = e.valueToKey(value);
    return key ? QString::fromLatin1(key) : QString::number(value);
}

} // namespace

AudioMediaManager *AudioMediaManager::instance()
{
    return g_audioMediaManager.get([] { return new AudioMediaManager; });
}

bool AudioMediaManager::hasInstance()
{
    return g_audioMediaManager.exists();
}

void AudioMediaManager::destroyInstance()
{
    g_audioMediaManager.destroy();
}

AudioMediaManager::AudioMediaManager(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<QMediaPlayer::MediaStatus>("QMediaPlayer::MediaStatus");
    qRegisterMetaType<QMediaPlayer::State>("QMediaPlayer::State");

    // Read once: a later change of the setting reaches the player only through setPlaybackRate().
    m_initialRate =
        double(VorxSetting::instance()->getCommonValue(QStringLiteral("record_play_speed"), QStringLiteral("1")).toFloat());

    m_stallTimer = new QTimer(this);
    connect(m_stallTimer, &QTimer::timeout, this, &AudioMediaManager::checkProgress);

    m_warmUp = new MediaBackendWarmUp(this);
    connect(m_warmUp, &MediaBackendWarmUp::sg_done, this, &AudioMediaManager::onBackendReady);
}

AudioMediaManager::~AudioMediaManager()
{
    // Listeners are cut off first, so stopping the player below announces nothing to them.
    disconnect(this, nullptr, nullptr, nullptr);
    m_stallTimer->stop();
    // Joins a warm-up still running, with a bound.
    delete m_warmUp;
    if (m_player) {
        // Without this, stop() would call back into the handlers of an object being destroyed.
        disconnect(m_player, nullptr, nullptr, nullptr);
        m_player->stop();
        m_playlist->clear();
        m_player->setPlaylist(nullptr);
        delete m_playlist;
        delete m_player;
    }
    // Has an effect only when the shared pointer still holds this object: destroyInstance() has
    // already emptied it, and a manager constructed directly was never in it.
    g_audioMediaManager.forget(this);
}

void AudioMediaManager::warmUpBackend()
{
    // A player made already found the back-end ready.
    if (!m_player)
        m_warmUp->start();
}

void AudioMediaManager::setBackendWarmUpForTesting(std::function<void()> work)
{
    m_warmUp->setWorkForTesting(std::move(work));
}

QMediaPlayer *AudioMediaManager::player()
{
    makePlayer();
    return m_player;
}

void AudioMediaManager::makePlayer()
{
    if (m_player)
        return;
    m_player = new QMediaPlayer(nullptr, QMediaPlayer::Flags());
    m_player->setNotifyInterval(NotifyIntervalMs);
    m_player->setPlaybackRate(m_initialRate);

    m_playlist = new QMediaPlaylist(nullptr);
    // Stays on the current item, so the end of a record does not run on into the next one queued;
    // finishPlayback() stops the loop.
    m_playlist->setPlaybackMode(QMediaPlaylist::CurrentItemInLoop);
    m_player->setPlaylist(m_playlist);

    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &AudioMediaManager::onMediaStatusChanged);
    connect(m_player, &QMediaPlayer::stateChanged, this, &AudioMediaManager::onMediaStateChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this, &AudioMediaManager::onPositionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &AudioMediaManager::onDurationChanged);
}

void AudioMediaManager::onBackendReady()
{
    // The list is emptied before the walk, so a load that has to wait again goes into a fresh list
    // and not into the one being read.
    const QList<QPair<QString, QString>> loads = std::exchange(m_waitingLoads, {});
    for (const QPair<QString, QString> &load : loads)
        loadMedia(load.first, load.second);
}

bool AudioMediaManager::isQueued(const QString &id) const
{
    for (auto it = m_indexIds.cbegin(); it != m_indexIds.cend(); ++it)
        if (it.value() == id)
            return true;
    return false;
}

void AudioMediaManager::stopForSwitch()
{
    if (m_player->state() == QMediaPlayer::StoppedState)
        return;
    // The back-end reports position 0 from inside stop() while the record being left is
    // still current: keep the position it stood at instead.
    const QString leaving = currentId();
    const qint64 position = m_player->position();
    // Set before stop(), because onPositionChanged may run inside it and would save the 0. It is
    // still set on return: loadMedia() keeps it for the next item or clears it when the load
    // fails.
    m_switching = true;
    m_player->stop();
    QThread::msleep(SwitchPauseMs);
    // A record that has reached its end does not get that position saved, or reopening it would
    // resume at the end.
    if (m_positions.contains(leaving) && m_player->mediaStatus() != QMediaPlayer::EndOfMedia)
        m_positions[leaving] = position;
}

void AudioMediaManager::loadMedia(const QString &id, const QString &filepath)
{
    MEDIA_LOG(QStringLiteral("id: ") + id + QStringLiteral(" filepath: ") + filepath + QStringLiteral(" index: ")
              + QString::number(m_currentIndex));
    if (m_warmUp->state() == MediaBackendWarmUp::State::Running) {
        // A player made now would wait on this thread for the back-end to be ready.
        MEDIA_LOG(QStringLiteral("id=%1 waits for the multimedia back-end").arg(id));
        m_waitingLoads.append({id, filepath});
        return;
    }
    makePlayer();
    // A known id is selected again by its index further down, where filepath plays no part: a
    // record keeps the file it was first queued with.
    if (!isQueued(id)) {
        MEDIA_LOG(QStringLiteral("id=%1 filepath=%2").arg(id, filepath));
        stopForSwitch();
        if (filepath.endsWith(QLatin1String(".pcm"))) {
            // Each failing exit clears the flag, since stopForSwitch() may have set it and no
            // newly selected item will report an outcome. m_currentIndex still names the previous
            // record.
            m_switching = false;
            emit sg_loadFailed(id);
            return;
        }
        const QUrl url = QUrl::fromLocalFile(filepath);
        if (!url.isValid()) {
            m_switching = false;
            emit sg_loadFailed(id);
            return;
        }
        MEDIA_LOG(QStringLiteral("id=%1 filepath=%2").arg(id, filepath));
        if (!m_playlist->addMedia(QMediaContent(url))) {
            m_switching = false;
            emit sg_loadFailed(id);
            return;
        }
        // Items are appended and not removed before the destructor, so an index remains a valid
        // key. With two items queued, the third makes mediaCount() 3 and gets index 2.
        const int index = m_playlist->mediaCount() - 1;
        MEDIA_LOG(QStringLiteral("id=%1 index=%2").arg(id).arg(index));
        // All of this is in place before setCurrentIndex(), because the handlers it sets off look
        // up currentId() and test these flags.
        m_indexIds[index] = id;
        m_positions[id] = 0;
        m_currentIndex = index;
        m_ended = false;
        m_replayPending = false;
        m_stallReloadedAt = -1;
        m_switching = true;
        m_playlist->setCurrentIndex(index);
        return;
    }

    int index = 0;
    for (auto it = m_indexIds.cbegin(); it != m_indexIds.cend(); ++it) {
        if (it.value() == id) {
            index = it.key();
            break;
        }
    }
    MEDIA_LOG(QStringLiteral("id=%1 index=%2 currentIndex=%3").arg(id).arg(index).arg(m_currentIndex));
    // The item is already selected, so the load is announced directly. m_ended is left as it is:
    // after a record has played out, the next play() still reloads it.
    if (index == m_currentIndex) {
        announceLoaded();
        return;
    }
    stopForSwitch();
    m_currentIndex = index;
    m_ended = false;
    m_replayPending = false;
    m_stallReloadedAt = -1;
    m_switching = true;
    m_playlist->setCurrentIndex(index);
}

void AudioMediaManager::play(const QString &id)
{
    // Ids are queued only after makePlayer(), so this test also ensures that m_player exists. The
    // other calls that take an id rely on it too.
    if (!isQueued(id))
        return;
    if (m_ended && id == currentId()) {
        // After an end, and more so after a seek just before it, the back-end's sound stream
        // may never start again: load the item afresh and play once it has loaded.
        m_ended = false;
        reloadAndPlay();
        return;
    }
    if (!m_player->isSeekable())
        return;
    startPlayback();
}

void AudioMediaManager::startPlayback()
{
    const qint64 position = m_player->position();
    const qint64 duration = m_player->duration();
    // In a record of 10000 ms the limit is 9500: a play at 9600 ends it, one at 9400 starts. A
    // record of 800 ms is below the minimum of 1000 and plays from any position.
    if (m_player->state() != QMediaPlayer::PlayingState && position > 0 && duration >= EndMarginMinDurationMs
        && position >= duration - EndMarginMs) {
        // Too little is left for the sound stream to start: it would stand still there.
        MEDIA_LOG(QStringLiteral("id=%1 played out at position=%2 duration=%3").arg(currentId()).arg(position).arg(duration));
        finishPlayback();
        return;
    }
    m_player->play();
}

void AudioMediaManager::pause()
{
    // Cleared even when nothing is playing: a pause during a reload cancels the play that would
    // follow it.
    m_replayPending = false;
    if (m_player && m_player->state() == QMediaPlayer::PlayingState)
        m_player->pause();
}

void AudioMediaManager::setPosition(const QString &id, qint64 position)
{
    if (!isQueued(id))
        return;
    m_player->setPosition(position);
}

void AudioMediaManager::seekBy(const QString &id, qint64 offset)
{
    if (!isQueued(id))
        return;
    qint64 target = m_player->position() + offset;
    const qint64 duration = m_player->duration();
    if (target < 0) {
        // With a duration of 5000, moving from 4000 by 2000 gives 6000 and is cut to 4900. In a
        // record of 60 ms the cut gives -40, which becomes 0; so does any forward move while the
        // duration is still 0.
        target = 0;
    } else if (target >= duration) {
        target = duration - 100;
        if (target < 0)
            target = 0;
    }
    m_player->setPosition(target);
}

void AudioMediaManager::setPlaybackRate(const QString &id, const float &rate)
{
    if (!isQueued(id))
        return;
    m_player->setPlaybackRate(double(rate));
    MEDIA_LOG(QStringLiteral("playback rate %1").arg(double(rate), 0, 'g', 6));
}

void AudioMediaManager::reloadAndPlay()
{
    // Both flags are set before the selection moves, as the handlers it sets off test them: the
    // positions reported on the way are not saved.
    m_replayPending = true;
    m_switching = true;
    const int index = m_currentIndex;
    // Going through no selection and back changes the item twice, which makes the player load it
    // again. m_currentIndex keeps naming the record meanwhile.
    m_playlist->setCurrentIndex(-1);
    m_playlist->setCurrentIndex(index);
}

void AudioMediaManager::finishPlayback()
{
    const QString id = currentId();
    // With 0 saved, the reload by the next play() or a later reopening starts from the beginning.
    if (m_positions.contains(id))
        m_positions[id] = 0;
    m_ended = true;
    // Sent before stop(), so listeners learn of the end before they hear of the stop it causes.
    emit sg_playEnd(id);
    m_player->setPosition(0);
    m_player->stop();
}

void AudioMediaManager::setStallCheckInterval(int ms)
{
    m_stallCheckMs = ms;
    if (m_stallTimer->isActive())
        watchProgress();
}

void AudioMediaManager::watchProgress()
{
    m_watchedPosition = probedPosition();
    m_stallTimer->start(m_stallCheckMs);
}

qint64 AudioMediaManager::probedPosition() const
{
    return m_positionProbe ? m_positionProbe() : m_player->position();
}

bool AudioMediaManager::judgesProgress(QMediaPlayer::MediaStatus status)
{
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia;
}

void AudioMediaManager::checkProgress()
{
    const qint64 position = probedPosition();
    if (m_currentIndex < 0 || m_switching || m_player->state() != QMediaPlayer::PlayingState
        || !judgesProgress(m_status)) {
        // -1 means there is nothing to compare with. The next look that can judge only notes the
        // position and the one after compares, so time spent loading or switching never counts as
        // a stall.
        m_watchedPosition = -1;
        return;
    }
    if (m_watchedPosition < 0 || position != m_watchedPosition) {
        m_watchedPosition = position;
        return;
    }
    m_watchedPosition = -1;
    const QString id = currentId();
    const qint64 duration = m_player->duration();
    MEDIA_LOG(QStringLiteral("id=%1 stalled at position=%2 duration=%3").arg(id).arg(position).arg(duration));
    // In a record of 10000 ms, standing still at 9700 is the end, while at 3000 it leads to a
    // reload. A duration of 0 is not taken as an end.
    if (duration > 0 && position >= duration - EndMarginMs) {
        m_stallReloadedAt = -1;
        finishPlayback();
        return;
    }
    // announceLoaded() seeks to the saved position after the reload, so the place of the stall is
    // stored first.
    if (m_positions.contains(id))
        m_positions[id] = position;
    // A first stall at 3000 stores 3000 and reloads. If the record stands still at 3000 again it
    // is paused, whereas a stall at 5000 stores 5000 and gets a reload of its own.
    if (position == m_stallReloadedAt) {
        // A reload stood still at the same place: wait there for the user.
        MEDIA_LOG(QStringLiteral("id=%1 paused at position=%2").arg(id).arg(position));
        // Forgotten here, so that a record resumed by the user gets one more reload before it is
        // paused again.
        m_stallReloadedAt = -1;
        m_player->pause();
        return;
    }
    m_stallReloadedAt = position;
    reloadAndPlay();
}

void AudioMediaManager::announceLoaded()
{
    const QString id = currentId();
    emit sg_load(id);
    // A newly queued record has 0 saved and starts at its beginning; a reopened or reloaded one
    // returns to where it stood.
    if (m_positions.contains(id))
        m_player->setPosition(m_positions.value(id));
}

void AudioMediaManager::onMediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    MEDIA_LOG(QStringLiteral("QMediaPlayer::") + mediaEnumName("MediaStatus", status) + QStringLiteral(" currentIndex=")
              + QString::number(m_currentIndex));
    m_status = status;
    if (m_currentIndex < 0)
        return;
    // The selected item has an outcome (loaded, playing, stalled, at its end or unplayable):
    // the switch is over, whichever it is.
    if (status != QMediaPlayer::LoadingMedia && status != QMediaPlayer::NoMedia
        && status != QMediaPlayer::UnknownMediaStatus)
        m_switching = false;
    const QString id = currentId();
    switch (status) {
    case QMediaPlayer::LoadedMedia:
        announceLoaded();
        // announceLoaded() has just sought to the saved position, so playback goes on from there.
        // The flag is cleared first, so a later LoadedMedia does not start playback by itself.
        if (m_replayPending) {
            m_replayPending = false;
            startPlayback();
        }
        break;
    case QMediaPlayer::EndOfMedia:
        finishPlayback();
        break;
    case QMediaPlayer::InvalidMedia:
        // No load will follow to use the flag, and while set it would keep later stops from being
        // announced.
        m_replayPending = false;
        // The caller would otherwise wait for a load that never comes.
        emit sg_loadFailed(id);
        break;
    default:
        break;
    }
}

void AudioMediaManager::onMediaStateChanged(QMediaPlayer::State state)
{
    MEDIA_LOG(QStringLiteral("QMediaPlayer::") + mediaEnumName("State", state) + QStringLiteral(" currentIndex=")
              + QString::number(m_currentIndex));
    // Entering the playing state takes a fresh position to compare with; any other state stops the
    // timer, so a paused record is not judged.
    if (state == QMediaPlayer::PlayingState) {
        watchProgress();
    } else {
        m_stallTimer->stop();
    }
    if (m_currentIndex >= 0 && state == QMediaPlayer::StoppedState && !m_replayPending)
        emit sg_audioStop(currentId());
}

void AudioMediaManager::onPositionChanged(qint64 position)
{
    if (m_currentIndex < 0)
        return;
    const QString id = currentId();
    // Only a settled item has its position saved. Listeners still get each report below, including
    // those that arrive during a switch.
    if (!m_switching && m_player->mediaStatus() != QMediaPlayer::LoadingMedia && m_positions.contains(id)) {
        m_positions[id] = position;
        MEDIA_LOG(QStringLiteral("id=%1 position=%2").arg(id).arg(position));
    }
    emit sg_positionChanged(id, position);
}

void AudioMediaManager::onDurationChanged(qint64 duration)
{
    // Without media, as between the two selections of a reload, a duration belongs to no record
    // and is not passed on.
    if (m_currentIndex < 0 || m_player->mediaStatus() == QMediaPlayer::NoMedia)
        return;
    MEDIA_LOG(QStringLiteral("duration=%1 currentIndex=%2").arg(duration).arg(m_currentIndex));
    emit sg_durationChanged(currentId(), duration);
}
