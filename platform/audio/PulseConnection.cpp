/*
 * Brings a PulseAudio context up on a threaded main loop and turns asynchronous steps into
 * blocking ones. connect() sleeps on the loop until the state callback signals it, and wait()
 * sleeps the same way until an operation stops running. Teardown runs in reverse: thread, then
 * context, then loop.
 */
#include "platform/audio/PulseConnection.h"

#include <pulse/error.h>
#include <pulse/operation.h>

PulseConnection::~PulseConnection()
{
    // With the thread ended first, the context can be disconnected without taking the lock.
    stopLoop();
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_threaded_mainloop_free(m_loop);
}

void PulseConnection::stopLoop()
{
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop);
}

void PulseConnection::onState(pa_context *context, void *loop)
{
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
        break;
    default:
        break;
    }
}

int PulseConnection::error() const
{
    const int code = m_context ? pa_context_errno(m_context) : PA_ERR_INTERNAL;
    return -(code ? code : PA_ERR_UNKNOWN);
}

int PulseConnection::connect(const char *threadName, const char *clientName)
{
    if (m_context)
        return -PA_ERR_EXIST;
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return -PA_ERR_INTERNAL;
    pa_threaded_mainloop_set_name(m_loop, threadName);
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), clientName);
    if (!m_context)
        return -PA_ERR_INTERNAL;
    pa_context_set_state_callback(m_context, &PulseConnection::onState, m_loop);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return error();
    if (pa_threaded_mainloop_start(m_loop) < 0)
        return -PA_ERR_INTERNAL;
    // The wait gives the lock up only while it sleeps, so no state change can slip in between the
    // check and the sleep. Other wake-ups merely check again.
    pa_threaded_mainloop_lock(m_loop);
    pa_context_state_t state = pa_context_get_state(m_context);
    while (state != PA_CONTEXT_READY && state != PA_CONTEXT_FAILED && state != PA_CONTEXT_TERMINATED) {
        pa_threaded_mainloop_wait(m_loop);
        state = pa_context_get_state(m_context);
    }
    pa_threaded_mainloop_unlock(m_loop);
    return state == PA_CONTEXT_READY ? 0 : error();
}

bool PulseConnection::wait(pa_operation *operation)
{
    if (!operation)
        return false;
    // A cancelled operation leaves this loop too, so true means finished, not succeeded.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(m_loop);
    pa_operation_unref(operation);
    return true;
}
