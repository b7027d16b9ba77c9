// The recording manager's life: construction, opening and closing a record, destruction.
#include "recording/RecordManager.h"

#include "cloud/entity/config/LanguageListEntiy.h"
#include "cloud/entity/config/MoreLanguageInfo.h"
#include "config/ConfigModel.h"
#include "core/config/ConfigNamespace.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "core/util/Singleton.h"
#include "device/controller/VorxManager.h"
#include "device/equipment/EquipmentNamespace.h"
#include "platform/aec/vorx_aec.h"
#include "recording/DBTaskThread.h"
#include "recording/DeviceAudioDecoder.h"
#include "recording/LiveTranscript.h"
#include "recording/TranslateManager.h"
#include "recording/UnfinishedRecords.h"
#include "recording/capture/ISpeakerCaptureService.h"
#include "recording/capture/SpeakerCaptureFactory.h"
#include "recording/engine/IBaseEngine.h"
#include "recording/net/WebEngineManager.h"
#include "store/db/Dbmanager.h"
#include "usage/OpcodeManager.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QThread>

using E = EquipmentNamespace;

namespace {

const QString kMainConnection = QStringLiteral("main");

// The mode reported with the usage event. The default stands for type 3, since start refuses
// everything but 0, 1 and 3 before it gets here.
QString usageMode(int recordType)
{
    switch (recordType) {
    case 0:
        return QStringLiteral("call");
    case 1:
        return QStringLiteral("audio");
    default:
        return QStringLiteral("live");
    }
}

} // namespace

RecordManager *RecordManager::instance()
{
    return Singleton<RecordManager>::instance();
}

bool RecordManager::hasInstance()
{
    return Singleton<RecordManager>::exists();
}

void RecordManager::destroyInstance()
{
    Singleton<RecordManager>::destroy();
}

RecordManager::RecordManager()
    : RecordManager(VorxManager::instance())
{
}

RecordManager::RecordManager(VorxManager *device)
    : m_vorxManager(device)
{
    // Only created here; the first accepted start launches it. As a child it is deleted by
    // QObject's destructor, after this class's own members are gone.
    m_dbThread = new DBTaskThread(this);

    m_audioDir = SystemConfig::audioPath();
    QDir dir(m_audioDir);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    // Checked again because mkpath may have failed. It is only logged: construction goes on, and a
    // later start is refused if its audio files cannot be opened.
    if (!dir.exists())
        LOG_LINE(QStringLiteral("db dir not exist"));

    // Lives as long as the manager, but is set up anew for each call by setUpEchoCanceller and
    // taken down again in completeStop.
    m_aec = std::make_unique<vorx_aec>();
    connect(m_aec.get(), &vorx_aec::sg_errInfo, this,
            [](const QString &info) { LOG_LINE(QStringLiteral("aec err=%1").arg(info)); });

    m_speakerCapture = SpeakerCaptureFactory::create();
    // The service interface is no QObject pointer, so the concrete object is cast to one and its
    // signal connected by name. Such a connection is matched only at run time, hence the assert.
    // Without a capture service the cast gives null and nothing is connected.
    if (auto *capture = dynamic_cast<QObject *>(m_speakerCapture.get())) {
        const bool ok = connect(capture, SIGNAL(sg_dataComing(QByteArray, quint64, bool)), this,
                                SLOT(onWinspeakerDataComing(QByteArray, quint64, bool)));
        Q_ASSERT(ok);
    }

    // The device model keeps only a plain pointer to this decoder, so the destructor must take it
    // out of the model before m_decoder is destroyed.
    m_decoder = std::make_unique<DeviceAudioDecoder>(this);
    if (VorxModel *device = model())
        device->setAudioSink(m_decoder.get());
    connectNeighbours();
    // Comes last, so that background services can reach the manager only once it is fully built.
    RecordingProbe::install(this);
}

