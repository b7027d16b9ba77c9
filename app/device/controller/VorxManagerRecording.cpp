/*
 * Decides whether a recording may start and reports the decision as state or as text for the user.
 * The checks read the dongle and earbud data held by m_vorxModel, and startRecord either writes a
 * new record status there or returns a translated refusal. The call, caption and scene methods
 * further down take the other road: they only send a command and leave the record status alone.
 * canRecord is more than a query, since it also stores its answer in the model.
 */
#include "device/controller/VorxManager.h"

#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "device/audio/MediaPlayer.h"
#include "device/equipment/EnumText.h"
#include "device/protocol/CommandIdNamespace.h"

#include <QStorageInfo>

using E = EquipmentNamespace;
using namespace CommandIdNamespace;

namespace {

// The leading :/ makes this a path inside the program's Qt resources, so the fallback tone needs
// no file on disk.
const QString kBuiltInTone = QStringLiteral(":/audio/Resources/audio/SOUND_START_RECORD.pcm");

// For canRecord, these two types cannot be recorded on an opened dongle alone; they need the
// connected link with both audio ends.
bool isOtherOrH21(int type)
{
    return type == E::OTHER || type == E::H21;
}

} // namespace

// Replaces the measurement startRecord uses for its disk check; an empty source brings
// dataRootFreeBytes back.
void VorxManager::setFreeSpaceSource(FreeSpaceSource source)
{
    m_freeSpace = std::move(source);
}

qint64 VorxManager::dataRootFreeBytes()
{
    // Recordings go under the data root, which need not be on the program's disk.
    const QStorageInfo storage(SystemConfig::audioPath());
    // An unusable volume counts as zero bytes, so startRecord refuses with the disk-full text
    // instead of starting.
    if (!storage.isValid() || !storage.isReady())
        return 0;
    return qMax<qint64>(0, storage.bytesAvailable());
}

QString VorxManager::diskFullText()
{
    return tr("Insufficient disk space. Retry after freeing up");
}

QString VorxManager::folderNotWritableText()
{
    return tr("Recording folder cannot be written. Retry after checking its permissions");
}

QString VorxManager::openDeniedText()
{
    return tr("Quillor is plugged in, but this user may not open it. Install nerbo's udev rule (see the "
              "README); Quillor then opens by itself, without replugging.");
}

QString VorxManager::startRecord(int recordtype)
{
    LOG_LINE(QStringLiteral("begin record type = %1").arg(recordtype));
    const int rs = m_vorxModel.recordStatus();
    // The phase has its own bits, so one test covers each kind: RS_PAUSE_CALL is 2 | 32 = 34 and
    // 34 & 2 is non-zero, while RS_CONTINUE_CALL (40) passes both tests.
    if (rs & E::RS_PAUSE)
        return tr("Pausing recording...");
    if (rs & E::RS_WAIT)
        return tr("Waiting for resuming recording...");
    const qint64 freeBytes = m_freeSpace ? m_freeSpace() : dataRootFreeBytes();
    LOG_LINE(QStringLiteral("less disk space = %1").arg(freeBytes));
    if (freeBytes < MinimumFreeBytes)
        return diskFullText();
    const E::EquipmentStatus status = m_vorxModel.status();
    // Tested before the model, so a dongle that is absent or not yet open is reported as a
    // connection matter and not as a wrong version.
    if (status < E::OPENED)
        return m_vorxModel.openDenied().isEmpty() ? tr("Connect to Quillor and earbuds") : openDeniedText();
    if (!isVorx2()) {
        LOG_LINE(QStringLiteral("unknow Quillor"));
        return tr("Abnormal Quillor version");
    }
    // Audio ends are demanded only on a connected link. OPENED (2) goes on without them, and 4 to
    // 7 are refused.
    if (status == E::SPP_CONNECTED) {
        if (!m_vorxModel.audioInput())
            return tr("Abnormal audio input");
        if (!m_vorxModel.audioOutput())
            return tr("Abnormal audio output");
    } else if (status >= E::SPP_DISCONNECTED) {
        return tr("Earbuds not connected");
    }
    // Returns the same empty text as a start, but leaves the record status as it was.
    if (m_vorxModel.connectDevice()->equipmentType() == E::OTHER) {
        LOG_LINE(QStringLiteral("other headset"));
        return QString();
    }
    // A type without a case, such as 2, changes nothing and still returns the empty text.
    switch (recordtype) {
    case -1:
        m_vorxModel.setRecordStatus(m_vorxModel.calling() ? E::RS_CALL : E::RS_CAPTION, true);
        break;
    case 0:
        m_vorxModel.setRecordStatus(E::RS_CALL, true);
        break;
    case 1:
        m_vorxModel.setRecordStatus(E::RS_CAPTION, true);
        break;
    case 3:
        m_vorxModel.setRecordStatus(E::RS_SCENE, true);
        break;
    default:
        break;
    }
    return QString();
}

void VorxManager::stopRecord()
{
    LOG_LINE(QStringLiteral("stopRecord"));
    m_vorxModel.setRecordStatus(E::RS_IDLE, true);
}

