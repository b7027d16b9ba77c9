#pragma once

#include "sync/task/PoolTasks.h"
#include "sync/task/TaskList.h"
#include "sync/task/TaskThread.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class HttpDownload;

// Brings home the audio of records whose audio is only in the cloud: downloads the record's
// FILEURL into the audio folder under the record's own MP3 name (SystemConfig::mp3FilePath), converts the MP3 to WAV for playback, stores both paths and
// sizes, and announces the outcome with sg_notifyDownloadState (the WAV path and no error on
// success; no path and the error otherwise).
//
// One per process through instance(), on the GUI thread; tests make their own. The GUI
// thread runs doWork, the downloads and their callbacks; the pacing thread only posts doWork;
// the conversion and its database write run as pool tasks, which may overlap. addTask may be
// called from any thread. m_inFlightLock guards m_inFlight and is never held while emitting.
class DownloadService : public QObject
{
    Q_OBJECT
public:
    // The pacing thread: doWork about every 1000 ms, without a pause after posting.
    template <typename T>
    class innerThread : public TaskThread<T>
    {
    public:
        explicit innerThread(T *owner) : TaskThread<T>(owner, IntervalMs, 0) {}
        static constexpr int IntervalMs = 1000;
    };

    static DownloadService *instance();

    DownloadService();
    ~DownloadService() override;

    // Creates the task list and the worker on the first call; starts the worker unless it runs.
    void start();
    void addTask(const QString &id);
    // True while the record's download runs; queued or converting records do not count.
    bool hasTask(const QString &id) const;
    // Sets the worker's stop flag, waking its sleep.
    void stop();
    // Stops the worker, ends the downloads and waits for the conversions; the destructor calls it.
    void shutdown();

    // The WAV beside an MP3: the final ".mp3" replaced by ".wav", or ".wav" appended.
    static QString wavPathOf(const QString &mp3Path);

signals:
    void sg_notifyDownloadState(QString id, QString filepath, QString err);

private:
    Q_INVOKABLE void doWork();

    void downloadFile(const QString &id);
    void onDownloadFinished(const QString &id, const QString &filePath, HttpDownload *download);
    void onDownloadError(const QString &id, const QString &err, HttpDownload *download);
    void transferMp32Wav(const QString &id, const QString &mp3Path);
    void updateDB(const QString &id, const QString &wavPath);
    void removeInFlight(const QString &id);

    std::unique_ptr<TaskList<QString>> m_tasks;
    std::unique_ptr<innerThread<DownloadService>> m_thread;
    bool m_started = false;

    mutable QMutex m_inFlightLock;
    QStringList m_inFlight;

    PoolTasks m_pool;
};
