#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// MP3 conversion of the program's audio files: libmp3lame encodes raw PCM or WAV,
// libmpg123 decodes MP3 to WAV. Each operation returns true when it wrote a complete
// target file; on failure it leaves no target file behind.
class Vorx_lame
{
public:
    // Called after each piece of a conversion, about every half second of audio, with the
    // source bytes read so far and the source's size; false stops the conversion, which then
    // fails.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // channels, sampleRate and bitsPerSample describe raw PCM input and the WAV
    // output; quality is the LAME algorithm quality (0 best, 9 fastest).
    Vorx_lame(int channels, int sampleRate, int bitsPerSample, int quality);

    bool EncodePCM2MP3(const QString &pcmPath, const QString &mp3Path);
    // Takes the channels and rate from the WAV header; 16-bit PCM only.
    bool EncodeWAV2MP3(const QString &wavPath, const QString &mp3Path);
    // Decodes to the configured channels and rate, resampling and mixing as needed.
    bool EncodeMP32WAV(const QString &mp3Path, const QString &wavPath);
    void setProgress(Progress progress) { m_progress = std::move(progress); }

private:
    struct PcmSource;
    bool encode(PcmSource &source, const QString &mp3Path) const;
    bool decode(const QString &mp3Path, const QString &wavPath) const;

    int m_channels;
    int m_sampleRate;
    int m_bitsPerSample;
    int m_quality;
    Progress m_progress;
};
