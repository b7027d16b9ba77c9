#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace nerbo::speech {

// One event of a recogniser: handlers connected by the caller, raised on a thread of the
// stand-in, never on the caller's. Handlers run in the order connected.
template <typename Args>
class EventSignal
{
public:
    using Handler = std::function<void(const Args &)>;

    void connect(Handler handler)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_handlers.push_back(std::move(handler));
    }

    void disconnectAll()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_handlers.clear();
    }

    bool isConnected() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return !m_handlers.empty();
    }

    // Runs every handler; the lock is not held while they run, so a handler may connect.
    void raise(const Args &args) const
    {
        std::vector<Handler> handlers;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            handlers = m_handlers;
        }
        for (const Handler &handler : handlers)
            handler(args);
    }

private:
    mutable std::mutex m_lock;
    std::vector<Handler> m_handlers; // guarded by m_lock
};

} // namespace nerbo::speech
