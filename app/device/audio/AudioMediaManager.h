#pragma once

#include <QMap>
#include <QMediaPlayer>
#include <QObject>
#include <QString>

class QMediaPlaylist;

// The process-wide player of records on the detail screen: one QMediaPlayer on one playlist
// that holds an item for every record opened since start, so that reopening a record
// selects its item again and resumes where it stood. Every announcement names its record.
// GUI thread only, except instance(), which any thread may call: it makes the manager on
// first use under its own lock; destroyInstance() deletes it while the application object
// still exists.
class AudioMediaManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int NotifyIntervalMs = 900;
    static constexpr int SwitchPauseMs = 50;

    static AudioMediaManager *instance();
    static bool hasInstance();
    static void destroyInstance();

    explicit AudioMediaManager(QObject *parent = nullptr);
    ~AudioMediaManager() override;

    // Queues the record's file and selects it, or selects the record's item again.
    void loadMedia(const QString &id, const QString &filepath);
    // Starts or resumes playback of a queued record once its media can seek.
    void play(const QString &id);
    void pause();
    // Moves to position ms, unclamped.
    void setPosition(const QString &id, qint64 position);
    // Moves by offset ms, kept between 0 and 100 ms before the end.
    void seekBy(const QString &id, qint64 offset);
    void setPlaybackRate(const QString &id, const float &rate);

    QMediaPlayer *player() const { return m_player; }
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

private:
    QString currentId() const { return m_indexIds.value(m_currentIndex); }
    bool isQueued(const QString &id) const;
    // Stops a playing or paused record, keeping the position it stood at.
    void stopForSwitch();
    void announceLoaded();

    QMediaPlayer *m_player = nullptr;     // owned; no parent
    QMediaPlaylist *m_playlist = nullptr; // owned; no parent
    QMap<int, QString> m_indexIds;
    QMap<QString, qint64> m_positions;
    int m_currentIndex = -1;
    // From a stop for a switch until the selected item has loaded, the back-end's position
    // reports are not saved: a stop reports 0, and so does the next item before it loads.
    bool m_switching = false;
    // The current item played to its end; the next play() reloads it first.
    bool m_ended = false;
    // play() asked during that reload: it starts once the item has loaded.
    bool m_replayPending = false;
};
