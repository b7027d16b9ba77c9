/*
 * Turns packets of interleaved samples into 16-bit mono through a soxr resampler. Each call
 * decodes and averages the new frames into a queue of floats, offers the whole queue to soxr and
 * removes what soxr took. Queue and resampler together carry the stream from call to call, so both
 * are dropped whenever the format is set again.
 */
#include "platform/audio/vorx_ffmpeg.h"

#include <soxr.h>

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

bool readable(const VorxResampleConfig &c)
{
    if (c.sampleRate <= 0 || c.channels <= 0)
        return false;
    if (c.isFloat)
        return c.bitsPerSample == 32 || c.bitsPerSample == 64;
    return c.bitsPerSample == 8 || c.bitsPerSample == 16 || c.bitsPerSample == 24 || c.bitsPerSample == 32;
}

bool writable(const VorxResampleConfig &c)
{
    return c.sampleRate > 0 && c.channels == 1 && c.bitsPerSample == 16 && !c.isFloat;
}

// One sample at p as a value in [-1, 1).
float sampleAt(const unsigned char *p, int bits, bool isFloat)
{
    if (isFloat) {
        if (bits == 32)
            return qFromLittleEndian<float>(p);
        return static_cast<float>(qFromLittleEndian<double>(p));
    }
    switch (bits) {
    case 8:
        // Unsigned 8-bit audio has its zero at 128: byte 0 gives -1.0 and byte 255 gives 127/128.
        return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
        return qFromLittleEndian<qint16>(p) / 32768.0f;
    case 24: {
        // The three bytes go into the top of a 32-bit word, so the sign bit lands in place and the
        // 32-bit scale applies. Bytes 00 00 40 become 0x40000000, which is 0.5, and 00 00 80
        // become -1.0.
        const qint32 v = static_cast<qint32>(static_cast<quint32>(p[0]) << 8 | static_cast<quint32>(p[1]) << 16
                                             | static_cast<quint32>(p[2]) << 24);
        return static_cast<float>(v / 2147483648.0);
    }
    default:
        return static_cast<float>(qFromLittleEndian<qint32>(p) / 2147483648.0);
    }
}

} // namespace

vorx_ffmpeg::vorx_ffmpeg(QObject *parent)
    : QObject(parent)
{
}

vorx_ffmpeg::~vorx_ffmpeg()
{
    release();
}

void vorx_ffmpeg::release()
{
    if (m_soxr) {
        soxr_delete(m_soxr);
        m_soxr = nullptr;
    }
    m_pending.clear();
    m_frameBytes = 0;
}

int vorx_ffmpeg::setResampleConfig(VorxResampleConfig in, VorxResampleConfig out)
{
    // Releasing first means a refused format leaves no converter behind, and startResample then
    // fails until a later setup succeeds.
    release();
    if (!readable(in) || !writable(out))
        return -1;
    // No dither: digital silence stays zeros.
    soxr_io_spec_t ioSpec = soxr_io_spec(SOXR_FLOAT32_I, SOXR_INT16_I);
    ioSpec.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    // Small transforms: each 10 ms packet gives its output at once instead of every third
    // one, at about 10 ms of delay instead of 25.
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    runtime.log2_min_dft_size = 8;
    runtime.log2_large_dft_size = 9;
    soxr_error_t error = nullptr;
    // One channel is enough here, because appendMono has mixed the input down before soxr sees it.
    m_soxr = soxr_create(in.sampleRate, out.sampleRate, 1, &error, &ioSpec, &quality, &runtime);
    if (error || !m_soxr) {
        release();
        return -2;
    }
    m_in = in;
    m_out = out;
    // Bytes of one sample across all channels: 16-bit stereo gives 16 / 8 * 2 = 4.
    m_frameBytes = in.bitsPerSample / 8 * in.channels;
    return 0;
}

void vorx_ffmpeg::appendMono(const unsigned char *in, int frames)
{
    const int bytes = m_in.bitsPerSample / 8;
    const bool isFloat = m_in.isFloat != 0;
    const std::size_t first = m_pending.size();
    m_pending.resize(first + static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        const unsigned char *frame = in + static_cast<std::size_t>(f) * m_frameBytes;
        float sum = 0;
        for (int c = 0; c < m_in.channels; ++c)
            sum += sampleAt(frame + c * bytes, m_in.bitsPerSample, isFloat);
        m_pending[first + static_cast<std::size_t>(f)] = sum / static_cast<float>(m_in.channels);
    }
}

int vorx_ffmpeg::startResample(unsigned char *in, int inLen, char *out, int *outLen)
{
    // Capacity counts 16-bit samples, so an odd last byte stays unused: 321 bytes hold 160
    // samples.
    const int capacity = outLen ? std::max(*outLen, 0) / 2 : 0;
    if (outLen)
        *outLen = 0;
    if (!m_soxr || !outLen)
        return -1;
    if (in && inLen > 0)
        appendMono(in, inLen / m_frameBytes);
    // A null input would end the stream; an empty one only drains what is ready.
    static const float kNothing = 0;
    const float *input = m_pending.empty() ? &kNothing : m_pending.data();
    std::size_t used = 0;
    std::size_t written = 0;
    const soxr_error_t error = soxr_process(m_soxr, input, m_pending.size(), &used, out,
                                            static_cast<std::size_t>(capacity), &written);
    if (error)
        return -1;
    // soxr may take less than it was offered when the output area fills up. The rest moves to the
    // front and goes in ahead of the next packet, which keeps the samples in order.
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(used));
    *outLen = static_cast<int>(written * 2);
    return 0;
}
