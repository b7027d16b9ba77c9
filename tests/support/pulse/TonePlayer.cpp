/*
 * Plays a buffer through libpulse's blocking simple API on a worker thread, and generates such
 * buffers. play() waits for the previous sound, opens the stream on the caller's thread and starts
 * the worker; wait() joins the worker and only then frees the stream it was using. Two atomic
 * flags carry the outcome back.
 */
#include "support/pulse/TonePlayer.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <QtEndian>

#include <cmath>

TonePlayer::~TonePlayer()
{
    wait();
}

bool TonePlayer::play(const QByteArray &samples, Format format, int rate, int channels)
{
    // Assigning to m_thread while it is joinable would terminate the program, and m_stream has
    // room for one stream.
    wait();
    pa_sample_spec sampleSpec;
    sampleSpec.format = format == Float32 ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S16LE;
    sampleSpec.rate = static_cast<uint32_t>(rate);
    sampleSpec.channels = static_cast<uint8_t>(channels);
    int error = 0;
    pa_simple *stream = pa_simple_new(nullptr, "nerbo test", PA_STREAM_PLAYBACK, nullptr, "tone", &sampleSpec, nullptr,
                                      nullptr, &error);
    if (!stream) {
        m_error = QStringLiteral("playback stream failed: %1").arg(QString::fromUtf8(pa_strerror(error)));
        return false;
    }
    m_stream = stream;
    // Reset before the thread starts, or the worker's result could be overwritten.
    m_failed = false;
    m_finished = false;
    // The copy of samples keeps the bytes alive after the caller's array is gone.
    m_thread = std::thread([this, stream, samples] {
        int e = 0;
        // The write returns once the data is buffered, so the drain is what waits for the sound to
        // end.
        if (pa_simple_write(stream, samples.constData(), static_cast<size_t>(samples.size()), &e) < 0
            || pa_simple_drain(stream, &e) < 0)
            m_failed = true;
        // Set last, so m_failed is already final when finished() turns true.
        m_finished = true;
    });
    return true;
}

bool TonePlayer::wait()
{
    if (m_thread.joinable())
        m_thread.join();
    if (m_stream) {
        pa_simple_free(static_cast<pa_simple *>(m_stream));
        m_stream = nullptr;
    }
    // Also true when nothing has been played yet.
    return !m_failed;
}

QByteArray TonePlayer::sineFloat(double hz, double amplitude, int rate, int channels, int ms)
{
    // Whole frames per millisecond: 48000 Hz for 20 ms gives 960 frames, while 44100 Hz counts as
    // 44 per millisecond.
    const int frames = rate / 1000 * ms;
    QByteArray out(frames * channels * 4, '\0');
    char *p = out.data();
    for (int i = 0; i < frames; ++i) {
        const float v = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / rate));
        for (int c = 0; c < channels; ++c, p += 4)
            qToLittleEndian<float>(v, p);
    }
    return out;
}

QByteArray TonePlayer::constantInt16(qint16 value, int rate, int channels, int ms)
{
    const int count = rate / 1000 * ms * channels;
    QByteArray out(count * 2, '\0');
    for (int i = 0; i < count; ++i)
        qToLittleEndian<qint16>(value, out.data() + 2 * i);
    return out;
}

QByteArray TonePlayer::squareInt16(qint16 value, double hz, int rate, int channels, int ms)
{
    const int frames = rate / 1000 * ms;
    QByteArray out(frames * channels * 2, '\0');
    char *p = out.data();
    for (int i = 0; i < frames; ++i) {
        // The remainder is the position within the period: at 1000 Hz and a rate of 48000, frames
        // 0 to 23 hold value and 24 to 47 its negative.
        const qint16 v = std::fmod(i * hz / rate, 1.0) < 0.5 ? value : qint16(-value);
        for (int c = 0; c < channels; ++c, p += 2)
            qToLittleEndian<qint16>(v, p);
    }
    return out;
}
