#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// One conversion of AudioTranscoder on Qt's global thread pool, or a copy of an audio file
// as it is, for an owner on the GUI thread. The result comes back queued: done(result) runs on the GUI thread with the
// transcoder's result (0 also when cancelled), unless the context object given at the start
// is gone by then. cancel() stops the conversion at its next piece, a few milliseconds
// later, and the transcoder removes what it wrote. The pool task holds the conversion's state
// itself, so an owner that drops its handle waits for nothing; cancel, isCancelled,
// isFinished and permille may be called from any thread.
class AudioConversion
{
public:
    // Copy: the bytes unchanged, into a new file (2 when copied, 0 when the target exists or
    // the copy failed), written beside the target and renamed once complete, as a conversion.
    enum class Kind { PcmToMp3, WavToMp3, Mp3ToWav, Copy };
    using Done = std::function<void(quint16 result)>;

    // Starts converting source into target; call on the GUI thread.
    static std::shared_ptr<AudioConversion> start(Kind kind, const QString &source, const QString &target,
                                                  QObject *context, Done done);

    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    // True once the transcoder has returned, before done runs.
    bool isFinished() const { return m_finished; }
    // How much of the source has been read, 0 to 1000.
    int permille() const { return m_permille; }

    // Conversions of this process started and not yet returned from the transcoder.
    static int running();

    // For tests: while on, every conversion stops at its first progress call, on its pool
    // thread, once permille tells that first piece, until the hold is turned off again; a
    // cancel made meanwhile ends it there. Off by default, and then nothing waits.
    static void setHoldAtFirstProgressForTesting(bool hold);
    // Conversions waiting at that hold now.
    static int heldForTesting();

private:
    AudioConversion() = default;
    static void run(const std::shared_ptr<AudioConversion> &conversion, Kind kind, const QString &source,
                    const QString &target);
    static quint16 copy(const QString &source, const QString &target, const std::function<bool(qint64, qint64)> &progress);

    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_permille{0};
    // Set before the task starts and read on the GUI thread only.
    QPointer<QObject> m_context;
    Done m_done;
};
