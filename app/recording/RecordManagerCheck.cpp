// The record check at stop, the audio-flow check and the transcription-time accounting.
#include "recording/RecordManager.h"

#include "cloud/http/ResponseResult.h"
#include "cloud/web/WebBusinessService.h"
#include "core/log/LogLine.h"
#include "core/session/UserManager.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/model/VorxModel.h"
#include "recording/LiveTranscript.h"
#include "store/db/Dbmanager.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

using E = EquipmentNamespace;

namespace {

const QString kCheckConnection = QStringLiteral("main");
// 16,000 samples a second of two bytes each are 32 bytes a millisecond, so 320,000 bytes count as
// 10,000 ms.
constexpr int kCheckBytesPerMs = 32;

// The size of a record's audio file: 0 for no name, or for a file that is not in its folder;
// -1 when what is at the path cannot be read or the folder cannot (an unmounted drive): the
// audio is not known then.
qint64 audioSize(const QString &name)
{
    if (name.isEmpty())
        return 0;
    const QFileInfo info(name);
    // A symbolic link whose target is gone does not exist for QFileInfo either. It is kept out of
    // this branch, fails the isFile() test below and gives -1 instead of 0.
    if (!info.exists() && !info.isSymLink()) {
        const QFileInfo folder(info.absolutePath());
        if (folder.isDir() && folder.isReadable() && folder.isExecutable())
            return 0;
        LOG_LINE(QStringLiteral("audio %1: its folder cannot be read").arg(name));
        return -1;
    }
    QFile file(name);
    // The open is the real test of read access; nothing is read from the file.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        LOG_LINE(QStringLiteral("audio %1 cannot be read: %2").arg(name, file.errorString()));
        return -1;
    }
    return file.size();
}

} // namespace

// Takes the subtitle set on the recording, or else the text of the first sentence in the first
// paragraph, and closes the record with the current time as its end.
qint64 RecordManager::recordCheck(RecordEntity entity)
{
    QString subtitle = m_subtitle;
    if (subtitle.isEmpty() && m_paragraphs && !m_paragraphs->isEmpty() && !m_paragraphs->first().isEmpty())
        subtitle = m_paragraphs->first().first()->CONTENT;
    return checkRecord(entity, subtitle, QDateTime::currentMSecsSinceEpoch());
}

// Returns the duration in ms once the row is completed, 0 for an entity without an ID or a record
// removed for lack of audio, and -1 when the files or the database did not allow a decision to be
// carried out.
qint64 RecordManager::checkRecord(const RecordEntity &entity, const QString &subtitle, qint64 endTimeMs)
{
    if (entity.ID.isEmpty())
        return 0;
    const qint64 micSize = audioSize(entity.FILEPATHMIC);
    const qint64 speakerSize = audioSize(entity.FILEPATHSPEAKER);
    // This has to come before the duration is worked out: an unknown size taken as 0 could delete
    // a record whose audio still exists.
    if (micSize < 0 || speakerSize < 0) {
        LOG_LINE(QStringLiteral("record %1 kept as it is: its audio cannot be read").arg(entity.ID));
        return -1;
    }
    // The longer side sets the duration: 64,000 microphone and 96,000 speaker bytes give 3000 ms.
    // The division drops the remainder, so a record whose larger file is under 32 bytes counts as
    // empty.
    const qint64 duration = qMax(micSize, speakerSize) / kCheckBytesPerMs;
    LOG_LINE(QStringLiteral("duration: %1").arg(duration));
    const RecordDAO records = Dbmanager::instance()->recordDAO(kCheckConnection, false);
    if (duration == 0) {
        // The row goes first, so if its removal fails the files stay with it.
        if (!records.removeWithContent(entity.ID)) {
            LOG_LINE(QStringLiteral("record %1 without audio not removed").arg(entity.ID));
            return -1;
        }
        // The empty audio files go with the row.
        for (const QString &name : {entity.FILEPATHMIC, entity.FILEPATHSPEAKER}) {
            if (!name.isEmpty() && QFileInfo(name).isFile() && !QFile::remove(name))
                LOG_LINE(QStringLiteral("remove %1 failed").arg(name));
        }
        return 0;
    }
    RowMap columns;
    if (entity.RECORDTYPE == 1)
        columns.insert(QStringLiteral("FILESIZE"), QString::number(speakerSize));
    columns.insert(QStringLiteral("FILESIZEMIC"), QString::number(micSize));
    columns.insert(QStringLiteral("FILESIZESPEAKER"), QString::number(speakerSize));
    columns.insert(QStringLiteral("DURATION"), QString::number(duration));
    columns.insert(QStringLiteral("ENDTIME"), QString::number(endTimeMs));
    // An empty subtitle is left out, so this update does not carry a blank one.
    if (!subtitle.isEmpty())
        columns.insert(QStringLiteral("SUBTITLE"), subtitle);
    if (!records.update(entity.ID, columns)) {
        LOG_LINE(QStringLiteral("record %1 not completed").arg(entity.ID));
        return -1;
    }
    return duration;
}

