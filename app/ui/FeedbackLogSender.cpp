/*
 * Sends user feedback, with the log folder zipped and uploaded first if asked. The steps run in a
 * chain: reserve a zip name, write the zip on a pool thread, apply for upload permission, upload
 * on a pool thread, then post the report naming the uploaded object. After each pool step control
 * returns to the GUI thread through the application object. m_zippedLogs links each zip in
 * progress to the logs it may delete; finish takes the entry out, removes the zip and deletes
 * those logs only after an accepted report.
 */
#include "ui/FeedbackLogSender.h"

#include "cloud/http/HttpService.h"
#include "cloud/http/ResponseResult.h"
#include "cloud/web/WebBusinessService.h"
#include "core/constants/UsageEvents.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "platform/log/LogAppender.h"
#include "platform/oss/Vorx_oss.h"
#include "ui/Toast.h"
#include "usage/OpcodeManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <QtGui/private/qzipwriter_p.h>

namespace {

const QString kFeedbackPermissionPath = QStringLiteral("clientbizservice/file/permission/apply");
const QString kFeedbackZipFolder = QStringLiteral("feedback");
constexpr int kFeedbackZipNameTries = 1000;

// canonicalFilePath is empty for a file that does not exist, hence the fallback. Comparing two
// paths in this form keeps a link or a ".." from making one file look like two.
QString feedbackCanonical(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

} // namespace

// With UploadEnd::Here the object goes on to the report by itself. Otherwise the chain stops at
// sg_uploadFileAsyncEnd, and whoever handles that signal has to carry on.
FeedbackLogSender::FeedbackLogSender(QObject *parent, UploadEnd uploadEnd) : QObject(parent)
{
    if (uploadEnd == UploadEnd::Here)
        connect(this, &FeedbackLogSender::sg_uploadFileAsyncEnd, this, &FeedbackLogSender::onUploadEnd);
}

// Removes the zips of sendings that have not ended. One that a pool thread still works on is also
// removed by that thread's queued callback, which finds the sender gone. The logs stay.
FeedbackLogSender::~FeedbackLogSender()
{
    for (auto it = m_zippedLogs.cbegin(); it != m_zippedLogs.cend(); ++it)
        QFile::remove(it.key());
}

// Recurses with the same baseFolder, whose length is cut from each path to get the name in the
// zip: with the base "D:/log/", "D:/log/a/b.log" becomes "a/b.log". Each file is read into memory
// whole.
bool FeedbackLogSender::addDirectoryToZip(QZipWriter &writer, const QString &folder, const QString &baseFolder)
{
    const QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.isSymLink())
            continue; // only the folder's own files go along
        if (entry.isDir()) {
            addDirectoryToZip(writer, entry.filePath(), baseFolder);
            continue;
        }
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        writer.addFile(entry.filePath().mid(baseFolder.size()), file.readAll());
    }
    return true;
}

QString FeedbackLogSender::zipFolder()
{
    const QString folder = SystemConfig::dataPath(kFeedbackZipFolder);
    if (folder.isEmpty())
        return QString();
    // cleanPath drops a trailing slash, so that the link test looks at the folder entry itself and
    // not at what it points to.
    const QFileInfo info(QDir::cleanPath(folder));
    if (info.isSymLink() || !info.isDir() || !info.isWritable())
        return QString();
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (!QFile::setPermissions(info.filePath(), ownerOnly))
        return QString();
    return folder;
}

// Reserves a name by creating an empty file, which writeZip later opens again and fills. Names are
// tried in turn: stem.zip, stem_1.zip, up to stem_999.zip. The folder must end with a slash, as
// the name is appended directly.
QString FeedbackLogSender::createZipFile(const QString &stamp)
{
    const QString folder = zipFolder();
    if (folder.isEmpty())
        return QString();
    const QString stem = folder + QStringLiteral("Vorx_Log_Win_") + stamp;
    for (int n = 0; n < kFeedbackZipNameTries; ++n) {
        const QString path = n == 0 ? stem + QStringLiteral(".zip") : stem + QStringLiteral("_%1.zip").arg(n);
        QFile file(path);
        // NewOnly makes the test and the creation one step, so two senders with the same stamp
        // cannot both get the name.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            return path;
        }
        if (!file.exists())
            return QString(); // not a taken name: the folder refuses
    }
    return QString();
}

