#pragma once

#include "cloud/entity/engine/TransferConfigEngine.h"
#include "core/probes/RecordingProbe.h"
#include "core/util/LockedByteArray.h"
#include "recording/engine/EngineBackOff.h"
#include "recording/living/LivingMessage.h"
#include "recording/qv/QVResultParser.h"
#include "store/entity/RecordEntity.h"
#include "store/entity/SentenceEntity.h"
#include "store/entity/TranscriptParagraphs.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <memory>

class DeviceAudioDecoder;
class IBaseEngine;
class ISpeakerCaptureService;
class LanguageListEntiy;
class LiveTranscript;
class LivingEngine;
struct LivingTranslation;
class MoreLanguageInfo;
class QThread;
class VorxManager;
class VorxModel;
class vorx_aec;
class WebEngineManager;

// One parse of an engine result: times in ms of the engine's session, the paragraph mark
// and the side's running length of final texts.
struct MicrosoftParseResult
{
    int begin = 0;
    int end = 0;
    QString text;
    bool isLast = false;
    QString wp;
    int paragraphLength = 0;
};

// The manager of the one recording that can run at a time. It opens a record (row, PCM
// files, device command), follows the dongle's record status (start, pause, resume, stop),
// builds a speech engine per side from the cloud's configuration, takes the dongle's
// decoded microphone and far-end audio and the PC's playback, echo-cancels the microphone
// of a call against the playback, writes each side to its file and its engine, assembles
// the engines' results into the live transcript, stores its sentences through its
// database writer, accounts transcription time with the cloud and closes the record.
// A GUI-thread object reached through instance(); the echo job runs on a thread of its
// own and the database writer on another.
// The echo job shares only m_micBuffer and m_referenceBuffer (locked inside), the
// atomic flags m_isRecording, m_sppConnected and m_echoPaused, and m_aec, which the GUI
// thread touches only before the job starts and after it ended. m_probeLock guards
// m_probeRecordId and m_probeRecordType, which other threads read through RecordingProbe.
class RecordManager : public QObject, private RecordingProbe
{
    Q_OBJECT
public:
    class DBTaskThread;

    enum RecordingErrorType { REC_ERR_NETWORK = 1, REC_ERR_ENGINE = 2, REC_ERR_DATA = 4 };
    Q_ENUM(RecordingErrorType)

    static constexpr int EchoBlockBytes = 320;
    // Microphone bytes that pass untreated while no playback is captured at all.
    static constexpr int BypassBytes = 3190;
    // A reference stuck below one block this long is padded with silence.
    static constexpr int ReferenceStallMs = 200;
    static constexpr int FirstTickMs = 2000;
    static constexpr int TickMs = 2000;
    static constexpr int TransferReportMs = 30000;
    static constexpr int CallRecordDelayMs = 1500;
    static constexpr int UnlockDelayMs = 1000;
    static constexpr int LivingDestroyDelayMs = 2000;
    // Reconnection delays of the live-share session after a drop: doubling up to the cap.
    static constexpr int LivingFirstReconnectMs = 1000;
    static constexpr int LivingMaxReconnectMs = 30000;
    // How long Stop waits for the writer before it checks the record.
    static constexpr int WriterFlushMs = 5000;
    // A final text this long (UTF-16 units, with the side's earlier ones) breaks the paragraph.
    static constexpr int ParagraphBreakLength = 180;

    static RecordManager *instance();
    // Whether instance() has made the manager (and it was not destroyed since).
    static bool hasInstance();
    // Deletes the manager now, for the shut-down once its writer ended; a later instance()
    // makes a new one.
    static void destroyInstance();

    // The manager of that device controller; instance() uses the process-wide one.
    explicit RecordManager(VorxManager *device);
    RecordManager();
    ~RecordManager() override;

    // Ends the sentence writer once its pending tasks ran, with its connection released;
    // for the program's shut-down, after the last recording stopped.
    void endWriter();

    // Opening and closing a recording.
    // Opens a recording of type 0 (call), 1 (playback captions) or 3 (live scene); any
    // other type, or a recording already open, is refused and changes nothing. A recording
    // whose audio files cannot be made is refused before its row or the dongle's start: the
    // user is told why, and the record status goes back to idle once the change that asked
    // for it has been heard, unless a stop or another start came first; its Stop leaves the
    // dongle as a recording's Stop does.
    void start(int recordType);
    // Closes the open recording; destruct is set while the manager itself goes.
    void Stop(bool destruct);
    // Back to idle after a recording; emits recordEnd(id, the build flag).
    void recordReset(QString id);
    void DestroylivingEngine();

