/*
 * Fetches one file through HttpDownload and reports it only after checking it on disk. start
 * checks the address, prepares the folder and removes an old file before it creates the
 * HttpDownload; that object's finish signal leads to onDownloaded, which compares the file with
 * the expectation, and its error signal leads to fail. Both ends set m_ended, which keeps a later
 * start or failure from doing anything. The expectation and the stall time must be set before
 * start, which hands the stall time on.
 */
#include "ui/CheckedDownload.h"

#include "cloud/http/HttpDownload.h"
#include "core/log/LogLine.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QRegularExpression>

// Before C++17 a static constexpr member needs this definition outside the class once its address
// is used, as QLatin1String does.
constexpr char CheckedDownload::Sha256Key[];
constexpr char CheckedDownload::SizeKey[];

// A missing or null field counts as not announced and leaves its default. After a false return
// *expectation may be partly filled, since the digest is stored before the size is looked at.
bool CheckedDownload::Expectation::fromJson(const QJsonObject &announcement, Expectation *expectation,
                                            QString *refusal)
{
    *expectation = Expectation();
    const QJsonValue digest = announcement.value(QLatin1String(Sha256Key));
    if (!digest.isUndefined() && !digest.isNull()) {
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
        if (!digest.isString() || !hex.match(digest.toString()).hasMatch()) {
            *refusal = QStringLiteral("the announced sha256 is not 64 hexadecimal digits");
            return false;
        }
        expectation->sha256 = QByteArray::fromHex(digest.toString().toLatin1());
    }
    const QJsonValue size = announcement.value(QLatin1String(SizeKey));
    if (!size.isUndefined() && !size.isNull()) {
        // JSON numbers are doubles, which hold whole numbers exactly up to 2^53, the upper limit
        // here. A non-number becomes -1 and is refused, and so is 10.5, because qint64 cuts it to
        // 10.
        const double bytes = size.toDouble(-1);
        if (!size.isDouble() || bytes < 0 || bytes > 9007199254740992.0 || bytes != qint64(bytes)) {
            *refusal = QStringLiteral("the announced size is not a byte count");
            return false;
        }
        expectation->size = qint64(bytes);
    }
    return true;
}

CheckedDownload::CheckedDownload(const QString &url, const QString &folderName, const QString &fileName,
                                 QObject *parent)
    : QObject(parent), m_url(url), m_folderName(folderName), m_fileName(fileName),
      m_stallTimeoutMs(HttpDownload::StallTimeoutMs)
{
}

CheckedDownload::~CheckedDownload() = default;

QString CheckedDownload::targetPath() const
{
    return m_folder + QLatin1Char('/') + m_fileName;
}

bool CheckedDownload::prepareFolder(QString *reason)
{
    const QString path = SystemConfig::dataPath(m_folderName);
    // Made absolute so that onDownloaded can compare the landed path with targetPath as plain
    // text.
    m_folder = QDir(path).absolutePath();
    if (!QFileInfo(m_folder).isDir()) {
        *reason = QStringLiteral("download folder %1 cannot be created").arg(m_folder);
        return false;
    }
    if (!QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        *reason = QStringLiteral("download folder %1 cannot be kept private").arg(m_folder);
        return false;
    }
    return true;
}

void CheckedDownload::start()
{
    // m_download alone would not do as a guard: it is a QPointer and turns null once the finished
    // download is deleted.
    if (m_download || m_ended)
        return;
    if (!CloudUrlPolicy::isAcceptedDownloadUrl(m_url)) {
        fail(QStringLiteral("download address refused: %1").arg(HttpDownload::withoutQueries(m_url)));
        return;
    }
    QString reason;
    if (!prepareFolder(&reason)) {
        fail(reason);
        return;
    }
    // A file left from an earlier download is never taken for this one.
    if (QFileInfo::exists(targetPath()) && !QFile::remove(targetPath())) {
        fail(QStringLiteral("%1 cannot be replaced").arg(targetPath()));
        return;
    }
    // All settings and connections come before startDownload, so that no early signal is missed.
    m_download = new HttpDownload(m_url, m_folder, this);
    m_download->setTargetName(m_fileName);
    m_download->setAcceptedHostsOnly(true);
    m_download->setStallTimeoutMs(m_stallTimeoutMs);
    connect(m_download, &HttpDownload::sigProgress, this,
            [this](qint64 received, qint64 total, double) { emit progress(received, total > 0 ? total : -1); });
    connect(m_download, &HttpDownload::sigDownloadFinished, this, &CheckedDownload::onDownloaded);
    connect(m_download, &HttpDownload::sigDownloadError, this, &CheckedDownload::fail);
    m_download->startDownload();
}

// The size is compared first because it costs no reading: 900 bytes on disk against 1000 announced
// is refused without hashing. The digest is computed from the file as stored, not from the bytes
// as they arrived.
QString CheckedDownload::mismatch(const QString &path) const
{
    QFile file(path);
    if (m_expectation.size >= 0 && file.size() != m_expectation.size)
        return QStringLiteral("%1 bytes received, %2 announced").arg(file.size()).arg(m_expectation.size);
    if (m_expectation.sha256.isEmpty())
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QStringLiteral("the file cannot be read: %1").arg(file.errorString());
    if (hash.result() != m_expectation.sha256)
        return QStringLiteral("its SHA-256 digest differs from the announced one");
    return QString();
}

void CheckedDownload::onDownloaded(const QString &path)
{
    const QString target = targetPath();
    if (QFileInfo(path).absoluteFilePath() != target) {
        QFile::remove(path);
        fail(QStringLiteral("download landed outside its folder"));
        return;
    }
    const QString refused = mismatch(target);
    if (!refused.isEmpty()) {
        QFile::remove(target);
        fail(QStringLiteral("downloaded file refused: %1").arg(refused));
        return;
    }
    // Set before finished is emitted, so an error arriving later is dropped by fail.
    m_ended = true;
    // This slot runs inside a signal of m_download, so the object may only be deleted after
    // control returns to the event loop.
    if (m_download)
        m_download->deleteLater();
    LOG_LINE(QStringLiteral("download checked: %1").arg(target));
    emit finished(target);
}

// Only the first failure is reported. It is also called directly by start, before an HttpDownload
// exists, hence the null test.
void CheckedDownload::fail(const QString &reason)
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_download)
        m_download->deleteLater();
    LOG_LINE(QStringLiteral("checked download failed: %1").arg(reason));
    emit failed(reason);
}
