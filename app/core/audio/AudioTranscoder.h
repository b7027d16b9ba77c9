#pragma once

#include "core/util/Singleton.h"

#include <QString>
#include <QtGlobal>

#include <functional>

// Converts recording audio (16 kHz, 16-bit, mono) between raw PCM, WAV and MP3.
// Every conversion returns:
//   0  the conversion failed; no target was left behind
//   1  the target existed already and is empty; nothing was converted
//   2  the target existed already and holds data, or the conversion created it
// An existing target is never overwritten. The conversion writes a temporary file of
// its own beside the target ("<target>.XXXXXX.part") and renames it only once it is
// complete, so a target is never half written, also when two conversions make it at once.
// A conversion may be given a progress function, called between its pieces with the source
// bytes read and the source's size; when it answers false the conversion stops, removes its
// temporary file and returns 0. Any thread may convert.
class AudioTranscoder
{
public:
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    static AudioTranscoder *instance();

    quint16 pcmToMp3(const QString &pcmPath, const QString &mp3Path, const Progress &progress = {}) const;
    quint16 wavToMp3(const QString &wavPath, const QString &mp3Path, const Progress &progress = {}) const;
    quint16 mp3ToWav(const QString &mp3Path, const QString &wavPath, const Progress &progress = {}) const;

private:
    friend class Singleton<AudioTranscoder>;
    AudioTranscoder() = default;

    enum class Kind { PcmToMp3, WavToMp3, Mp3ToWav };
    quint16 convert(Kind kind, const QString &source, const QString &target, const Progress &progress) const;
};
