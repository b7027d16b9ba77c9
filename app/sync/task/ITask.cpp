/*
 * Starts and stops a service's pacing thread; once stopped, that thread is not started again.
 */
#include "sync/task/ITask.h"

ITask::~ITask()
{
    stopWorker();
}

void ITask::start()
{
    if (m_worker && !m_worker->isRunning() && !m_worker->isStopped())
        m_worker->start(QThread::InheritPriority);
}

void ITask::stopWorker()
{
    if (!m_worker)
        return;
    m_worker->stop();
    m_worker->wait();
}