bool VorxManager::canRecord()
{
    bool result = false;
    const E::EquipmentStatus status = m_vorxModel.status();
    const E::EquipmentType type = m_vorxModel.equipmentType();
    const int earbuds = m_vorxModel.connectDevice()->equipmentType();
    if (status > E::PLUGIN && (type == E::W35 || type == E::W12)) {
        // A connected link that lacks an audio end falls through to the branches below, which
        // demand OPENED, and so ends as false.
        if (status == E::SPP_CONNECTED && m_vorxModel.audioInput() && m_vorxModel.audioOutput())
            result = true;
        else if (m_vorxModel.recordStatus() & E::RS_PAUSE)
            result = status == E::OPENED && !isOtherOrH21(earbuds) && m_vorxModel.audioInput();
        else
            result = status == E::OPENED && !isOtherOrH21(earbuds);
    }
    LOG_LINE(QStringLiteral("equipmentype=%1 status=%2 canrecord=%3")
                 .arg(enumToString<E::EquipmentType>(type), enumToString<E::EquipmentStatus>(status))
                 .arg(result ? 1 : 0));
    m_vorxModel.setCanRecordEnable(result);
    return result;
}

bool VorxManager::isRecording()
{
    // Paused and waiting states count too: RS_PAUSE_CALL is 34, which is above 0.
    return int(m_vorxModel.recordStatus()) > 0;
}

bool VorxManager::isSppConnected()
{
    return m_vorxModel.status() == E::SPP_CONNECTED;
}

bool VorxManager::isVorx2()
{
    const E::EquipmentType type = m_vorxModel.equipmentType();
    return type == E::W12 || type == E::W35;
}

bool VorxManager::isAPAC()
{
    const QString sn = m_vorxModel.sn();
    // The length test also keeps at(5) in range. A W35 with serial W35AB1C passes, as its sixth
    // character is 1; a W12 needs only the length.
    if (sn.size() <= 6)
        return false;
    LOG_LINE(QStringLiteral("APAC sn=%1").arg(sn));
    const E::EquipmentType type = m_vorxModel.equipmentType();
    if ((type == E::W35 && sn.at(5) == QLatin1Char('1')) || type == E::W12) {
        LOG_LINE(QStringLiteral("APAC YES"));
        return true;
    }
    return false;
}

bool VorxManager::hasConnectHeadset()
{
    const int type = m_vorxModel.connectDevice()->equipmentType();
    LOG_LINE(QStringLiteral("hasConnectHeadset type=%1").arg(type));
    // The model can hold -1 for an unknown model code, and that counts as a headset here but not
    // in hasConnectOurHeadset.
    return type != E::UNKNOW && type != E::UNDETERMINED;
}

bool VorxManager::hasConnectOurHeadset()
{
    return m_vorxModel.connectDevice()->equipmentType() > E::HEADSET_TYPE;
}

bool VorxManager::hasConnectOtherHeadset()
{
    return m_vorxModel.connectDevice()->equipmentType() == E::OTHER;
}

void VorxManager::setPresentType(E::PresentType presentType)
{
    m_presentType = presentType;
}

E::PresentType VorxManager::presentType()
{
    return m_presentType;
}

void VorxManager::startCallRecord()
{
    LOG_LINE(QStringLiteral("startCallRecord"));
    send(CID_CALL_START);
}

void VorxManager::stopCallRecord()
{
    LOG_LINE(QStringLiteral("stopCallRecord"));
    send(CID_CALL_STOP);
}

void VorxManager::startCaptionsRecord()
{
    LOG_LINE(QStringLiteral("startCaptionsRecord"));
    send(CID_CAPTIONS_START);
}

void VorxManager::stopCaptionsRecord()
{
    LOG_LINE(QStringLiteral("stopCaptionsRecord"));
    send(CID_CAPTIONS_STOP);
}

void VorxManager::startSceneRecord()
{
    LOG_LINE(QStringLiteral("startSceneRecord"));
    send(CID_SCENE_START);
}

void VorxManager::stopSceneRecord()
{
    LOG_LINE(QStringLiteral("stopSceneRecord"));
    send(CID_SCENE_STOP);
}

void VorxManager::lockAndSetCallStatus(bool isCall)
{
    LOG_LINE(QStringLiteral("lockAndSetCallStatus"));
    send(CID_CALL_STATUS_SET, QVariant(isCall));
}

void VorxManager::unlock()
{
    LOG_LINE(QStringLiteral("unlock"));
    send(CID_CALL_STATUS_UNLOCK);
}

void VorxManager::musicRegister(bool reg)
{
    LOG_LINE(QStringLiteral("musicRegister"));
    LOG_LINE(QStringLiteral("reg=%1").arg(reg));
    send(CID_MUSIC_REGISTER, QVariant(reg));
}

void VorxManager::playTip()
{
    LOG_LINE(QStringLiteral("playTip"));
    QString path = SystemConfig::startRecordSoundPath();
    // An empty setting means no sound of the user's own.
    if (path.isEmpty())
        path = kBuiltInTone;
    m_mediaPlayer->play(path);
    send(CID_PLAY_TIP);
}
