/*
 * Sends two kinds of request to the web service and reports the outcomes by signals. A
 * configuration request carries its own number through the reply and touches no shared state. A
 * translation goes from start() through a delayed poll(), which schedules the next one while the
 * server says RUNNING, and ends in finish(). The busy flag and the ids set by start() serve that
 * whole chain, so a second start() is refused until finish() has run. Replies hold a QPointer and
 * do nothing once the object is gone.
 */
#include "recording/TranslateManager.h"

#include "cloud/entity/detail/offlineCompleteEntity.h"
#include "cloud/http/ResponseResult.h"
#include "cloud/web/WebBusinessService.h"
#include "core/config/ConfigNamespace.h"
#include "core/log/LogLine.h"
#include "core/util/Singleton.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace {
const QString kLowGradeCode = QStringLiteral("010618");
// An error code that start() takes as success: the server is already translating this record, so
// polling can pick it up.
const QString kTranslationRunningCode = QStringLiteral("010614");
} // namespace

TranslateManager *TranslateManager::instance()
{
    return Singleton<TranslateManager>::instance();
}

TranslateManager::TranslateManager() = default;

void TranslateManager::gettransferConfigEngine(QStringList languages, int recordType, int request)
{
    if (languages.isEmpty()) {
        // Emitted inside this call, so the receiver has to be connected before asking.
        emit sg_gettransferConfigEngine(TransferConfigEngine(), request);
        return;
    }
    QJsonObject body;
    body.insert(QStringLiteral("languages"), QJsonArray::fromStringList(languages));
    body.insert(QStringLiteral("record_type"), recordType);
    const QPointer<TranslateManager> self(this);
    WebBusinessService::baseConfigPullEngine(body, [self, request](QByteArray data) {
        if (!self)
            return;
        TransferConfigEngine config;
        ResponseResult result;
        result.bean = &config;
        const bool ok = parseResponse(data, result);
        // Set after parsing, from the reply's code. The signal goes out even when parsing failed,
        // so that the asker is not left waiting; a low grade is then told by this flag.
        config.gradeLow = result.error_code == kLowGradeCode;
        LOG_LINE(QStringLiteral("pull engine ret=%1 code=%2 %3").arg(ok).arg(result.error_code, config.toString()));
        emit self->sg_gettransferConfigEngine(config, request);
    });
}

bool TranslateManager::start(QString recordid, QString remoteid, QString tgtLanguage)
{
    if (m_busy)
        return false;
    // Set before the request goes out, so that a second start() cannot replace the ids that the
    // replies report.
    m_busy = true;
    m_recordId = recordid;
    m_remoteId = remoteid;
    m_targetLanguage = tgtLanguage;
    LOG_LINE(QStringLiteral("start remoteid=%1 language=%2").arg(m_remoteId, m_targetLanguage));

    QJsonObject body;
    body.insert(QStringLiteral("tgt_language"), m_targetLanguage);
    body.insert(QStringLiteral("record_id"), m_remoteId);
    body.insert(QStringLiteral("tc"), false);
    const QPointer<TranslateManager> self(this);
    WebBusinessService::transLiteralTranslation(
        body,
        [self](QByteArray data) {
            if (!self)
                return;
            ResponseResult result;
            const bool ok = parseResponse(data, result);
            LOG_LINE(QStringLiteral("literalTranslation ret=%1").arg(result.error_code));
            if (ok || result.error_code == kTranslationRunningCode) {
                emit self->sg_translateStatus(self->m_recordId, self->m_remoteId, ConfigNamespace::RUNNING);
                self->pollTranslateStatus();
            } else {
                self->finish(ConfigNamespace::FAIL);
            }
        },
        [self](QString) {
            // A translation that got no reply is over: the caller must not wait for it.
            if (self)
                self->finish(ConfigNamespace::FAIL);
        });
    return true;
}

void TranslateManager::pollTranslateStatus()
{
    const QPointer<TranslateManager> self(this);
    // A single shot: the next wait begins when a reply has said RUNNING, so a slow reply does not
    // let the chain's polls pile up.
    QTimer::singleShot(PollIntervalMs, Qt::CoarseTimer, this, [self] {
        if (self)
            self->poll();
    });
}

void TranslateManager::poll()
{
    QJsonObject body;
    body.insert(QStringLiteral("record_id"), m_remoteId);
    body.insert(QStringLiteral("type"), 1);
    const QPointer<TranslateManager> self(this);
    WebBusinessService::transferRecordOfflineComplete(
        body,
        [self](QByteArray data) {
            if (!self)
                return;
            offlineCompleteEntity entity;
            ResponseResult result;
            result.bean = &entity;
            const bool ok = parseResponse(data, result);
            LOG_LINE(QStringLiteral("pollTranslateStatus ret=%1").arg(result.error_code));
            if (!ok) {
                self->finish(ConfigNamespace::FAIL);
                return;
            }
            LOG_LINE(QStringLiteral("status=%1").arg(entity.status));
            bool number = false;
            // The flag is needed because toInt() gives 0 for an empty or non-numeric text, which
            // must not be compared as if it were a status.
            const int status = entity.status.toInt(&number, 10);
            if (number && status == ConfigNamespace::RUNNING)
                self->pollTranslateStatus();
            else if (number && (status == ConfigNamespace::SUCCESS || status == ConfigNamespace::FAIL))
                self->finish(status);
            else
                self->finish(ConfigNamespace::FAIL); // an unknown status would leave the manager busy for good
        },
        [self](QString) {
            // One poll without a reply ends the translation as failed; there is no retry.
            if (self)
                self->finish(ConfigNamespace::FAIL);
        });
}

// The state is cleared before the signal, so a slot may call start() for the next record right
// away. The record id is copied first because it is cleared here; m_remoteId stays until the next
// start().
void TranslateManager::finish(int status)
{
    const QString recordId = m_recordId;
    m_recordId.clear();
    m_busy = false;
    emit sg_translateStatus(recordId, m_remoteId, status);
}
