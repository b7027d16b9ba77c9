#pragma once

// The messages between the stand-in's websocket backend and a speech service. Text frames
// are JSON objects with a "type"; audio travels as binary frames of raw PCM.
//
// Client: "start" {key, mode, language | languages, properties {"<id>": value}, format
// {samples_per_second, bits_per_sample, channels}}, then binary audio, "end" when the
// stream closed, "stop" to end the session early.
// Service: "session.started" {session}, "recognizing" and "recognized" {text, offset,
// duration, language?, speaker?, nomatch?}, "canceled" {reason, code, details},
// "session.stopped". Offsets and durations are 100 ns ticks.
namespace nerbo::speech::protocol {

constexpr char Type[] = "type";

constexpr char Start[] = "start";
constexpr char End[] = "end";
constexpr char Stop[] = "stop";

constexpr char SessionStarted[] = "session.started";
constexpr char Recognizing[] = "recognizing";
constexpr char Recognized[] = "recognized";
constexpr char Canceled[] = "canceled";
constexpr char SessionStopped[] = "session.stopped";

constexpr char Key[] = "key";
constexpr char Mode[] = "mode";
constexpr char Language[] = "language";
constexpr char Languages[] = "languages";
constexpr char Properties[] = "properties";
constexpr char Format[] = "format";
constexpr char SamplesPerSecond[] = "samples_per_second";
constexpr char BitsPerSample[] = "bits_per_sample";
constexpr char Channels[] = "channels";

constexpr char Session[] = "session";
constexpr char Text[] = "text";
constexpr char Offset[] = "offset";
constexpr char Duration[] = "duration";
constexpr char Speaker[] = "speaker";
constexpr char NoMatch[] = "nomatch";
constexpr char Reason[] = "reason";
constexpr char Code[] = "code";
constexpr char Details[] = "details";

constexpr char ModeRecognition[] = "recognition";
constexpr char ModeTranscription[] = "transcription";

} // namespace nerbo::speech::protocol
