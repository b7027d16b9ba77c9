#include "recording/RecordManager.h"

#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/util/Singleton.h"
#include "device/controller/VorxManager.h"
#include "device/equipment/EquipmentNamespace.h"
#include "platform/aec/vorx_aec.h"
#include "recording/DBTaskThread.h"
#include "recording/DeviceAudioDecoder.h"
#include "recording/capture/ISpeakerCaptureService.h"
#include "recording/capture/SpeakerCaptureFactory.h"
#include "recording/engine/IBaseEngine.h"

#include <QDateTime>
#include <QDir>
#include <QThread>

using E = EquipmentNamespace;

RecordManager *RecordManager::instance()
{
    return Singleton<RecordManager>::instance();
}

RecordManager::RecordManager()
    : RecordManager(VorxManager::instance())
{
}

RecordManager::RecordManager(VorxManager *device)
    : m_vorxManager(device)
{
    m_dbThread = new DBTaskThread(this);

    m_audioDir = SystemConfig::audioPath();
    QDir dir(m_audioDir);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    if (!dir.exists())
        LOG_LINE(QStringLiteral("db dir not exist"));

    m_aec = std::make_unique<vorx_aec>();
    connect(m_aec.get(), &vorx_aec::sg_errInfo, this,
            [](const QString &info) { LOG_LINE(QStringLiteral("aec err=%1").arg(info)); });

    m_speakerCapture = SpeakerCaptureFactory::create();
    if (auto *capture = dynamic_cast<QObject *>(m_speakerCapture.get())) {
        const bool ok = connect(capture, SIGNAL(sg_dataComing(QByteArray, quint64, bool)), this,
                                SLOT(onWinspeakerDataComing(QByteArray, quint64, bool)));
        Q_ASSERT(ok);
    }

    connect(this, &RecordManager::sg_dealMicData, this, &RecordManager::dealMicData);

    m_decoder = std::make_unique<DeviceAudioDecoder>(this);
    if (VorxModel *device = model()) {
        device->setAudioSink(m_decoder.get());
        connect(device, &EquipmentModel::notifyPropertyIDChanged, this, &RecordManager::onDevicePropertyChanged);
    }
}

RecordManager::~RecordManager()
{
    LOG_LINE(QStringLiteral("~RecordManager start"));
    m_dbThread->addTask(DBTaskThread::releaseConnectionTask());
    if (m_isRecording)
        Stop(true);
    DestroyMicFile();
    DestroySpeakerFile();
    DestroyMicEngine();
    DestroySpeakerEngine();
    if (VorxModel *device = model())
        device->setAudioSink(nullptr);
    m_speakerCapture.reset();
    LOG_LINE(QStringLiteral("~RecordManager end"));
}

VorxModel *RecordManager::model() const
{
    return m_vorxManager ? m_vorxManager->vorxModel() : nullptr;
}

void RecordManager::setEnginesForTesting(IBaseEngine *mic, IBaseEngine *speaker)
{
    m_micEngine = mic;
    m_speakerEngine = speaker;
}

void RecordManager::start(int recordType)
{
    if (recordType != 0 && recordType != 1 && recordType != 3) {
        LOG_LINE(QStringLiteral("not support record"));
        return;
    }
    if (!m_dbThread->isRunning())
        m_dbThread->start();

    m_recordType = recordType;
    m_startTime = QDateTime::currentDateTime().toMSecsSinceEpoch();
    m_recordId = QString::number(m_startTime);
    m_buildRecord = recordType == 1 ? SystemConfig::musicRecordAutoBuildRecord() : true;
    m_sppConnected = m_vorxManager && m_vorxManager->isSppConnected();
    VorxModel *device = model();
    m_echoPaused = device && (device->recordStatus() & E::RS_PAUSE);
    m_isRecording = true;
    LOG_LINE(QStringLiteral("recordtype=%1 recordid=%2 spp=%3 ----------- start")
                 .arg(recordType)
                 .arg(m_recordId)
                 .arg(m_sppConnected ? 1 : 0));

    switch (recordType) {
    case 1:
        initSpeakerFile();
        if (m_sppConnected)
            m_vorxManager->musicRegister(true);
        else
            startCapture();
        break;
    case 3:
        initMicFile();
        if (m_vorxManager)
            m_vorxManager->startSceneRecord();
        break;
    default:
        initMicFile();
        initSpeakerFile();
        // The canceller is set up before any block can reach the echo buffers.
        setUpEchoCanceller();
        startEchoJob();
        if (!m_sppConnected)
            startCapture();
        if (m_vorxManager)
            m_vorxManager->startCallRecord();
        break;
    }
}

