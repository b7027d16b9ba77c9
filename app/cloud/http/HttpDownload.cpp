/*
 * Fetches one URL into a ".part" file that takes the target's place only after the body is
 * complete. startDownload checks address and name, opens the part file and sends the request;
 * httpReadyRead writes the data as they arrive; httpFinished fails, follows a redirection with a
 * new request, or renames the file. A stall or a write error ends the transfer by aborting the
 * reply, so httpFinished does the cleaning up for these cases too. A run reports its end through
 * sigDownloadFinished or sigDownloadError.
 */
#include "cloud/http/HttpDownload.h"

#include "core/log/LogLine.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <chrono>

namespace {

// A monotonic clock, so that setting the system time neither triggers nor delays the stall
// time-out.
qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

HttpDownload::HttpDownload(const QString &url, const QString &folder, QObject *parent)
    : QObject(parent), m_urlText(url), m_folder(folder), m_manager(this),
      m_now(&steadyMs), m_stallTimer(this)
{
    m_stallTimer.setObjectName(QStringLiteral("stallTimer"));
    m_stallTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, &HttpDownload::onStalled);
}

HttpDownload::~HttpDownload()
{
    // The reply belongs to m_manager, which is destroyed after this body; disconnecting first
    // keeps its last signals from reaching a half-destroyed object.
    if (m_reply)
        m_reply->disconnect(this);
    if (m_file)
        m_file->close();
}

QString HttpDownload::displayUrl(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString HttpDownload::withoutQueries(const QString &text)
{
    static const QRegularExpression query(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://[^\\s?#\"']*)[?#][^\\s\"']*"));
    static const QRegularExpression userInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^\\s/@\"']*@"));
    QString shown = text;
    shown.replace(query, QStringLiteral("\\1"));
    shown.replace(userInfo, QStringLiteral("\\1"));
    return shown;
}

// The name is joined to the folder, so a separator or ".." would make the path lead elsewhere.
bool HttpDownload::isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

// The check sees the decoded name, so "a%5Cb" counts as holding a backslash and gives an empty
// string. startDownload then falls back to m_defaultFileName.
QString HttpDownload::fileNameOf(const QUrl &url)
{
    const QString name = url.fileName(QUrl::FullyDecoded);
    return isPlainFileName(name) ? name : QString();
}

// An empty result means the address is accepted; otherwise the text is the reason to report.
QString HttpDownload::urlRefusal(const QUrl &url)
{
    if (!url.isValid())
        return url.errorString().isEmpty() ? QStringLiteral("not a URL") : url.errorString();
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return QStringLiteral("only http and https are fetched");
    return QString();
}

