/*
 * Buffers pushed audio between a writing and a reading side. Writers append to m_pending, the
 * reader empties it with take, and close sets the end mark and runs the listener once. One mutex
 * covers the bytes, the mark and the listener.
 */
#include "platform/speech/AudioConfig.h"

namespace nerbo::speech {

std::shared_ptr<AudioStreamFormat> AudioStreamFormat::getDefaultInputFormat()
{
    // One second in this format is 16000 * 2 * 1 = 32000 bytes.
    return std::shared_ptr<AudioStreamFormat>(new AudioStreamFormat(16000, 16, 1));
}

AudioStreamFormat::AudioStreamFormat(int samplesPerSecond, int bitsPerSample, int channels)
    : m_samplesPerSecond(samplesPerSecond)
    , m_bitsPerSample(bitsPerSample)
    , m_channels(channels)
{
}

std::shared_ptr<PushAudioInputStream> PushAudioInputStream::create(std::shared_ptr<AudioStreamFormat> format)
{
    if (!format)
        format = AudioStreamFormat::getDefaultInputFormat();
    return std::shared_ptr<PushAudioInputStream>(new PushAudioInputStream(std::move(format)));
}

PushAudioInputStream::PushAudioInputStream(std::shared_ptr<AudioStreamFormat> format)
    : m_format(std::move(format))
{
}

bool PushAudioInputStream::write(const uint8_t *data, uint32_t size)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_closed)
        return false;
    // Nothing to add is no failure while the stream is open.
    if (!data || size == 0)
        return true;
    m_pending.append(reinterpret_cast<const char *>(data), static_cast<int>(size));
    return true;
}

void PushAudioInputStream::close()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_closed)
        return;
    m_closed = true;
    // Runs under m_lock, which is not recursive: a listener that calls take or isClosed on this
    // stream would deadlock.
    if (m_listener)
        m_listener();
}

bool PushAudioInputStream::isClosed() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_closed;
}

QByteArray PushAudioInputStream::take(bool *closed)
{
    // Mark and bytes are read under one lock, so a take that reports closed has the last audio.
    std::lock_guard<std::mutex> lock(m_lock);
    *closed = m_closed;
    QByteArray bytes;
    bytes.swap(m_pending);
    return bytes;
}

void PushAudioInputStream::setListener(std::function<void()> listener)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Set after close, a listener is not called.
    m_listener = std::move(listener);
}

std::shared_ptr<AudioConfig> AudioConfig::fromStreamInput(std::shared_ptr<PushAudioInputStream> stream)
{
    return std::shared_ptr<AudioConfig>(new AudioConfig(std::move(stream)));
}

AudioConfig::AudioConfig(std::shared_ptr<PushAudioInputStream> stream)
    : m_stream(std::move(stream))
{
}

} // namespace nerbo::speech
