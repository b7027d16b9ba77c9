#pragma once

#include "platform/speech/RecognitionSession.h"

#include <functional>
#include <mutex>

namespace nerbo::speech {

class SessionBackend;

// What a session object and its backend share, so that the backend can end on its own
// thread after the session object let go: the setup, the listener (null once muted) and
// the backend while it runs. Held by both through a shared pointer.
//
// m_eventLock guards m_listener and is held while an event is delivered, so that mute
// returns only once no delivery runs; m_backendLock guards m_backend. A handler stopping its
// own session takes m_backendLock under m_eventLock; never the other way round.
class SessionLink
{
public:
    SessionLink(SessionSetup setup, SessionListener *listener);
    SessionLink(const SessionLink &) = delete;
    SessionLink &operator=(const SessionLink &) = delete;

    const SessionSetup &setup() const { return m_setup; }

    // Runs deliver with the listener unless muted; on the session's thread.
    void notify(const std::function<void(SessionListener &)> &deliver);
    // No event reaches the listener once this returns; waits for a delivery under way.
    // Must not be called from inside a delivery.
    void mute();

    void attach(SessionBackend *backend);
    // Queues work on the backend's thread; nothing once the backend ended.
    void post(std::function<void(SessionBackend &)> work);
    // Called by the backend on its thread when the session ended, and when it goes; nothing
    // is posted after.
    void markEnded();

private:
    const SessionSetup m_setup;

    std::mutex m_eventLock;
    SessionListener *m_listener; // not owned

    std::mutex m_backendLock;
    SessionBackend *m_backend = nullptr; // lives on the session's thread; null once it ended
};

} // namespace nerbo::speech
