/*
 * Converts between 16-bit PCM and MP3 in a streaming way, with small buffers instead of whole
 * files in memory. Raw and WAV input are both reduced to a PcmSource, which one encoding loop
 * feeds to LAME; decoding feeds MP3 bytes to libmpg123 and writes what comes out behind a WAV
 * header. Both directions write their start again at the end, when the tag or the data size is
 * known. The target survives only if finish succeeds, so an early return is enough to give up.
 */
#include "platform/lame/Vorx_lame.h"

#include "platform/lame/WavHeader.h"

#include <QFile>

#include <lame/lame.h>
#include <mpg123.h>

#include <cstring>
#include <memory>
#include <vector>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "samples are read and written in host order");

namespace {

// Samples per channel in one encoder call; at 16000 Hz these are 512 ms of audio.
constexpr int kSamplesPerRead = 8192;

struct LameClose { void operator()(lame_global_flags *g) const { lame_close(g); } };
struct Mpg123Delete { void operator()(mpg123_handle *h) const { mpg123_delete(h); } };

// The output file that is removed again unless the conversion completes.
class Output
{
public:
    explicit Output(const QString &path) : m_file(path) {}
    ~Output()
    {
        if (!m_done) {
            m_file.close();
            m_file.remove();
        }
    }
    bool open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate); }
    bool write(const void *data, qint64 size)
    {
        // A short write counts as a failure. Size 0 is fine, since the encoder may keep samples
        // back and return no bytes.
        return size == 0 || m_file.write(static_cast<const char *>(data), size) == size;
    }
    // Moves the write position, so it has to come after all appending.
    bool writeAt(qint64 pos, const QByteArray &bytes) { return m_file.seek(pos) && write(bytes.constData(), bytes.size()); }
    qint64 size() const { return m_file.size(); }
    // Flushing brings out errors of buffered writes before success is recorded; without that
    // success the destructor removes the file.
    bool finish()
    {
        m_done = m_file.flush() && m_file.error() == QFileDevice::NoError;
        m_file.close();
        return m_done;
    }

private:
    QFile m_file;
    bool m_done = false;
};

} // namespace

// Interleaved 16-bit samples from a file region.
struct Vorx_lame::PcmSource
{
    QFile file;
    // Bytes still to be encoded, counted down by encode.
    qint64 remaining = 0;
    int channels = 0;
    int sampleRate = 0;
};

Vorx_lame::Vorx_lame(int channels, int sampleRate, int bitsPerSample, int quality)
    : m_channels(channels), m_sampleRate(sampleRate), m_bitsPerSample(bitsPerSample), m_quality(quality)
{
}

bool Vorx_lame::EncodePCM2MP3(const QString &pcmPath, const QString &mp3Path)
{
    PcmSource source;
    source.file.setFileName(pcmPath);
    if (m_bitsPerSample != 16 || !source.file.open(QIODevice::ReadOnly))
        return false;
    source.remaining = source.file.size();
    source.channels = m_channels;
    source.sampleRate = m_sampleRate;
    return encode(source, mp3Path);
}

bool Vorx_lame::EncodeWAV2MP3(const QString &wavPath, const QString &mp3Path)
{
    PcmSource source;
    source.file.setFileName(wavPath);
    WavHeader header;
    // The order matters: dataOffset has its value only after the header was read.
    if (!source.file.open(QIODevice::ReadOnly) || !WavHeader::read(source.file, &header)
        || header.bitsPerSample != 16 || !source.file.seek(header.dataOffset))
        return false;
    source.remaining = header.dataSize;
    source.channels = header.channels;
    source.sampleRate = header.sampleRate;
    return encode(source, mp3Path);
}

bool Vorx_lame::EncodeMP32WAV(const QString &mp3Path, const QString &wavPath)
{
    return m_bitsPerSample == 16 && decode(mp3Path, wavPath);
}

