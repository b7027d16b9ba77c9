#pragma once

#include "cloud/entity/engine/TransferConfigEngine.h"
#include "core/util/LockedByteArray.h"
#include "store/entity/SentenceEntity.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <atomic>
#include <memory>

class DeviceAudioDecoder;
class IBaseEngine;
class ISpeakerCaptureService;
class QThread;
class VorxManager;
class VorxModel;
class vorx_aec;

// The manager of the one recording that can run at a time: it opens a record's PCM
// files, takes the dongle's decoded microphone and far-end audio and the PC's playback,
// echo-cancels the microphone of a call against the playback, and writes each side to
// its file and its speech engine; the record's sentences go through its database writer.
// A GUI-thread object reached through instance(); the echo job runs on a thread of its
// own and the database writer on another.
// The echo job shares only m_micBuffer and m_referenceBuffer (locked inside), the
// atomic flags m_isRecording, m_sppConnected and m_echoPaused, and m_aec, which the GUI
// thread touches only before the job starts and after it ended.
class RecordManager : public QObject
{
    Q_OBJECT
public:
    class DBTaskThread;

    static constexpr int EchoBlockBytes = 320;
    // Microphone bytes that pass untreated while no playback is captured at all.
    static constexpr int BypassBytes = 3190;
    // A reference stuck below one block this long is padded with silence.
    static constexpr int ReferenceStallMs = 200;

    static RecordManager *instance();

    // The manager of that device controller; instance() uses the process-wide one.
    explicit RecordManager(VorxManager *device);
    RecordManager();
    ~RecordManager() override;

    // Opens a recording of type 0 (call), 1 (playback captions) or 3 (live scene).
    void start(int recordType);
    // Closes the open recording; destruct is set while the manager itself goes.
    void Stop(bool destruct);

    int recordType() const { return m_recordType; }
    QString recordId() const { return m_recordId; }
    bool isRecording() const { return m_isRecording; }
    int durationMs() const { return m_durationMs; }
    QString micFileName() const { return m_micFile.fileName(); }
    QString speakerFileName() const { return m_speakerFile.fileName(); }
    DBTaskThread *dbThread() const { return m_dbThread; }
    const TransferConfigEngine &engineConfig() const { return m_engineConfig; }
    void setEngineConfig(const TransferConfigEngine &config) { m_engineConfig = config; }
    // Keeps the echo job idle while the record status has the pause bit.
    void setEchoPaused(bool paused) { m_echoPaused = paused; }
    // The engines the audio goes to; the engine wiring sets them (not owned here).
    void setEnginesForTesting(IBaseEngine *mic, IBaseEngine *speaker);

signals:
    void recordAudio(bool mic, QByteArray data);
    void sg_dealMicData(QByteArray data);

public slots:
    void onMicAudio(QByteArray data);
    void onSpeakAudio(QByteArray data);
    void onWinspeakerDataComing(QByteArray data, quint64 datalenth, bool isVacuum);
    void onQueueDataReady();
    void dealMicData(QByteArray data);
    void insertOrUpdate(SentenceEntity sentence, bool isdelete);
    void DestroyMicEngine();
    void DestroySpeakerEngine();
    void DestroyMicFile();
    void DestroySpeakerFile();

private slots:
    void initMicFile();
    void initSpeakerFile();
    void onDevicePropertyChanged(int propertyID, QVariant oldValue, QVariant newValue);

private:
    VorxModel *model() const;
    bool isCallWithoutLink() const { return m_recordType == 0 && !m_sppConnected; }
    // Grows a side's count and the duration; true when the block crossed the time limit
    // (the record status then goes to idle).
    bool countAndCheckLimit(int *sideBytes, int size);
    void recordSpeaker(const QByteArray &data);
    void setUpEchoCanceller();
    void startEchoJob();
    void stopEchoJob();
    void startCapture();
    void stopCapture();
    // The microphone audio still waiting for the echo job, recorded untreated.
    void recordMicBacklog();

    IBaseEngine *m_micEngine = nullptr;     // not owned
    IBaseEngine *m_speakerEngine = nullptr; // not owned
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
    std::atomic<bool> m_isRecording{false};
    QPointer<VorxManager> m_vorxManager;
    std::unique_ptr<ISpeakerCaptureService> m_speakerCapture;
    bool m_captureRunning = false;
    std::unique_ptr<vorx_aec> m_aec;
    LockedByteArray m_referenceBuffer;
    LockedByteArray m_micBuffer;
    std::atomic<bool> m_sppConnected{false};
    std::atomic<bool> m_echoPaused{false};
    QThread *m_echoThread = nullptr; // owned; only while a call recording runs
    TransferConfigEngine m_engineConfig;
    DBTaskThread *m_dbThread = nullptr; // child
    std::unique_ptr<DeviceAudioDecoder> m_decoder;
};
