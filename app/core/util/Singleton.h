#pragma once

#include "core/util/SharedInstance.h"

// Process-wide instances created on first use from any thread and deleted at exit.
// The owner is a function-local static constructed when the first object is created, so
// objects created later are destroyed earlier during static destruction. The shut-down may
// delete one earlier with destroy(); the owner then deletes nothing, and a later instance()
// makes a new one, which the owner deletes at exit.
template <typename T>
class Singleton
{
public:
    static T *instance()
    {
        return shared().get([] {
            T *object = new T();
            static Owner owner;
            return object;
        });
    }

    // Whether the instance exists now.
    static bool exists() { return shared().exists(); }
    // Deletes the instance now, if there is one.
    static void destroy() { shared().destroy(); }

    Singleton() = delete;

private:
    struct Owner
    {
        ~Owner() { shared().destroy(); }
    };

    static SharedInstance<T> &shared()
    {
        static SharedInstance<T> instance;
        return instance;
    }
};