bool Vorx_lame::encode(PcmSource &source, const QString &mp3Path) const
{
    // The values may come straight from a WAV header, and the buffer sizes below depend on them.
    if (source.channels < 1 || source.channels > 2 || source.sampleRate < 8000 || source.sampleRate > 48000)
        return false;
    std::unique_ptr<lame_global_flags, LameClose> gf(lame_init());
    if (!gf)
        return false;
    lame_set_num_channels(gf.get(), source.channels);
    lame_set_in_samplerate(gf.get(), source.sampleRate);
    lame_set_mode(gf.get(), source.channels == 1 ? MONO : JOINT_STEREO);
    // Constant bit rate, high enough for the first frame to hold the tag decoders use
    // to trim the encoder's delay and padding.
    lame_set_brate(gf.get(), source.sampleRate <= 24000 ? 48 * source.channels : 128);
    lame_set_quality(gf.get(), m_quality);
    // The settings take effect here, so they all have to be made before this call.
    if (lame_init_params(gf.get()) < 0)
        return false;

    // Created after LAME accepted the settings, so that refused ones leave an existing target
    // untouched.
    Output out(mp3Path);
    if (!out.open())
        return false;
    const int frameBytes = 2 * source.channels;
    const qint64 total = source.remaining;
    std::vector<short> pcm(size_t(kSamplesPerRead) * size_t(source.channels));
    // LAME's worst case for one call is 1.25 times the samples plus 7200 bytes, here 10240 + 7200
    // = 17440.
    std::vector<unsigned char> mp3(size_t(kSamplesPerRead) * 5 / 4 + 7200);
    while (source.remaining >= frameBytes) {
        // Rounded down to whole sample frames: with 10 bytes left in stereo, 8 are read, and the
        // last 2 end the loop as less than a frame.
        const qint64 want = qMin<qint64>(source.remaining, qint64(pcm.size()) * 2) / frameBytes * frameBytes;
        const qint64 got = source.file.read(reinterpret_cast<char *>(pcm.data()), want);
        if (got < 0)
            return false;
        const int samples = int(got / frameBytes);
        if (samples == 0)
            break; // the file ended early
        source.remaining -= got;
        // The interleaved call expects pairs of samples, so mono goes through the call with
        // separate channels and no right one.
        const int n = source.channels == 1
                          ? lame_encode_buffer(gf.get(), pcm.data(), nullptr, samples, mp3.data(), int(mp3.size()))
                          : lame_encode_buffer_interleaved(gf.get(), pcm.data(), samples, mp3.data(),
                                                           int(mp3.size()));
        if (n < 0 || !out.write(mp3.data(), n))
            return false;
        if (m_progress && !m_progress(total - source.remaining, total))
            return false;
    }
    // LAME still holds samples that did not fill a frame; without the flush the end of the audio
    // would be missing.
    const int n = lame_encode_flush(gf.get(), mp3.data(), int(mp3.size()));
    if (n < 0 || !out.write(mp3.data(), n))
        return false;
    // The first frame was reserved for the tag that lets decoders trim the padding.
    const size_t tag = lame_get_lametag_frame(gf.get(), mp3.data(), mp3.size());
    // A result above the buffer size means that the tag did not fit and was not copied; 0 means
    // that there is none.
    if (tag > mp3.size()
        || (tag > 0 && !out.writeAt(0, QByteArray(reinterpret_cast<const char *>(mp3.data()), int(tag)))))
        return false;
    return out.size() > 0 && out.finish();
}

bool Vorx_lame::decode(const QString &mp3Path, const QString &wavPath) const
{
    if (m_channels < 1 || m_channels > 2 || m_sampleRate < 8000 || m_sampleRate > 48000)
        return false;
    QFile in(mp3Path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    int err = MPG123_OK;
    std::unique_ptr<mpg123_handle, Mpg123Delete> mh(mpg123_new(nullptr, &err));
    // Clearing the format list and then adding one entry leaves the decoder a single output
    // format, the one the WAV header declares. This must be done before the feed is opened.
    if (!mh || mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0) != MPG123_OK
        || mpg123_format_none(mh.get()) != MPG123_OK
        || mpg123_format(mh.get(), m_sampleRate, m_channels == 1 ? MPG123_MONO : MPG123_STEREO,
                         MPG123_ENC_SIGNED_16)
               != MPG123_OK
        || mpg123_open_feed(mh.get()) != MPG123_OK)
        return false;

    Output out(wavPath);
    // The header reserves its 44 bytes with a data size of 0, as the real size is known only after
    // decoding.
    if (!out.open() || !out.write(WavHeader::make(m_channels, m_sampleRate, 16, 0).constData(), 44))
        return false;
    qint64 dataBytes = 0;
    std::vector<unsigned char> input(16384);
    std::vector<unsigned char> pcm(65536);
    bool atEnd = false;
    while (!atEnd) {
        const qint64 got = in.read(reinterpret_cast<char *>(input.data()), qint64(input.size()));
        if (got < 0)
            return false;
        // An empty read is the end of the file, but the inner loop still runs once more to fetch
        // what the decoder holds.
        atEnd = got == 0;
        const unsigned char *feed = got > 0 ? input.data() : nullptr;
        size_t feedSize = size_t(got);
        for (;;) {
            size_t done = 0;
            const int rc = mpg123_decode(mh.get(), feed, feedSize, pcm.data(), pcm.size(), &done);
            // The decoder has taken over the input, so further passes feed nothing and just
            // collect output; feeding it again would repeat audio.
            feed = nullptr;
            feedSize = 0;
            // Samples can come with any return code, so they are written before the code is looked
            // at.
            if (done > 0) {
                if (!out.write(pcm.data(), qint64(done)))
                    return false;
                dataBytes += qint64(done);
            }
            // The decoder announces its output format; one that differs from the WAV header would
            // make the file play wrongly, so it ends the conversion.
            if (rc == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0;
                int encoding = 0;
                if (mpg123_getformat(mh.get(), &rate, &channels, &encoding) != MPG123_OK || rate != m_sampleRate
                    || channels != m_channels || encoding != MPG123_ENC_SIGNED_16)
                    return false;
                continue;
            }
            if (rc == MPG123_NEED_MORE || rc == MPG123_DONE)
                break;
            if (rc != MPG123_OK)
                return false;
        }
        // Progress is counted in MP3 bytes read, not in samples written.
        if (m_progress && !m_progress(in.pos(), in.size()))
            return false;
    }
    // The RIFF size field holds 36 plus the data size in 32 bits, which allows at most 4294967259
    // bytes of data. No data at all is a failure too.
    if (dataBytes == 0 || dataBytes > qint64(0xFFFFFFFFu) - 36)
        return false;
    return out.writeAt(0, WavHeader::make(m_channels, m_sampleRate, 16, quint32(dataBytes))) && out.finish();
}
