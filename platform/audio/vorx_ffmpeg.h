#pragma once

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <vector>

struct soxr;

// One side of a conversion, 24 bytes in this field order.
struct VorxResampleConfig
{
    int32_t sampleRate = 16000;
    int32_t bitsPerSample = 16;
    int32_t channels = 1;
    int32_t isFloat = 0;      // 1: IEEE float samples, else signed integers (unsigned for 8 bits)
    uint64_t channelMask = 0; // speaker positions of the channels; 0 when not given
};
static_assert(sizeof(VorxResampleConfig) == 24, "VorxResampleConfig is 24 bytes");
static_assert(offsetof(VorxResampleConfig, isFloat) == 12 && offsetof(VorxResampleConfig, channelMask) == 16,
              "VorxResampleConfig fields in their stored order");

// Converts interleaved little-endian audio of any rate, 8/16/24/32-bit integer or 32/64-bit
// float samples and any channel count into 16-bit mono PCM of another rate, over libsoxr.
// The input channels are averaged to mono before resampling; the resampler's state is kept
// from one call to the next, so a stream cut into packets converts as one piece. Input the
// output area could not take is kept for the next call. Used from one thread at a time.
class vorx_ffmpeg : public QObject
{
    Q_OBJECT
public:
    explicit vorx_ffmpeg(QObject *parent = nullptr);
    ~vorx_ffmpeg() override;

    // Sets the conversion up afresh: 0, or -1 for a format it cannot read or write (the
    // output must be 16-bit integer mono) and -2 when the resampler cannot be made.
    int setResampleConfig(VorxResampleConfig in, VorxResampleConfig out);
    // Converts inLen bytes (whole frames; a partial frame at the end is ignored) and writes
    // at most *outLen bytes to out; *outLen becomes the bytes written. 0, or -1 before a
    // successful setResampleConfig or on a resampler error (*outLen then 0).
    int startResample(unsigned char *in, int inLen, char *out, int *outLen);

private:
    void release();
    void appendMono(const unsigned char *in, int frames);

    soxr *m_soxr = nullptr;
    VorxResampleConfig m_in;
    VorxResampleConfig m_out;
    int m_frameBytes = 0;
    std::vector<float> m_pending; // mono input not yet taken by the resampler
};
