// Live sharing and websocket translation of the recording manager.
#include "recording/RecordManager.h"

#include "cloud/http/LogRedactor.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "device/controller/VorxManager.h"
#include "recording/engine/LivingEngine.h"
#include "recording/living/LivingConstants.h"
#include "recording/living/LivingReply.h"
#include "recording/net/WebEngineManager.h"

#include <QTimer>

#include <algorithm>
#include <utility>

using namespace LivingConstantsNamespace;

namespace {

// The timer is a child of its engine and is found again by this name, both when the heartbeat
// starts and when the engine is retired.
const QString kHeartbeatTimer = QStringLiteral("living-heartbeat");

// A reply as the log may show it, its kind and code first: the redaction hides "code".
QString loggableReply(const LivingReply &reply, const QString &text)
{
    return QStringLiteral("logic_id=%1 code=%2 %3").arg(reply.logicId).arg(reply.code).arg(LogRedactor::redactText(text));
}

} // namespace

// Type 9 turns live sharing on; onTranslateLanguage comes with type 8, which needs the connection
// but no share. Both use the same engine, and calling again with a connected engine opens nothing
// new.
void RecordManager::beginLiving(int type)
{
    LOG_LINE(QStringLiteral("beginLiving type=%1").arg(type));
    if (type == 9) {
        m_engineConfig.living = true;
        // With no engine yet this sends nothing. The share request then goes out from
        // onlivingResult, once authentication has succeeded and finds living set.
        startLiving();
    }
    // The token goes to this address: a stored one only when the URL policy accepts it.
    const QString url = SystemConfig::transWsUrl();
    if (!m_livingEngine) {
        m_livingEngine = new LivingEngine;
        // The signals are connected before connectUrl, so that even an immediate success or
        // failure reaches the manager.
        connect(m_livingEngine, &LivingEngine::sg_connectSuccessful, this, &RecordManager::livingAuthentication);
        connect(m_livingEngine, &LivingEngine::recvMsg, this, &RecordManager::onlivingResult);
        connect(m_livingEngine, &LivingEngine::engineDisconnect, this, &RecordManager::onlivingDisconnect);
        m_livingEngine->connectUrl(url);
    } else if (!m_livingEngine->isConnected()) {
        // An existing engine keeps its signal connections and only has to be opened again.
        m_livingEngine->connectUrl(url);
    }
}

void RecordManager::startLiving()
{
    if (m_livingEngine)
        m_livingEngine->sendTextMsg(LivingMessage::forRecord(EPSocketEngineShareLink, m_recordId));
}

void RecordManager::stopLiving(int type)
{
    LOG_LINE(QStringLiteral("stopLiving type=%1").arg(type));
    if (!m_livingEngine)
        return;
    // Turning translation off leaves a live share running.
    if (type == 8 && m_engineConfig.living)
        return;
    // Only the stop message is sent; the engine and its connection stay, so a later beginLiving
    // can use them again.
    m_livingEngine->sendTextMsg(LivingMessage::forRecord(EPSocketEngineStop, m_recordId));
}

// Runs after each successful connection, a reconnect included, because a new socket has to
// authenticate again before onlivingResult carries on.
void RecordManager::livingAuthentication()
{
    if (!m_livingEngine)
        return;
    LOG_LINE(QStringLiteral("livingAuthentication"));
    m_livingEngine->sendTextMsg(LivingMessage::authentication(SystemConfig::appVersion(), UserManager::instance()->token()));
}

void RecordManager::livingSendHeartbeat()
{
    if (m_livingEngine)
        m_livingEngine->sendTextMsg(LivingMessage::heartbeat());
}

// Sends no sentences, only the announcement. The transcript follows in liveShareBatch once the
// success reply to this message arrives.
void RecordManager::sendLiveShareBatch()
{
    if (m_livingEngine)
        m_livingEngine->sendTextMsg(LivingMessage::forRecord(EPSocketEngineLogicLiveShareStart, m_recordId));
}

// Without a device the description is an empty string; the record id and type are still filled in.
LivingMessage::Recording RecordManager::livingRecording() const
{
    const VorxModel *device = model();
    return {m_recordId, device ? device->equipmentTypeDesc() : QString(), m_recordType};
}

