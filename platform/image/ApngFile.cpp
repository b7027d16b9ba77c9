/*
 * Walks the chunks of a PNG once and notes where the compressed data of its frames lies, as offset
 * and length pairs into the kept file bytes. The parser collects frames in a local list and
 * publishes it as its last step, so an error midway leaves no frames behind. From the noted
 * pieces, the saved header and the shared colour chunks, a single frame can later be rebuilt as a
 * PNG of its own. Parsing therefore has to succeed before frames are asked for.
 */
#include "platform/image/ApngFile.h"

#include <QtEndian>

#include <array>

namespace {

constexpr qint64 kApngMaxFrames = 100000;

// The caller must have made sure that four bytes exist at this offset; nothing is checked here.
quint32 apngBe32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

quint16 apngBe16(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

QByteArray apngBigEndian(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

// One entry per byte value for the reflected CRC-32 polynomial. The table is built on first use,
// and C++ makes the initialisation of a local static thread-safe.
const std::array<quint32, 256> &apngCrcTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// A frame being read: its control and whether its data comes from IDAT.
struct ApngPendingFrame
{
    ApngFile::Frame frame;
    bool fromIdat = false;
};

} // namespace

const QByteArray ApngFile::Signature = QByteArray("\x89PNG\r\n\x1a\n", 8);

// The inversion on entry and exit cancels out between calls, so the result for one block can be
// passed as crc to go on with the next block.
quint32 ApngFile::crc32(const char *bytes, int length, quint32 crc)
{
    const auto &table = apngCrcTable();
    crc = ~crc;
    for (int i = 0; i < length; ++i)
        crc = table[(crc ^ quint8(bytes[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The length field counts the data alone, while the CRC covers type and data.
QByteArray ApngFile::chunk(const QByteArray &type, const QByteArray &data)
{
    const QByteArray typed = type + data;
    return apngBigEndian(quint32(data.size())) + typed + apngBigEndian(crc32(typed.constData(), typed.size()));
}

// Clears all that parse may have filled and returns false, so an error path there is a single
// return. parse also calls it first, to drop an earlier file.
bool ApngFile::fail()
{
    m_bytes.clear();
    m_header.clear();
    m_extra.clear();
    m_canvas = QSize();
    m_plays = 0;
    m_frames.clear();
    return false;
}

bool ApngFile::parse(const QByteArray &bytes)
{
    fail();
    if (bytes.size() > MaxFileBytes || !bytes.startsWith(Signature))
        return false;
    m_bytes = bytes;

    const qint64 size = bytes.size();
    qint64 pos = Signature.size();
    bool seenHeader = false, seenData = false, dataClosed = false, seenEnd = false, animated = false;
    quint32 declaredFrames = 0, nextSequence = 0;
    QList<QPair<int, int>> defaultData;
    ApngPendingFrame current;
    bool haveCurrent = false;
    QList<Frame> frames;

    // Moves the frame being read into the list. With no frame pending it succeeds; a frame that
    // got no data makes it fail.
    auto finishCurrent = [&]() {
        if (!haveCurrent)
            return true;
        if (current.frame.data.isEmpty())
            return false;
        frames.append(current.frame);
        haveCurrent = false;
        return true;
    };

    while (pos < size) {
        // The smallest chunk takes 12 bytes: length, type and CRC around no data.
        if (size - pos < 12)
            return fail();
        const quint32 length = apngBe32(bytes, int(pos));
        // Once this passes, data and CRC lie inside bytes, and the reads below need no check of
        // their own beyond the chunk's length. With 20 bytes left, for example, the data may take
        // 8.
        if (length > 0x7FFFFFFFu || qint64(length) > size - pos - 12)
            return fail();
        const int dataAt = int(pos) + 8;
        const int len = int(length);
        // The sum starts at the type, just after the length field, hence the 4 extra bytes.
        if (crc32(bytes.constData() + pos + 4, len + 4) != apngBe32(bytes, dataAt + len))
            return fail();
        const QByteArray type = bytes.mid(int(pos) + 4, 4);
        const qint64 next = pos + 12 + length;

        // IDAT chunks must follow one another: another type after the first one ends the run, and
        // a later IDAT is refused.
        if (seenData && type != "IDAT")
            dataClosed = true;

        if (!seenHeader) {
            if (type != "IHDR" || len != 13)
                return fail();
            const quint32 width = apngBe32(bytes, dataAt);
            const quint32 height = apngBe32(bytes, dataAt + 4);
            if (width == 0 || height == 0 || width > MaxCanvasSide || height > MaxCanvasSide)
                return fail();
            m_canvas = QSize(int(width), int(height));
            m_header = bytes.mid(dataAt, len);
            seenHeader = true;
        } else if (type == "IHDR") {
            return fail();
        } else if (type == "acTL") {
            if (animated || seenData || len != 8)
                return fail();
            declaredFrames = apngBe32(bytes, dataAt);
            const quint32 plays = apngBe32(bytes, dataAt + 4);
            if (declaredFrames == 0 || declaredFrames > kApngMaxFrames || plays > 0x7FFFFFFFu)
                return fail();
            m_plays = int(plays);
            animated = true;
        } else if (type == "fcTL") {
            // fcTL and fdAT share one sequence counter, so both branches advance it. finishCurrent
            // stores the frame before this one, as a new control chunk is what ends it.
            if (!animated || len != 26 || apngBe32(bytes, dataAt) != nextSequence++ || !finishCurrent())
                return fail();
            const qint64 w = apngBe32(bytes, dataAt + 4);
            const qint64 h = apngBe32(bytes, dataAt + 8);
            const qint64 x = apngBe32(bytes, dataAt + 12);
            const qint64 y = apngBe32(bytes, dataAt + 16);
            const int delayNum = apngBe16(bytes, dataAt + 20);
            const int delayDen = apngBe16(bytes, dataAt + 22);
            const int dispose = quint8(bytes.at(dataAt + 24));
            const int blend = quint8(bytes.at(dataAt + 25));
            // The values are held in 64 bits, so x + w and y + h cannot wrap around and slip past
            // the canvas check.
            if (w == 0 || h == 0 || x + w > m_canvas.width() || y + h > m_canvas.height() || dispose > 2 || blend > 1)
                return fail();
            // The list is still empty at the first control chunk, whose frame must cover the whole
            // canvas.
            if (frames.isEmpty() && (x != 0 || y != 0 || w != m_canvas.width() || h != m_canvas.height()))
                return fail();
            if (qint64(frames.size()) >= qint64(declaredFrames))
                return fail();
            current = ApngPendingFrame();
            current.frame.region = QRect(int(x), int(y), int(w), int(h));
            // A denominator of 0 counts as 100, so 5/0 gives 50 ms. Adding half the denominator
            // rounds to the nearest millisecond: 2/3 gives (2000 + 1) / 3 = 667.
            const int den = delayDen == 0 ? 100 : delayDen;
            current.frame.delayMs = int((qint64(delayNum) * 1000 + den / 2) / den);
            current.frame.dispose = Dispose(dispose);
            current.frame.blend = Blend(blend);
            // A control chunk ahead of the first IDAT makes the default image the first frame. One
            // after it takes its data from fdAT, and the default image stays out of the animation.
            current.fromIdat = !seenData;
            haveCurrent = true;
        } else if (type == "IDAT") {
            if (dataClosed)
                return fail();
            seenData = true;
            if (haveCurrent && current.fromIdat)
                current.frame.data.append({dataAt, len});
            else
                defaultData.append({dataAt, len});
        } else if (type == "fdAT") {
            if (!animated || !seenData || len < 4 || apngBe32(bytes, dataAt) != nextSequence++)
                return fail();
            if (!haveCurrent || current.fromIdat)
                return fail();
            // The first four bytes are the sequence number; without them the piece is plain
            // compressed data, just like that of IDAT.
            current.frame.data.append({dataAt + 4, len - 4});
        } else if (type == "IEND") {
            seenEnd = true;
            break;
        } else if (!seenData) {
            // PLTE, tRNS and the colour chunks: every frame's stream needs them.
            m_extra += bytes.mid(int(pos), int(next - pos));
        }
        pos = next;
    }

    // No control chunk follows the last frame, so it is stored here.
    if (!seenEnd || !seenData || !finishCurrent())
        return fail();
    if (animated) {
        if (frames.size() != int(declaredFrames))
            return fail();
    } else {
        Frame only;
        only.region = QRect(QPoint(0, 0), m_canvas);
        only.data = defaultData;
        frames.append(only);
    }
    m_frames = frames;
    return true;
}

QByteArray ApngFile::framePng(int index) const
{
    if (index < 0 || index >= m_frames.size())
        return QByteArray();
    const Frame &f = m_frames.at(index);
    // Width and height are the first eight bytes of the header and are replaced by the frame's
    // own; bit depth, colour type and the rest stay. chunk works out the new CRC.
    QByteArray header = m_header;
    qToBigEndian(quint32(f.region.width()), header.data());
    qToBigEndian(quint32(f.region.height()), header.data() + 4);
    QByteArray png = Signature + chunk("IHDR", header) + m_extra;
    for (const auto &piece : f.data)
        png += chunk("IDAT", m_bytes.mid(piece.first, piece.second));
    png += chunk("IEND", QByteArray());
    return png;
}
