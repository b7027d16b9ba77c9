#pragma once

#include <cstdint>
#include <string>

// The value types and numbers of the speech SDK stand-in: property ids, result and
// cancellation reasons, error codes and the event arguments. Every number the stand-in,
// its backend and the scripted test service share is defined here, once.
namespace nerbo::speech {

// Ids of a configuration's property bag; each also answers to its name.
enum class PropertyId : int {
    RecognitionLanguage = 3001,
    LanguageIdMode = 3205,
    SegmentationStrategy = 9004,
};

// The name a property is read back by; empty for an id without one.
std::string propertyName(PropertyId id);
// The id of a property name; false when the name is unknown.
bool propertyIdFromName(const std::string &name, PropertyId *id);

enum class ResultReason : int {
    NoMatch = 0,
    Canceled = 1,
    RecognizingSpeech = 2,
    RecognizedSpeech = 3,
};

enum class CancellationReason : int {
    Error = 1,
    EndOfStream = 2,
};

enum class CancellationErrorCode : int {
    NoError = 0,
    AuthenticationFailure = 1,
    ConnectionFailure = 2,
    ServiceError = 3,
    BadRequest = 4,
};

// Offsets and durations count 100 ns ticks from the first pushed byte; one sample of the
// default input format (16 kHz) lasts 625 ticks.
constexpr uint64_t TicksPerSample = 625;

struct RecognitionResult
{
    ResultReason reason = ResultReason::NoMatch;
    std::string text;     // UTF-8
    uint64_t offset = 0;  // ticks
    uint64_t duration = 0;
    std::string language; // the language detected for the phrase; empty when none
    std::string speakerId; // transcriber results only
};

struct SessionEventArgs
{
    std::string sessionId;
};

struct RecognitionEventArgs
{
    std::string sessionId;
    RecognitionResult result;
};

struct CancellationEventArgs
{
    std::string sessionId;
    CancellationReason reason = CancellationReason::Error;
    CancellationErrorCode errorCode = CancellationErrorCode::NoError;
    std::string errorDetails; // UTF-8, readable
};

// The outcome of a call that can fail at once (a start with an unusable configuration).
struct Status
{
    CancellationErrorCode code = CancellationErrorCode::NoError;
    std::string details;

    bool ok() const { return code == CancellationErrorCode::NoError; }
    static Status failure(CancellationErrorCode code, const std::string &details) { return {code, details}; }
};

} // namespace nerbo::speech