void RecordManager::connectNeighbours()
{
    if (VorxModel *device = model()) {
        connect(device, &EquipmentModel::notifyPropertyIDChanged, this, &RecordManager::onPropertyIDChanged);
        connect(device->connectDevice(), &EquipmentModel::notifyPropertyIDChanged, this,
                &RecordManager::onConnectDevicePropertyIDChanged);
    }
    connect(TranslateManager::instance(), &TranslateManager::sg_gettransferConfigEngine, this,
            &RecordManager::onConfigEngine);

    ConfigModel *config = ConfigModel::instance();
    // The callbacks registered with the configuration capture this; the destructor unregisters
    // them so that none runs on a destroyed manager.
    config->registerPropertyID(ConfigNamespace::NEW_TRANSFER_LIST, this,
                               QVariant::fromValue(ConfigModel::RecordLanguagesCallback(
                                   [this](QList<MoreLanguageInfo> languages) { onTransferLanguages(languages); })));
    connect(this, &RecordManager::sg_transInsufficient, this, &RecordManager::onQuotaUsedUp);
    config->registerPropertyID(ConfigNamespace::TRANSLATE, this,
                               QVariant::fromValue(ConfigModel::LanguageCallback(
                                   [this](LanguageListEntiy &language) { onTranslateLanguage(language); })));

    m_tickTimer.setSingleShot(true);
    // A coarse timer may be off by 5%, which is 100 ms in a tick of 2000 ms and would distort a
    // byte count taken per tick.
    m_tickTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_tickTimer, &QTimer::timeout, this, &RecordManager::statisticsDataLength);
    m_livingReconnectTimer.setSingleShot(true);
    connect(&m_livingReconnectTimer, &QTimer::timeout, this, &RecordManager::reconnectLiving);

    m_transferTimer.setInterval(TransferReportMs);
    m_transferTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_transferTimer, &QTimer::timeout, this, &RecordManager::onTransferTimeout);
    initNetworkMonitor();

    // The echo job emits from its own thread: the count then runs queued, here.
    connect(this, &RecordManager::recordAudio, this, [this](bool, const QByteArray &data) { countAudio(data.size()); });
    // An automatic connection: a block emitted on another thread is handled queued, on the
    // manager's own thread.
    connect(this, &RecordManager::sg_dealMicData, this, &RecordManager::dealMicData);

    config->registerPropertyID(ConfigNamespace::GROUP, this,
                               QVariant::fromValue(ConfigModel::NotifyCallback([this] { onGroupChanged(); })));
}

RecordManager::~RecordManager()
{
    LOG_LINE(QStringLiteral("~RecordManager start"));
    // Taken out first, before any member changes, so that other threads no longer reach the
    // manager through the probe while it is torn down.
    RecordingProbe::install(nullptr);
    ConfigModel::instance()->unRegisterPropertyID(this, -1);
    m_dbThread->addTask(DBTaskThread::releaseConnectionTask());
    if (m_isRecording) {
        // An open recording's mark stays for the next start, as a lost one's would.
        UnfinishedRecords::releaseOpen(m_recordId);
        // The echo job reads the members: it must have ended before they go.
        m_isRecording = false;
        // Capture and echo job end while m_recordType is still set and the files are still open;
        // both are closed further down.
        stopCapture();
        stopEchoJob();
        // m_isRecording is already false, so Stop ends the timers, the live share and the transfer
        // accounting but returns before completeStop. The record is therefore not checked here,
        // and its row waits with its mark for the next start.
        Stop(true);
        stopAudio();
        m_webEngineManager->release();
    }
    DestroyMicFile();
    DestroySpeakerFile();
    closeEngine(false);
    closeEngine(true);
    DestroylivingEngine();
    // An engine that was deleted in the meantime has turned its QPointer null, and deleting null
    // does nothing.
    for (const QPointer<QObject> &engine : qAsConst(m_ownedEngines))
        delete engine.data();
    m_ownedEngines.clear();
    if (VorxModel *device = model())
        device->setAudioSink(nullptr);
    m_speakerCapture.reset();
    LOG_LINE(QStringLiteral("~RecordManager end"));
}

// The release task is queued behind all pending ones, so these still find their connection. exit
// lets the queue run out and wait blocks until the thread has ended. A writer that is not running
// is left alone, as nothing would run the task.
void RecordManager::endWriter()
{
    if (!m_dbThread->isRunning())
        return;
    m_dbThread->addTask(DBTaskThread::releaseConnectionTask());
    m_dbThread->exit();
    m_dbThread->wait();
}

