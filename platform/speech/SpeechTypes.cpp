/*
 * Translates property ids to names and back by searching one table, so both directions agree.
 */
#include "platform/speech/SpeechTypes.h"

namespace nerbo::speech {

namespace {

struct NamedProperty
{
    PropertyId id;
    const char *name;
};

// A new PropertyId needs a row here, or neither direction finds it.
constexpr NamedProperty kNames[] = {
    {PropertyId::RecognitionLanguage, "SpeechServiceConnection_RecognitionLanguage"},
    {PropertyId::LanguageIdMode, "SpeechServiceConnection_LanguageIdMode"},
    {PropertyId::SegmentationStrategy, "Speech_SegmentationStrategy"},
};

} // namespace

std::string propertyName(PropertyId id)
{
    for (const NamedProperty &entry : kNames) {
        if (entry.id == id)
            return entry.name;
    }
    return {};
}

bool propertyIdFromName(const std::string &name, PropertyId *id)
{
    // The comparison is exact, letter case included. When nothing matches, *id keeps its old
    // value.
    for (const NamedProperty &entry : kNames) {
        if (name == entry.name) {
            *id = entry.id;
            return true;
        }
    }
    return false;
}

} // namespace nerbo::speech
