/*
 * Takes queued records through download, conversion and database update. A pacing thread posts
 * doWork, which takes one id and starts an HttpDownload; the finish handler stores the MP3 and
 * passes the conversion to the pool, where transferMp32Wav and then updateDB carry it on to
 * sg_notifyDownloadState. An id is in m_inFlight from just before its download starts until the
 * download fails or its conversion begins.
 */
#include "sync/download/DownloadService.h"

#include "cloud/http/HttpDownload.h"
#include "core/audio/AudioTranscoder.h"
#include "core/log/LogLine.h"
#include "sync/task/AudioPaths.h"
#include "core/paths/SystemConfig.h"
#include "store/db/Dbmanager.h"
#include "sync/task/SharedService.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

const QString kConnectionPrefix = QStringLiteral("DownloadService");
constexpr double kMiB = 1048576.0;

} // namespace

DownloadService *DownloadService::instance()
{
    return sharedService<DownloadService>();
}

DownloadService::DownloadService()
{
    // Made here rather than at the first start, so that ids queued before it are kept.
    m_tasks.reset(new TaskList<QString>);
}

DownloadService::~DownloadService()
{
    LOG_LINE(QStringLiteral("~DownloadService begin"));
    // Must come before the members go: posted work uses m_tasks, pool tasks use this object, and a
    // QThread must not be destroyed while it runs.
    shutdown();
    m_thread.reset();
    m_tasks.reset();
    {
        QMutexLocker lock(&m_inFlightLock);
        m_inFlight.clear();
    }
    LOG_LINE(QStringLiteral("~DownloadService end"));
}

void DownloadService::shutdown()
{
    if (m_thread) {
        stop();
        m_thread->wait();
    }
    // Downloads are children: they go with the service, each keeping any older file.
    for (HttpDownload *download : findChildren<HttpDownload *>(QString(), Qt::FindDirectChildrenOnly))
        delete download;
    // Waited for last, since a finishing download adds a conversion. These tasks hold a plain this
    // pointer, so the service must outlive them.
    m_pool.waitForDone();
}

void DownloadService::start()
{
    if (!m_started) {
        m_thread.reset(new innerThread<DownloadService>(this));
        m_thread->setObjectName(QStringLiteral("download-pacer"));
        m_started = true;
    }
    if (!m_thread->isRunning() && !m_thread->isStopped())
        m_thread->start(QThread::InheritPriority);
}

void DownloadService::stop()
{
    LOG_LINE(QStringLiteral("stop"));
    if (m_thread)
        m_thread->stop();
    LOG_LINE(QStringLiteral("stop"));
}

void DownloadService::addTask(const QString &id)
{
    m_tasks->add(id);
}

bool DownloadService::hasTask(const QString &id) const
{
    QMutexLocker lock(&m_inFlightLock);
    return m_inFlight.contains(id);
}

QString DownloadService::wavPathOf(const QString &mp3Path)
{
    return AudioPaths::withSuffixReplaced(mp3Path, QStringLiteral(".mp3"), QStringLiteral(".wav"));
}

void DownloadService::doWork()
{
    // One id per call, with no wait for earlier downloads, so several may run side by side. An
    // empty id means there is nothing to do.
    const QString id = m_tasks->takeFirstTask();
    if (!id.isEmpty())
        downloadFile(id);
}

void DownloadService::downloadFile(const QString &id)
{
    LOG_LINE(QStringLiteral("downloadFile ") + id);
    // This runs on the GUI thread, hence the "main" connection; Qt ties an SQL connection to one
    // thread, so the pool tasks use their own.
    const RecordEntity record = Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).load(id);
    // The link is signed in its query; the log shows it without.
    LOG_LINE(QStringLiteral("url: ") + HttpDownload::withoutQueries(record.FILEURL));
    auto *download = new HttpDownload(record.FILEURL, SystemConfig::audioPath(), this);
    // Saved under the record's own name, never the link's: a link may end in any file name.
    download->setTargetName(SystemConfig::mp3FilePath(id).mid(SystemConfig::audioPath().size()));
    connect(download, &HttpDownload::sigProgress, this,
            [id](qint64 bytesRead, qint64 totalBytes, double progress) {
                // A progress of 0.5 is logged as 50.00, and sizes are cut to whole MiB: 1572864
                // bytes show as 1.
                DEBUG_LINE(QStringLiteral("%1 %2% %3/%4 MiB")
                               .arg(id)
                               .arg(progress * 100, 0, 'f', 2)
                               .arg(qint64(bytesRead / kMiB))
                               .arg(qint64(totalBytes / kMiB)));
            },
            Qt::DirectConnection);
    connect(download, &HttpDownload::sigDownloadFinished, this,
            [this, id, download](const QString &filePath) { onDownloadFinished(id, filePath, download); },
            Qt::DirectConnection);
    connect(download, &HttpDownload::sigDownloadError, this,
            [this, id, download](const QString &err) { onDownloadError(id, err, download); }, Qt::DirectConnection);
    {
        // Added before startDownload, because a directly connected error handler may run inside
        // that call and must find the id to remove. The block frees the lock first, as that
        // handler takes it again and a plain QMutex is not recursive.
        QMutexLocker lock(&m_inFlightLock);
        m_inFlight.append(id);
    }
    download->startDownload();
}

