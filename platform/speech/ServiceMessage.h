#pragma once

#include "platform/speech/SpeechTypes.h"

#include <QJsonValue>
#include <QString>

#include <string>

namespace nerbo::speech {

// One text frame of the speech service (SpeechProtocol.h), decoded: what kind it is and the
// fields of that kind. A frame that is no JSON object, or of a type not known, is Unknown.
struct ServiceMessage
{
    enum class Kind { Unknown, SessionStarted, Recognizing, Recognized, Canceled, SessionStopped };

    Kind kind = Kind::Unknown;
    QString type;                 // the frame's "type", as sent
    std::string session;          // session started
    RecognitionResult result;     // recognizing, recognized; the speaker only when transcribing
    CancellationEventArgs cancel; // canceled; without its session id

    static ServiceMessage parse(const QString &text, bool transcription);
};

} // namespace nerbo::speech