// Null without a device controller or after it was deleted, which the QPointer notices; callers
// check the result before using it.
VorxModel *RecordManager::model() const
{
    return m_vorxManager ? m_vorxManager->vorxModel() : nullptr;
}

// Returns a copy made under the lock. Other threads read this separate field because m_recordId
// itself is changed on the GUI thread without a lock.
QString RecordManager::currentRecordId() const
{
    QMutexLocker lock(&m_probeLock);
    return m_probeRecordId;
}

int RecordManager::currentRecordType() const
{
    QMutexLocker lock(&m_probeLock);
    return m_probeRecordType;
}

void RecordManager::setProbeRecord(const QString &id, int recordType)
{
    QMutexLocker lock(&m_probeLock);
    m_probeRecordId = id;
    m_probeRecordType = recordType;
}

// Does nothing on purpose of its own: the timers here are QTimer objects, which receive their
// events themselves.
void RecordManager::timerEvent(QTimerEvent *event)
{
    Q_UNUSED(event)
}

// These engines are not entered in m_ownedEngines, so the destructor does not delete them; the
// caller keeps them.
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
    if (m_isRecording) {
        LOG_LINE(QStringLiteral("start type=%1 refused: record %2 of type %3 is open")
                     .arg(recordType)
                     .arg(m_recordId)
                     .arg(m_recordType));
        return;
    }
    if (!m_dbThread->isRunning())
        m_dbThread->start();

    // The start time in milliseconds is also the record's id: a start at 1700000000123 gives the
    // id "1700000000123", which buildRecordRow stores as CREATETIME too.
    m_startTime = QDateTime::currentDateTime().toMSecsSinceEpoch();
    m_recordId = QString::number(m_startTime);
    // Before anything starts: a recording that cannot keep its audio does not start.
    if (!openAudioFiles(recordType))
        return;
    // Set before the echo job starts, because that job reads the flag from its own thread. From
    // here on a second start is refused.
    m_isRecording = true;
    m_refusedStart = false;
    m_audioLost = false;
    m_recordType = recordType;
    m_transferElapsedMs = 0;
    m_qvParser.resetCounters();
    // The map holds plain pointers to sentences of an earlier transcript, which may be deleted by
    // now; a leftover entry could lead to freed memory.
    m_resultMap.clear();
    setProbeRecord(m_recordId, m_recordType);
    // Only playback captions follow the user's setting; calls and scenes are always built. When
    // false, the row gets DELETE_FLAG 1 and recordEnd reports the record as not kept.
    m_buildRecord = recordType == 1 ? SystemConfig::musicRecordAutoBuildRecord() : true;
    VorxModel *device = model();
    // A dongle that is already paused sends no further change to say so, so the echo job takes its
    // initial state from the current status.
    m_echoPaused = device && (device->recordStatus() & E::RS_PAUSE);

    const bool autoAsr = SystemConfig::recordAutoStartAsr();
    LOG_LINE(QStringLiteral("recordtype=%1 language=%2 isars=%3 ----------- start")
                 .arg(recordType)
                 .arg(m_engineConfig.languagesJoined())
                 .arg(autoAsr ? 1 : 0));
    if (autoAsr) {
        loadCachedLanguages();
        // Without languages no engine is requested, and the recording only keeps its audio. The
        // sides are marked before the request because the answer builds engines for marked sides.
        if (!m_engineConfig.languages.isEmpty()) {
            markWantedEngines(recordType);
            requestEngineConfig();
        }
    } else {
        ConfigModel::instance()->setRecordLanguages({});
    }

    m_roleAuto = SystemConfig::recordRoleAuto();
    // Read once before the switch, since it decides whether the playback comes from the dongle or
    // from the PC capture. It can be true only with a device controller, so the type 1 branch
    // needs no null check.
    m_sppConnected = m_vorxManager && m_vorxManager->isSppConnected();

    switch (recordType) {
    case 1:
        m_bytesPerSecond = 32000;
        if (m_sppConnected)
            m_vorxManager->musicRegister(true);
        else
            startCapture();
        break;
    case 3:
        m_bytesPerSecond = 32000;
        if (m_vorxManager)
            m_vorxManager->startSceneRecord();
        break;
    default:
        // Twice the 32000 of the other types, because a call records both the microphone and the
        // far-end side.
        m_bytesPerSecond = 64000;
        // The canceller is set up before any block can reach the echo buffers.
        setUpEchoCanceller();
        startEchoJob();
        // Without the link the dongle delivers no playback, so the PC's own is captured as the
        // far-end side.
        if (!m_sppConnected)
            startCapture();
        if (m_vorxManager)
            m_vorxManager->startCallRecord();
        break;
    }

    // Built after the files were opened and the languages loaded, since it copies the file names
    // and derives LANGUAGE and ONLYRECORD from the engine configuration.
    const RecordEntity row = buildRecordRow();
    OpcodeManager::instance()->addEvent(QStringLiteral("K0099"), {{QStringLiteral("mode"), usageMode(recordType)}});
    // Marked before the row exists: a row is never left unmarked by a lost recording.
    UnfinishedRecords::markOpen(m_recordId, row.USERID);
    UnfinishedRecords::holdOpen(m_recordId);
    // Inserted directly on the GUI thread's connection, not through the writer, so the row exists
    // before recordStart is emitted and before any receiver looks for it.
    Dbmanager::instance()->recordDAO(kMainConnection, false).insert(row);
    emit recordStart(m_recordId);

    m_tickBytes = 0;
    m_badTicks = 0;
    m_tickBusy = false;
    m_tickTimer.start(FirstTickMs);
}