// Adds to the total that statisticsDataLength() judges and clears; bytes that arrive while it is
// doing so are dropped.
void RecordManager::countAudio(int bytes)
{
    if (!m_tickBusy)
        m_tickBytes += bytes;
}

// Judges one tick of audio flow and then starts the timer again itself, so the chain ends once
// recording has stopped.
void RecordManager::statisticsDataLength()
{
    if (!m_isRecording)
        return;
    m_tickBusy = true;
    // A total equal to m_bytesPerSecond is still a bad tick; only more than that resets the count.
    if (static_cast<unsigned>(m_tickBytes) > static_cast<unsigned>(m_bytesPerSecond)) {
        m_badTicks = 0;
        emit sg_EngineState(REC_ERR_DATA, QString());
    } else {
        ++m_badTicks;
    }
    LOG_LINE(QStringLiteral("data length=%1 bad=%2").arg(m_tickBytes).arg(m_badTicks));
    m_tickBytes = 0;
    // The sixth bad tick in a row raises the warning. The count restarts there, so the next one
    // needs six more.
    if (m_badTicks > 5) {
        m_badTicks = 0;
        VorxModel *device = model();
        // Playback with nothing playing delivers no audio to record, so the state goes out without
        // the warning text.
        const bool quietPlayback = m_recordType == 1 && !(device && device->playing());
        emit sg_EngineState(REC_ERR_DATA, quietPlayback ? QString() : tr("Signal interference. Recording will be affected"));
    }
    // Asked again because a slot run by the signals above can have ended the recording.
    if (m_isRecording)
        m_tickTimer.start(TickMs);
    m_tickBusy = false;
}

void RecordManager::onTransferTimeout()
{
    if (!m_engineConfig.timing)
        return;
    // Returns with timing still set and timingStart unmoved, so the running period is left for a
    // later report.
    if (m_engineConfig.isRecordTimeOver(static_cast<int>(m_transferElapsedMs))) {
        LOG_LINE(QStringLiteral("transfer too long, return"));
        if (VorxModel *device = model())
            device->setRecordStatus(E::RS_IDLE, true);
        return;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const int seconds = static_cast<int>(now - m_engineConfig.timingStart);
    m_engineConfig.timedSeconds = seconds;
    // The next period starts where this one ended: with a start at 1000 and now at 1060, 60
    // seconds are reported and counting goes on from 1060.
    m_engineConfig.timingStart = now;
    uploadTransferTime(seconds, 1);
}

void RecordManager::uploadTransferTime(int duration, int status)
{
    LOG_LINE(QStringLiteral("recordtype=%1 duration=%2 status=%3").arg(m_recordType).arg(duration).arg(status));
    QJsonObject body;
    body.insert(QStringLiteral("app_record_id"), m_recordId);
    body.insert(QStringLiteral("duration"), duration);
    body.insert(QStringLiteral("status"), status);
    // The reply can arrive after this object is gone or has moved on to another recording, so the
    // callback holds a guarded pointer and its own copy of the ID.
    const QPointer<RecordManager> self(this);
    const QString recordId = m_recordId;
    WebBusinessService::transferTimeUpload(body, [self, recordId, status](QByteArray data) {
        ResponseResult result;
        parseResponse(data, result);
        LOG_LINE(QStringLiteral("onTransferTimeout code=%1").arg(result.error_code));
        if (status == 2) {
            UserManager::instance()->transferPackages();
        } else if (status == 1 && self && self->m_recordId == recordId && !recordId.isEmpty()) {
            // A confirmed period of this recording; a late reply does not count for the next one.
            self->m_transferElapsedMs += TransferReportMs;
        }
    });
}

// Reports the part of a period still open with status 1. As the timer is stopped here, a
// finalTransferReport() that follows sends 0 seconds with status 2 and counts nothing twice.
void RecordManager::endTransferPeriod()
{
    m_transferTimer.stop();
    if (!m_engineConfig.timing)
        return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const int seconds = static_cast<int>(now - m_engineConfig.timingStart);
    m_engineConfig.timing = false;
    m_engineConfig.timedSeconds = seconds;
    m_engineConfig.timingStart = now;
    LOG_LINE(QStringLiteral("transfer period ends, engines closed"));
    uploadTransferTime(seconds, 1);
}

void RecordManager::finalTransferReport()
{
    if (!m_transferTimer.isActive()) {
        uploadTransferTime(0, 2);
        return;
    }
    m_transferTimer.stop();
    if (!m_engineConfig.timing)
        return;
    // Must run before timingStart is cleared, since the seconds are measured from it.
    uploadTransferTime(static_cast<int>(QDateTime::currentSecsSinceEpoch() - m_engineConfig.timingStart), 2);
    m_engineConfig.timing = false;
    m_engineConfig.timedSeconds = 0;
    m_engineConfig.timingStart = 0;
}

bool RecordManager::transInsufficient()
{
    return m_engineConfig.isTransferTimeUsedUp();
}

void RecordManager::queryTransInsufficient()
{
    if (transInsufficient())
        emit sg_transInsufficient();
}
