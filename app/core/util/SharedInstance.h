#pragma once

#include <QBasicMutex>
#include <QMutexLocker>

#include <atomic>

// A process-wide instance made on first use from any thread that its owner may delete and
// make again. Constant-initialised and trivially destructible, so it can sit at namespace
// scope and still be read while other statics go.
template <typename T>
class SharedInstance
{
public:
    // The instance; when there is none, make() builds it under the lock, once.
    template <typename Make>
    T *get(Make make)
    {
        T *object = m_object.load(std::memory_order_acquire);
        if (object)
            return object;
        QMutexLocker lock(&m_mutex);
        object = m_object.load(std::memory_order_relaxed);
        if (!object) {
            object = make();
            m_object.store(object, std::memory_order_release);
        }
        return object;
    }

    bool exists() const { return m_object.load(std::memory_order_acquire) != nullptr; }

    // Deletes the instance, if there is one; the next get() makes a new one.
    void destroy() { delete m_object.exchange(nullptr); }

    // An instance being deleted by other means is no longer handed out.
    void forget(T *object) { m_object.compare_exchange_strong(object, nullptr); }

private:
    std::atomic<T *> m_object{nullptr};
    QBasicMutex m_mutex;
};