// Sends the transcript gathered so far, so that a share begun in the middle of a recording also
// shows what was said before it.
void RecordManager::liveShareBatch()
{
    if (!m_livingEngine || !m_paragraphs || m_paragraphs->isEmpty())
        return;
    const LivingMessage::Recording recording = livingRecording();
    QList<QJsonObject> items;
    for (const auto &paragraph : qAsConst(*m_paragraphs)) {
        for (const SentenceEntity *sentence : paragraph) {
            // The sentence still being spoken on either side is sent with 0, a completed one with
            // 1.
            const bool open = sentence == m_micSentence || sentence == m_speakerSentence;
            items << LivingMessage::sentenceItem(*sentence, recording, open ? 0 : 1, true);
        }
    }
    for (const QString &message : LivingMessage::batches(items))
        m_livingEngine->sendTextMsg(message);
}

// The sentence comes by value, so what is sent is the caller's state at the moment of the call.
void RecordManager::liveShareNowSentence(SentenceEntity sentence, bool final)
{
    if (!m_livingEngine)
        return;
    LOG_LINE(QStringLiteral("target_lang %1 %2 %3").arg(sentence.SRCLANGUAGE, sentence.TARLANGUAGE, sentence.CONTENT));
    m_livingEngine->sendTextMsg(LivingMessage::sentence(sentence, livingRecording(), final));
}

// Drives the share step by step, each success reply triggering the next message: authentication
// leads to the share link request, that reply to the batch announcement, and that reply to the
// transcript itself. Single-sentence replies bring translations.
void RecordManager::onlivingResult(QString result)
{
    const LivingReply reply = LivingReply::parse(result);
    LOG_LINE(QStringLiteral("living result %1").arg(loggableReply(reply, result)));
    if (reply.is(EPSocketEngineLogicAuth, EPSocketEngineSuccessCode)) {
        // The delay goes back to its first value only after authentication, not on a mere
        // connection. A server that accepts the socket but refuses the token therefore still meets
        // growing waits.
        m_livingReconnectMs = m_livingFirstReconnectMs;
        startLivingHeartbeat();
        // After a reconnect this takes the share up again without the user asking.
        if (m_engineConfig.living)
            startLiving();
    } else if (reply.is(EPSocketEngineShareLink, EPSocketEngineSuccessCode)) {
        emit sg_showLiveShareDialog(result);
        sendLiveShareBatch();
    } else if (reply.is(EPSocketEngineLogicLiveShareStart, EPSocketEngineSuccessCode)) {
        liveShareBatch();
    } else if (reply.is(EPSocketEngineSingleSend, EPSocketEngineSuccessCode) && m_engineConfig.hasPendingText()) {
        applyLivingTranslation(LivingTranslation::fromData(reply.data));
    }
    // Stands outside the chain above because this code is looked at whatever kind of reply carries
    // it.
    if (reply.code == EPSocketEngineLiveShareNoDataCode && m_engineConfig.living)
        emit sg_liveShareNoData();
    LOG_LINE(QStringLiteral("living result handled %1").arg(loggableReply(reply, result)));
}

// Puts a translation into the live transcript first, then into the stored row, and announces the
// results only when both were done.
void RecordManager::applyLivingTranslation(const LivingTranslation &translation)
{
    LOG_LINE(QStringLiteral("logic=%1 %2").arg(EPSocketEngineSingleSend).arg(translation.sentenceId));
    LOG_LINE(QStringLiteral("final_flag=%1").arg(translation.finalFlag));
    // A reply names the record whose row it updates: only the open record's are taken.
    if (m_recordId.isEmpty() || translation.appRecordId != m_recordId) {
        LOG_LINE(QStringLiteral("translation for record %1 ignored, open record %2")
                     .arg(translation.appRecordId, m_recordId));
        return;
    }
    if (!m_paragraphs)
        return;
    // Stays empty when no sentence matches or the match refuses the text, and then nothing is
    // stored.
    QString rowId;
    for (const auto &paragraph : qAsConst(*m_paragraphs)) {
        for (SentenceEntity *sentence : paragraph) {
            if (sentence->SENTENCEID != translation.sentenceId)
                continue;
            // A final text marks the sentence and may replace anything. An interim one arriving
            // late finds translationFinal at 1 and is skipped, so it cannot overwrite the final
            // translation.
            if (translation.isFinal())
                sentence->translationFinal = 1;
            else if (sentence->translationFinal != 0)
                continue;
            sentence->TRANSLATION = translation.translate;
            rowId = sentence->ID;
            // Leaves only the inner loop; the remaining paragraphs are still searched.
            break;
        }
    }
    // An empty translation is neither written to the row nor announced.
    if (rowId.isEmpty() || translation.translate.isEmpty())
        return;
    updateTranslation(rowId, translation.translate, translation.targetLang);
    emit recordResult(m_results);
}

