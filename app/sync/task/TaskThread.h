#pragma once

#include "sync/task/PacingThread.h"

#include <QMetaObject>
#include <QObject>

// The pacing thread of a background service T: each cycle posts T's invokable "doWork"
// to the service's thread. Created without a parent by the service's constructor (or its
// start), owned by the service, which must outlive it.
template <typename T>
class TaskThread : public PacingThread
{
public:
    static constexpr int PauseAfterPostMs = 50;

    TaskThread(T *owner, int intervalMs, int pauseMs = PauseAfterPostMs, const char *method = "doWork")
        : PacingThread([owner, method] { QMetaObject::invokeMethod(owner, method, Qt::AutoConnection); }, intervalMs,
                       pauseMs),
          m_owner(owner)
    {
    }

    T *owner() const { return m_owner; }

private:
    T *m_owner; // not owned
};
