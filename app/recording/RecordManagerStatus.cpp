// The recording manager's reactions to the dongle's record status and properties, and to
// changes of the transcription languages, the translation language and the quota group.
#include "recording/RecordManager.h"

#include "cloud/entity/config/LanguageListEntiy.h"
#include "cloud/entity/config/MoreLanguageInfo.h"
#include "config/ConfigModel.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "device/controller/VorxManager.h"
#include "device/equipment/EnumText.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/model/VorxModel.h"
#include "recording/engine/IBaseEngine.h"
#include "store/db/Dbmanager.h"
#include "usage/OpcodeManager.h"

#include <QThread>
#include <QTimer>

using E = EquipmentNamespace;

namespace {

// The upper four bits of the low byte hold the kind of recording, the lower four its phase.
constexpr int kKindMask = 0xf0;

QString statusName(int status)
{
    return enumToString<E::RecordStatus>(status);
}

} // namespace

void RecordManager::onPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    switch (propertyID) {
    case E::STATUS: {
        const int status = newValue.toInt();
        if ((status == E::SPP_CONNECTED || status == E::SPP_DISCONNECTED) && m_vorxManager)
            m_vorxManager->canRecord();
        break;
    }
    case E::AUDIO_INPUT:
    case E::AUDIO_OUTPUT:
        if (m_vorxManager)
            m_vorxManager->canRecord();
        break;
    case E::MUSIC_REG:
        if (!m_vorxManager)
            break;
        if (newValue.toBool()) {
            // Captions start at once only when sound is already playing. Otherwise the wish is
            // remembered and onMusicStatusChanged starts them when playback begins.
            VorxModel *device = model();
            if (device && device->playing())
                m_vorxManager->startCaptionsRecord();
            else
                m_captionsPending = true;
        } else {
            m_vorxManager->stopCaptionsRecord();
        }
        break;
    case E::MUSIC_STATUS:
        onMusicStatusChanged(oldValue.toBool(), newValue.toBool());
        break;
    case E::RECORD_ENABLE:
        onRecordEnableChanged(oldValue.toBool(), newValue.toBool());
        break;
    case E::RECORD_STATUS:
        // Set before the handler runs, so that whatever the status change sets off already sees
        // the new pause state.
        m_echoPaused = (newValue.toInt() & E::RS_PAUSE) != 0;
        onRecordStatusChanged(oldValue.toInt(), newValue.toInt());
        break;
    case E::CALL_RECORD_ENABLE:
        // The new value is not looked at here. startCallRecordingAfterTone decides from the record
        // status once the delay is over.
        QTimer::singleShot(CallRecordDelayMs, Qt::PreciseTimer, this, [this] { startCallRecordingAfterTone(); });
        break;
    default:
        break;
    }
}

void RecordManager::onMusicStatusChanged(bool oldValue, bool newValue)
{
    LOG_LINE(QStringLiteral("playing: %1 -> %2, type: %3").arg(oldValue).arg(newValue).arg(m_recordType));
    // Only the change from silent to playing counts.
    if (oldValue || !newValue)
        return;
    // A speaker engine that has lost its connection is replaced through a new configuration. If
    // the side is already wanted, its rebuild is pending and no second request is needed.
    if (!m_speakerEngineWanted && m_speakerEngine && !m_speakerEngine->isConnected()) {
        m_speakerEngineWanted = true;
        requestEngineConfig();
    }
    if (m_captionsPending && m_vorxManager) {
        m_vorxManager->startCaptionsRecord();
        m_captionsPending = false;
    }
}

void RecordManager::setPhase(int phaseBit, bool notify)
{
    // Replaces the phase and keeps the kind: a status of 0x42 with phase bit 0x04 gives 0x40 |
    // 0x04 = 0x44. Without a device nothing happens.
    if (VorxModel *device = model())
        device->setRecordStatus(E::RecordStatus((device->recordStatus() & kKindMask) | phaseBit), notify);
}

