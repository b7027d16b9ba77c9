#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <memory>

// Process-wide instances created on first use from any thread and deleted at exit.
// The owner is a function-local static constructed when the object is created, so
// objects created later are destroyed earlier during static destruction.
template <typename T>
class Singleton
{
public:
    static T *instance()
    {
        static std::atomic<T *> published{nullptr};
        T *object = published.load(std::memory_order_acquire);
        if (object)
            return object;

        static QMutex mutex;
        QMutexLocker lock(&mutex);
        object = published.load(std::memory_order_relaxed);
        if (!object) {
            static std::unique_ptr<T> owner(new T());
            object = owner.get();
            published.store(object, std::memory_order_release);
        }
        return object;
    }

    Singleton() = delete;
};