void FeedbackLogSender::onSendLog(bool log, const QString &content, const QString &contact)
{
    // Without logs there is no zip and no upload; the empty bucket, key and endpoint say so in the
    // report.
    if (!log) {
        feedback(content, contact, QString(), QString(), QString());
        return;
    }
    OpcodeManager::instance()->addEvent(UsageEvent::K0047);
    // Done before the folder is listed and zipped, so that lines still buffered are in the files.
    xlog::Appender::global().flushSync();

    const QString zipPath = createZipFile(HttpService::timeStamp());
    // No zip exists yet, so there is nothing for finish to clean up and the end is signalled
    // directly.
    if (zipPath.isEmpty()) {
        LOG_LINE(QStringLiteral("sendlog fail: no zip folder"));
        Toast::instance()->show(2, tr("Sent fail"));
        emit sg_reportEnded(false);
        return;
    }
    const QString logFolder = SystemConfig::logPath();
    // The top-level files to delete after success, listed before zipping so that a file
    // that appears meanwhile is never deleted unsent; never the appender's own file.
    const QString current = feedbackCanonical(xlog::Appender::global().currentFilePath());
    QStringList zipped;
    for (const QFileInfo &entry : QDir(logFolder).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (entry.isSymLink() || !entry.isReadable() || feedbackCanonical(entry.filePath()) == current)
            continue;
        zipped << entry.filePath();
    }
    // Stored before the worker starts, so that the destructor and finish know the zip from here
    // on.
    m_zippedLogs.insert(zipPath, zipped);
    // Reading and compressing the whole folder takes long: off the GUI thread.
    const QPointer<FeedbackLogSender> self(this);
    QThreadPool::globalInstance()->start([self, zipPath, logFolder, content, contact] {
        const QString failure = writeZip(zipPath, logFolder);
        // Posted to the application and not to the sender: a call queued for a deleted sender
        // would be dropped and its zip would stay on disk. self may only be tested on the GUI
        // thread, where the sender lives.
        QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, zipPath, failure, content, contact] {
                    if (self)
                        self->onZipWritten(zipPath, failure, content, contact);
                    else
                        QFile::remove(zipPath);
                },
                Qt::QueuedConnection);
    });
}

// Runs on a pool thread and touches no member. Returns the reason of a failure, or an empty string
// on success.
QString FeedbackLogSender::writeZip(const QString &zipPath, const QString &logFolder)
{
    QFile file(zipPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("zip not opened: %1").arg(file.errorString());
    QZipWriter writer(&file);
    addDirectoryToZip(writer, logFolder, logFolder);
    // Closing writes the zip's directory, so the status is read only afterwards to include errors
    // from that step.
    writer.close();
    if (writer.status() != QZipWriter::NoError)
        return QStringLiteral("zip not written");
    return QString();
}

void FeedbackLogSender::onZipWritten(const QString &zipPath, const QString &failure, const QString &content,
                                     const QString &contact)
{
    if (!failure.isEmpty()) {
        LOG_LINE(QStringLiteral("sendlog fail: %1").arg(failure));
        Toast::instance()->show(2, tr("Sent fail"));
        fail(zipPath);
        return;
    }
    filePermissionApply(zipPath, content, contact);
}

void FeedbackLogSender::filePermissionApply(const QString &filepath, const QString &content, const QString &contact)
{
    const QString name = QFileInfo(filepath).fileName();
    LOG_LINE(QStringLiteral("sendlog start filepath=%1 filename=%2").arg(filepath, name));
    const QJsonObject body{
        {QStringLiteral("file_name"), name},
        {QStringLiteral("biz_type"), QStringLiteral("app_feedback_log")},
        {QStringLiteral("permission"), QJsonArray{QStringLiteral("write")}},
    };
    const QPointer<FeedbackLogSender> self(this);
    HttpService::instance()
            ->post(kFeedbackPermissionPath, QString(), false)
            .body(body)
            .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
            .onResponse([self, filepath, content, contact](QByteArray data) {
                // parseResponse fills this bean through the pointer in result. It lives only
                // during this callback, which is why the upload lambda captures its own copy.
                OSSPermissionApplyBean bean;
                ResponseResult result;
                result.bean = &bean;
                if (!parseResponse(data, result)) {
                    LOG_LINE(QStringLiteral("sendlog fail filepath=%1 err=%2").arg(filepath, result.desc));
                    if (self)
                        self->fail(filepath);
                    return;
                }
                if (self)
                    self->uploadFileAsync(filepath, bean, content, contact);
            })
            .onError([self, filepath](QString error) {
                LOG_LINE(QStringLiteral("sendlog fail filepath=%1 err=%2").arg(filepath, error));
                if (self)
                    self->fail(filepath);
            })
            .exec();
}

void FeedbackLogSender::uploadFileAsync(const QString &filepath, const OSSPermissionApplyBean &bean,
                                        const QString &content, const QString &contact)
{
    const QPointer<FeedbackLogSender> self(this);
    // UploadFile holds the pool thread until it returns; an empty text from it means success,
    // which onUploadEnd relies on.
    QThreadPool::globalInstance()->start([self, filepath, bean, content, contact] {
        Vorx_oss oss(bean.oss_endpoint, bean.access_key_id, bean.access_key_secret, bean.security_token);
        const QString err = oss.UploadFile(filepath, bean.oss_bucket, bean.oss_object_key);
        LOG_LINE(QStringLiteral("sendlog end filepath=%1 err=%2").arg(filepath, err));
        // the sender is only looked at on the GUI thread
        QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, err, content, contact, bean, filepath] {
                    if (self)
                        emit self->sg_uploadFileAsyncEnd(err, content, contact, bean, filepath);
                    else
                        QFile::remove(filepath);
                },
                Qt::QueuedConnection);
    });
}

