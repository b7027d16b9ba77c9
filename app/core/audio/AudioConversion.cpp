#include "core/audio/AudioConversion.h"

#include "core/audio/AudioTranscoder.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

std::atomic<int> g_running{0};

} // namespace

std::shared_ptr<AudioConversion> AudioConversion::start(Kind kind, const QString &source, const QString &target,
                                                        QObject *context, Done done)
{
    std::shared_ptr<AudioConversion> conversion(new AudioConversion);
    conversion->m_context = context;
    conversion->m_done = std::move(done);
    ++g_running;
    QThreadPool::globalInstance()->start([conversion, kind, source, target] { run(conversion, kind, source, target); });
    return conversion;
}

int AudioConversion::running()
{
    return g_running;
}

void AudioConversion::run(const std::shared_ptr<AudioConversion> &conversion, Kind kind, const QString &source,
                          const QString &target)
{
    AudioConversion *self = conversion.get();
    const AudioTranscoder::Progress progress = [self](qint64 done, qint64 total) {
        if (total > 0)
            self->m_permille = int(qBound<qint64>(0, done * 1000 / total, 1000));
        return !self->m_cancelled;
    };
    quint16 result = 0;
    if (!self->m_cancelled) {
        const AudioTranscoder *transcoder = AudioTranscoder::instance();
        switch (kind) {
        case Kind::PcmToMp3:
            result = transcoder->pcmToMp3(source, target, progress);
            break;
        case Kind::WavToMp3:
            result = transcoder->wavToMp3(source, target, progress);
            break;
        case Kind::Mp3ToWav:
            result = transcoder->mp3ToWav(source, target, progress);
            break;
        }
    }
    self->m_finished = true;
    --g_running;
    // Posted to the application object, which outlives every screen; the context is looked
    // at there, on the GUI thread.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [conversion, result] {
                if (conversion->m_context && conversion->m_done)
                    conversion->m_done(result);
            },
            Qt::QueuedConnection);
    }
}
