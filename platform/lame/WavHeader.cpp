/*
 * Writes and reads WAV headers, with numbers put together byte by byte so that the host's byte
 * order plays no part. Reading walks the chunks until it meets the samples and skips those it does
 * not know. The format must have been seen by then, since the samples cannot be understood without
 * it.
 */
#include "platform/lame/WavHeader.h"

#include <QIODevice>

namespace {

void put16(QByteArray &out, quint32 v)
{
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// Lowest byte first: 44 AC 00 00 (hex) gives 68 + 172 * 256 = 44100. The unsigned cast keeps bytes
// above 0x7F from being sign-extended.
quint32 get(const QByteArray &in, int offset, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= quint32(static_cast<unsigned char>(in.at(offset + i))) << (8 * i);
    return v;
}

} // namespace

QByteArray WavHeader::make(int channels, int sampleRate, int bitsPerSample, quint32 dataSize)
{
    // Bytes per sample frame: 4 for 16-bit stereo, which at 44100 Hz makes 176400 bytes per
    // second.
    const quint32 blockAlign = quint32(channels * bitsPerSample / 8);
    QByteArray h;
    h += "RIFF";
    // The size leaves out the first 8 bytes, so the 44-byte header adds 36.
    put32(h, 36 + dataSize);
    h += "WAVEfmt ";
    put32(h, 16);
    put16(h, 1);
    put16(h, quint32(channels));
    put32(h, quint32(sampleRate));
    put32(h, quint32(sampleRate) * blockAlign);
    put16(h, blockAlign);
    put16(h, quint32(bitsPerSample));
    h += "data";
    put32(h, dataSize);
    return h;
}

bool WavHeader::read(QIODevice &file, WavHeader *header)
{
    const QByteArray riff = file.read(12);
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return false;
    bool haveFormat = false;
    for (;;) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() != 8)
            return false;
        const QByteArray id = chunk.left(4);
        const quint32 size = get(chunk, 4, 4);
        if (id == "fmt ") {
            // The fields read below need 16 bytes; the upper limit keeps a damaged size from
            // causing a huge read.
            if (size < 16 || size > 1024)
                return false;
            const QByteArray fmt = file.read(size);
            if (fmt.size() != int(size))
                return false;
            header->format = int(get(fmt, 0, 2));
            header->channels = int(get(fmt, 2, 2));
            header->sampleRate = int(get(fmt, 4, 4));
            header->bitsPerSample = int(get(fmt, 14, 2));
            haveFormat = header->format == 1 || header->format == 0xFFFE;
            if (!haveFormat)
                return false;
        } else if (id == "data") {
            if (!haveFormat || header->channels < 1 || header->sampleRate < 1 || header->bitsPerSample < 8)
                return false;
            header->dataOffset = file.pos();
            const qint64 rest = file.size() - header->dataOffset;
            header->dataSize = (size == 0 || size == 0xFFFFFFFFu || qint64(size) > rest) ? rest : qint64(size);
            return true;
        } else if (!file.seek(file.pos() + size + (size & 1))) {
            return false;
        }
        // Chunks are padded to an even length. This one was read, not skipped by seeking, so its
        // pad byte is passed here: size 17 takes up 18 bytes.
        if (id == "fmt " && (size & 1) && !file.seek(file.pos() + 1))
            return false;
    }
}
