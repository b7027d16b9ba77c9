// The audio path of the recording manager: device and PC blocks, the echo job, the PCM files.
#include "recording/RecordManager.h"

#include "core/log/LogLine.h"
#include "core/settings/VorxSetting.h"
#include "core/toast/ToastSink.h"
#include "device/controller/VorxManager.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/model/VorxModel.h"
#include "platform/aec/vorx_aec.h"
#include "recording/engine/IBaseEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

using E = EquipmentNamespace;

namespace {

constexpr int kBytesPerMs = 32;

int rawSetting(const char *key, const char *fallback)
{
    return VorxSetting::instance()->getRawValue(QLatin1String(key), QLatin1String(fallback)).toInt();
}

QString threadIdText()
{
    return QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

} // namespace

void RecordManager::count(int *sideBytes, int size)
{
    *sideBytes += size;
    m_durationMs = qMax(m_micBytes, m_speakerBytes) / kBytesPerMs;
}

bool RecordManager::crossesLimit(int micBytes, int speakerBytes)
{
    if (!m_engineConfig.isRecordTimeOver(qMax(micBytes, speakerBytes) / kBytesPerMs))
        return false;
    LOG_LINE(QStringLiteral("too long, return"));
    if (VorxModel *device = model())
        device->setRecordStatus(E::RS_IDLE, true);
    return true;
}

bool RecordManager::writeAudio(QFile &file, const QByteArray &data)
{
    // A side the recording keeps no file of (the microphone of playback captions).
    if (!file.isOpen() && file.fileName().isEmpty())
        return true;
    const qint64 written = file.isOpen() ? file.write(data) : -1;
    if (written == data.size() && file.flush())
        return true;
    LOG_LINE(QStringLiteral("write %1 failed after %2 of %3 bytes: %4")
                 .arg(file.fileName())
                 .arg(qMax<qint64>(written, 0))
                 .arg(data.size())
                 .arg(file.isOpen() ? file.errorString() : QStringLiteral("not open")));
    loseAudio();
    return false;
}

void RecordManager::loseAudio()
{
    if (m_audioLost)
        return;
    m_audioLost = true;
    // The clock and the row count only what the files hold.
    m_micBytes = m_micFile.isOpen() ? int(m_micFile.size()) : 0;
    m_speakerBytes = m_speakerFile.isOpen() ? int(m_speakerFile.size()) : 0;
    m_durationMs = qMax(m_micBytes, m_speakerBytes) / kBytesPerMs;
    LOG_LINE(QStringLiteral("record %1 lost its audio at %2 ms").arg(m_recordId).arg(m_durationMs));
    if (!m_isRecording) {
        // Its stop is closing it already.
        showDiskFull();
        return;
    }
    // Not from inside the block's own delivery: the stop runs once that has returned.
    const QString id = m_recordId;
    QMetaObject::invokeMethod(this, [this, id] { endAfterLostAudio(id); }, Qt::QueuedConnection);
}

void RecordManager::endAfterLostAudio(const QString &recordId)
{
    if (m_isRecording && m_recordId == recordId) {
        // The way a stop by hand goes, so the record status follows.
        if (m_vorxManager)
            m_vorxManager->stopRecord();
        if (m_isRecording && m_recordId == recordId)
            Stop(false);
    }
    // Also when a stop closed it meanwhile: the blocks that stop handed over were refused.
    showDiskFull();
}

void RecordManager::showDiskFull()
{
    ToastSink::show(2, VorxManager::diskFullText());
}

void RecordManager::onMicAudio(QByteArray data)
{
    if (!m_isRecording || m_audioLost)
        return;
    // The block past the limit is neither recorded nor counted.
    if (crossesLimit(m_micBytes + data.size(), m_speakerBytes))
        return;
    if (isCallWithoutLink()) {
        // Counted as it arrives, so the limit holds for what the echo job still has.
        count(&m_micBytes, data.size());
        m_micBuffer.append(data);
        return;
    }
    if (!writeAudio(m_micFile, data))
        return;
    count(&m_micBytes, data.size());
    if (m_micEngine)
        m_micEngine->sendBinaryMsg(data);
    emit recordAudio(true, data);
}

void RecordManager::onSpeakAudio(QByteArray data)
{
    if (!m_isRecording)
        return;
    if (isCallWithoutLink())
        return;
    if (m_recordType == 1) {
        VorxModel *device = model();
        if (!device || !device->playing())
            return;
    }
    recordSpeaker(data);
}

void RecordManager::onWinspeakerDataComing(QByteArray data, quint64 datalenth, bool isVacuum)
{
    Q_UNUSED(datalenth)
    VorxModel *device = model();
    if (m_recordType == 1) {
        if (device)
            device->setMusicStatus(!isVacuum);
        if (isVacuum)
            return;
    }
    if (isCallWithoutLink())
        m_referenceBuffer.append(data);
    recordSpeaker(data);
}

void RecordManager::recordSpeaker(const QByteArray &data)
{
    if (m_audioLost || !writeAudio(m_speakerFile, data))
        return;
    if (m_speakerEngine)
        m_speakerEngine->sendBinaryMsg(data);
    count(&m_speakerBytes, data.size());
    // The limit stops the recording at once: the block is in the file before.
    if (!crossesLimit(m_micBytes, m_speakerBytes))
        emit recordAudio(false, data);
}

void RecordManager::onQueueDataReady()
{
    LOG_LINE(QStringLiteral("queue thread start=%1").arg(threadIdText()));
    QElapsedTimer stalled; // since the reference got stuck below one block
    while (m_isRecording) {
        if (m_echoPaused) {
            stalled.invalidate();
            QThread::msleep(10);
            continue;
        }
        if (m_sppConnected) {
            QThread::msleep(100);
            continue;
        }
        const int referenceBytes = m_referenceBuffer.size();
        const int micBytes = m_micBuffer.size();
        if (referenceBytes >= EchoBlockBytes && micBytes >= EchoBlockBytes) {
            stalled.invalidate();
            QByteArray mic = m_micBuffer.take(0, EchoBlockBytes);
            QByteArray reference = m_referenceBuffer.take(0, EchoBlockBytes);
            QByteArray out(EchoBlockBytes, '\0');
            const int ret = m_aec->doAEC(reinterpret_cast<short *>(mic.data()), reinterpret_cast<short *>(reference.data()),
                                         reinterpret_cast<short *>(out.data()));
            const QByteArray result = ret == 0 ? out : mic;
            emit sg_dealMicData(result);
            emit recordAudio(true, result);
            continue;
        }
        if (referenceBytes == 0 && micBytes > BypassBytes) {
            const QByteArray block = m_micBuffer.take(0, EchoBlockBytes);
            emit sg_dealMicData(block);
            emit recordAudio(true, block);
            continue;
        }
        if (referenceBytes > 0 && micBytes >= EchoBlockBytes) {
            // A reference that stopped short of a block (capture ended mid-call) must not
            // hold the microphone back for good: pad it with silence after a while.
            if (!stalled.isValid())
                stalled.start();
            else if (stalled.elapsed() >= ReferenceStallMs) {
                m_referenceBuffer.append(QByteArray(EchoBlockBytes - referenceBytes % EchoBlockBytes, '\0'));
                stalled.invalidate();
                continue;
            }
        }
        QThread::msleep(10);
    }
    LOG_LINE(QStringLiteral("queue thread stop"));
}

void RecordManager::dealMicData(QByteArray data)
{
    if (m_audioLost || !writeAudio(m_micFile, data))
        return;
    if (m_micEngine)
        m_micEngine->sendBinaryMsg(data);
}

void RecordManager::recordMicBacklog()
{
    // Blocks the job emitted before it ended are still queued for dealMicData.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    const int waiting = m_micBuffer.size();
    if (waiting <= 0)
        return;
    const QByteArray rest = m_micBuffer.take(0, waiting);
    LOG_LINE(QStringLiteral("record untreated mic backlog=%1").arg(rest.size()));
    dealMicData(rest);
    emit recordAudio(true, rest);
}

void RecordManager::setUpEchoCanceller()
{
    const auto type = static_cast<unsigned char>(rawSetting("aec_type", "2"));
    stAECPara para;
    para.sampleRate = 16000;
    para.filterLength = rawSetting("speex_filter", "160");
    para.reserved1 = 20;
    para.reserved2 = 20;
    para.level = rawSetting("webrtc_level", "1");
    para.delay = rawSetting("webrtc_delay", "60");
    para.denoise = 0;
    para.enabled = 1;
    m_aec->setAECParas(type, para);
    LOG_LINE(QStringLiteral("aec setAECPara type=%1 level=%2 denoise=%3 delay=%4 filterlen=%5")
                 .arg(type)
                 .arg(para.level)
                 .arg(para.denoise)
                 .arg(para.delay)
                 .arg(para.filterLength));
}

void RecordManager::startEchoJob()
{
    stopEchoJob();
    // A thread of its own: the job runs for the whole call and must not hold a pool
    // thread that sentence writes and the plug-in's stream close wait for.
    m_echoThread = QThread::create([this] { onQueueDataReady(); });
    m_echoThread->setObjectName(QStringLiteral("record-aec"));
    m_echoThread->start();
}

void RecordManager::stopEchoJob()
{
    if (!m_echoThread)
        return;
    m_echoThread->wait();
    delete m_echoThread;
    m_echoThread = nullptr;
}
