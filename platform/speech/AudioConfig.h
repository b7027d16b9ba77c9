#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace nerbo::speech {

// The PCM layout of an input stream. The default input format is 16 kHz, 16-bit signed
// little-endian, one channel.
class AudioStreamFormat
{
public:
    static std::shared_ptr<AudioStreamFormat> getDefaultInputFormat();

    int samplesPerSecond() const { return m_samplesPerSecond; }
    int bitsPerSample() const { return m_bitsPerSample; }
    int channels() const { return m_channels; }

private:
    AudioStreamFormat(int samplesPerSecond, int bitsPerSample, int channels);

    int m_samplesPerSecond;
    int m_bitsPerSample;
    int m_channels;
};

// Audio the caller pushes. Writes are kept until the recogniser reading the stream takes
// them; close tells it the audio has ended, and writes after close are dropped. Any thread
// may write or close.
class PushAudioInputStream
{
public:
    static std::shared_ptr<PushAudioInputStream> create(std::shared_ptr<AudioStreamFormat> format);

    // False once the stream is closed (the bytes are dropped).
    bool write(const uint8_t *data, uint32_t size);
    void close();
    bool isClosed() const;
    const AudioStreamFormat &format() const { return *m_format; }

    // The reader's side: the bytes written since the last take, and whether the stream
    // is closed. The reader takes the audio at its own pace; the listener runs on close,
    // on the closing thread, and is never called after setListener returns with another one.
    QByteArray take(bool *closed);
    void setListener(std::function<void()> listener);

private:
    explicit PushAudioInputStream(std::shared_ptr<AudioStreamFormat> format);

    std::shared_ptr<AudioStreamFormat> m_format;
    mutable std::mutex m_lock;
    // Guarded by m_lock; the listener is called while it is held.
    QByteArray m_pending;
    bool m_closed = false;
    std::function<void()> m_listener;
};

// The audio input of a recogniser: a push stream.
class AudioConfig
{
public:
    static std::shared_ptr<AudioConfig> fromStreamInput(std::shared_ptr<PushAudioInputStream> stream);

    const std::shared_ptr<PushAudioInputStream> &stream() const { return m_stream; }

private:
    explicit AudioConfig(std::shared_ptr<PushAudioInputStream> stream);

    std::shared_ptr<PushAudioInputStream> m_stream;
};

} // namespace nerbo::speech
