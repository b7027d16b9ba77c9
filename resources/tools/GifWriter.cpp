/*
 * Writes an animated GIF in two passes over the frames. The first collects the opaque colours into
 * one palette shared by all frames, or falls back to a fixed colour cube when they do not fit. The
 * second turns each frame into palette indices, which gifCompress codes with LZW and GifBitSink
 * packs into bits and sub-blocks. The palette must be complete before the header goes out, since
 * the colour table precedes every frame.
 */
#include "GifWriter.h"

#include <QHash>

#include <algorithm>

namespace {

constexpr int kGifMinCodeSize = 8;
// The codes below this one stand for the palette indices themselves; clear is 256, end is 257 and
// new table entries start at 258.
constexpr int kGifClearCode = 1 << kGifMinCodeSize;
constexpr int kGifEndCode = kGifClearCode + 1;
constexpr int kGifMaxCodes = 4096;
constexpr int kGifTransparent = 0;

// GIF stores its 16-bit numbers low byte first.
void putWord(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// Bits packed least significant first, written in sub-blocks of at most 255 bytes.
class GifBitSink
{
public:
    explicit GifBitSink(QByteArray &out) : m_out(out) {}

    void put(int code, int width)
    {
        // At most 7 bits are left over from the previous call, so with codes of up to 12 bits no
        // more than 19 of the 32 are in use.
        m_bits |= quint32(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            byte(char(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }

    // Must be called once after the last code: it pads the last partial byte with zero bits,
    // writes the unfinished sub-block and adds the zero-length block that ends the image data.
    void finish()
    {
        if (m_count > 0)
            byte(char(m_bits & 0xFF));
        flushBlock();
        m_out.append('\0');
    }

private:
    void byte(char b)
    {
        m_block.append(b);
        if (m_block.size() == 255)
            flushBlock();
    }

    void flushBlock()
    {
        // An empty block would be written as length 0, which a decoder takes as the end of the
        // data.
        if (m_block.isEmpty())
            return;
        m_out.append(char(m_block.size()));
        m_out.append(m_block);
        m_block.clear();
    }

    QByteArray &m_out;
    QByteArray m_block;
    quint32 m_bits = 0;
    int m_count = 0;
};

// Variable-width LZW as GIF decoders expect: a clear code first, and again when the table is full.
void gifCompress(const QByteArray &indices, QByteArray &out)
{
    out.append(char(kGifMinCodeSize));
    GifBitSink sink(out);
    // Maps a known sequence plus one more index to its code. The sequence is itself a code, so a
    // pair is enough as key.
    QHash<quint32, int> table;
    int next = kGifEndCode + 1;
    int width = kGifMinCodeSize + 1;
    sink.put(kGifClearCode, width);
    // The code of the longest match so far; -1 until the first index is read.
    int prefix = -1;
    for (char c : indices) {
        const int k = quint8(c);
        if (prefix < 0) {
            prefix = k;
            continue;
        }
        // The index fills the low 8 bits and the prefix sits above them, so two different pairs
        // never share a key.
        const quint32 key = (quint32(prefix) << 8) | quint32(k);
        const auto found = table.constFind(key);
        if (found != table.constEnd()) {
            prefix = found.value();
            continue;
        }
        sink.put(prefix, width);
        if (next < kGifMaxCodes) {
            table.insert(key, next);
            // The decoder widens one code later than it adds the entry.
            if (next == (1 << width) && width < 12)
                ++width;
            ++next;
        } else {
            // All 4096 codes are taken. The clear code still goes out at the old width, and only
            // then do table and width start afresh.
            sink.put(kGifClearCode, width);
            table.clear();
            next = kGifEndCode + 1;
            width = kGifMinCodeSize + 1;
        }
        // The index that broke the match has not been written yet, so it begins the next one.
        prefix = k;
    }
    if (prefix >= 0)
        sink.put(prefix, width);
    sink.put(kGifEndCode, width);
    sink.finish();
}

QRgb gifCubeColour(QRgb c)
{
    // Rounds a channel to the nearest of 0, 51, 102, 153, 204 and 255. The integer division must
    // come before the multiplication: 127 gives 762 / 255 = 2, so 102, and 128 gives 767 / 255 =
    // 3, so 153.
    const auto step = [](int v) { return (v * 5 + 127) / 255 * 51; };
    return qRgb(step(qRed(c)), step(qGreen(c)), step(qBlue(c)));
}

} // namespace

QByteArray GifWriter::encode(const QVector<QImage> &frames, int delayMs)
{
    if (frames.isEmpty() || frames.first().isNull())
        return {};
    const QSize size = frames.first().size();
    QVector<QImage> images;
    for (const QImage &frame : frames) {
        if (frame.size() != size)
            return {};
        images.append(frame.convertToFormat(QImage::Format_ARGB32));
    }

    // Index 0 is the transparent colour; the rest is the exact set of opaque colours when it fits.
    QHash<QRgb, int> index;
    QVector<QRgb> palette{0};
    bool cube = false;
    for (const QImage &image : images) {
        for (int y = 0; y < size.height() && !cube; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                if (qAlpha(line[x]) < 128)
                    continue;
                const QRgb c = line[x] | 0xFF000000u;
                if (index.contains(c))
                    continue;
                // Full with the transparent entry and 255 colours, and c would be one more.
                // Setting cube also ends the row loops of this and all later images.
                if (palette.size() == 256) {
                    cube = true;
                    break;
                }
                index.insert(c, palette.size());
                palette.append(c);
            }
        }
    }
    if (cube) {
        index.clear();
        palette = {0};
        // Fills 216 entries after the transparent one, using the same steps of 51 that
        // gifCubeColour rounds to, so its every result is found in index.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) {
                    index.insert(qRgb(r * 51, g * 51, b * 51), palette.size());
                    palette.append(qRgb(r * 51, g * 51, b * 51));
                }
    }

    QByteArray out("GIF89a");
    putWord(out, size.width());
    putWord(out, size.height());
    out.append(char(0xF7)); // global colour table of 256 entries
    out.append('\0');
    out.append('\0');
    // The table size is fixed by the flag byte above, so unused entries are filled with black.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < palette.size() ? palette.at(i) : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Loop for ever.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    putWord(out, 0);
    out.append('\0');

    // GIF counts delays in hundredths of a second. The value is rounded, 84 ms to 8 and 85 ms to
    // 9, and kept at 1 or more.
    const int delay = std::max(1, (delayMs + 5) / 10);
    for (const QImage &image : images) {
        out.append("\x21\xF9\x04", 3);
        out.append(char(0x09)); // restore to background, transparent colour given
        putWord(out, delay);
        out.append(char(kGifTransparent));
        out.append('\0');

        out.append(',');
        putWord(out, 0);
        putWord(out, 0);
        putWord(out, size.width());
        putWord(out, size.height());
        out.append('\0');

        QByteArray indices;
        indices.reserve(size.width() * size.height());
        for (int y = 0; y < size.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                // Must be the same threshold as in the palette pass; a pixel counted as opaque
                // only here could have a colour missing from index.
                if (qAlpha(line[x]) < 128) {
                    indices.append(char(kGifTransparent));
                    continue;
                }
                const QRgb c = cube ? gifCubeColour(line[x]) : (line[x] | 0xFF000000u);
                indices.append(char(index.value(c | 0xFF000000u)));
            }
        }
        gifCompress(indices, out);
    }
    out.append(';');
    return out;
}
