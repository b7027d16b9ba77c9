#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QMediaPlayer>
#include <QObject>
#include <QString>

#include <functional>

class MediaBackendWarmUp;
class QMediaPlaylist;
class QTimer;

// The process-wide player of records on the detail screen: one QMediaPlayer on one playlist
// that holds an item for every record opened since start, so that reopening a record
// selects its item again and resumes where it stood. Every announcement names its record.
// The player is made by the first load, not with the manager: a screen that only connects
// to the manager costs no multimedia back-end. warmUpBackend() readies the back-end on a
// thread of its own; a load asked while it runs waits for it, in order, rather than making
// the player then, which would hold the GUI thread until the back-end is ready.
// GUI thread only, except instance(), which any thread may call: it makes the manager on
// first use under its own lock; destroyInstance() deletes it while the application object
// still exists. With less than EndMarginMs left, the back-end's sound stream may never
// start (its position then stands still at "playing"), so a play() there ends the record as
// played out, in a record of EndMarginMinDurationMs or more: a shorter one would end at
// every resume, and plays from where it stands. While it plays with its data at hand, a
// watchdog looks at the position every StallCheckMs: one that stood still near the end is
// taken as the end; elsewhere the record is reloaded at that position, and where it stands
// still again it is paused there. Loading, buffering and stalled media are waited for,
// never judged.
class AudioMediaManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int NotifyIntervalMs = 900;
    static constexpr int SwitchPauseMs = 50;
    // Longer than the back-end takes to start a stream on a loaded machine.
    static constexpr int StallCheckMs = 4000;
    // Closer than this to the end, a play() or a position standing still is the end.
    static constexpr int EndMarginMs = 500;
    // The shortest record whose play() keeps the margin: as much before it as in it.
    static constexpr int EndMarginMinDurationMs = 2 * EndMarginMs;

    static AudioMediaManager *instance();
    static bool hasInstance();
    static void destroyInstance();

    explicit AudioMediaManager(QObject *parent = nullptr);
    ~AudioMediaManager() override;

    // Starts readying the multimedia back-end off the GUI thread, once; called at start-up.
    void warmUpBackend();
    // The work warmUpBackend() runs instead of the back-end's own; set before it.
    void setBackendWarmUpForTesting(std::function<void()> work);

    // Queues the record's file and selects it, or selects the record's item again; while
    // the back-end warms up, once it is ready.
    void loadMedia(const QString &id, const QString &filepath);
    // Starts or resumes playback of a queued record once its media can seek; within
    // EndMarginMs of the end (and not at 0) of a record of EndMarginMinDurationMs or more, the
    // record ends as played out instead.
    void play(const QString &id);
    void pause();
    // Moves to position ms, unclamped.
    void setPosition(const QString &id, qint64 position);
    // Moves by offset ms, kept between 0 and 100 ms before the end.
    void seekBy(const QString &id, qint64 offset);
    void setPlaybackRate(const QString &id, const float &rate);

    // The time a playing position may stand still; a running watchdog starts over with it.
    void setStallCheckInterval(int ms);
    // Where the watchdog reads the position, once per look; an empty probe restores the
    // player's own.
    void setPositionProbeForTesting(std::function<qint64()> probe) { m_positionProbe = std::move(probe); }

    // The player, made here when no load made it yet.
    QMediaPlayer *player();
    bool hasPlayer() const { return m_player != nullptr; }
    // The saved position of a record, or -1 when it was never queued.
    qint64 savedPosition(const QString &id) const { return m_positions.value(id, -1); }
    // True from a switch between records until the selected item has an outcome.
    bool isSwitching() const { return m_switching; }

signals:
    void sg_loadFailed(QString id);
    void sg_load(QString id);
    void sg_playEnd(QString id);
    void sg_audioStop(QString id);
    void sg_positionChanged(QString id, qint64 position);
    void sg_durationChanged(QString id, qint64 duration);

private slots:
    void onMediaStatusChanged(QMediaPlayer::MediaStatus status);
    void onMediaStateChanged(QMediaPlayer::State state);
    void onPositionChanged(qint64 position);
    void onDurationChanged(qint64 duration);
    void checkProgress();

private:
    // Makes the player and its playlist, once.
    void makePlayer();
    // Runs the loads that waited for the back-end's warm-up, in the order they came.
    void onBackendReady();
    QString currentId() const { return m_indexIds.value(m_currentIndex); }
    bool isQueued(const QString &id) const;
    // Stops a playing or paused record, keeping the position it stood at.
    void stopForSwitch();
    void announceLoaded();
    // Plays the current item from where it stands; within EndMarginMs of the end (and not
    // at 0) of a record long enough for the margin, ends it as played out instead.
    void startPlayback();
    // Loads the current item afresh and plays it from its saved position once it has loaded.
    void reloadAndPlay();
    // What the end of the current item does: position 0, stopped, announced as ended.
    void finishPlayback();
    // Starts the watchdog over from the position now.
    void watchProgress();
    qint64 probedPosition() const;
    // True for the statuses in which a position standing still is a stall: the media is at
    // hand. Loading, buffering and stalled media are still on their way.
    static bool judgesProgress(QMediaPlayer::MediaStatus status);

    QMediaPlayer *m_player = nullptr;     // owned; no parent; made by the first load
    QMediaPlaylist *m_playlist = nullptr; // owned; no parent; made with m_player
    QTimer *m_stallTimer = nullptr; // child
    MediaBackendWarmUp *m_warmUp = nullptr; // child
    // Loads asked while the back-end warmed up: record id and file.
    QList<QPair<QString, QString>> m_waitingLoads;
    // The stored playback speed when the manager was made, the player's first rate.
    double m_initialRate = 1.0;
    int m_stallCheckMs = StallCheckMs;
    std::function<qint64()> m_positionProbe;
    // The position the watchdog saw at its last look.
    qint64 m_watchedPosition = -1;
    // Where the watchdog last reloaded a record that stood still, or -1.
    qint64 m_stallReloadedAt = -1;
    // The media status the back-end announced last.
    QMediaPlayer::MediaStatus m_status = QMediaPlayer::UnknownMediaStatus;
    QMap<int, QString> m_indexIds;
    QMap<QString, qint64> m_positions;
    int m_currentIndex = -1;
    // From a stop for a switch until the selected item has loaded, the back-end's position
    // reports are not saved: a stop reports 0, and so does the next item before it loads.
    bool m_switching = false;
    // The current item played to its end; the next play() reloads it first.
    bool m_ended = false;
    // play() asked during a reload: it starts once the item has loaded. The stop the reload
    // causes is not announced.
    bool m_replayPending = false;
};
