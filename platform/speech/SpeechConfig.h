#pragma once

#include "platform/speech/PropertyCollection.h"

#include <memory>
#include <string>
#include <vector>

namespace nerbo::speech {

// What a recogniser connects with: the subscription key, the service region (a region
// name, or for local services a ws:// or wss:// URL on 127.0.0.1) and the property bag.
class SpeechConfig
{
public:
    static std::shared_ptr<SpeechConfig> fromSubscription(const std::string &key, const std::string &region);

    const std::string &subscriptionKey() const { return m_key; }
    const std::string &region() const { return m_region; }

    // Property 3001.
    void setSpeechRecognitionLanguage(const std::string &language);
    std::string speechRecognitionLanguage() const;

    void setProperty(PropertyId id, const std::string &value) { m_properties.setProperty(id, value); }
    std::string getProperty(PropertyId id) const { return m_properties.getProperty(id); }
    std::string getProperty(const std::string &name) const { return m_properties.getProperty(name); }
    const PropertyCollection &properties() const { return m_properties; }

private:
    SpeechConfig(const std::string &key, const std::string &region);

    std::string m_key;
    std::string m_region;
    PropertyCollection m_properties;
};

// The candidate languages of continuous language identification, in the order given.
class AutoDetectSourceLanguageConfig
{
public:
    static std::shared_ptr<AutoDetectSourceLanguageConfig> fromLanguages(const std::vector<std::string> &languages);

    const std::vector<std::string> &languages() const { return m_languages; }

private:
    explicit AutoDetectSourceLanguageConfig(const std::vector<std::string> &languages);

    std::vector<std::string> m_languages;
};

} // namespace nerbo::speech
