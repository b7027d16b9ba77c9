#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The conformance vectors: 16 kHz PCM (640 bytes a frame) and 16 kbit/s bit streams (40 bytes
// a frame, words least significant byte first, as the encoder writes them).
class CodecVectors
{
public:
    static constexpr int kFrameBytes = 40;
    static constexpr int kPcmBytes = 640;

    // "<name>.bit", "<name>.input.pcm", "<name>.expected.pcm"; empty when missing.
    static QByteArray bits(const QString &name);
    static QByteArray input(const QString &name);
    static QByteArray expected(const QString &name);

    // Every vector, and those made from an input signal (the others are edited streams).
    static QStringList names();
    static QStringList encodedNames();

    // Exchanges the two bytes of every 16-bit word (encoder order <-> decoder order).
    static QByteArray swapWords(QByteArray bytes);
    // Frame index of a bit stream, in decoder order.
    static QByteArray decoderFrame(const QByteArray &stream, int index);
    static QByteArray pcmFrame(const QByteArray &pcm, int index);

private:
    static QByteArray read(const QString &fileName);
};
