#pragma once

#include <string>

// The benchmark's guard of everything it starts. run() forks before anything else of the
// process runs: the child does the work in a process group of its own, which every process
// it starts (the program and its helpers, the sound server, the X server and its window
// manager, busy loops) joins; the parent waits for it and then, on every way out (its end,
// a crash, SIGINT, SIGTERM or SIGHUP to the parent), kills whatever of that group is left
// and removes the run folder. Called once, from main, before any thread starts.
namespace RunGuard {

// Makes the run folder (a new folder under TMPDIR or /tmp), then runs work(folder) in the
// child; the child's exit code, 128 + the signal's number when a signal ended the run. keep:
// the folder stays, and its path is printed.
int run(int (*work)(const std::string &folder, int argc, char **argv), int argc, char **argv, bool keep);

} // namespace RunGuard
