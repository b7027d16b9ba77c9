#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <functional>

// The one loop of every background service's pacing thread: post the owner's work, pause,
// leave when stopped, sleep the interval, again. The work is posted with an automatic
// connection, so it runs queued on the owner's thread and the loop never waits for it.
// stop() wakes a pause or a sleep at once, so a service going down waits for no cycle.
// Created, started, stopped and destroyed on the owner's thread; run() on the thread itself.
class PacingThread : public QThread
{
public:
    // post: called on this thread once per cycle; pauseMs: the pause after posting (0 for
    // none); checkFirst: look at the stop flag before posting rather than after the pause.
    PacingThread(std::function<void()> post, int intervalMs, int pauseMs, bool checkFirst = false);
    // Stops and waits for the loop.
    ~PacingThread() override;

    // Sets the stop flag and wakes the loop; it ends without posting again.
    void stop();
    bool isStopped() const;

    // Takes effect from the next sleep.
    void setInterval(int intervalMs);
    int interval() const;

protected:
    void run() override;

private:
    void loop();
    // Sleeps up to ms unless stopped; true when stopped.
    bool sleepUnlessStopped(int ms);

    const std::function<void()> m_post;
    const int m_pauseMs;
    const bool m_checkFirst;

    // m_mutex guards m_stop and m_interval; m_wake signals a stop.
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_stop = false;
    int m_interval;
};
