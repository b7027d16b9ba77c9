#pragma once

#include "platform/audio/PlaybackLoopback.h"
#include "platform/audio/vorx_ffmpeg.h"
#include "recording/capture/ISpeakerCaptureService.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

// Captures what the default playback device plays and hands it over as 16 kHz 16-bit mono
// blocks with a silence mark, filling the gaps in which nothing plays with zero samples so
// that the speaker side keeps real time. The recording manager owns one for its life and
// starts and stops it on the GUI thread; the capture runs on this thread's run(), and
// sg_dataComing is emitted there (receivers on other threads get it queued).
//
// m_loopback is made by start() before the thread starts and released by stop() after it
// has ended, so the thread never sees it change; m_stop is the only value both threads
// touch while capturing.
class WinSpeakerCaptureService : public QThread, public ISpeakerCaptureService
{
    Q_OBJECT
public:
    // The output format of every block.
    static constexpr int OutputRate = 16000;
    static constexpr int BytesPerMs = 32;
    // A gap longer than this is filled with zeros.
    static constexpr int GapMs = 14;
    // The most one filler block holds: a longer gap (the machine slept, the thread was
    // held up) is not made up for in one block.
    static constexpr int MaxFillerMs = 1000;

    explicit WinSpeakerCaptureService(QObject *parent = nullptr);
    ~WinSpeakerCaptureService() override;

    // Opens the default playback device's loopback and starts the capture thread: 0, or
    // the status of the call that failed (the service is then idle again, except after a
    // failed format set-up, whose objects stay until stop()).
    int start() override;
    // Ends the capture thread and releases the device; does nothing when nothing runs.
    void stop() override;

signals:
    void sg_dataComing(QByteArray data, quint64 datalenth, bool isVacuum) override;

protected:
    void run() override;

private:
    bool setWaveFormate();
    void captureData();
    // Logs "err hr = 0x%1" with the status and what failed, stops, and returns the status.
    int fail(const char *operation, int status, const QString &reason);

    vorx_ffmpeg m_resampler;
    std::atomic<bool> m_stop{false};
    bool m_dataFlowing = true;
    QElapsedTimer m_clock; // monotonic: a step of the wall clock is no gap
    qint64 m_gapStamp = 0; // ms on m_clock
    WaveFormat m_captureFormat;
    std::unique_ptr<PlaybackLoopback> m_loopback; // null when not capturing
    qint64 m_bufferDuration = 0;                  // 100 ns units; kept, not otherwise used
    int m_status = 0;                             // of the last platform call of start()
    std::vector<unsigned char> m_packet;          // the copy of the packet in hand
};