    // Record status reactions.
    void pauseRecording();
    void restoreRecording();
    void changeLanguage();

    // Record check: completes (or, without audio, deletes) the row; the duration in ms, -1
    // when the row could not be completed (see checkRecord).
    qint64 recordCheck(RecordEntity entity);
    // The check itself, on the connection "main": sizes and duration from the row's audio
    // files, the end time and the subtitle when not empty; without audio the row, its
    // sentences and its empty files go. The duration in ms, 0 for a row without an ID or
    // one removed; -1, with the row as it was, when an audio file or its folder cannot be
    // read or the store did not take the change.
    static qint64 checkRecord(const RecordEntity &entity, const QString &subtitle, qint64 endTimeMs);

    // Live sharing; without a living engine these do nothing.
    void beginLiving(int type);
    void stopLiving(int type);
    void liveShareNowSentence(SentenceEntity sentence, bool final);

    // Transcript parsing: fills out (nothing when null) from one engine result.
    static void microsoftParser(QString text, quint64 offset, quint64 duration, MicrosoftParseResult *out,
                                int paragraphLengthBefore, QString *roleId, bool isLast, QString speaker);

    // State for screens and tests.
    int recordType() const { return m_recordType; }
    QString recordId() const { return m_recordId; }
    bool isRecording() const { return m_isRecording; }
    int durationMs() const { return m_durationMs; }
    bool roleAuto() const { return m_roleAuto; }
    QString micFileName() const { return m_micFile.fileName(); }
    QString speakerFileName() const { return m_speakerFile.fileName(); }
    DBTaskThread *dbThread() const { return m_dbThread; }
    const TransferConfigEngine &engineConfig() const { return m_engineConfig; }
    void setEngineConfig(const TransferConfigEngine &config) { m_engineConfig = config; }
    // The live transcript of the open recording; null before its first result. A screen
    // may keep it while it shows it: the sentences live as long as the list.
    std::shared_ptr<const TranscriptParagraphs> paragraphs() const;
    QString subtitle() const { return m_subtitle; }
    // SENTENCEID of the sentence being recognised on the microphone / far-end side; empty
    // while that side has none open.
    QString micSentenceInProgress() const { return m_micSentence ? m_micSentence->SENTENCEID : QString(); }
    QString speakerSentenceInProgress() const { return m_speakerSentence ? m_speakerSentence->SENTENCEID : QString(); }
    IBaseEngine *micEngine() const { return m_micEngine; }
    IBaseEngine *speakerEngine() const { return m_speakerEngine; }
    bool micEngineWanted() const { return m_micEngineWanted; }
    bool speakerEngineWanted() const { return m_speakerEngineWanted; }
    qint64 transferElapsedMs() const { return m_transferElapsedMs; }
    bool transferTimerActive() const { return m_transferTimer.isActive(); }
    // Keeps the echo job idle while the record status has the pause bit.
    void setEchoPaused(bool paused) { m_echoPaused = paused; }
    // The engines the audio goes to, not owned; the engine wiring replaces them.
    void setEnginesForTesting(IBaseEngine *mic, IBaseEngine *speaker);
    // The report period of the transcription time; tests shorten it.
    void setTransferReportInterval(int ms) { m_transferTimer.setInterval(ms); }
    // The live-share reconnection delays; tests shorten them.
    void setLivingReconnectDelays(int firstMs, int maxMs);
    // The speech engines' reconnection delays, from the next recording on; tests shorten them.
    void setEngineReconnectDelays(int firstMs, int maxMs);

signals:
    void recordStart(QString id);
    void recordResult(QList<SentenceEntity *> sentences);
    void recordAudio(bool mic, QByteArray data);
    void recordEnd(QString id, bool record);
    void sg_liveShareNoData();
    void sg_EngineState(RecordManager::RecordingErrorType type, QString errorInfo);
    void sg_transInsufficient();
    void sg_inOtherTransfer(bool isOtherTrans);
    void sg_showLiveShareDialog(QString result);
    void sg_dealMicData(QByteArray data);
    void gradeLow();

public slots:
    // Audio intake.
    void onMicAudio(QByteArray data);
    void onSpeakAudio(QByteArray data);
    void onWinspeakerDataComing(QByteArray data, quint64 datalenth, bool isVacuum);
    void onQueueDataReady();
    void dealMicData(QByteArray data);
    void insertOrUpdate(SentenceEntity sentence, bool isdelete);
    // Stores the sentence's marks (MARKLIST) through the writer, after whatever of the row waits there.
    void updateMarks(const SentenceEntity &sentence);

