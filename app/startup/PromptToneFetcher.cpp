/*
 * Chains asynchronous steps: the prompt list's reply picks an address, a download fills a
 * temporary folder, and a rename puts the tone in place. The chain holds its state in m_busy,
 * m_folder and m_download, which finish clears together.
 */
#include "startup/PromptToneFetcher.h"

#include "cloud/entity/device/PromptToneBean.h"
#include "cloud/http/HttpDownload.h"
#include "cloud/http/ResponseResult.h"
#include "cloud/web/WebBusinessService.h"
#include "core/log/LogLine.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"

#include <QDir>
#include <QFile>

namespace {

constexpr int kStartRecordPromptId = 3;

QString toneTarget()
{
    return SystemConfig::tipPath() + QStringLiteral("SOUND_START_RECORD.pcm");
}

} // namespace

PromptToneFetcher::PromptToneFetcher(QObject *parent) : QObject(parent) {}

PromptToneFetcher::~PromptToneFetcher() = default;

void PromptToneFetcher::fetch()
{
    if (m_busy)
        return;
    m_busy = true;
    // The reply may come after this object is destroyed; the guarded pointer is null by then and
    // both callbacks do nothing.
    const QPointer<PromptToneFetcher> self(this);
    WebBusinessService::voicePromptList(
        [self](QByteArray data) {
            if (self && !self->onPromptList(data))
                self->finish(false);
        },
        [self](QString) {
            if (self)
                self->finish(false);
        });
}

bool PromptToneFetcher::onPromptList(const QByteArray &data)
{
    // Set again for a direct call, which does not pass through fetch.
    m_busy = true;
    PromptToneBean bean;
    ResponseResult result;
    result.bean = &bean;
    const bool ok = parseResponse(data, result);
    DEBUG_LINE(QStringLiteral("prompt list ok=%1 %2").arg(ok ? 1 : 0).arg(bean.toString()));
    if (!ok)
        return false;
    QString url;
    // The loop runs on after a match: with ids 3, 5, 3 the third entry's address wins. Without a
    // match url stays empty.
    for (const PromptInfo &info : bean.info_list) {
        if (info.prompt_id == kStartRecordPromptId)
            url = info.url;
    }
    if (!CloudUrlPolicy::isAcceptedDownloadUrl(url)) {
        LOG_LINE(QStringLiteral("prompt tone address refused: %1").arg(HttpDownload::withoutQueries(url)));
        return false;
    }
    // Made beside the target, so the later rename need not copy between file systems.
    m_folder = std::make_unique<QTemporaryDir>(SystemConfig::tipPath() + QStringLiteral(".tone-XXXXXX"));
    if (!m_folder->isValid()) {
        LOG_LINE(QStringLiteral("prompt tone folder cannot be made: %1").arg(m_folder->errorString()));
        return false;
    }
    m_download = new HttpDownload(url, m_folder->path(), this);
    m_download->setAcceptedHostsOnly(true);
    connect(m_download, &HttpDownload::sigDownloadFinished, this, &PromptToneFetcher::onDownloaded);
    connect(m_download, &HttpDownload::sigDownloadError, this, [this](const QString &error) {
        LOG_LINE(QStringLiteral("prompt tone download failed: %1").arg(error));
        finish(false);
    });
    m_download->startDownload();
    return true;
}

void PromptToneFetcher::onDownloaded(const QString &filePath)
{
    const QString target = toneTarget();
    // QFile::rename does not overwrite, so an earlier tone has to go first.
    QFile::remove(target);
    if (!QFile::rename(filePath, target)) {
        LOG_LINE(QStringLiteral("prompt tone cannot be stored as %1").arg(target));
        finish(false);
        return;
    }
    LOG_LINE(QStringLiteral("prompt tone stored: %1").arg(target));
    finish(true);
}

void PromptToneFetcher::finish(bool ok)
{
    if (m_download) {
        // finish can run inside a signal of this very download, hence deleteLater; disconnecting
        // first keeps a late signal from ending the fetch twice.
        m_download->disconnect(this);
        m_download->deleteLater();
        m_download = nullptr;
    }
    m_folder.reset();
    // Cleared before the signal, so a slot on finished may call fetch again at once.
    m_busy = false;
    emit finished(ok);
}
