#pragma once

#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkReply;

// Fetches one file with a plain GET over http or https into a folder and reports progress, the
// saved file or an error through its signals. The file is written as "<name>.part" beside its target and
// replaces an older file only once complete; a failed download keeps the older file.
// Redirections are followed into the same file (at most MaxRedirects in a row, never from
// https to http). A request that receives nothing for StallTimeoutMs fails. Log lines and error
// texts show URLs without query or fragment, as download links carry their signature there.
// Lives on its creator's thread, which must run an event loop; the creator deletes it after
// sigDownloadFinished or sigDownloadError.
class HttpDownload : public QObject
{
    Q_OBJECT
public:
    HttpDownload(const QString &url, const QString &folder, QObject *parent = nullptr);
    // Closes the part file, which stays on disk, and drops any reply still running.
    ~HttpDownload() override;

    // Saves the file under name in the folder instead of the URL's file name; a name that is
    // no plain file name fails the download before any request.
    void setTargetName(const QString &name) { m_targetName = name; }
    // With true the URL and every redirection target must be one CloudUrlPolicy accepts for
    // downloads: a file the program runs or plays comes only from the cloud's own hosts.
    void setAcceptedHostsOnly(bool only) { m_acceptedHostsOnly = only; }
    // How long a request may go without receiving anything before it fails; StallTimeoutMs
    // unless a test shortens it.
    void setStallTimeoutMs(int ms) { m_stallTimeoutMs = ms; }
    // For tests: the steady milliseconds the stall is measured on (the steady clock by
    // default). The stall timer ("stallTimer", a child) only wakes the check, which fails the
    // request once this clock shows the time-out passed since the last byte.
    void setClockForTesting(std::function<qint64()> nowMs) { m_now = std::move(nowMs); }

    // Starts the download; a failure that shows before the request is reported through
    // sigDownloadError before this returns. A second call downloads the same URL again.
    void startDownload();
    // False while a request runs; true before the first and after a download ended.
    bool isFinished() const { return m_finished; }

    // The URL as log lines and error texts show it: scheme, host, port and path.
    static QString displayUrl(const QUrl &url);
    // Every URL in text cut down to its display form.
    static QString withoutQueries(const QString &text);
    // The URL's fully decoded file name; empty when it has none or one that is no plain file
    // name (".", "..", a separator or a control character).
    static QString fileNameOf(const QUrl &url);
    // True for a name that is a file name of its own: not empty, ".", "..", and without a
    // separator or a control character.
    static bool isPlainFileName(const QString &name);
    // Why url is not fetched; empty when it is: only http and https.
    static QString urlRefusal(const QUrl &url);
    // Why the redirection from from to to, the count-th in a row, is not followed; empty when
    // it is: only to http or https, never from https to http, at most MaxRedirects.
    static QString redirectRefusal(const QUrl &from, const QUrl &to, int count);

    static constexpr int MaxRedirects = 5;
    static constexpr int StallTimeoutMs = 60000;

signals:
    // progress is bytesRead / totalBytes, negative while the total is unknown (-1).
    void sigProgress(qint64 bytesRead, qint64 totalBytes, double progress);
    void sigDownloadFinished(QString filePath);
    void sigDownloadError(QString err);

private slots:
    void httpFinished();
    void httpReadyRead();
    void networkReplyProgress(qint64 bytesRead, qint64 totalBytes);

private:
    void startRequest(const QUrl &url);
    bool openPart();
    void fail(const QString &message);
    // Closes and releases the part file; true when everything written reached it.
    bool closePart();
    // Restarts the stall time-out from now: at a request's start and at every byte.
    void restartStallTimer();
    void onStalled();

    QString m_urlText;
    QString m_folder;
    QString m_defaultFileName = QStringLiteral("tmp");
    QString m_targetName; // overrides the URL's file name when set
    QUrl m_currentUrl;
    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_file;
    bool m_finished = true;

    QString m_fileName;
    QString m_targetPath;
    QString m_partPath;
    QString m_writeError; // why the part could not be written; empty while it could
    int m_redirects = 0;
    bool m_acceptedHostsOnly = false;
    int m_stallTimeoutMs = StallTimeoutMs;
    std::function<qint64()> m_now;
    qint64 m_lastReceivedMs = 0; // on m_now, when the running request started or last received
    QTimer m_stallTimer;         // runs while a request is under way, restarted by every byte
    bool m_stalled = false; // the running request was aborted for want of data
};
