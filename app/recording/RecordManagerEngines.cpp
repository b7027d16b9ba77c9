// Engine wiring of a recording: configuration requests and replies, the engines per side,
// their connection and drops.
#include "recording/RecordManager.h"

#include "core/log/LogLine.h"
#include "device/controller/VorxManager.h"
#include "device/equipment/EnumText.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/model/VorxModel.h"
#include "recording/TranslateManager.h"
#include "recording/engine/EngineBackOff.h"
#include "recording/engine/IBaseEngine.h"
#include "recording/engine/MicrosoftEngine.h"
#include "recording/net/WebEngineManager.h"

#include <QDateTime>

using E = EquipmentNamespace;

// Type 0 wants both sides, type 1 only the speaker and type 3 only the mic. The flags are set here
// and not cleared, so a side already marked stays marked until onConfigEngine builds its engine.
void RecordManager::markWantedEngines(int recordType)
{
    if (recordType == 0 || recordType == 1)
        m_speakerEngineWanted = true;
    if (recordType == 0 || recordType == 3)
        m_micEngineWanted = true;
}

void RecordManager::requestEngineConfig()
{
    // Only the reply to the newest request counts; older ones are stale.
    TranslateManager::instance()->gettransferConfigEngine(m_engineConfig.languages, m_recordType, ++m_configRequest);
}

// Turns an accepted reply into running engines. Every early return leaves the wanted flags as they
// were, so a later reply can still build the sides that are waiting.
void RecordManager::onConfigEngine(TransferConfigEngine bean, int request)
{
    // If request 5 goes out while request 4 is still open, reply 4 is dropped here even when it
    // arrives first, since it may describe languages that no longer apply.
    if (!m_isRecording || request != m_configRequest) {
        LOG_LINE(QStringLiteral("engine config %1 ignored: latest=%2 recording=%3")
                     .arg(request)
                     .arg(m_configRequest)
                     .arg(m_isRecording ? 1 : 0));
        return;
    }
    if (bean.gradeLow) {
        LOG_LINE(QStringLiteral("onConfigEngine"));
        emit gradeLow();
        return;
    }
    // A reply without a key is dropped before the move below, so the configuration in use stays
    // intact.
    if (bean.key.isEmpty())
        return;
    // The bean is moved from here on; everything below must read m_engineConfig instead.
    m_engineConfig = std::move(bean);
    emit sg_inOtherTransfer(false);
    if (m_engineConfig.isTransferTimeUsedUp()) {
        emit sg_transInsufficient();
        return;
    }
    uploadTransferTime(0, 1);
    if (m_speakerEngineWanted) {
        m_speakerEngineWanted = false;
        // The old engine must go before the new one is made: closeEngine finds it through
        // m_speakerEngine, which initSpeakerEngine overwrites.
        closeEngine(false);
        initSpeakerEngine();
    }
    if (m_micEngineWanted) {
        m_micEngineWanted = false;
        closeEngine(true);
        initMicEngine();
    }
}

// Builds and wires an engine for one side from the stored m_engineConfig, so the configuration
// must be in place first. It does not connect: the init methods call connectUrl afterwards, when
// all the signals already have their slots.
IBaseEngine *RecordManager::createEngine(bool mic)
{
    const QString languages = m_engineConfig.targetLanguagesText();
    LOG_LINE(QStringLiteral("%1 engine config=%2 langcode=%3")
                 .arg(mic ? QStringLiteral("mic") : QStringLiteral("spk"), m_engineConfig.toString(), languages));
    auto *engine = new MicrosoftEngine(languages, m_engineConfig.key, m_engineConfig.secret);
    // The back-off belongs to the side, not the engine: an engine replaced during the same
    // recording carries on with the delays its predecessor reached.
    engine->setBackOff(sideBackOff(mic));
    // A QPointer turns null when its engine is destroyed, which lets closeEngine clear out
    // finished entries.
    m_ownedEngines << QPointer<QObject>(engine);
    // The slots are picked at run time, hence the string form of connect. Its signatures are
    // checked only when connect runs, so a changed parameter list in a signal or slot must be
    // changed here too.
    const char *resultSlot = mic ? SLOT(onMicrosoftResultMic(QString, quint64, quint64, bool, QString, QString))
                                 : SLOT(onMicrosoftResultSpeaker(QString, quint64, quint64, bool, QString, QString));
    const char *dropSlot = mic ? SLOT(onMicEngineDisconnect()) : SLOT(onSpeakerEngineDisconnect());
    bool ok = connect(engine, SIGNAL(recvMsg(QString, quint64, quint64, bool, QString, QString)), this, resultSlot);
    // The connect stands left of the && so that it still runs after an earlier one has failed.
    ok = connect(engine, SIGNAL(sg_engineDisconnect()), this, dropSlot) && ok;
    ok = connect(engine, SIGNAL(setSessionId(QString)), this, SLOT(setSessionId(QString))) && ok;
    ok = connect(engine, SIGNAL(engineConnect()), this, SLOT(onEngineConnect())) && ok;
    Q_ASSERT(ok);
    return engine;
}