    // Engine wiring. request: the number of the configuration request answered.
    void onConfigEngine(TransferConfigEngine bean, int request);
    void onEngineConnect();
    void onMicEngineDisconnect();
    void onSpeakerEngineDisconnect();
    void onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);

    // Transcript assembly.
    void onMicrosoftResultParse(bool isMic, QString result, qulonglong offset, qulonglong duration, bool islast,
                                QString language, QString guest);
    void onMicrosoftResultMic(QString result, qulonglong offset, qulonglong duration, bool islast, QString language,
                              QString guest);
    void onMicrosoftResultSpeaker(QString result, qulonglong offset, qulonglong duration, bool islast,
                                  QString language, QString guest);
    void setSessionId(QString id);
    void updateTranslation(QString id, QString translation, QString tarlanguage);
    void updateContent(QString id, QString content);
    void httpTrans(SentenceEntity *entity, QString content, QString srcLan, QString tarLan);

    // Record status reactions.
    void onPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);

    // Record check and transcription-time accounting.
    void queryTransInsufficient();
    bool transInsufficient();
    void onTransferTimeout();
    void uploadTransferTime(int duration, int status);
    void statisticsDataLength();

    // Teardown of a recording's parts.
    void stopAudio();
    void DestroySentence();
    void DestroyMicEngine();
    void DestroySpeakerEngine();
    void DestroyMicFile();
    void DestroySpeakerFile();

