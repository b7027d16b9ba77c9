/*
 * Runs an audio conversion or a plain file copy on the global thread pool and brings the result
 * back to the GUI thread. start stores the context and callback in a shared state and queues run,
 * which picks the transcoder call or the copy. Both report through one progress function, which
 * updates the permille and answers false after a cancel. The result then travels in an event
 * posted to the application object. Atomics carry the state between threads; the mutex serves only
 * the test hold.
 */
#include "core/audio/AudioConversion.h"

#include "core/audio/AudioTranscoder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QWaitCondition>

namespace {

std::atomic<int> g_running{0};

// The test hold. g_holdLock guards g_held and the changes of g_holding; g_holdEnded wakes
// the conversions held once g_holding turns false.
QMutex g_holdLock;
QWaitCondition g_holdEnded;
std::atomic<bool> g_holding{false};
int g_held = 0;

void waitWhileHeld()
{
    // Read without the lock, so an ordinary conversion takes no mutex here.
    if (!g_holding)
        return;
    QMutexLocker lock(&g_holdLock);
    ++g_held;
    // A woken thread checks again, as the hold may be back on before it runs.
    while (g_holding)
        g_holdEnded.wait(&g_holdLock);
    --g_held;
}

} // namespace

std::shared_ptr<AudioConversion> AudioConversion::start(Kind kind, const QString &source, const QString &target,
                                                        QObject *context, Done done)
{
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<AudioConversion> conversion(new AudioConversion);
    conversion->m_context = context;
    conversion->m_done = std::move(done);
    ++g_running;
    QThreadPool::globalInstance()->start([conversion, kind, source, target] { run(conversion, kind, source, target); });
    return conversion;
}

quint16 AudioConversion::copy(const QString &source, const QString &target,
                              const std::function<bool(qint64, qint64)> &progress)
{
    QFile in(source);
    // An existing target gives 0 here, where the transcoder answers 1 or 2.
    if (QFileInfo::exists(target) || !in.open(QIODevice::ReadOnly))
        return 0;
    QTemporaryFile part(target + QStringLiteral(".XXXXXX.part"));
    if (!part.open())
        return 0;
    constexpr qint64 kPiece = 1 << 20;
    const qint64 total = in.size();
    QByteArray piece;
    // A source of 2.5 MiB comes in pieces of 1, 1 and 0.5 MiB; the empty read after them ends the
    // loop.
    for (;;) {
        piece = in.read(kPiece);
        if (piece.isEmpty())
            break;
        if (part.write(piece) != piece.size() || !progress(in.pos(), total))
            return 0;
    }
    // An empty read means either the end or an error, so the error is asked for here; flush shows
    // a failed buffered write before the rename.
    if (in.error() != QFileDevice::NoError || !part.flush())
        return 0;
    part.setPermissions(in.permissions());
    part.close();
    if (!QFile::rename(part.fileName(), target))
        return 0;
    part.setAutoRemove(false);
    return 2;
}

int AudioConversion::running()
{
    return g_running;
}

void AudioConversion::setHoldAtFirstProgressForTesting(bool hold)
{
    QMutexLocker lock(&g_holdLock);
    g_holding = hold;
    if (!hold)
        g_holdEnded.wakeAll();
}

int AudioConversion::heldForTesting()
{
    QMutexLocker lock(&g_holdLock);
    return g_held;
}

void AudioConversion::run(const std::shared_ptr<AudioConversion> &conversion, Kind kind, const QString &source,
                          const QString &target)
{
    AudioConversion *self = conversion.get();
    const AudioTranscoder::Progress progress = [self, first = true](qint64 done, qint64 total) mutable {
        // Guards the division against a zero size; 1 MiB read of 4 MiB gives 250.
        if (total > 0)
            self->m_permille = int(qBound<qint64>(0, done * 1000 / total, 1000));
        if (first) {
            first = false;
            waitWhileHeld();
        }
        // Read after the hold, so a cancel made while held stops the work at this same call.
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
        case Kind::Copy:
            result = copy(source, target, progress);
            break;
        }
    }
    // Set before the post, so isFinished is already true when the callback runs.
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