void FeedbackLogSender::onUploadEnd(const QString &err, const QString &content, const QString &contact,
                                    const OSSPermissionApplyBean &bean, const QString &filepath)
{
    if (!err.isEmpty()) {
        Toast::instance()->show(2, tr("Sent fail"));
        fail(filepath);
        return;
    }
    sendReport(filepath, content, contact, bean.oss_bucket, bean.oss_object_key, bean.oss_endpoint);
}

// The empty zip path tells finish that this report has no local files to remove.
void FeedbackLogSender::feedback(const QString &content, const QString &contact, const QString &bucket,
                                 const QString &key, const QString &endp)
{
    sendReport(QString(), content, contact, bucket, key, endp);
}

void FeedbackLogSender::sendReport(const QString &zipPath, const QString &content, const QString &contact,
                                   const QString &bucket, const QString &key, const QString &endp)
{
    const QJsonObject body{
        {QStringLiteral("feedback_time"), double(QDateTime::currentMSecsSinceEpoch())},
        {QStringLiteral("content"), content},
        {QStringLiteral("oss_bucket"), bucket},
        {QStringLiteral("oss_object_key"), key},
        {QStringLiteral("oss_endpoint"), endp},
        {QStringLiteral("contact"), contact},
    };
    const QPointer<FeedbackLogSender> self(this);
    // The toast appears even when the sender is gone by the time of the answer; only the signal
    // and the log deletion need it.
    WebBusinessService::userFeedbackV2(body, [self, zipPath](QByteArray data) {
        ResponseResult result;
        const bool ok = parseResponse(data, result);
        if (ok)
            Toast::instance()->show(1, tr("Sent successfully. We will reply soon"));
        else
            Toast::instance()->show(2, tr("Sent fail"));
        if (self) {
            // Files are dealt with before the signal, so a handler of sg_reportEnded finds the zip
            // already removed.
            self->finish(zipPath, ok);
            emit self->sg_reportEnded(ok);
        } else if (!zipPath.isEmpty()) {
            QFile::remove(zipPath);
        }
    }, [self, zipPath](QString) {
        // the shared handling logged it and showed the network toast; the logs stay
        if (self)
            self->fail(zipPath);
        else if (!zipPath.isEmpty())
            QFile::remove(zipPath);
    });
}

// Shared end of every failed step after the zip was reserved. The logs stay on disk and can go
// along with the next sending.
void FeedbackLogSender::fail(const QString &zipPath)
{
    finish(zipPath, false);
    emit sg_reportEnded(false);
}

void FeedbackLogSender::finish(const QString &zipPath, bool deleteLogs)
{
    if (zipPath.isEmpty())
        return; // a report without logs
    // take also removes the entry, so a second call for the same zip gets an empty list and
    // deletes no logs.
    const QStringList zipped = m_zippedLogs.take(zipPath);
    QFile::remove(zipPath);
    if (!deleteLogs)
        return;
    for (const QString &path : zipped)
        QFile::remove(path);
}
