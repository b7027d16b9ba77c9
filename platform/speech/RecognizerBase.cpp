/*
 * Builds the two kinds of recogniser on one shared base, which owns the session and is its
 * listener. The factories turn missing configurations into an empty pointer and differ in the
 * transcription flag, which travels through SessionSetup to the backend.
 */
#include "platform/speech/RecognizerBase.h"

namespace nerbo::speech {

// SessionListener is a private base, so the conversion has to be made here: make_unique has no
// access to it.
RecognizerBase::RecognizerBase(const SpeechConfig &config, const AutoDetectSourceLanguageConfig *languages,
                               const AudioConfig &audio, bool transcription)
    : m_session(std::make_unique<RecognitionSession>(SessionSetup::from(config, languages, audio, transcription),
                                                     static_cast<SessionListener *>(this)))
{
}

RecognizerBase::~RecognizerBase()
{
    // The session's destructor mutes the listener, so this must happen while the event signals and
    // the overrides that raise them still exist.
    m_session.reset();
}

std::shared_ptr<SpeechRecognizer> SpeechRecognizer::fromConfig(const std::shared_ptr<SpeechConfig> &config,
                                                               const std::shared_ptr<AudioConfig> &audio)
{
    return fromConfig(config, nullptr, audio);
}

std::shared_ptr<SpeechRecognizer>
SpeechRecognizer::fromConfig(const std::shared_ptr<SpeechConfig> &config,
                             const std::shared_ptr<AutoDetectSourceLanguageConfig> &languages,
                             const std::shared_ptr<AudioConfig> &audio)
{
    if (!config || !audio)
        return {};
    // The constructor is not public, so make_shared could not call it.
    return std::shared_ptr<SpeechRecognizer>(new SpeechRecognizer(*config, languages.get(), *audio, false));
}

std::shared_ptr<ConversationTranscriber>
ConversationTranscriber::fromConfig(const std::shared_ptr<SpeechConfig> &config,
                                    const std::shared_ptr<AudioConfig> &audio)
{
    return fromConfig(config, nullptr, audio);
}

std::shared_ptr<ConversationTranscriber>
ConversationTranscriber::fromConfig(const std::shared_ptr<SpeechConfig> &config,
                                    const std::shared_ptr<AutoDetectSourceLanguageConfig> &languages,
                                    const std::shared_ptr<AudioConfig> &audio)
{
    if (!config || !audio)
        return {};
    // With true, the service is asked for its transcription mode and the speaker is read from
    // results.
    return std::shared_ptr<ConversationTranscriber>(new ConversationTranscriber(*config, languages.get(), *audio, true));
}

} // namespace nerbo::speech
