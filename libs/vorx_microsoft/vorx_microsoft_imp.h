#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRunnable>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <memory>

namespace nerbo::speech {
class ConversationTranscriber;
class PushAudioInputStream;
class SpeechRecognizer;
struct CancellationEventArgs;
struct RecognitionEventArgs;
} // namespace nerbo::speech

// The speech work of one plug-in instance: builds the speech configuration from the key,
// region and languages, feeds the pushed audio to a recogniser (or, in speaker-separating
// mode, a transcriber) and turns its events into four signals. Owned by the instance object.
//
// Created, called and destroyed on the instance's thread. The recogniser's handlers run
// on its own thread and emit from there; stop also runs there, from the session-stopped
// handler, so running and pushing are test-and-clear atomics. stop and the destructor never
// wait for the service: once the recogniser's stop returned no handler runs, and the session
// ends with the service in the background. run() is the stream-close job on the global pool
// (auto-delete off); the destructor waits for it.
// m_closeLock guards m_closePending and the hand-over of pushing to the close job.
class vorx_microsoft_imp : public QObject, public QRunnable
{
    Q_OBJECT
public:
    vorx_microsoft_imp();
    ~vorx_microsoft_imp() override;

    void setKeyAndRegion(const QString &key, const QString &region);
    // Starts recognition over a comma-separated list of language codes; ignored while running.
    // Returns once the recogniser is set up: the service's answer, or its failure to answer,
    // arrives as the signals.
    void start(const QString &languages, bool transcribe);
    void stop();
    void writeData(const char *data, int len);
    // The stream-close job.
    void run() override;

    // The codes of a comma-separated list, empty parts dropped.
    static QList<QString> splitLanguages(const QString &languages);

signals:
    void sg_recognizedData(QString info, quint64 offset, quint64 duration, bool islast, QString language,
                           QString guest = QString());
    void sg_sessionStartedId(QString startedId);
    void sg_engineDisconnect();
    void sg_engineErrorData(QString errorData);

private:
    bool startRecognizer();
    void reportStartFailure(const QString &message);
    void waitForCloseJob();
    void onResult(const char *what, const nerbo::speech::RecognitionEventArgs &args, bool final, bool withSpeaker);
    void onCanceled(const nerbo::speech::CancellationEventArgs &args);
    void onSessionStopped();
    QString languageOf(const std::string &detected) const;

    QByteArray m_key;
    QByteArray m_region;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_pushing{false};
    bool m_transcribing = false;
    std::shared_ptr<nerbo::speech::PushAudioInputStream> m_pushStream;
    std::shared_ptr<nerbo::speech::SpeechRecognizer> m_recognizer;
    std::shared_ptr<nerbo::speech::ConversationTranscriber> m_transcriber;
    // Written by start before the recogniser exists; read by its handlers.
    QList<QString> m_languages;

    QMutex m_closeLock;
    QWaitCondition m_closeDone;
    bool m_closePending = false;
};
