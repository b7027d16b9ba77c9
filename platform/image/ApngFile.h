#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRect>
#include <QSize>

// The structure of an animated PNG, read from its bytes without decoding any pixels: the
// canvas, the play count and, per frame, its region, delay, dispose and blend operations and
// where its image data lies. Every chunk length, CRC, sequence number and frame region is
// checked against the data and the canvas; a file that fails any check has no frames.
// A PNG without animation control reads as one frame. A value; any thread.
class ApngFile
{
public:
    enum class Dispose { None = 0, Background = 1, Previous = 2 };
    enum class Blend { Source = 0, Over = 1 };

    struct Frame
    {
        QRect region;    // on the canvas
        int delayMs = 0; // how long the frame stays
        Dispose dispose = Dispose::None;
        Blend blend = Blend::Source;
        QList<QPair<int, int>> data; // offset and length of each piece of compressed data
    };

    // Larger files and canvases are refused.
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;
    static constexpr int MaxCanvasSide = 8192;

    // The PNG file signature.
    static const QByteArray Signature;

    // False, leaving the file without frames, when bytes are no well-formed PNG or APNG.
    bool parse(const QByteArray &bytes);

    bool isValid() const { return !m_frames.isEmpty(); }
    QSize canvasSize() const { return m_canvas; }
    // The times the animation plays; 0 for ever.
    int plays() const { return m_plays; }
    int frameCount() const { return m_frames.size(); }
    const Frame &frame(int index) const { return m_frames.at(index); }

    // A plain PNG stream of one frame's image (its own size), for Qt's PNG reader; empty
    // for an index out of range.
    QByteArray framePng(int index) const;

    // The CRC-32 of PNG chunks over bytes.
    static quint32 crc32(const char *bytes, int length, quint32 crc = 0);
    // One chunk: length, type, data and CRC.
    static QByteArray chunk(const QByteArray &type, const QByteArray &data);

private:
    bool fail();

    QByteArray m_bytes;
    QByteArray m_header; // IHDR's data, with the canvas size
    QByteArray m_extra;  // the whole chunks between IHDR and the image data that each frame needs (PLTE, tRNS, ...)
    QSize m_canvas;
    int m_plays = 0;
    QList<Frame> m_frames;
};
