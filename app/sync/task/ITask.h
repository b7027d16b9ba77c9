#pragma once

#include "sync/task/PacingThread.h"

#include <memory>

// The interface base of a background task service, its second base after QObject: it
// holds the service's pacing thread, which the service creates in its constructor, and
// starts it. The service's own TaskList holds its typed items. GUI thread only.
class ITask
{
public:
    virtual ~ITask();

    // One cycle of the service's work; posted by the pacing thread.
    virtual void doWork() = 0;

    // Starts the pacing thread with the caller's priority unless it runs already.
    void start();

protected:
    // Stops the pacing thread, waking its sleep, and waits for it to end.
    void stopWorker();

    std::unique_ptr<PacingThread> m_worker;
};