// Turning recording off pauses a running one and does not stop it. Turning it on continues a
// paused or waiting one, and only a device in neither state is asked for a new recording.
void RecordManager::onRecordEnableChanged(bool oldValue, bool newValue)
{
    VorxModel *device = model();
    if (!device || oldValue == newValue)
        return;
    const int rs = device->recordStatus();
    if (!newValue) {
        if (rs & E::RS_RECORDING) {
            LOG_LINE(QStringLiteral("recording status=%1 pause").arg(statusName(rs)));
            setPhase(E::RS_PAUSE, true);
        }
        return;
    }
    LOG_LINE(statusName(rs));
    if (rs & E::RS_PAUSE) {
        LOG_LINE(QStringLiteral("recording status=%1 continue").arg(statusName(rs)));
        setPhase(E::RS_CONTINUE, true);
    } else if (rs & E::RS_WAIT) {
        // A waiting recording was not paused yet, so capture and engines are shut down here before
        // the continue status starts them again. The sleep blocks this thread for 5 ms between the
        // two.
        pauseRecording();
        QThread::msleep(5);
        LOG_LINE(QStringLiteral("recording status=%1 wait to continue").arg(statusName(rs)));
        setPhase(E::RS_CONTINUE, true);
    } else if (m_vorxManager) {
        // The returned text is the reason for a refusal; empty means there was none.
        const QString refusal = m_vorxManager->startRecord(-3);
        if (!refusal.isEmpty())
            LOG_LINE(QStringLiteral("record auto err= %1").arg(refusal));
    }
}

// The order of the checks matters: first the return from a continue, then the pause and continue
// bits, and last the plain statuses that start or stop a recording.
void RecordManager::onRecordStatusChanged(int oldStatus, int newStatus)
{
    // A scene or call status that follows a continue resumes the open recording. It must be caught
    // here, because further down the same status would reach start(3) or start(0).
    if (oldStatus & E::RS_CONTINUE) {
        if (newStatus & E::RS_SCENE) {
            m_micEngineWanted = true;
            requestEngineConfig();
            if (m_vorxManager)
                m_vorxManager->startSceneRecord();
            return;
        }
        if (newStatus & E::RS_CALL) {
            m_speakerEngineWanted = true;
            m_micEngineWanted = true;
            requestEngineConfig();
            // The host captures the sound itself only when the device is not connected over SPP.
            if (!m_sppConnected)
                startCapture();
            if (m_vorxManager)
                m_vorxManager->startCallRecord();
            return;
        }
    }
    // Pause and continue are tested as bits because setPhase leaves the kind in the status, so the
    // value equals none of the plain statuses in the switch.
    if (newStatus & E::RS_PAUSE) {
        pauseRecording();
        return;
    }
    if (newStatus & E::RS_CONTINUE) {
        restoreRecording();
        return;
    }
    // Counted before the start is tried, so a refusal carries the number of its own request. If it
    // was refused as number 3 and number 4 has come since, endRefusedStart leaves the status to
    // the newer one.
    if (newStatus == E::RS_CAPTION || newStatus == E::RS_SCENE || newStatus == E::RS_CALL)
        ++m_startRequests;
    switch (newStatus) {
    case E::RS_IDLE:
    case E::RS_INTERRUPT:
        Stop(false);
        break;
    case E::RS_CAPTION:
        start(1);
        break;
    case E::RS_SCENE:
        start(3);
        break;
    case E::RS_CALL: {
        VorxModel *device = model();
        // The order decides how a call starts: at once where isAPAC holds, put off while the
        // device is not in a call, at once when no tone is to be played, and otherwise only the
        // tone is played here.
        if (m_vorxManager && m_vorxManager->isAPAC())
            start(0);
        else if (device && !device->calling())
            device->setRecordStatus(E::RS_DELAY_CALL, false);
        else if (!SystemConfig::playtipEnable() || !m_vorxManager)
            start(0);
        // The call recording follows CALL_RECORD_ENABLE, after the tone; a call whose files
        // cannot be made is refused before the caller hears it.
        else if (m_isRecording || audioFolderTakesFiles(0))
            m_vorxManager->playTip();
        break;
    }
    default:
        break;
    }
}

