#pragma once

#include "platform/speech/AudioConfig.h"
#include "platform/speech/EventSignal.h"
#include "platform/speech/RecognitionSession.h"
#include "platform/speech/SpeechConfig.h"

#include <memory>

namespace nerbo::speech {

// What the speech recogniser and the conversation transcriber share: the five events
// and one session. Events are raised on the session's thread; none is raised after a stop
// from another thread or the destructor returned, and neither waits for the service (the
// session ends with it in the background, see RecognitionSession). Do not destroy a
// recogniser from inside one of its handlers.
class RecognizerBase : private SessionListener
{
public:
    EventSignal<CancellationEventArgs> Canceled;
    EventSignal<SessionEventArgs> SessionStarted;
    EventSignal<SessionEventArgs> SessionStopped;

protected:
    RecognizerBase(const SpeechConfig &config, const AutoDetectSourceLanguageConfig *languages,
                   const AudioConfig &audio, bool transcription);
    ~RecognizerBase();
    RecognizerBase(const RecognizerBase &) = delete;
    RecognizerBase &operator=(const RecognizerBase &) = delete;

    Status startSession() { return m_session->start(); }
    void stopSession() { m_session->stop(); }

    EventSignal<RecognitionEventArgs> m_interim;
    EventSignal<RecognitionEventArgs> m_final;

private:
    void sessionStarted(const SessionEventArgs &args) override { SessionStarted.raise(args); }
    void interimResult(const RecognitionEventArgs &args) override { m_interim.raise(args); }
    void finalResult(const RecognitionEventArgs &args) override { m_final.raise(args); }
    void canceled(const CancellationEventArgs &args) override { Canceled.raise(args); }
    void sessionStopped(const SessionEventArgs &args) override { SessionStopped.raise(args); }

    std::unique_ptr<RecognitionSession> m_session; // reset first in the destructor
};

// Continuous speech recognition of a pushed stream.
class SpeechRecognizer : public RecognizerBase
{
public:
    static std::shared_ptr<SpeechRecognizer> fromConfig(const std::shared_ptr<SpeechConfig> &config,
                                                        const std::shared_ptr<AudioConfig> &audio);
    static std::shared_ptr<SpeechRecognizer> fromConfig(const std::shared_ptr<SpeechConfig> &config,
                                                        const std::shared_ptr<AutoDetectSourceLanguageConfig> &languages,
                                                        const std::shared_ptr<AudioConfig> &audio);

    // Returns once the session is set up, without waiting for the service; its opening or
    // failure arrive as events. See RecognitionSession.
    Status startContinuousRecognition() { return startSession(); }
    // Returns at once; no event follows (see RecognitionSession::stop).
    void stopContinuousRecognition() { stopSession(); }

    EventSignal<RecognitionEventArgs> &Recognizing = m_interim;
    EventSignal<RecognitionEventArgs> &Recognized = m_final;

private:
    using RecognizerBase::RecognizerBase;
};

// Speaker-separating transcription of a pushed stream: final results carry a speaker id.
class ConversationTranscriber : public RecognizerBase
{
public:
    static std::shared_ptr<ConversationTranscriber> fromConfig(const std::shared_ptr<SpeechConfig> &config,
                                                               const std::shared_ptr<AudioConfig> &audio);
    static std::shared_ptr<ConversationTranscriber>
    fromConfig(const std::shared_ptr<SpeechConfig> &config,
               const std::shared_ptr<AutoDetectSourceLanguageConfig> &languages,
               const std::shared_ptr<AudioConfig> &audio);

    Status startTranscribing() { return startSession(); }
    void stopTranscribing() { stopSession(); }

    EventSignal<RecognitionEventArgs> &Transcribing = m_interim;
    EventSignal<RecognitionEventArgs> &Transcribed = m_final;

private:
    using RecognizerBase::RecognizerBase;
};

} // namespace nerbo::speech