void RecordManager::onlivingDisconnect()
{
    // A refused opening comes back here at once: each attempt waits its delay, and one
    // attempt at a time is pending.
    if (!livingShouldReconnect() || m_livingReconnectTimer.isActive())
        return;
    scheduleLivingReconnect();
}

// Asked twice: before a wait is planned and again in reconnectLiving, since the recording may have
// stopped, the network gone or the engine connected in the meantime.
bool RecordManager::livingShouldReconnect()
{
    return m_isRecording && m_engineConfig.canForwardSentence() && isLivingNetworkUp() && m_livingEngine
        && m_livingEngine->isUnconnected();
}

void RecordManager::scheduleLivingReconnect()
{
    LOG_LINE(QStringLiteral("living reconnect in %1 ms").arg(m_livingReconnectMs));
    m_livingReconnectTimer.start(m_livingReconnectMs);
    // Doubles the wait for the next attempt up to the maximum. With delays of 1000 and 5000 ms the
    // waits are 1000, 2000, 4000 and then 5000 each time.
    m_livingReconnectMs = std::min(m_livingReconnectMs * 2, m_livingMaxReconnectMs);
}

void RecordManager::reconnectLiving()
{
    if (livingShouldReconnect())
        m_livingEngine->connectUrl(SystemConfig::transWsUrl());
}

void RecordManager::setLivingReconnectDelays(int firstMs, int maxMs)
{
    m_livingFirstReconnectMs = firstMs;
    // A maximum below the first delay is raised to it, so the wait cannot shrink on the second
    // attempt. A wait already running keeps its length.
    m_livingMaxReconnectMs = std::max(firstMs, maxMs);
    m_livingReconnectMs = firstMs;
}

bool RecordManager::isLivingNetworkUp() const
{
    return m_webEngineManager && m_webEngineManager->isNetConnect();
}

// Needs an engine, which is not checked here; the caller is onlivingResult, handling an engine's
// reply.
void RecordManager::startLivingHeartbeat()
{
    // One heartbeat per engine: a renewed authentication restarts the same timer.
    auto *timer = m_livingEngine->findChild<QTimer *>(kHeartbeatTimer, Qt::FindDirectChildrenOnly);
    if (!timer) {
        // As the engine's child the timer is destroyed with it, so no heartbeat outlives its
        // engine.
        timer = new QTimer(m_livingEngine);
        timer->setObjectName(kHeartbeatTimer);
        connect(timer, &QTimer::timeout, this, &RecordManager::livingSendHeartbeat);
    }
    timer->start(m_livingHeartbeatMs);
}

void RecordManager::retireLivingEngine()
{
    // The stopped recording's engine goes 2 s later; a share begun meanwhile opens its own.
    m_livingReconnectTimer.stop();
    m_livingReconnectMs = m_livingFirstReconnectMs;
    // The member is emptied before anything else happens to the engine, so beginLiving sees none
    // and makes a new one even while the old one still waits to be deleted.
    LivingEngine *retired = std::exchange(m_livingEngine, nullptr);
    if (!retired)
        return;
    // Cuts only the engine's own signals to the manager. The timer is a separate sender and has to
    // be stopped by itself; left running, it would send its heartbeats to whichever engine
    // m_livingEngine points to by then.
    disconnect(retired, nullptr, this, nullptr);
    if (auto *timer = retired->findChild<QTimer *>(kHeartbeatTimer, Qt::FindDirectChildrenOnly))
        timer->stop();
    // The engine was created without a parent. With this one it is also deleted if the manager
    // goes before the delay is over.
    retired->setParent(this);
    // With the engine as context, the call is dropped if the engine is destroyed earlier.
    QTimer::singleShot(LivingDestroyDelayMs, Qt::CoarseTimer, retired, [retired] { retired->deleteLater(); });
}

void RecordManager::DestroylivingEngine()
{
    LOG_LINE(QStringLiteral("DestroylivingEngine start"));
    // Deletes at once, unlike retireLivingEngine, so it must not run from inside one of the
    // engine's signals. The member is null before the destructor runs, and having no engine is
    // harmless.
    delete std::exchange(m_livingEngine, nullptr);
    LOG_LINE(QStringLiteral("DestroylivingEngine end"));
}
