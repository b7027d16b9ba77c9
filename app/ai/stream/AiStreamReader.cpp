/*
 * Cuts a byte stream into events at blank lines and gathers their text. read() appends new bytes
 * and hands each complete event to take(), which parses it, updates the entity and calls the
 * handler; finish() does the same for an unterminated rest. Cutting comes before decoding, so a
 * character split across two reads is whole again when decoded.
 */
#include "ai/stream/AiStreamReader.h"

namespace {

const char kSeparator[] = "\n\n";
constexpr int kSeparatorSize = 2;

} // namespace

AiStreamReader::AiStreamReader(Parser parser) : m_parser(parser) {}

int AiStreamReader::read(const QByteArray &bytes, const PieceHandler &each)
{
    if (m_entity.isEnd)
        return 0;
    m_buffer.append(bytes);
    int pieces = 0;
    for (;;) {
        const int separator = m_buffer.indexOf(kSeparator, m_scanned);
        if (separator < 0) {
            // The last byte may be the first half of a separator.
            m_scanned = qMax(m_start, m_buffer.size() - 1);
            break;
        }
        const QByteArray event = m_buffer.mid(m_start, separator - m_start);
        m_start = separator + kSeparatorSize;
        m_scanned = m_start;
        if (event.trimmed().isEmpty())
            continue;
        ++pieces;
        // When the handler stops the reading, later events stay buffered unless an end event was
        // read.
        if (!take(event, each))
            break;
    }
    if (m_entity.isEnd) {
        m_buffer.clear();
        m_start = m_scanned = 0;
    } else if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        // Dropped only once half the buffer is read, so each byte moves a bounded number of times.
        m_buffer.remove(0, m_start);
        m_scanned -= m_start;
        m_start = 0;
    }
    return pieces;
}

int AiStreamReader::finish(const PieceHandler &each)
{
    if (m_entity.isEnd)
        return 0;
    const QByteArray rest = m_buffer.mid(m_start);
    m_buffer.clear();
    m_start = m_scanned = 0;
    if (rest.trimmed().isEmpty())
        return 0;
    take(rest, each);
    return 1;
}

bool AiStreamReader::take(const QByteArray &event, const PieceHandler &each)
{
    const AiStreamPiece piece = m_parser(QString::fromUtf8(event).trimmed());
    // Each event overwrites the code, so the last one read decides.
    m_entity.err = piece.code;
    if (piece.isEnd)
        m_entity.isEnd = true;
    else if (piece.isText)
        m_entity.info += piece.text;
    const bool goOn = each(piece);
    return goOn && !m_entity.isEnd;
}