// An unreadable cache leaves the current languages as they are. A readable file with malformed
// JSON parses to an empty array and so sets an empty list. Entries that are not objects are
// skipped: a string followed by one object gives one language.
void RecordManager::loadCachedLanguages()
{
    QFile file(SystemConfig::cachePath() + QStringLiteral("%1.tsn").arg(QStringLiteral("asr_curr_lang")));
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_LINE(QStringLiteral("language cache %1 not read: %2").arg(file.fileName(), file.errorString()));
        return;
    }
    QList<MoreLanguageInfo> languages;
    const QJsonArray array = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue &value : array) {
        if (value.isObject())
            languages << MoreLanguageInfo::fromJson(value.toObject());
    }
    // May already run changeLanguage through the transcription-language reaction.
    ConfigModel::instance()->setRecordLanguages(languages);
}

RecordEntity RecordManager::buildRecordRow() const
{
    RecordEntity row;
    row.ID = m_recordId;
    row.TITLE = QDateTime::fromMSecsSinceEpoch(m_startTime).toString(tr("MM dd HH:mm"));
    row.SUBTITLE = QStringLiteral("");
    row.CREATETIME = m_recordId;
    row.USERID = UserManager::instance()->userId();
    row.DELETE_FLAG = m_buildRecord ? 0 : 1;
    if (VorxModel *device = model())
        row.HEADSETMODEL = device->equipmentTypeDesc();
    row.LANGUAGE = m_engineConfig.languagesJoined();
    row.ONLYRECORD = m_engineConfig.languages.isEmpty() ? 1 : 0;
    row.RECORDTYPE = m_recordType;
    row.CALLTYPE = m_recordType == 0 ? 1 : 0;
    // A call fills both side paths and leaves FILEPATH unset. Type 1 names its speaker file in
    // FILEPATHSPEAKER and FILEPATH, type 3 its microphone file in FILEPATHMIC and FILEPATH.
    if (m_recordType == 0 || m_recordType == 3)
        row.FILEPATHMIC = m_micFile.fileName();
    if (m_recordType == 0 || m_recordType == 1)
        row.FILEPATHSPEAKER = m_speakerFile.fileName();
    if (m_recordType == 1)
        row.FILEPATH = m_speakerFile.fileName();
    else if (m_recordType == 3)
        row.FILEPATH = m_micFile.fileName();
    return row;
}