void RecordManager::startCallRecordingAfterTone()
{
    // A stop (or any other status) since the tone: the call is no longer to be recorded.
    VorxModel *device = model();
    // Compares the whole status, so a call that was paused during the delay is dropped as well as
    // one that was stopped.
    if (!device || device->recordStatus() != E::RS_CALL) {
        LOG_LINE(QStringLiteral("call record after tone dropped, status=%1")
                     .arg(statusName(device ? device->recordStatus() : E::RS_IDLE)));
        return;
    }
    start(0);
}

// Closes the engines but keeps the objects and marks no side as wanted; asking for new ones is
// left to the way back. Audio files stay open as far as this method is concerned.
void RecordManager::pauseRecording()
{
    LOG_LINE(QStringLiteral("pause recordtype=%1 recordid=%2").arg(m_recordType).arg(m_recordId));
    stopCapture();
    if (m_speakerEngine)
        m_speakerEngine->close();
    if (m_micEngine)
        m_micEngine->close();
    endTransferPeriod();
}

// Goes by m_recordType, since the status now says continue. Types 0 and 3 go through the device
// manager, and their engines are requested in onRecordStatusChanged when the status moves from
// continue to call or scene.
void RecordManager::restoreRecording()
{
    // True only when the device manager exists, which is why the caption case below uses it
    // without another check.
    m_sppConnected = m_vorxManager && m_vorxManager->isSppConnected();
    LOG_LINE(QStringLiteral("restoreRecording recordtype=%1 recordid=%2 recordDevice=%3")
                 .arg(m_recordType)
                 .arg(m_recordId)
                 .arg(m_sppConnected ? 1 : 0));
    VorxModel *device = model();
    switch (m_recordType) {
    case 0:
        if (m_vorxManager)
            m_vorxManager->stopCallRecord();
        break;
    case 1:
        // Set without notifying: a reported change from continue to caption matches neither resume
        // branch of onRecordStatusChanged and would end in start(1), as if a new recording were
        // wanted.
        if (device)
            device->setRecordStatus(E::RS_CAPTION, false);
        if (m_sppConnected)
            m_vorxManager->musicRegister(true);
        else
            startCapture();
        break;
    case 3:
        if (m_vorxManager)
            m_vorxManager->stopSceneRecord();
        break;
    default:
        // There is no recording of a known type to resume, so the device goes back to idle, this
        // time with notice.
        if (device)
            device->setRecordStatus(E::RS_IDLE, true);
        break;
    }
}

// An engine gets its languages when it is built, so a change means closing the engines of this
// record type and marking them as wanted. They come back when the reply to the request at the end
// arrives. The caller must have stored the new languages first, as both the row and the request
// read them.
void RecordManager::changeLanguage()
{
    switch (m_recordType) {
    case 0:
        m_micEngineWanted = true;
        m_speakerEngineWanted = true;
        closeEngine(true);
        closeEngine(false);
        break;
    case 1:
        m_speakerEngineWanted = true;
        closeEngine(false);
        break;
    case 3:
        m_micEngineWanted = true;
        closeEngine(true);
        break;
    default:
        break;
    }
    const RecordDAO records = Dbmanager::instance()->recordDAO(QStringLiteral("main"), false);
    // Only a record that already has a row is updated.
    if (!records.load(m_recordId).ID.isEmpty())
        records.update(m_recordId, {{QStringLiteral("ONLYRECORD"), QStringLiteral("0")},
                                    {QStringLiteral("LANGUAGE"), m_engineConfig.languagesJoined()}});
    LOG_LINE(QStringLiteral("changeLanguage key=%1").arg(m_engineConfig.languagesJoined()));
    requestEngineConfig();
}

