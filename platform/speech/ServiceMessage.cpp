/*
 * Turns one JSON text frame into a ServiceMessage by comparing its type with the protocol's names
 * and reading only the fields of the kind found. Missing or mistyped fields fall back to defaults,
 * so parsing reports no errors of its own.
 */
#include "platform/speech/ServiceMessage.h"

#include "platform/speech/SpeechProtocol.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace nerbo::speech {

namespace {

namespace p = protocol;

// A count of ticks; 0 for none, a negative one and one too large to count (2^64 and more).
uint64_t serviceTicks(const QJsonValue &value)
{
    // A value that is not a number reads as 0, and a fraction is cut: 12.7 gives 12. The upper
    // bound is needed because converting a double that does not fit uint64_t is undefined.
    const double number = value.toDouble();
    return number > 0 && number < 18446744073709551616.0 ? static_cast<uint64_t>(number) : 0;
}

} // namespace

ServiceMessage ServiceMessage::parse(const QString &text, bool transcription)
{
    ServiceMessage out;
    // Text that is not valid JSON, or is an array, gives an empty object here; the type is then
    // empty and the kind stays Unknown.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    out.type = message.value(p::Type).toString();
    if (out.type == QLatin1String(p::SessionStarted)) {
        out.kind = Kind::SessionStarted;
        out.session = message.value(p::Session).toString().toStdString();
    } else if (out.type == QLatin1String(p::Recognizing) || out.type == QLatin1String(p::Recognized)) {
        const bool final = out.type == QLatin1String(p::Recognized);
        out.kind = final ? Kind::Recognized : Kind::Recognizing;
        RecognitionResult &result = out.result;
        // The no-match flag counts only for a final result; an interim one is reported as
        // recognizing whatever the frame says.
        if (!final)
            result.reason = ResultReason::RecognizingSpeech;
        else
            result.reason = message.value(p::NoMatch).toBool() ? ResultReason::NoMatch : ResultReason::RecognizedSpeech;
        result.text = message.value(p::Text).toString().toStdString();
        result.offset = serviceTicks(message.value(p::Offset));
        result.duration = serviceTicks(message.value(p::Duration));
        result.language = message.value(p::Language).toString().toStdString();
        // Outside transcription the speaker id stays empty even if the frame has one.
        if (transcription)
            result.speakerId = message.value(p::Speaker).toString().toStdString();
    } else if (out.type == QLatin1String(p::Canceled)) {
        out.kind = Kind::Canceled;
        // Only the exact end-of-stream number gives EndOfStream; a missing reason or another
        // number becomes Error.
        out.cancel.reason = message.value(p::Reason).toInt(static_cast<int>(CancellationReason::Error))
                                    == static_cast<int>(CancellationReason::EndOfStream)
                                ? CancellationReason::EndOfStream
                                : CancellationReason::Error;
        out.cancel.errorCode = static_cast<CancellationErrorCode>(message.value(p::Code).toInt());
        out.cancel.errorDetails = message.value(p::Details).toString().toStdString();
    } else if (out.type == QLatin1String(p::SessionStopped)) {
        out.kind = Kind::SessionStopped;
    }
    return out;
}

} // namespace nerbo::speech
