#pragma once

#include <functional>

// Ends the program so that it starts again: every top-level window closed, the event
// loop left with ExitCode, on which start-up launches a new copy. GUI thread only.
namespace ProgramRestart {

// Must equal the start-up's restart code (checked by a start-up test).
constexpr int ExitCode = 1001;

void restart();
// Tests: the restart calls handler with the exit code instead (an empty one restores it).
void setHandlerForTests(std::function<void(int)> handler);

} // namespace ProgramRestart