private slots:
    // The opening record's file of that side, made empty and opened: 0 when it is open, else
    // the errno that refused it.
    int initMicFile();
    int initSpeakerFile();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // RecordingProbe: the open record's id and type, for the background services.
    QString currentRecordId() const override;
    int currentRecordType() const override;
    void setProbeRecord(const QString &id, int recordType);

    VorxModel *model() const;
    void connectNeighbours();

    // Opening and closing.
    RecordEntity buildRecordRow() const;
    void loadCachedLanguages();
    void completeStop(bool destruct);

    // Status reactions: phase changes keep the kind bits.
    void setPhase(int phaseBit, bool notify);
    void onRecordStatusChanged(int oldStatus, int newStatus);
    void onRecordEnableChanged(bool oldValue, bool newValue);
    void onMusicStatusChanged(bool oldValue, bool newValue);
    void onGroupChanged();
    void onTransferLanguages(const QList<MoreLanguageInfo> &languages);
    void onTranslateLanguage(const LanguageListEntiy &language);
    // Usage events of the languages chosen during a recording.
    void reportRecognitionLanguageEvent(const QString &language);
    void reportTranslateEvent(const QString &language, bool on);
    void startCallRecordingAfterTone();

    // Engine wiring.
    void requestEngineConfig();
    void markWantedEngines(int recordType);
    void initMicEngine();
    void initSpeakerEngine();
    IBaseEngine *createEngine(bool mic);
    // The back-off the engines of one side share, made anew for each recording.
    std::shared_ptr<EngineBackOff> sideBackOff(bool mic);
    // Closes the side's engine, when there is one, and lets it go.
    void closeEngine(bool mic);
    void onEngineDisconnect(bool mic);
    void onQuotaUsedUp();

    // Transcript assembly.
    struct Side;
    Side side(bool isMic);
    // Index of a new empty paragraph appended to the transcript.
    int appendParagraph();
    void removeParagraph(int index);
    SentenceEntity *newSentence(bool isMic);
    void placeSentence(bool isMic, SentenceEntity *sentence, bool changed);
    void applyRole(bool isMic, SentenceEntity *sentence, const QString &roleId);
    void forwardSentences(bool isMic, bool isLast);
    void closeOpenSentence(bool isMic);
    void writeSubtitle(const QString &text);

    // Accounting.
    void countAudio(int bytes);
    void finalTransferReport();
    // The engines were closed here (they send no drop notice): the running period is
    // reported and tracking stops until an engine connects again.
    void endTransferPeriod();

    // Audio path.
    bool isCallWithoutLink() const { return m_recordType == 0 && !m_sppConnected; }
    // Grows a side's count and the duration by a block that was recorded.
    void count(int *sideBytes, int size);
    // True when sides of these counts pass the time limit; the record status then goes to
    // idle, which stops the recording.
    bool crossesLimit(int micBytes, int speakerBytes);
    // The files of the sides a recording of that type keeps; true when all are open. Else
    // nothing is left of them, the user is told why and the start is refused.
    bool openAudioFiles(int recordType);
    // Whether the audio folder takes the files of a recording of that type now: they are
    // made under names no record has and removed again. Else the start is refused as
    // openAudioFiles refuses it. For a start that waits for something the user hears.
    bool audioFolderTakesFiles(int recordType);
    // Tells the user why (error: the errno of the file that could not be made) and sends the
    // record status back to idle once the change that asked for the start has been heard.
    void refuseStart(int error);
    // The refused start's return to idle, unless a stop or a start asked for since (its
    // number then differs from startRequest) decides instead.
    void endRefusedStart(quint64 startRequest);
    // What the end of every stop sends the dongle after its own stop commands.
    void unlockDeviceLater(bool destruct);
    // Appends a block to a recording's file; true when the file took all of it, or that side
    // has no file (no name). A short write, a failed flush or a file not open loses the audio.
    bool writeAudio(QFile &file, const QByteArray &data);
    // A file refused its audio: nothing more is taken in, the counts fall back to what the
    // files hold, and the recording ends as a stop ends it, the user told once.
    void loseAudio();
    void endAfterLostAudio(const QString &recordId);
    void showDiskFull();
    void recordSpeaker(const QByteArray &data);
    void setUpEchoCanceller();
    void startEchoJob();
    void stopEchoJob();
    void startCapture();
    void stopCapture();
    // The microphone audio still waiting for the echo job, recorded untreated.
    void recordMicBacklog();

    // The recording and its files.
    int m_recordType = -1;
    qint64 m_startTime = 0;
    QString m_recordId;
    QString m_audioDir;
    QFile m_micFile;
    QFile m_speakerFile;
    int m_micBytes = 0;
    int m_speakerBytes = 0;
    int m_durationMs = 0;
    bool m_buildRecord = true;
    bool m_captionsPending = false;
    bool m_audioLost = false; // a file of the open recording refused its audio
    // A refused start's end (its Stop, which unlocks the dongle) is still to come.
    bool m_refusedStart = false;
    quint64 m_startRequests = 0; // record statuses heard that ask for a start
    std::atomic<bool> m_isRecording{false};
    mutable QMutex m_probeLock;
    QString m_probeRecordId;
    int m_probeRecordType = -1;

    // Engines: the current one per side, which sides the next configuration builds, and
    // the engines this manager made (closed ones are deleted later).
    IBaseEngine *m_micEngine = nullptr;
    IBaseEngine *m_speakerEngine = nullptr;
    bool m_micEngineWanted = false;
    bool m_speakerEngineWanted = false;
    bool m_roleAuto = false;
    int m_configRequest = 0; // number of the latest configuration request
    QList<QPointer<QObject>> m_ownedEngines;
    // The failed attempts of each side's engines in the recording m_backOffRecordId;
    // started again when the network is back.
    std::shared_ptr<EngineBackOff> m_micBackOff;
    std::shared_ptr<EngineBackOff> m_speakerBackOff;
    QString m_backOffRecordId;
    int m_engineReconnectFirstMs = EngineBackOff::FirstDelayMs;
    int m_engineReconnectMaxMs = EngineBackOff::MaxDelayMs;
    LivingEngine *m_livingEngine = nullptr; // owned

    // Transcript: m_paragraphs points into m_transcript, which owns the sentences.
    std::shared_ptr<LiveTranscript> m_transcript;
    TranscriptParagraphs *m_paragraphs = nullptr; // null: no result yet
    QList<SentenceEntity *> m_results; // always empty
    int m_micParagraph = -1; // index of the side's current paragraph, -1: none
    int m_speakerParagraph = -1;
    SentenceEntity *m_micSentence = nullptr; // the side's open sentence, null: none
    SentenceEntity *m_speakerSentence = nullptr;
    SentenceEntity m_lastMicSentence;
    SentenceEntity m_lastSpeakerSentence;
    QString m_micSentenceId;
    QString m_speakerSentenceId;
    qint64 m_micSentenceMs = 0; // creation time of the side's newest sentence
    qint64 m_speakerSentenceMs = 0;
    qint64 m_micOffsetMs = 0;
    qint64 m_speakerOffsetMs = 0;
    QString m_micSessionId;
    QString m_speakerSessionId;
    QString m_micContextText;
    QString m_speakerContextText;
    QString m_lastRoleId = QStringLiteral("1");
    QMap<QString, qint16> m_roleNumbers;
    qint16 m_roleCount = 0;
    QString m_subtitle;
    // State of the transcription-service result path.
    QMap<QString, SentenceEntity *> m_resultMap; // segment key -> open sentence, not owned

    // Accounting: audio flow per tick and transcription time.
    int m_tickBytes = 0;
    int m_bytesPerSecond = 0;
    int m_badTicks = 0;
    bool m_tickBusy = false;
    QTimer m_tickTimer; // the audio-flow tick, single shot, re-armed by each tick
    QTimer m_transferTimer;
    qint64 m_transferElapsedMs = 0;
    TransferConfigEngine m_engineConfig;

    // Devices and audio.
    QPointer<VorxManager> m_vorxManager;
    std::unique_ptr<ISpeakerCaptureService> m_speakerCapture;
    bool m_captureRunning = false;
    std::unique_ptr<vorx_aec> m_aec;
    LockedByteArray m_referenceBuffer;
    LockedByteArray m_micBuffer;
    std::atomic<bool> m_sppConnected{false};
    std::atomic<bool> m_echoPaused{false};
    QThread *m_echoThread = nullptr; // owned; only while a call recording runs
    DBTaskThread *m_dbThread = nullptr; // child
    std::unique_ptr<DeviceAudioDecoder> m_decoder;

    // Live sharing and service results: the live-share websocket session (messages,
    // replies, heartbeat, reconnection) and the transcription service's own result format.
