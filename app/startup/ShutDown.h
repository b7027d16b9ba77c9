#pragma once

#include <functional>
#include <vector>

// The program's one shut-down: stages armed by Startup::run that run once, in order, whatever
// ends the process. Startup::run runs them once its event loop returned. When exit() is called
// on the arming (GUI) thread instead, from inside the event loop (Qt's xcb plug-in calls
// exit(1) when the display goes away) or from any library, a thread-local object of that
// thread runs them, after what QCoreApplication::exec does when its loop returns (aboutToQuit,
// then the deferred deletes): exit() destroys the calling thread's thread-local objects before
// any object of static storage duration and before any atexit handler, however late those were
// made, so the stages find every singleton and Qt's own state as the event loop left them.
// An exit() called again while the stages run (a window-system plug-in meeting its lost
// display) runs the stages after the one it interrupted, and then lets the process end.
// An exit() from another thread runs nothing. GUI thread only.
namespace ShutDown {

enum class When {
    Always,
    AfterEventLoop, // only once the event loop returned
    AtExit,         // only inside an exit() called before that
};

struct Stage
{
    const char *name;
    std::function<void()> run;
    When when = When::Always;
};

// Keeps the stages for run; from now on an exit() on this thread runs them too. Replaces
// stages armed before unless they are running.
void arm(std::vector<Stage> stages);
// Runs the armed stages unless they have started already; false when nothing ran.
bool run();

} // namespace ShutDown
