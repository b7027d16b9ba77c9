#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QThread;

// Runs the multimedia back-end's warm-up (MediaBackend::warmUp, or a test's work) once, on a
// thread of its own ("media-warmup"), so that the GUI thread's first player finds the
// back-end ready instead of waiting for it. Owned by AudioMediaManager; made, started and
// destroyed on the GUI thread, where the state changes and sg_done arrives. The destructor
// waits for a running warm-up at most JoinBoundMs, then leaves its thread running: the GUI
// thread's loop deletes it once it ended, or the process's end takes it.
class MediaBackendWarmUp : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Running, Done };
    // More than a registry's rebuild takes on a slow machine.
    static constexpr int JoinBoundMs = 5000;

    explicit MediaBackendWarmUp(QObject *parent = nullptr);
    ~MediaBackendWarmUp() override;

    // Replaces the work for a start() to come; an empty one restores the back-end's own.
    void setWorkForTesting(std::function<void()> work) { m_work = std::move(work); }
    // Idle: starts the work on its thread. Running or done: nothing.
    void start();
    State state() const { return m_state; }

signals:
    // Once, on the owner's thread, after the work ended.
    void sg_done();

private:
    void onFinished();

    std::function<void()> m_work;
    QThread *m_thread = nullptr; // owned; no parent
    State m_state = State::Idle;
    QElapsedTimer m_clock;
};