public:
    static constexpr int LivingHeartbeatMs = 30000;

    void startLiving();
    void livingAuthentication();
    void livingSendHeartbeat();
    void sendLiveShareBatch();
    void liveShareBatch();
    // The live-share engine of the open session, null when none (not for keeping).
    LivingEngine *livingEngine() const { return m_livingEngine; }
    // The heartbeat period of sessions authenticated from now on; tests shorten it.
    void setLivingHeartbeatInterval(int ms) { m_livingHeartbeatMs = ms; }

public slots:
    void onlivingResult(QString result);
    void onlivingDisconnect();
    void onResultParse(bool isMic, QString result);
    void onQVResultMic(QString result);
    void onQVResultSpeaker(QString result);

private:
    LivingMessage::Recording livingRecording() const;
    void applyLivingTranslation(const LivingTranslation &translation);
    void startLivingHeartbeat();
    // One reconnection attempt of the live-share session after the current delay.
    void scheduleLivingReconnect();
    void reconnectLiving();
    bool livingShouldReconnect();
    // Takes the stopped recording's engine out of m_livingEngine and deletes it later.
    void retireLivingEngine();
    bool isLivingNetworkUp() const;
    // One parsed result of either engine into the side's transcript; service is the
    // transcription service's record on its path, else null. subtitle: the record's
    // subtitle when this final result is the first.
    void assembleResult(bool isMic, const MicrosoftParseResult &r, const QString &roleId, const QString &srcLanguage,
                        const QString &subtitle, const QVParseRecord *service);
    void enterServiceResult(bool isMic, const QVParseRecord &record, SentenceEntity *sentence);
    // Takes the sentence out of its paragraph, and the paragraph out when it is left empty.
    void detachSentence(SentenceEntity *sentence);
    void startServiceSession(bool isMic, const QVParseRecord &record);
    // Appends mark to the side's last closed sentence in memory, on the share and in the store.
    void appendLeadingMark(bool isMic, const QString &mark);

    int m_livingHeartbeatMs = LivingHeartbeatMs;
    QTimer m_livingReconnectTimer; // single shot; pending: the one attempt in flight
    int m_livingFirstReconnectMs = LivingFirstReconnectMs;
    int m_livingMaxReconnectMs = LivingMaxReconnectMs;
    int m_livingReconnectMs = LivingFirstReconnectMs; // the next attempt's delay
    QVResultParser m_qvParser;

    // Network monitor: created with the manager, running while engines stream; its
    // reactions close the engines on a loss and bring them and the live share back.
public:
    // The monitor (owned); tests set its hosts and pace.
    WebEngineManager *webEngineManager() const { return m_webEngineManager.get(); }
    // Tests: the live-share engine the recovery reopens (owned from now on).
    void setLivingEngineForTesting(LivingEngine *engine);
    // Tests: a monitor on scripted network interfaces in place of the system's.
    void setWebEngineManagerForTesting(std::unique_ptr<WebEngineManager> monitor);

private:
    void initNetworkMonitor();
    void connectNetworkMonitor();
    void onNetFluctuate(bool fluc);
    void onNetConnectState(bool conn);
    std::unique_ptr<WebEngineManager> m_webEngineManager;
};