void RecordManager::Stop(bool destruct)
{
    LOG_LINE(QStringLiteral("Stop begin recordtype=%1 recordid=%2 destruct=%3 duration=%4")
                 .arg(m_recordType)
                 .arg(m_recordId)
                 .arg(destruct ? 1 : 0)
                 .arg(m_durationMs));
    m_dbThread->requestFlush();
    if (m_recordType < 0)
        return;

    m_isRecording = false;
    const int type = m_recordType;
    LOG_LINE(QStringLiteral("Stop recordtype=%1 recordid=%2").arg(type).arg(m_recordId));
    const bool captured = m_captureRunning;
    stopCapture();
    stopEchoJob();
    recordMicBacklog();
    DestroySpeakerFile();
    DestroyMicFile();
    m_referenceBuffer.clear();
    m_micBuffer.clear();
    m_aec->uninit();

    if (m_speakerEngine) {
        m_speakerEngine->close();
        DestroySpeakerEngine();
    }
    if (m_micEngine) {
        m_micEngine->close();
        DestroyMicEngine();
    }

    const QString id = m_recordId;
    m_recordId.clear();
    m_recordType = -1;
    m_micBytes = 0;
    m_speakerBytes = 0;
    m_durationMs = 0;
    m_buildRecord = true;

    if (m_vorxManager && !destruct) {
        if (type == 0)
            m_vorxManager->stopCallRecord();
        else if (type == 1 && !captured)
            m_vorxManager->musicRegister(false);
        else if (type == 3)
            m_vorxManager->stopSceneRecord();
    }
    LOG_LINE(QStringLiteral("end recordtype=%1 recordid=%2").arg(type).arg(id));
}

void RecordManager::insertOrUpdate(SentenceEntity sentence, bool isdelete)
{
    m_dbThread->addTask(isdelete ? DBTaskThread::deleteSentenceTask(sentence)
                                 : DBTaskThread::saveSentenceTask(sentence));
}

void RecordManager::DestroyMicEngine()
{
    LOG_LINE(QStringLiteral("DestroyMicEngine start"));
    m_micEngine = nullptr;
    LOG_LINE(QStringLiteral("DestroyMicEngine end"));
}

void RecordManager::DestroySpeakerEngine()
{
    LOG_LINE(QStringLiteral("DestroySpeakerEngine start"));
    m_speakerEngine = nullptr;
    LOG_LINE(QStringLiteral("DestroySpeakerEngine end"));
}

namespace {

void closeAndForget(QFile &file, const char *name)
{
    LOG_LINE(QStringLiteral("%1 start").arg(QLatin1String(name)));
    if (file.isOpen())
        file.close();
    file.setFileName(QString());
    LOG_LINE(QStringLiteral("%1 end").arg(QLatin1String(name)));
}

} // namespace

void RecordManager::DestroyMicFile()
{
    closeAndForget(m_micFile, "DestroyMicFile");
}

void RecordManager::DestroySpeakerFile()
{
    closeAndForget(m_speakerFile, "DestroySpeakerFile");
}

void RecordManager::onDevicePropertyChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    Q_UNUSED(oldValue)
    if (propertyID == E::RECORD_STATUS)
        m_echoPaused = (newValue.toInt() & E::RS_PAUSE) != 0;
}

void RecordManager::startCapture()
{
    if (!m_speakerCapture) {
        LOG_LINE(QStringLiteral("no PC playback capture on this platform; recording without the PC side"));
        return;
    }
    const int status = m_speakerCapture->start();
    m_captureRunning = true;
    LOG_LINE(QStringLiteral("speaker capture start=%1").arg(status));
}

void RecordManager::stopCapture()
{
    if (!m_speakerCapture) {
        if ((m_recordType == 1 && !m_sppConnected) || isCallWithoutLink())
            LOG_LINE(QStringLiteral("no PC playback capture to stop"));
        return;
    }
    if (m_captureRunning)
        m_speakerCapture->stop();
    m_captureRunning = false;
}

#include "moc_RecordManager.cpp"
