#include "core/audio/AudioTranscoder.h"

#include "platform/lame/Vorx_lame.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Moves from to to in one step unless to exists. QFile::rename is no help here: when
// the target appears after its check, it falls back to copying over it.
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails as well when the target exists.
    return ::link(source.constData(), target.constData()) == 0 && ::unlink(source.constData()) == 0;
}

} // namespace

AudioTranscoder *AudioTranscoder::instance()
{
    return Singleton<AudioTranscoder>::instance();
}

quint16 AudioTranscoder::pcmToMp3(const QString &pcmPath, const QString &mp3Path, const Progress &progress) const
{
    return convert(Kind::PcmToMp3, pcmPath, mp3Path, progress);
}

quint16 AudioTranscoder::wavToMp3(const QString &wavPath, const QString &mp3Path, const Progress &progress) const
{
    return convert(Kind::WavToMp3, wavPath, mp3Path, progress);
}

quint16 AudioTranscoder::mp3ToWav(const QString &mp3Path, const QString &wavPath, const Progress &progress) const
{
    return convert(Kind::Mp3ToWav, mp3Path, wavPath, progress);
}

quint16 AudioTranscoder::convert(Kind kind, const QString &source, const QString &target,
                                 const Progress &progress) const
{
    const QFileInfo existing(target);
    if (existing.exists())
        return existing.size() <= 0 ? 1 : 2;

    // A name of its own in the target's folder, so that conversions onto one target at
    // once never touch each other's file and the rename stays on one file system.
    QTemporaryFile part(target + QStringLiteral(".XXXXXX.part"));
    if (!part.open())
        return 0;
    const QString partPath = part.fileName();
    // A temporary file is private; the target is readable like every other recording.
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    part.close();
    bool converted = false;
    {
        Vorx_lame lame(1, 16000, 16, 7);
        lame.setProgress(progress);
        switch (kind) {
        case Kind::PcmToMp3:
            converted = lame.EncodePCM2MP3(source, partPath);
            break;
        case Kind::WavToMp3:
            converted = lame.EncodeWAV2MP3(source, partPath);
            break;
        case Kind::Mp3ToWav:
            converted = lame.EncodeMP32WAV(source, partPath);
            break;
        }
    }
    if (!converted || QFileInfo(partPath).size() <= 0)
        return 0;
    // The rename never replaces a file: a conversion that finished first keeps its target.
    if (renameNoReplace(partPath, target)) {
        part.setAutoRemove(false);
        return 2;
    }
    const QFileInfo other(target);
    return other.exists() ? (other.size() <= 0 ? 1 : 2) : 0;
}
