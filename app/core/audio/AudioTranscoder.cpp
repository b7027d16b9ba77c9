#include "core/audio/AudioTranscoder.h"

#include "platform/lame/Vorx_lame.h"

#include <QFile>
#include <QFileInfo>

AudioTranscoder *AudioTranscoder::instance()
{
    return Singleton<AudioTranscoder>::instance();
}

quint16 AudioTranscoder::pcmToMp3(const QString &pcmPath, const QString &mp3Path) const
{
    return convert(Kind::PcmToMp3, pcmPath, mp3Path);
}

quint16 AudioTranscoder::wavToMp3(const QString &wavPath, const QString &mp3Path) const
{
    return convert(Kind::WavToMp3, wavPath, mp3Path);
}

quint16 AudioTranscoder::mp3ToWav(const QString &mp3Path, const QString &wavPath) const
{
    return convert(Kind::Mp3ToWav, mp3Path, wavPath);
}

quint16 AudioTranscoder::convert(Kind kind, const QString &source, const QString &target) const
{
    const QFileInfo existing(target);
    if (existing.exists())
        return existing.size() <= 0 ? 1 : 2;

    const QString part = target + QStringLiteral(".part");
    QFile::remove(part); // left over from an interrupted run
    bool converted = false;
    {
        Vorx_lame lame(1, 16000, 16, 7);
        switch (kind) {
        case Kind::PcmToMp3:
            converted = lame.EncodePCM2MP3(source, part);
            break;
        case Kind::WavToMp3:
            converted = lame.EncodeWAV2MP3(source, part);
            break;
        case Kind::Mp3ToWav:
            converted = lame.EncodeMP32WAV(source, part);
            break;
        }
    }
    if (converted && QFileInfo(part).size() > 0 && QFile::rename(part, target))
        return 2;
    QFile::remove(part);
    return 0;
}
