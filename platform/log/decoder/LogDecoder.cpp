/*
 * Turns the bytes of a log file back into text: each block is opened with the private key, its
 * payload inflated with zlib, and the result appended in file order. Where a block fails, decode
 * looks for the next magic and goes on from there.
 */
#include "platform/log/decoder/LogDecoder.h"

#include "platform/log/LogCipher.h"

#include <QFile>

#include <zlib.h>

namespace xlog {

namespace {

constexpr qint64 kMaxText = 256 * 1024 * 1024;

// Appends to out only after the stream has ended and used up all its input, so a failed block
// leaves no partial text behind.
bool inflateInto(const QByteArray &packed, QByteArray *out)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    zs.avail_in = static_cast<uInt>(packed.size());
    QByteArray text;
    char chunk[16384];
    int rc = Z_OK;
    // A stream that has not ended once the text reaches kMaxText leaves the loop with Z_OK and is
    // refused below.
    while (rc == Z_OK && text.size() < kMaxText) {
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        text.append(chunk, int(sizeof chunk - zs.avail_out));
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || zs.avail_in != 0)
        return false;
    *out += text;
    return true;
}

} // namespace

// A malformed key leaves m_key empty; no block opens then, and decode reports any non-empty data
// as one damaged stretch.
LogDecoder::LogDecoder(const QByteArray &privateKeyHex) : m_key(LogCipher::privateKeyFromHex(privateKeyHex)) {}

bool LogDecoder::isValid() const
{
    return !m_key.isEmpty();
}

LogDecoder::Result LogDecoder::decode(const QByteArray &data) const
{
    Result result;
    qint64 pos = 0;
    bool inDamage = false;
    while (pos < data.size()) {
        QByteArray payload;
        qint64 blockSize = 0;
        const auto opened = LogCipher::open(m_key, data.constData() + pos, data.size() - pos, &payload, &blockSize);
        if (opened == LogCipher::OpenResult::Ok && inflateInto(payload, &result.text)) {
            ++result.blocks;
            pos += blockSize;
            inDamage = false;
            continue;
        }
        // Failures in a row count once: a good block, two bad ones and a good one give blocks 2,
        // damaged 1.
        if (!inDamage)
            ++result.damaged;
        inDamage = true;
        // Starting at pos + 1 skips a magic at pos itself, which would be found again without end.
        const int next = data.indexOf(LogCipher::magic(), int(pos) + 1);
        if (next < 0)
            break;
        pos = next;
    }
    return result;
}

LogDecoder::Result LogDecoder::decodeFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Result unreadable;
        unreadable.damaged = 1;
        return unreadable;
    }
    return decode(file.readAll());
}

} // namespace xlog
