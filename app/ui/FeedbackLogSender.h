#pragma once

#include "cloud/entity/sync/OSSPermissionApplyBean.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QZipWriter;

// Sends a problem report: without the logs at once, with them as a zip of the log folder
// uploaded to the object store under a temporary credential, then the report with where
// the zip went. Runs on the GUI thread; the zip is written and uploaded on the global thread
// pool, so that a large log folder never stalls the window, and each comes back queued (the
// upload through sg_uploadFileAsyncEnd). The zip is written exclusively into
// a folder of the program's own (owner only) and removed when its report ended; after a
// report with logs the top-level log files that went into the zip are deleted, never the
// file the log appender writes. No credential or token is logged.
class FeedbackLogSender : public QObject
{
    Q_OBJECT
public:
    // Who goes on with a report once its upload ended: the sender itself, or its owner, which
    // connects sg_uploadFileAsyncEnd to a handler of its own that hands the result to onUploadEnd.
    enum class UploadEnd { Here, ByOwner };

    explicit FeedbackLogSender(QObject *parent = nullptr, UploadEnd uploadEnd = UploadEnd::Here);
    ~FeedbackLogSender() override;

    // Adds every file below folder under its path relative to baseFolder (which ends in "/").
    static bool addDirectoryToZip(QZipWriter &writer, const QString &folder, const QString &baseFolder);
    // The owner-only folder the zips are written into, made when missing; empty when it
    // cannot be made or is not the program's own.
    static QString zipFolder();
    // Creates a new zip file there, exclusively: "Vorx_Log_Win_<stamp>.zip", or with "_<n>"
    // before ".zip" while the name is taken. Empty when none could be created.
    static QString createZipFile(const QString &stamp);
    // Any thread: writes every file below logFolder into the zip at zipPath. Why it could not;
    // empty when it could.
    static QString writeZip(const QString &zipPath, const QString &logFolder);

    // Zips the logs and sends the report with them (log true) or the report alone.
    void onSendLog(bool log, const QString &content, const QString &contact);
    // Asks the cloud for a write credential for the zip at filepath, then uploads it.
    void filePermissionApply(const QString &filepath, const QString &content, const QString &contact);
    // Starts the upload on the global thread pool and returns at once.
    void uploadFileAsync(const QString &filepath, const OSSPermissionApplyBean &bean, const QString &content,
                         const QString &contact);
    // The report itself, the storage fields empty for a report without logs.
    void feedback(const QString &content, const QString &contact, const QString &bucket = QString(),
                  const QString &key = QString(), const QString &endp = QString());
    // After the upload of filepath: the report with where the zip went, or "Sent fail".
    void onUploadEnd(const QString &err, const QString &content, const QString &contact,
                     const OSSPermissionApplyBean &bean, const QString &filepath);

signals:
    // The upload of filepath ended; err is empty when the store holds the zip.
    void sg_uploadFileAsyncEnd(QString err, QString content, QString contact, OSSPermissionApplyBean bean,
                               QString filepath);
    // A report ended, once per report on every way: sent true when the cloud took it.
    void sg_reportEnded(bool sent);

private:
    void onZipWritten(const QString &zipPath, const QString &failure, const QString &content, const QString &contact);
    void sendReport(const QString &zipPath, const QString &content, const QString &contact, const QString &bucket,
                    const QString &key, const QString &endp);
    // Removes the zip and forgets it; with deleteLogs also the log files that went into it.
    void finish(const QString &zipPath, bool deleteLogs);
    // A report that did not reach the cloud: its zip (if any) goes, the logs stay; its end
    // is announced.
    void fail(const QString &zipPath);

    QHash<QString, QStringList> m_zippedLogs; // zip path -> top-level log files in it
};
