/*
 * Runs a blocking warm-up on a separate thread, with Idle, Running and Done keeping it to a single
 * run. The thread's finished signal is queued back to the owner, where onFinished frees the thread
 * and emits sg_done. A failed warm-up is only logged, so sg_done tells that the work ended, not
 * that it succeeded.
 */
#include "device/audio/MediaBackendWarmUp.h"

#include "core/log/LogLine.h"
#include "platform/media/MediaBackend.h"

#include <QThread>

namespace {

void warmUpBackend()
{
    QString error;
    if (!MediaBackend::warmUp(&error))
        LOG_LINE(QStringLiteral("multimedia back-end warm-up failed: %1").arg(error));
}

} // namespace

MediaBackendWarmUp::MediaBackendWarmUp(QObject *parent)
    : QObject(parent)
{
}

MediaBackendWarmUp::~MediaBackendWarmUp()
{
    if (!m_thread)
        return;
    disconnect(m_thread, nullptr, this, nullptr);
    // The back-end cannot be interrupted: a thread still running after the bound is deleted
    // once it ended, or left to the process's end. Deleting it here drops that request.
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater, Qt::QueuedConnection);
    if (!m_thread->wait(JoinBoundMs)) {
        LOG_LINE(QStringLiteral("multimedia back-end warm-up still running after %1 ms: left to end by itself")
                     .arg(JoinBoundMs));
        return;
    }
    delete m_thread;
}

void MediaBackendWarmUp::start()
{
    if (m_state != State::Idle)
        return;
    m_state = State::Running;
    m_clock.start();
    // An empty m_work tests false and selects warmUpBackend.
    m_thread = QThread::create(m_work ? m_work : std::function<void()>(&warmUpBackend));
    m_thread->setObjectName(QStringLiteral("media-warmup"));
    connect(m_thread, &QThread::finished, this, &MediaBackendWarmUp::onFinished, Qt::QueuedConnection);
    m_thread->start();
}

void MediaBackendWarmUp::onFinished()
{
    // finished is emitted from the thread while it is still winding down, and deleting a running
    // QThread aborts the process.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_state = State::Done;
    LOG_LINE(QStringLiteral("multimedia back-end ready after %1 ms").arg(m_clock.elapsed()));
    emit sg_done();
}
