#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The audio format of a capture, laid out as the sound system's wave-format record: the
// tag says plain PCM (1), IEEE float (3) or extensible (0xFFFE), where the sub-format
// tells integer from float samples.
struct WaveFormat
{
    enum Tag : uint16_t { Pcm = 1, IeeeFloat = 3, Extensible = 0xFFFE };

    uint16_t formatTag = Pcm;
    uint16_t channels = 1;
    uint32_t samplesPerSec = 16000;
    uint32_t avgBytesPerSec = 32000;
    uint16_t blockAlign = 2;
    uint16_t bitsPerSample = 16;
    uint16_t cbSize = 0; // 22 for an extensible format, else 0
    // Of an extensible format only:
    uint16_t validBitsPerSample = 0;
    uint32_t channelMask = 0;
    bool floatSubFormat = false;

    // True when the samples are IEEE floats.
    bool isFloat() const { return formatTag == IeeeFloat || (formatTag == Extensible && floatSubFormat); }
};

// Capture of what the default playback device plays, over PulseAudio: a threaded main
// loop, the default sink named by the server information and a record stream on that
// sink's monitor source, in the monitor's own sample format unless told otherwise, with
// fragments of about 10 ms (PULSE_LATENCY_MSEC overrides that, as for every libpulse
// stream). The calls follow the steps of a loopback capture: open the default device, read
// and negotiate its format, initialise, start, then per packet the readable size, a peek
// and a drop. A hole in the stream reads as zeros.
//
// Every call returns a status: 0 on success, Closest (1) where a closest match is offered,
// else a negative PulseAudio error code (errorText names it). open() to initialize() and
// start(), stop() and the destructor run on one thread; while the stream runs the packet
// calls may come from another single thread. Nothing is called back.
class PlaybackLoopback
{
public:
    static constexpr int Closest = 1;
    // Buffer flag of getBuffer: the packet is a hole and reads as zeros.
    static constexpr uint32_t SilentFlag = 0x2;

    PlaybackLoopback();
    ~PlaybackLoopback();
    PlaybackLoopback(const PlaybackLoopback &) = delete;
    PlaybackLoopback &operator=(const PlaybackLoopback &) = delete;

    // Connects to the server of PULSE_SERVER (or the user's own) without spawning one and
    // finds the default sink and its monitor; -PA_ERR_NOENTITY when there is no default sink.
    int open();
    // The monitor source's sample format as an extensible format, with the sink's channel mask.
    int mixFormat(WaveFormat *format) const;
    // 0 when a stream can deliver the format; Closest with *closest filled (16-bit PCM, the
    // same rate and channel count within the server's limits) when it cannot.
    int isFormatSupported(const WaveFormat &format, WaveFormat *closest) const;
    // Creates the record stream on the monitor in format, corked, holding at most
    // bufferDuration (100 ns units) of audio, and waits until the server has it ready.
    int initialize(const WaveFormat &format, int64_t bufferDuration);
    // The stream's buffer in frames.
    int bufferSize(uint32_t *frames) const;
    // Starts and stops the stream's delivery.
    int start();
    int stop();

    // The frames waiting to be read; 0 when none.
    int nextPacketSize(uint32_t *frames);
    // The next packet: *data stays valid until releaseBuffer; *frames 0 when none.
    int getBuffer(const unsigned char **data, uint32_t *frames, uint32_t *flags);
    int releaseBuffer(uint32_t frames);

    // The default sink's server name and its monitor's; empty before open().
    QString sinkName() const;
    QString monitorName() const;

    static QString errorText(int status);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
