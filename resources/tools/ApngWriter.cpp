/*
 * Builds an animated PNG by having Qt encode every frame as an ordinary PNG, then rewrapping the
 * compressed data in animation chunks. The loop in encode drives it: apngWriterSplit takes a
 * stream apart into header and image data, and apngWriterChunk frames whatever goes out. The first
 * header serves the whole animation, so later frames must match it. Any failure returns an empty
 * array and drops the output built so far.
 */
#include "ApngWriter.h"

#include <QBuffer>
#include <QtEndian>

namespace {

const QByteArray kApngWriterSignature("\x89PNG\r\n\x1a\n", 8);

QByteArray apngWriterBe32(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

QByteArray apngWriterBe16(quint16 value)
{
    QByteArray out(2, '\0');
    qToBigEndian(value, out.data());
    return out;
}

quint32 apngWriterCrc(const QByteArray &bytes)
{
    // Built once, on the first call. The polynomial is in its bit-reversed form, which is why both
    // the table and the loop below shift right.
    static const QVector<quint32> table = [] {
        QVector<quint32> t(256);
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[int(n)] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[int((crc ^ quint8(byte)) & 0xFF)] ^ (crc >> 8);
    return ~crc;
}

// One chunk: length, type, data and the CRC of type and data.
QByteArray apngWriterChunk(const QByteArray &type, const QByteArray &data)
{
    const QByteArray typed = type + data;
    return apngWriterBe32(quint32(data.size())) + typed + apngWriterBe32(apngWriterCrc(typed));
}

// IHDR's data and the image data of a PNG stream written by Qt; false when it is not one.
bool apngWriterSplit(const QByteArray &png, QByteArray &header, QByteArray &data)
{
    if (!png.startsWith(kApngWriterSignature))
        return false;
    int pos = kApngWriterSignature.size();
    // 12 is the size of a chunk without data: 4 bytes each of length, type and CRC.
    while (pos + 12 <= png.size()) {
        // Held in 64 bits so that a huge length fails the test below instead of turning negative.
        const qint64 length = qFromBigEndian<quint32>(png.constData() + pos);
        if (length > png.size() - pos - 12)
            return false;
        // Image data may be spread over several IDAT chunks and is joined in order; chunk types
        // not named here are skipped.
        const QByteArray type = png.mid(pos + 4, 4);
        if (type == "IHDR")
            header = png.mid(pos + 8, int(length));
        else if (type == "IDAT")
            data += png.mid(pos + 8, int(length));
        else if (type == "PLTE" || type == "tRNS")
            return false; // frames are written as true colour with alpha
        pos += 12 + int(length);
    }
    return header.size() == 13 && !data.isEmpty();
}

} // namespace

QByteArray ApngWriter::encode(const QVector<QImage> &frames, int delayMs)
{
    // The delay is written as a 16-bit numerator over 1000, hence the upper limit.
    if (frames.isEmpty() || delayMs < 0 || delayMs > 0xFFFF)
        return QByteArray();
    const QSize size = frames.first().size();
    QByteArray out = kApngWriterSignature;
    QByteArray firstHeader;
    // One counter numbers fcTL and fdAT chunks together: frame 0 takes 0, frame 1 takes 1 and 2,
    // frame 2 takes 3 and 4.
    quint32 sequence = 0;
    for (int i = 0; i < frames.size(); ++i) {
        if (frames.at(i).size() != size)
            return QByteArray();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!frames.at(i).convertToFormat(QImage::Format_ARGB32).save(&buffer, "png"))
            return QByteArray();
        QByteArray header, data;
        if (!apngWriterSplit(buffer.data(), header, data))
            return QByteArray();
        if (i == 0) {
            firstHeader = header;
            out += apngWriterChunk("IHDR", header);
            out += apngWriterChunk("acTL", apngWriterBe32(quint32(frames.size())) + apngWriterBe32(0));
        } else if (header != firstHeader) {
            return QByteArray(); // one bit depth and colour type for every frame
        }
        const QByteArray control = apngWriterBe32(sequence++) + apngWriterBe32(quint32(size.width()))
                                   + apngWriterBe32(quint32(size.height())) + apngWriterBe32(0) + apngWriterBe32(0)
                                   + apngWriterBe16(quint16(delayMs)) + apngWriterBe16(1000)
                                   + QByteArray(2, '\0'); // dispose none, blend source
        out += apngWriterChunk("fcTL", control);
        out += i == 0 ? apngWriterChunk("IDAT", data) : apngWriterChunk("fdAT", apngWriterBe32(sequence++) + data);
    }
    return out + apngWriterChunk("IEND", QByteArray());
}
