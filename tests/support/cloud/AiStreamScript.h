#pragma once

#include "support/cloud/CloudReply.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A scripted reply of the cloud AI's summary and to-do streams: events of "data:", the
// envelope's JSON text as a quoted JSON string, and "\n\n", cut into the pieces the client
// is to read. The expected outcome is worked out from the script's own events.
struct AiStreamScript
{
    struct Event
    {
        QString code; // error_code
        QString text; // result.text; only text events ("000000") carry one
        QString desc;
    };

    static const QString TextCode; // "000000"
    static const QString EndCode;  // "010603"

    QList<Event> events;
    QList<QByteArray> chunks; // the wire bytes of the events, cut into pieces
    CloudReply::StreamEnd end = CloudReply::StreamEnd::Complete;

    // One event as it goes over the wire.
    static QByteArray encode(const Event &event);
    static Event text(const QString &text);
    static Event endEvent();
    static Event failure(const QString &code, const QString &desc);

    // The whole body of the events, in order.
    QByteArray body() const;
    // The concatenated text of the text events before the first end event.
    QString expectedText() const;
    // The texts the client has after each event it reads, up to (not including) an end event.
    QStringList expectedInfos() const;
    // "0" when an end event comes, else the last event's code (empty without events).
    QString expectedCompletion() const;

    // The reply, each piece after a pause of pauseMs.
    CloudReply reply(int pauseMs = 30) const;

    // The events in one piece each.
    static AiStreamScript oneEventPerRead(const QList<Event> &events);
    // Events cut inside "data:", inside the quoted JSON, between the two line feeds that end
    // an event and inside a multibyte UTF-8 character; several events in one piece.
    static AiStreamScript cutEverywhere();
    // An end event in the middle of a piece, followed by more events in that piece and after it.
    static AiStreamScript endThenMore();
    // Text, then a failure code, then the end of the body without an end event.
    static AiStreamScript failureThenEndOfBody();
    // Text events only, then the end of the body.
    static AiStreamScript noEndEvent();
    // Text, then the connection dropped inside an event.
    static AiStreamScript abruptClose();
    // Text, then nothing more until released.
    static AiStreamScript stall();
    // An end event first.
    static AiStreamScript endFirst();

    // The bytes cut at the given offsets, in increasing order.
    static QList<QByteArray> cutAt(const QByteArray &bytes, QList<int> offsets);
};
