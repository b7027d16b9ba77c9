#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

// Plays generated audio into the default sink of the server named by PULSE_SERVER, through
// libpulse on a thread of its own, so the test's thread stays free to take what a capture
// delivers. One sound at a time; the destructor waits until it has played.
class TonePlayer
{
public:
    enum Format { Float32, Int16 };

    TonePlayer() = default;
    ~TonePlayer();
    TonePlayer(const TonePlayer &) = delete;
    TonePlayer &operator=(const TonePlayer &) = delete;

    // Starts playing interleaved little-endian samples; false, with error(), when the
    // stream cannot be opened.
    bool play(const QByteArray &samples, Format format, int rate, int channels);
    // Waits until everything has played; false when the server failed on the way.
    bool wait();
    // True once everything has played (or the stream failed).
    bool finished() const { return m_finished; }
    QString error() const { return m_error; }

    // A sine of hz at amplitude (full scale 1.0) on every channel, as float samples.
    static QByteArray sineFloat(double hz, double amplitude, int rate, int channels, int ms);
    // One 16-bit value on every sample.
    static QByteArray constantInt16(qint16 value, int rate, int channels, int ms);
    // A 16-bit square wave of hz between value and -value.
    static QByteArray squareInt16(qint16 value, double hz, int rate, int channels, int ms);

private:
    std::thread m_thread;
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_finished{true};
    QString m_error;
    void *m_stream = nullptr; // pa_simple
};