void RecordManager::onGroupChanged()
{
    ConfigModel *config = ConfigModel::instance();
    if (!m_isRecording || !config->isCurrentGroupListed())
        return;
    LOG_LINE(QStringLiteral("update group level=%1").arg(config->transferPackage().current_group.group_level));
    // No side is marked here, so the reply renews the configuration and the quota check but
    // rebuilds only engines that were already wanted.
    requestEngineConfig();
}

void RecordManager::onTransferLanguages(const QList<MoreLanguageInfo> &languages)
{
    QStringList keys;
    for (const MoreLanguageInfo &language : languages)
        keys << language.en;
    LOG_LINE(QStringLiteral("transferkey %1 %2").arg(m_engineConfig.languages.join(QLatin1Char('|')), keys.join(QLatin1Char('|'))));
    // The comparison includes the order: the same languages in another order count as a change.
    if (keys == m_engineConfig.languages) {
        LOG_LINE(QStringLiteral("same transferkey"));
        return;
    }
    m_engineConfig.lastLanguages = m_engineConfig.languages;
    m_engineConfig.languages = keys;
    const QString from = m_engineConfig.lastLanguages.join(QLatin1Char('|'));
    // Without a recording there are no engines or row to change. The languages are kept for the
    // next one, and the previous list is set equal to them.
    if (m_recordType == -1) {
        LOG_LINE(QStringLiteral("change transfer no record %1 ---------------> %2").arg(from, keys.join(QLatin1Char('|'))));
        m_engineConfig.lastLanguages = keys;
        return;
    }
    LOG_LINE(QStringLiteral("change transfer %1 ---------------> %2").arg(from, keys.join(QLatin1Char('|'))));
    // An empty list is stored, but it is neither reported nor allowed to close the running
    // engines.
    if (!keys.isEmpty()) {
        reportRecognitionLanguageEvent(m_engineConfig.languagesJoined());
        changeLanguage();
    }
}

void RecordManager::onTranslateLanguage(const LanguageListEntiy &language)
{
    const QString key = language.key;
    LOG_LINE(QStringLiteral("translate key=%1 current=%2").arg(key, m_engineConfig.translateLanguage));
    if (key == m_engineConfig.translateLanguage)
        return;
    // Kept because switching off arrives as an empty key, and the event sent then still has to
    // name the language that was in use.
    m_engineConfig.lastTranslateLanguage = m_engineConfig.translateLanguage;
    m_engineConfig.translateLanguage = key;
    LOG_LINE(QStringLiteral("change translate: %1->%2----------------------------------")
                 .arg(m_engineConfig.lastTranslateLanguage, key));
    if (!key.isEmpty()) {
        reportTranslateEvent(key, true);
        beginLiving(8);
        return;
    }
    LOG_LINE(QStringLiteral("translate off"));
    // Ends the translation only; with a live share running, stopLiving returns without sending
    // anything.
    stopLiving(8);
    reportTranslateEvent(m_engineConfig.lastTranslateLanguage, false);
}

void RecordManager::reportRecognitionLanguageEvent(const QString &language)
{
    // Type 0 has its own event; all other types share the second one.
    OpcodeManager::instance()->addEvent(m_recordType == 0 ? QStringLiteral("K0052") : QStringLiteral("K0057"),
                                        {{QStringLiteral("language"), language}});
}

// The event depends on the record type: K0053 for type 0, K0058 for type 1 and K0098 for the rest.
// The on or off text goes under "state" for type 0 but under "mode" otherwise, so the two keys
// must not be merged.
void RecordManager::reportTranslateEvent(const QString &language, bool on)
{
    const QString state = on ? QStringLiteral("开启") : QStringLiteral("关闭");
    QMap<QString, QString> params{{QStringLiteral("language"), language}};
    QString event;
    if (m_recordType == 0) {
        params.insert(QStringLiteral("state"), state);
        event = QStringLiteral("K0053");
    } else {
        params.insert(QStringLiteral("mode"), state);
        event = m_recordType == 1 ? QStringLiteral("K0058") : QStringLiteral("K0098");
    }
    OpcodeManager::instance()->addEvent(event, params);
}
