#pragma once

#include "core/util/Singleton.h"

#include <QCoreApplication>

#include <mutex>

// The process-wide instance of a background service T, created on first use. Its threads
// and pool tasks are stopped (T::shutdown) while the application object is being destroyed,
// before Qt's own state goes; the object itself lives until static destruction.
template <typename T>
T *sharedService()
{
    T *shared = Singleton<T>::instance();
    static std::once_flag registered;
    if (QCoreApplication::instance())
        std::call_once(registered, [] { qAddPostRoutine([] { Singleton<T>::instance()->shutdown(); }); });
    return shared;
}