// Gives both engines of a record id their lasting back-off objects. The pair is made on the first
// call for a new id, whichever side asks first.
std::shared_ptr<EngineBackOff> RecordManager::sideBackOff(bool mic)
{
    if (m_backOffRecordId != m_recordId) {
        // A new recording: neither side has failed yet.
        m_backOffRecordId = m_recordId;
        m_micBackOff = std::make_shared<EngineBackOff>(m_engineReconnectFirstMs, m_engineReconnectMaxMs);
        m_speakerBackOff = std::make_shared<EngineBackOff>(m_engineReconnectFirstMs, m_engineReconnectMaxMs);
    }
    return mic ? m_micBackOff : m_speakerBackOff;
}

void RecordManager::setEngineReconnectDelays(int firstMs, int maxMs)
{
    m_engineReconnectFirstMs = firstMs;
    m_engineReconnectMaxMs = maxMs;
    // Forgetting the id makes the next sideBackOff call for a record build a new pair with these
    // delays. Engines already running keep the back-off they were given.
    m_backOffRecordId.clear();
}

void RecordManager::initMicEngine()
{
    m_micEngine = createEngine(true);
    // The mic gets "1" only in type 3. In type 0 with m_roleAuto set, the speaker engine gets "1"
    // and the mic an empty string.
    m_micEngine->connectUrl(m_roleAuto && m_recordType == 3 ? QStringLiteral("1") : QString());
}

void RecordManager::initSpeakerEngine()
{
    m_speakerEngine = createEngine(false);
    m_speakerEngine->connectUrl(m_roleAuto ? QStringLiteral("1") : QString());
}

// Does nothing for a side without an engine, so callers may close both sides without asking which
// are in use.
void RecordManager::closeEngine(bool mic)
{
    // This copy still identifies the engine in the loop below, after the Destroy call for its
    // side.
    IBaseEngine *engine = mic ? m_micEngine : m_speakerEngine;
    if (!engine)
        return;
    engine->close();
    if (mic)
        DestroyMicEngine();
    else
        DestroySpeakerEngine();
    // The engine may be inside one of its own signals: it goes on the next turn.
    for (const QPointer<QObject> &owned : qAsConst(m_ownedEngines)) {
        if (owned && qobject_cast<IBaseEngine *>(owned.data()) == engine)
            owned->deleteLater();
    }
    // Removes only entries whose engine is already gone. The one just handed to deleteLater is
    // still alive here and leaves the list at a later close.
    m_ownedEngines.removeAll(QPointer<QObject>());
}

// In a type 0 recording both engines report here. The first to connect starts the net check, the
// timer and the timing; the second finds timing set and changes nothing.
void RecordManager::onEngineConnect()
{
    if (m_engineConfig.timing)
        return;
    m_webEngineManager->startNetCheck();
    m_transferTimer.start();
    m_engineConfig.timing = true;
    m_engineConfig.timingStart = QDateTime::currentSecsSinceEpoch();
    LOG_LINE(QStringLiteral("recordtype=%1 tick=%2").arg(m_recordType).arg(m_engineConfig.timingStart));
}

void RecordManager::onMicEngineDisconnect()
{
    onEngineDisconnect(true);
}

void RecordManager::onSpeakerEngineDisconnect()
{
    onEngineDisconnect(false);
}

void RecordManager::onEngineDisconnect(bool mic)
{
    LOG_LINE(QStringLiteral("START"));
    if (!m_isRecording) {
        LOG_LINE(QStringLiteral("END"));
        return;
    }
    // The first drop ends the timing for both sides. Clearing the flag lets the next
    // onEngineConnect begin again with a new start time.
    if (m_transferTimer.isActive()) {
        m_transferTimer.stop();
        m_engineConfig.timing = false;
    }
    VorxModel *device = model();
    // pauseRecording closes the engines itself, so a drop while paused is expected and must not be
    // shown as a poor network.
    if (device && (device->recordStatus() & E::RS_PAUSE)) {
        LOG_LINE(mic ? QStringLiteral("mic pausing") : QStringLiteral("spk pausing"));
        return;
    }
    emit sg_EngineState(REC_ERR_ENGINE, tr("Poor network. Transcription will be affected"));
    LOG_LINE(QStringLiteral("END"));
}

void RecordManager::onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    LOG_LINE(QStringLiteral("%1 old=%2 new=%3")
                 .arg(enumToString<E::EquipmentPropertyID>(propertyID), oldValue.toString(), newValue.toString()));
    if (propertyID == E::DEVICE_TYPE && newValue.toInt() == E::UNDETERMINED && m_vorxManager)
        m_vorxManager->canRecord();
}

void RecordManager::onQuotaUsedUp()
{
    LOG_LINE(QStringLiteral("transfer Insufficient duration=%1").arg(m_durationMs));
    // No side is marked as wanted here, so closing for lack of quota does not by itself make a
    // returning network request new engines. The recording itself is not stopped here.
    closeEngine(false);
    closeEngine(true);
    endTransferPeriod();
}
