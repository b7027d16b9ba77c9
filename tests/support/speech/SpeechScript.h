#pragma once

#include "platform/speech/SpeechTypes.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

// One scripted phrase of the test speech service, covering the pushed bytes
// [fromByte, toByte). Its interims are sent evenly spread as the bytes arrive, its final
// once toByte bytes arrived (or at the end of the stream, cut at what arrived). The
// language and speaker go with every result of the phrase; an empty one is left out.
struct SpeechPhrase
{
    qint64 fromByte = 0;
    qint64 toByte = 0;
    QStringList interims;
    QString text;
    QString language;
    QString speaker;
    bool noMatch = false;
};

// What the service does in one session. Counts are bytes of pushed audio; a count of 0
// acts right after the session started.
struct SpeechScript
{
    QList<SpeechPhrase> phrases;
    int replyDelayMs = 0;      // every answer leaves this much later, in order
    // Results are held until the session's end: the client's stop message, or the end of its
    // stream when that comes first; they go out just ahead of the session stopped.
    bool resultsAfterStop = false;
    bool silent = false;       // takes the connection and the audio, never answers
    bool closeAtOnce = false;  // drops the connection when the start message arrives
    int stopReplyDelayMs = 0;  // the answer to the client's stop, or to its stream's end when that comes first, leaves this much later; -1: never
    qint64 cancelAtBytes = -1; // cancels the session once this many bytes arrived
    bool cancelAlone = false;  // a cancellation is followed by nothing: the session never ends
    int cancelReason = static_cast<int>(nerbo::speech::CancellationReason::Error);
    int cancelCode = static_cast<int>(nerbo::speech::CancellationErrorCode::ServiceError);
    QString cancelDetails = QStringLiteral("the service failed");
    qint64 stopAtBytes = -1;   // ends the session by itself once this many bytes arrived
    qint64 dropAtBytes = -1;   // drops the connection without a word once this many bytes arrived
};

// What the service saw of one session.
struct SpeechSession
{
    QString id;
    QUrl url;       // the URL the client connected to
    QString key;    // the subscription key of the start message
    QString mode;   // "recognition" or "transcription"
    QString language;
    QStringList languages;
    QMap<QString, QString> properties; // by decimal id
    int samplesPerSecond = 0;
    int bitsPerSample = 0;
    int channels = 0;
    qint64 bytes = 0;       // audio received
    int audioMessages = 0;  // the binary messages that carried it
    qint64 bytesAtStop = -1; // audio received when the stop message came
    bool endOfStream = false;
    int stopMessages = 0;
    QStringList sent;       // the types of the messages sent, in order
    QStringList received;   // the types of the client's text messages, in order
    bool closed = false;    // the connection is gone
    bool closedByClient = false; // the client closed it with a close handshake, not just dropped it
    int openBefore = 0;     // connections of earlier sessions still open when this one started
};
