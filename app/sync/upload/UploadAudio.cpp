// The upload's audio preparation: mixing a call's two tracks, the WAV copy and the MP3.
#include "sync/upload/UploadService.h"

#include "core/audio/AudioTranscoder.h"
#include "core/log/LogLine.h"
#include "sync/task/AudioPaths.h"
#include "platform/lame/WavHeader.h"
#include "store/db/Dbmanager.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

namespace {

// Raw PCM carries no format of its own, so the header built from these values is what tells a
// player how to read the samples: 16000 a second at 2 bytes each make 32000 bytes a second.
constexpr int kSampleRate = 16000;
constexpr int kChannels = 1;
constexpr int kBits = 16;

// Copies the PCM behind a 44-byte header into wavPath; false when either file fails.
bool writeWavCopy(const QString &pcmPath, const QString &wavPath)
{
    QFile pcm(pcmPath);
    QFile wav(wavPath);
    if (!pcm.open(QIODevice::ReadOnly) || !wav.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The header states the length of the data that follows, so the source's size is needed before
    // the first block is copied.
    bool ok = wav.write(WavHeader::make(kChannels, kSampleRate, kBits, quint32(pcm.size()))) == 44;
    while (ok) {
        const QByteArray block = pcm.read(UploadService::MixBlockBytes);
        if (block.isEmpty())
            break;
        ok = wav.write(block) == block.size();
    }
    // QFile buffers its writes, so a full disk may show only at this flush.
    ok = ok && wav.flush();
    if (!ok) {
        LOG_LINE(QStringLiteral("wav copy %1 not written: %2").arg(wavPath, wav.errorString()));
        wav.close();
        wav.remove();
    }
    return ok;
}

} // namespace

// Both arrays come by value: mic doubles as the output buffer, and data() detaches it, so the
// caller's bytes stay as they were. The sum is taken in int because two samples can exceed 16
// bits: 32767 + 32767 = 65534, halved to 32767. With 1000 and -301 the result is 699 / 2 = 349.
QByteArray UploadService::mixPcmChunk(QByteArray mic, QByteArray speaker)
{
    const int n = mic.size() / 2;
    char *out = mic.data();
    for (int i = 0; i < n; ++i) {
        const qint16 a = qFromLittleEndian<qint16>(out + 2 * i);
        // Both bytes of the speaker sample must exist. With 3 speaker bytes, i = 0 reads a sample,
        // while i = 1 tests 3 < 3 and takes 0.
        const qint16 b = 2 * i + 1 < speaker.size() ? qFromLittleEndian<qint16>(speaker.constData() + 2 * i) : 0;
        qToLittleEndian<qint16>(qint16((int(a) + int(b)) / 2), out + 2 * i);
    }
    return mic;
}

QString UploadService::wavPathOf(const QString &pcmPath)
{
    return AudioPaths::withSuffixReplaced(pcmPath, QStringLiteral(".pcm"), QStringLiteral(".wav"));
}


// Runs on a pool thread. Each early return goes through fail, which releases the record in flight;
// without that doWork would take up no further record.
void UploadService::mixPcm(const RecordEntity &entity, const QString &filepath, const QString &mp3path)
{
    LOG_LINE(QStringLiteral("start: ") + entity.ID);
    QFile mic(entity.FILEPATHMIC);
    if (!mic.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("PCM1 OPEN Error "), entity.ID);
        return;
    }
    QFile speaker(entity.FILEPATHSPEAKER);
    if (!speaker.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("PCM2 OPEN Error "), entity.ID);
        return;
    }
    QFile out(filepath);
    // The file is opened for appending, so an earlier mix left at this path would otherwise stay
    // in front of the new one.
    if (out.exists())
        out.remove();
    if (!out.open(QIODevice::Append)) {
        fail(QStringLiteral("MixPcm OPEN Error "), entity.ID);
        return;
    }
    // The longer track sets the length. With 3000 mic bytes and 2000 speaker bytes the rounds are
    // 1024, 1024 and 952 bytes; the speaker gives 1024, then 976 padded with 48 zeros, then
    // nothing but padding.
    const qint64 total = std::max(mic.size(), speaker.size());
    qint64 mixed = 0;
    while (mixed < total) {
        // A failed read gives an empty block: no data.
        QByteArray a = mic.read(MixBlockBytes);
        QByteArray b = speaker.read(MixBlockBytes);
        // Ends the loop when neither file yields data although total is not reached; mixed would
        // no longer grow and the loop would never finish.
        if (a.isEmpty() && b.isEmpty())
            break;
        // The shorter track goes on as silence.
        const int length = std::max(a.size(), b.size());
        a.append(QByteArray(length - a.size(), '\0'));
        b.append(QByteArray(length - b.size(), '\0'));
        // A block is only buffered until the flush, so a full disk may show there.
        const QByteArray block = mixPcmChunk(a, b);
        if (out.write(block) != block.size() || !out.flush()) {
            LOG_LINE(QStringLiteral("mix %1 not written: %2").arg(filepath, out.errorString()));
            out.close();
            out.remove(); // a cut mix is no recording
            fail(QStringLiteral("MixPcm WRITE Error "), entity.ID);
            return;
        }
        mixed += length;
    }
    mic.close();
    speaker.close();
    // Closed before the hand-over, because the conversion opens the mix by its path in another
    // pool task.
    out.close();
    LOG_LINE(QStringLiteral("mixPcm end"));
    onPcmMixCompleted(entity, filepath, mp3path);
    LOG_LINE(QStringLiteral("emit end"));
}

