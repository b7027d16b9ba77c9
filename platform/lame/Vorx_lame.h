#pragma once

#include <QString>

// MP3 conversion of the program's audio files: libmp3lame encodes raw PCM or WAV,
// libmpg123 decodes MP3 to WAV. Each operation returns true when it wrote a complete
// target file; on failure it leaves no target file behind.
class Vorx_lame
{
public:
    // channels, sampleRate and bitsPerSample describe raw PCM input and the WAV
    // output; quality is the LAME algorithm quality (0 best, 9 fastest).
    Vorx_lame(int channels, int sampleRate, int bitsPerSample, int quality);

    bool EncodePCM2MP3(const QString &pcmPath, const QString &mp3Path);
    // Takes the channels and rate from the WAV header; 16-bit PCM only.
    bool EncodeWAV2MP3(const QString &wavPath, const QString &mp3Path);
    // Decodes to the configured channels and rate, resampling and mixing as needed.
    bool EncodeMP32WAV(const QString &mp3Path, const QString &wavPath);

private:
    struct PcmSource;
    bool encode(PcmSource &source, const QString &mp3Path) const;
    bool decode(const QString &mp3Path, const QString &wavPath) const;

    int m_channels;
    int m_sampleRate;
    int m_bitsPerSample;
    int m_quality;
};