void DownloadService::onDownloadFinished(const QString &id, const QString &filePath, HttpDownload *download)
{
    // Deferred, since this runs inside a signal of the download itself.
    download->deleteLater();
    LOG_LINE(QStringLiteral("download finished: ") + filePath);
    {
        const ScopedThreadConnection connection(kConnectionPrefix);
        Dbmanager::instance()->recordDAO(connection.name(), false).update(
            id, {{QStringLiteral("FILEPATHMP3"), filePath},
                 {QStringLiteral("FILESIZEMP3"), QString::number(QFileInfo(filePath).size())}});
    }
    // The id stays in flight until the pool gets to this task, so hasTask is still true while the
    // conversion waits its turn.
    m_pool.run([this, id, filePath] { transferMp32Wav(id, filePath); });
}

void DownloadService::onDownloadError(const QString &id, const QString &err, HttpDownload *download)
{
    download->deleteLater();
    LOG_LINE(QStringLiteral("download of %1 failed: %2").arg(id, err));
    removeInFlight(id);
    emit sg_notifyDownloadState(id, QString(), err);
}

void DownloadService::removeInFlight(const QString &id)
{
    QMutexLocker lock(&m_inFlightLock);
    // Removes a single entry, so an id being downloaded twice still counts until the second one
    // ends.
    m_inFlight.removeOne(id);
}

void DownloadService::transferMp32Wav(const QString &id, const QString &mp3Path)
{
    removeInFlight(id);
    const QString wavPath = wavPathOf(mp3Path);
    LOG_LINE(QStringLiteral("id=%1, %2 convert to %3").arg(id, mp3Path, wavPath));
    // Equal paths would have the conversion write over its own source.
    if (wavPath == mp3Path) {
        emit sg_notifyDownloadState(id, QString(), QStringLiteral("download transferMp32Wav error"));
        return;
    }
    // The transcoder never leaves an empty WAV behind while it works: an empty one is stale.
    const QFileInfo existing(wavPath);
    if (existing.exists() && existing.size() == 0 && !QFile::remove(wavPath))
        LOG_LINE(QStringLiteral("empty wav %1 could not be removed").arg(wavPath));
    const quint16 ret = AudioTranscoder::instance()->mp3ToWav(mp3Path, wavPath);
    LOG_LINE(QStringLiteral("id=%1, ret=%2").arg(id).arg(ret));
    // Of these codes only 2 leads on to the database. Both 0 and 1 reach listeners through err
    // with an empty path, so err can also carry a "doing" text.
    switch (ret) {
    case 0:
        emit sg_notifyDownloadState(id, QString(), QStringLiteral("download transferMp32Wav error"));
        break;
    case 1:
        emit sg_notifyDownloadState(id, QString(), QStringLiteral("download transferMp32Wav doing"));
        break;
    case 2:
        LOG_LINE(QStringLiteral("id=%1, filesize=%2").arg(id).arg(QFileInfo(wavPath).size()));
        updateDB(id, wavPath);
        break;
    default:
        break;
    }
}

void DownloadService::updateDB(const QString &id, const QString &wavPath)
{
    LOG_LINE(QStringLiteral("updateDB %1 %2").arg(id, wavPath));
    const QFileInfo wav(wavPath);
    if (!wav.exists()) {
        emit sg_notifyDownloadState(id, QString(), QStringLiteral("download no file error"));
        return;
    }
    {
        const ScopedThreadConnection connection(kConnectionPrefix);
        Dbmanager::instance()->recordDAO(connection.name(), false).update(
            id, {{QStringLiteral("FILEPATH"), wavPath}, {QStringLiteral("FILESIZE"), QString::number(wav.size())}});
        LOG_LINE(QStringLiteral("%1 %2 size=%3").arg(metaObject()->className(), connection.name()).arg(wav.size()));
    }
    // Sent after the update, so a listener that loads the record can find the new path. It is
    // emitted on a pool thread; receivers living on the GUI thread get it queued under Qt's
    // default connection type.
    emit sg_notifyDownloadState(id, wavPath, QString());
}
