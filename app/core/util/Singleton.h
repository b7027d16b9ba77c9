#pragma once

#include "core/util/SharedInstance.h"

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
        static SharedInstance<T> shared;
        return shared.get([] {
            static std::unique_ptr<T> owner(new T());
            return owner.get();
        });
    }

    Singleton() = delete;
};