void UploadService::onPcmMixCompleted(RecordEntity entity, QString filepath, QString mp3path)
{
    LOG_LINE(QStringLiteral("onPcmMixCompleted ") + filepath);
    // The captures are copies, since the task may still run after this call and its caller have
    // returned.
    m_pool.run([this, entity, filepath, mp3path] {
        tranfer2MP3(filepath, mp3path, entity.ID, entity.DURATION, entity.RECORDTYPE);
    });
}

// Makes the MP3 unless one with content exists, then either passes the record on with
// sg_mp3Completed or ends it. A run repeated after a later stage failed therefore goes straight to
// the upload without converting again.
void UploadService::tranfer2MP3(const QString &filePath, const QString &mp3Path, const QString &rid, int duration,
                                int recordType)
{
    LOG_LINE(QStringLiteral("start: ") + rid);
    bool ready = true;
    // QFileInfo caches what it has read, so after the removal below it still reports size 0 and
    // the conversion goes ahead.
    const QFileInfo existing(mp3Path);
    // Only an MP3 with content is trusted; an empty one is left over from a failed run.
    if (existing.exists() && existing.size() == 0 && !QFile::remove(mp3Path))
        LOG_LINE(QStringLiteral("empty mp3 %1 could not be removed").arg(mp3Path));
    if (!(existing.exists() && existing.size() > 0)) {
        // A Qt database connection may be used only on the thread that opened it, so the pool task
        // has its own. It is declared before records and so outlives it.
        const ScopedThreadConnection connection;
        const RecordDAO records = Dbmanager::instance()->recordDAO(connection.name(), false);
        quint16 result = 0;
        QString playable = filePath;
        bool converted = true;
        if (filePath.endsWith(QLatin1String("pcm"))) {
            const QString wavPath = wavPathOf(filePath);
            // Equal paths count as a failure, because opening the WAV for writing would truncate
            // the source.
            if (wavPath == filePath || !writeWavCopy(filePath, wavPath)) {
                fail(QStringLiteral("PCM2WAV Error "), rid);
                converted = false;
                ready = false;
            } else {
                // From here on the row names the WAV, so a later attempt takes the wavToMp3
                // branch. This run still encodes from the PCM.
                records.update(rid, {{QStringLiteral("FILEPATH"), wavPath},
                                     {QStringLiteral("FILESIZE"), QString::number(QFileInfo(wavPath).size())}});
                LOG_LINE(QStringLiteral("wav completed"));
                playable = wavPath;
                result = AudioTranscoder::instance()->pcmToMp3(filePath, mp3Path);
            }
        } else {
            result = AudioTranscoder::instance()->wavToMp3(filePath, mp3Path);
        }
        if (converted) {
            LOG_LINE(QStringLiteral("%1 convert to %2 result = %3 ").arg(filePath, mp3Path).arg(result));
            LOG_LINE(QStringLiteral("convert to mp3 completed"));
            // Only result 2 counts as success; any other value ends the record without touching
            // its MP3 columns.
            if (result == 2) {
                records.update(rid, {{QStringLiteral("FILEPATHMP3"), mp3Path},
                                     {QStringLiteral("FILESIZEMP3"), QString::number(QFileInfo(mp3Path).size())}});
                emit sg_uploadMP3Completed(rid, playable);
            } else {
                ready = false;
            }
        }
    }
    LOG_LINE(QStringLiteral("end: ") + rid);
    // Emitted on a pool thread, so the connection made in the constructor queues onMp3Completed to
    // the service's own thread, where the requests are made.
    if (ready)
        emit sg_mp3Completed(rid, duration, recordType, mp3Path);
    else
        endRecord(rid);
    LOG_LINE(QStringLiteral("emit end"));
}