// The first part runs for each call, even with no recording open: it ends engine requests, timers,
// network check and live share. Only an open recording goes on to completeStop; otherwise
// recordEnd is emitted with an empty id.
void RecordManager::Stop(bool destruct)
{
    LOG_LINE(QStringLiteral("Stop begin recordtype=%1 recordid=%2 destruct=%3 duration=%4")
                 .arg(m_recordType)
                 .arg(m_recordId)
                 .arg(destruct ? 1 : 0)
                 .arg(m_durationMs));
    m_transferElapsedMs = 0;
    // A configuration answered from now on builds nothing for this recording.
    m_micEngineWanted = false;
    m_speakerEngineWanted = false;
    m_captionsPending = false;
    m_tickTimer.stop();
    // Lets the writer start on pending sentences now, which shortens the blocking flush in
    // completeStop.
    m_dbThread->requestFlush();
    m_webEngineManager->stoptNetCheck();
    finalTransferReport();
    // Must come before the engine is retired: stopLiving does nothing once m_livingEngine is null,
    // and the session would not be told of the stop.
    stopLiving(-1);
    retireLivingEngine();
    m_engineConfig.living = false;
    ConfigModel::instance()->setTranslateLanguage(LanguageListEntiy());
    if (!m_isRecording) {
        emit recordEnd(QString(), false);
        // A refused start ends as a recording's end ends: the dongle is left the same.
        if (m_refusedStart) {
            // Cleared so that a second Stop does not unlock the dongle again.
            m_refusedStart = false;
            unlockDeviceLater(destruct);
        }
        return;
    }
    completeStop(destruct);
}

// Stops the audio sources, closes files and engines, waits for the sentences, checks the row and
// only then resets the state. The steps depend on each other, so their order matters.
void RecordManager::completeStop(bool destruct)
{
    m_isRecording = false;
    // Kept aside because recordReset sets m_recordType to -1 before the device commands below need
    // it.
    const int type = m_recordType;
    LOG_LINE(QStringLiteral("Stop recordtype=%1 recordid=%2").arg(type).arg(m_recordId));
    // Read before stopCapture clears the flag; it tells below whether type 1 ran on the PC capture
    // or on the dongle.
    const bool captured = m_captureRunning;
    stopCapture();
    stopEchoJob();
    // Runs after the echo job has ended, so nothing else takes from m_micBuffer, and before
    // DestroyMicFile, so the last microphone audio still reaches its file.
    recordMicBacklog();
    DestroySpeakerFile();
    DestroyMicFile();
    m_referenceBuffer.clear();
    m_micBuffer.clear();
    // Allowed only now: while the echo job ran, the canceller belonged to its thread.
    m_aec->uninit();

    closeEngine(false);
    closeEngine(true);

    // Every sentence written so far must be in before the record is checked.
    if (!m_dbThread->flush(WriterFlushMs))
        LOG_LINE(QStringLiteral("sentence writer not done after %1 ms").arg(WriterFlushMs));
    const RecordEntity row = Dbmanager::instance()->recordDAO(kMainConnection, false).load(m_recordId);
    // A positive duration means a completed row, 0 a row removed for lack of audio, and -1 a row
    // that could not be completed.
    const qint64 duration = recordCheck(row);
    if (duration >= 0) {
        UnfinishedRecords::markClosed(m_recordId);
    } else {
        // The row is kept as it is, and its mark for the next start to complete it.
        UnfinishedRecords::releaseOpen(m_recordId);
        LOG_LINE(QStringLiteral("record %1 not completed, left to the next start").arg(m_recordId));
    }
    LOG_LINE(QStringLiteral("recordtype=%1 duration=%2 onlyRecord=%3").arg(type).arg(duration).arg(row.ONLYRECORD));
    // Empty only when the row was removed. With 5200 or -1 the row still exists, so its id is
    // reported; with 0 receivers get an empty id.
    const QString id = duration != 0 ? m_recordId : QString();

    DestroySentence();
    // Clears m_recordId, the subtitle and the counts, so it has to follow the check and the
    // closing of the mark.
    recordReset(id);

    if (m_vorxManager) {
        if (type == 0)
            m_vorxManager->stopCallRecord();
        else if (type == 1 && !captured)
            m_vorxManager->musicRegister(false);
        else if (type == 3)
            m_vorxManager->stopSceneRecord();
    }
    unlockDeviceLater(destruct);
    LOG_LINE(QStringLiteral("end recordtype=%1 recordid=%2").arg(type).arg(id));
}