// count includes the redirection being judged, so number MaxRedirects still passes and the next
// one is refused. A step from http to https is allowed, the reverse is not.
QString HttpDownload::redirectRefusal(const QUrl &from, const QUrl &to, int count)
{
    if (count > MaxRedirects)
        return QStringLiteral("more than %1 redirections in a row").arg(MaxRedirects);
    const QString scheme = to.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return QStringLiteral("redirection to %1 refused").arg(displayUrl(to));
    if (from.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http"))
        return QStringLiteral("redirection from https to http refused: %1").arg(displayUrl(to));
    return QString();
}

void HttpDownload::startDownload()
{
    // fromUserInput completes a text without a scheme, so "example.com/a.zip" becomes an http URL;
    // an absolute local path becomes a file URL, which urlRefusal turns down.
    const QUrl url = QUrl::fromUserInput(m_urlText);
    QString refused = urlRefusal(url);
    if (refused.isEmpty() && m_acceptedHostsOnly && !CloudUrlPolicy::isAcceptedDownloadUrl(url.toString()))
        refused = QStringLiteral("not an address of the cloud");
    if (!refused.isEmpty()) {
        // Qt's error text quotes the source; the query stays out of it all the same.
        fail(QStringLiteral("Invalid URL: %1: %2").arg(withoutQueries(m_urlText), withoutQueries(refused)));
        return;
    }
    // A null name means none was set and the URL decides. A name that is set but empty is refused
    // here.
    if (!m_targetName.isNull() && !isPlainFileName(m_targetName)) {
        fail(QStringLiteral("Invalid Write File: %1").arg(withoutQueries(m_urlText)));
        return;
    }
    m_fileName = m_targetName.isNull() ? fileNameOf(url) : m_targetName;
    if (m_fileName.isEmpty())
        m_fileName = m_defaultFileName;
    if (m_folder.isEmpty())
        m_folder = SystemConfig::appDirPath() + QStringLiteral("/tmp");
    // A failure is only logged, since opening the part file in the missing folder then fails and
    // reports the error.
    if (!QFileInfo(m_folder).isDir() && !QDir().mkpath(m_folder))
        LOG_LINE(QStringLiteral("download folder %1 cannot be created").arg(QDir::toNativeSeparators(m_folder)));
    m_targetPath = QDir(m_folder).filePath(m_fileName);
    m_partPath = m_targetPath + QStringLiteral(".part");
    m_redirects = 0;
    if (!openPart()) {
        LOG_LINE(QStringLiteral("Unable to save the file %1: %2.")
                     .arg(QDir::toNativeSeparators(m_partPath), m_file ? m_file->errorString() : QString()));
        m_file.reset();
        fail(QStringLiteral("Invalid Write File: %1").arg(withoutQueries(m_urlText)));
        return;
    }
    startRequest(url);
}

// Opening truncates, so each request starts with an empty part file and no write error.
bool HttpDownload::openPart()
{
    m_writeError.clear();
    m_file = std::make_unique<QFile>(m_partPath);
    return m_file->open(QIODevice::WriteOnly | QIODevice::Truncate);
}

// Returns false if any write since openPart failed. The first error is kept, because a later flush
// error would hide the cause; without a file there is nothing to lose and the result is true.
bool HttpDownload::closePart()
{
    if (!m_file)
        return true;
    if (m_file->isOpen() && !m_file->flush() && m_writeError.isEmpty())
        m_writeError = m_file->errorString();
    m_file->close();
    m_file.reset();
    return m_writeError.isEmpty();
}

void HttpDownload::fail(const QString &message)
{
    LOG_LINE(message);
    emit sigDownloadError(message);
}

// Called when a request starts and whenever data arrive, so the time-out measures silence and not
// the whole duration.
void HttpDownload::restartStallTimer()
{
    m_lastReceivedMs = m_now();
    m_stallTimer.start(m_stallTimeoutMs);
}

void HttpDownload::onStalled()
{
    if (!m_reply)
        return;
    // With a time-out of 1000 ms and 990 ms of silence, the timer is set again for the remaining
    // 10 ms.
    const qint64 quiet = m_now() - m_lastReceivedMs;
    if (quiet < m_stallTimeoutMs) {
        // A timer may wake a little early; the time-out counts from the last byte.
        m_stallTimer.start(int(m_stallTimeoutMs - quiet));
        return;
    }
    LOG_LINE(QStringLiteral("download of %1 stalled: nothing received for %2 ms")
                 .arg(displayUrl(m_currentUrl))
                 .arg(m_stallTimeoutMs));
    // Must be set before abort(), which emits finished during the call: httpFinished reads the
    // flag to report a stall instead of a cancelled operation.
    m_stalled = true;
    m_reply->abort(); // finishes the reply, which runs httpFinished
}

void HttpDownload::startRequest(const QUrl &url)
{
    // Both flags describe the current request, so they are reset for every redirection as well.
    m_finished = false;
    m_stalled = false;
    m_currentUrl = url;
    QNetworkRequest request(m_currentUrl);
    // Redirections are followed here, so that each one is checked and written into the file.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_reply = m_manager.get(request);
    connect(m_reply.data(), &QNetworkReply::finished, this, &HttpDownload::httpFinished);
    connect(m_reply.data(), &QIODevice::readyRead, this, &HttpDownload::httpReadyRead);
    connect(m_reply.data(), &QNetworkReply::downloadProgress, this, &HttpDownload::networkReplyProgress);
    restartStallTimer();
    LOG_LINE(QStringLiteral("Downloading %1...").arg(displayUrl(m_currentUrl)));
}

void HttpDownload::httpReadyRead()
{
    if (m_reply)
        restartStallTimer();
    // After a write error further data are ignored, as the part file already has a gap.
    if (!m_file || !m_file->isOpen() || !m_reply || !m_writeError.isEmpty())
        return;
    const QByteArray data = m_reply->readAll();
    if (m_file->write(data) == data.size() && m_file->flush())
        return;
    // A full disk: nothing after this point could make the file whole.
    m_writeError = m_file->errorString();
    m_reply->abort(); // finishes the reply, which runs httpFinished
}

void HttpDownload::networkReplyProgress(qint64 bytesRead, qint64 totalBytes)
{
    // The signal carries a fraction and the log a percentage: 524288 of 2097152 bytes gives 0.25,
    // logged as 25.00% with 0MB/2MB, because the megabytes are whole-number divisions.
    const double progress = double(bytesRead) / double(totalBytes);
    emit sigProgress(bytesRead, totalBytes, progress);
    LOG_LINE(QStringLiteral("%1%    %2MB/%3MB")
                   .arg(progress * 100, 0, 'f', 2)
                   .arg(bytesRead / 1048576)
                   .arg(totalBytes / 1048576));
}

void HttpDownload::httpFinished()
{
    QNetworkReply *reply = m_reply.data();
    // Only the finished signal of the current reply is handled; a direct call has no sender and
    // returns here.
    if (!reply || sender() != reply)
        return;
    // Deletion is deferred because the reply is still emitting its signal and is read further
    // down.
    reply->deleteLater();
    m_reply.clear();
    m_stallTimer.stop();
    // Picks up bytes that no readyRead has delivered. closePart flushes them and notes an error if
    // that fails.
    if (m_file && m_file->isOpen() && m_writeError.isEmpty() && reply->error() == QNetworkReply::NoError) {
        const QByteArray rest = reply->readAll();
        if (m_file->write(rest) != rest.size())
            m_writeError = m_file->errorString();
    }
    const bool written = closePart();
    m_finished = true;

    // Write errors and stalls are tested before the reply's own error, since both abort the reply
    // and would otherwise be reported as a cancelled operation.
    if (!written) {
        QFile::remove(m_partPath);
        fail(QStringLiteral("Download failed: %1").arg(m_writeError));
        return;
    }
    if (m_stalled) {
        QFile::remove(m_partPath);
        fail(QStringLiteral("Download failed: nothing received for %1 s").arg(m_stallTimeoutMs / 1000.0));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        QFile::remove(m_partPath);
        fail(QStringLiteral("Download failed: %1").arg(withoutQueries(reply->errorString())));
        return;
    }

    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (target.isValid()) {
        const QUrl next = m_currentUrl.resolved(target.toUrl());
        QString refused = redirectRefusal(m_currentUrl, next, ++m_redirects);
        if (refused.isEmpty() && m_acceptedHostsOnly && !CloudUrlPolicy::isAcceptedDownloadUrl(next.toString()))
            refused = QStringLiteral("redirection to %1 refused: not an address of the cloud").arg(displayUrl(next));
        if (!refused.isEmpty()) {
            QFile::remove(m_partPath);
            fail(QStringLiteral("Download failed: %1").arg(refused));
            return;
        }
        // Reopening drops whatever body came with the redirection, so that it does not end up in
        // front of the real file.
        if (!openPart()) {
            m_file.reset();
            QFile::remove(m_partPath);
            fail(QStringLiteral("Redirection Invalid Write File: %1").arg(QDir::toNativeSeparators(m_partPath)));
            return;
        }
        startRequest(next);
        return;
    }

    // A connection closed before the announced length leaves a short file that Qt may
    // still report as finished: only a whole body counts.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // Qt may unpack an encoded body, and the size on disk then no longer matches the announced
    // length, so the comparison is skipped.
    const bool encoded = !reply->rawHeader("Content-Encoding").isEmpty();
    const qint64 received = QFileInfo(m_partPath).size();
    if (announced.isValid() && !encoded && received < announced.toLongLong()) {
        QFile::remove(m_partPath);
        fail(QStringLiteral("Download failed: %1 of %2 bytes received").arg(received).arg(announced.toLongLong()));
        return;
    }

    // The complete file replaces the older one only now.
    if (QFileInfo::exists(m_targetPath) && !QFile::remove(m_targetPath)) {
        QFile::remove(m_partPath);
        fail(QStringLiteral("Download failed: %1 cannot be replaced").arg(QDir::toNativeSeparators(m_targetPath)));
        return;
    }
    // QFile::rename does not overwrite an existing file, which is why the old target had to be
    // removed first.
    if (!QFile::rename(m_partPath, m_targetPath)) {
        QFile::remove(m_partPath);
        fail(QStringLiteral("Download failed: %1 cannot be written").arg(QDir::toNativeSeparators(m_targetPath)));
        return;
    }
    const QDir folder(m_folder);
    LOG_LINE(QStringLiteral("Downloaded %1 bytes to %2 in %3")
                 .arg(QFileInfo(m_targetPath).size())
                 .arg(QDir::toNativeSeparators(m_targetPath), QDir::toNativeSeparators(folder.absolutePath())));
    // The path is absolute even when m_folder is relative.
    emit sigDownloadFinished(folder.absoluteFilePath(m_fileName));
}
