#include "platform/speech/SessionLink.h"

#include "platform/speech/SessionBackend.h"

namespace nerbo::speech {

SessionLink::SessionLink(SessionSetup setup, SessionListener *listener)
    : m_setup(std::move(setup))
    , m_listener(listener)
{
}

void SessionLink::notify(const std::function<void(SessionListener &)> &deliver)
{
    std::lock_guard<std::mutex> lock(m_eventLock);
    if (m_listener)
        deliver(*m_listener);
}

void SessionLink::mute()
{
    std::lock_guard<std::mutex> lock(m_eventLock);
    m_listener = nullptr;
}

void SessionLink::attach(SessionBackend *backend)
{
    std::lock_guard<std::mutex> lock(m_backendLock);
    m_backend = backend;
}

void SessionLink::post(std::function<void(SessionBackend &)> work)
{
    std::lock_guard<std::mutex> lock(m_backendLock);
    if (!m_backend)
        return;
    // The backend marks the end before it is deleted: under the lock it is alive, and an
    // event it never handles is dropped with it.
    SessionBackend *backend = m_backend;
    QMetaObject::invokeMethod(
        backend, [backend, work = std::move(work)] { work(*backend); }, Qt::QueuedConnection);
}

void SessionLink::markEnded()
{
    std::lock_guard<std::mutex> lock(m_backendLock);
    m_backend = nullptr;
}

} // namespace nerbo::speech
