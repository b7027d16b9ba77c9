#pragma once

#include "ai/stream/StreamTaskEntity.h"

#include <QByteArray>

#include <functional>

// Reads one reply of an AI stream as it arrives: keeps its bytes, reads every complete event
// (ended by "\n\n") decoded as UTF-8, and after an end event reads nothing more. Each read
// scans only the bytes not scanned before, so many small reads cost what one large one does.
// A value owned by the stream it reads; one thread at a time.
class AiStreamReader
{
public:
    using Parser = AiStreamPiece (*)(const QString &event);
    // Called after each event has been taken into entity(); false stops the reading.
    using PieceHandler = std::function<bool(const AiStreamPiece &piece)>;

    explicit AiStreamReader(Parser parser);

    // Adds the bytes of one read and reads the events now complete, in order. Returns the
    // number of events read; 0 as well once an end event was read.
    int read(const QByteArray &bytes, const PieceHandler &each);
    // Reads what follows the last complete event as a last event, when it is not blank.
    int finish(const PieceHandler &each);

    const StreamTaskEntity &entity() const { return m_entity; }
    // Bytes kept that are not yet part of a complete event.
    int pending() const { return m_buffer.size() - m_start; }

private:
    // Takes one event; false when the reading ends here.
    bool take(const QByteArray &event, const PieceHandler &each);

    Parser m_parser;
    StreamTaskEntity m_entity;
    QByteArray m_buffer;
    int m_start = 0;   // where the next event begins
    int m_scanned = 0; // no separator begins before this offset (from m_start on)
};