void RecordManager::recordReset(QString id)
{
    LOG_LINE(QStringLiteral("%1: %2").arg(id).arg(m_buildRecord ? 1 : 0));
    m_recordId.clear();
    // An empty id and type -1 tell the background services that no record is open.
    setProbeRecord(QString(), -1);
    m_subtitle.clear();
    m_micContextText.clear();
    m_speakerContextText.clear();
    m_lastRoleId = QStringLiteral("1");
    m_roleNumbers.clear();
    m_roleCount = 0;
    m_recordType = -1;
    m_captionsPending = false;
    // Saved before the flag returns to its default, since recordEnd must report this recording's
    // value.
    const bool kept = m_buildRecord;
    m_buildRecord = true;
    m_micBytes = 0;
    m_speakerBytes = 0;
    m_durationMs = 0;
    // These copies outlive the transcript; left filled, they would carry the old record's ids and
    // text into the next recording.
    for (SentenceEntity *last : {&m_lastMicSentence, &m_lastSpeakerSentence}) {
        last->ID.clear();
        last->SENTENCEID.clear();
        last->ROLEID.clear();
        last->CONTENT.clear();
        last->paragraphLength = 0;
    }
    // Emitted last, so receivers find the ids, counts and texts already reset.
    emit recordEnd(id, kept);
}

// Relies on m_recordType still being set; after recordReset it is -1 and no command would be sent.
void RecordManager::stopAudio()
{
    LOG_LINE(QStringLiteral("stopAudio recordtype=%1 recordid=%2").arg(m_recordType).arg(m_recordId));
    if (!m_vorxManager)
        return;
    if (m_recordType == 0)
        m_vorxManager->stopCallRecord();
    else if (m_recordType == 1)
        m_vorxManager->stopCaptionsRecord();
    else if (m_recordType == 3)
        m_vorxManager->stopSceneRecord();
}

// Saves and deletes share the writer's queue and run in order, so a delete takes effect after any
// save of the same sentence queued earlier.
void RecordManager::insertOrUpdate(SentenceEntity sentence, bool isdelete)
{
    m_dbThread->addTask(isdelete ? DBTaskThread::deleteSentenceTask(sentence)
                                 : DBTaskThread::saveSentenceTask(sentence));
}

void RecordManager::updateMarks(const SentenceEntity &sentence)
{
    // Writes the one column only, so the row's other columns keep what earlier tasks stored.
    m_dbThread->addTask(DBTaskThread::updateSentenceTask(
        sentence.ID, {{QStringLiteral("MARKLIST"), SentenceEntity::markListText(sentence.marks)}}));
}

void RecordManager::DestroySentence()
{
    LOG_LINE(QStringLiteral("DestroySentence start"));
    // A screen that still shows the transcript keeps it alive through its own pointer.
    m_transcript.reset();
    // These pointers and indexes refer into the transcript just released and are reset with it. A
    // null m_paragraphs also means that no result has come yet.
    m_paragraphs = nullptr;
    m_micParagraph = -1;
    m_speakerParagraph = -1;
    m_micSentence = nullptr;
    m_speakerSentence = nullptr;
    LOG_LINE(QStringLiteral("DestroySentence end"));
}

// Only forgets the engine and deletes nothing; engines made here stay listed in m_ownedEngines.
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
    // The name is changed only after closing, as QFile requires. An empty name marks a side
    // without a file, for which writeAudio takes blocks as written.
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

void RecordManager::startCapture()
{
    if (!m_speakerCapture) {
        LOG_LINE(QStringLiteral("no PC playback capture on this platform; recording without the PC side"));
        return;
    }
    const int status = m_speakerCapture->start();
    // Set whatever the status says, so that each start is matched by a stop and completeStop knows
    // that the PC capture was used.
    m_captureRunning = true;
    LOG_LINE(QStringLiteral("speaker capture start=%1").arg(status));
}

void RecordManager::stopCapture()
{
    if (!m_speakerCapture) {
        // Logged only where a capture would have been used: captions or a call without the
        // dongle's link.
        if ((m_recordType == 1 && !m_sppConnected) || isCallWithoutLink())
            LOG_LINE(QStringLiteral("no PC playback capture to stop"));
        return;
    }
    if (m_captureRunning)
        m_speakerCapture->stop();
    m_captureRunning = false;
}

#include "moc_RecordManager.cpp"
