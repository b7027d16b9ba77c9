/*
 * Holds what a recogniser connects with. The key and region are stored as given, unchecked, while
 * the language lives in the property bag and has no member of its own.
 */
#include "platform/speech/SpeechConfig.h"

namespace nerbo::speech {

std::shared_ptr<SpeechConfig> SpeechConfig::fromSubscription(const std::string &key, const std::string &region)
{
    // The constructor is private, so std::make_shared could not call it; new inside a member can.
    return std::shared_ptr<SpeechConfig>(new SpeechConfig(key, region));
}

SpeechConfig::SpeechConfig(const std::string &key, const std::string &region)
    : m_key(key)
    , m_region(region)
{
}

void SpeechConfig::setSpeechRecognitionLanguage(const std::string &language)
{
    // Same entry as setProperty with RecognitionLanguage, so the two routes overwrite each other.
    m_properties.setProperty(PropertyId::RecognitionLanguage, language);
}

std::string SpeechConfig::speechRecognitionLanguage() const
{
    return m_properties.getProperty(PropertyId::RecognitionLanguage);
}

std::shared_ptr<AutoDetectSourceLanguageConfig>
AutoDetectSourceLanguageConfig::fromLanguages(const std::vector<std::string> &languages)
{
    return std::shared_ptr<AutoDetectSourceLanguageConfig>(new AutoDetectSourceLanguageConfig(languages));
}

AutoDetectSourceLanguageConfig::AutoDetectSourceLanguageConfig(const std::vector<std::string> &languages)
    : m_languages(languages)
{
}

} // namespace nerbo::speech
