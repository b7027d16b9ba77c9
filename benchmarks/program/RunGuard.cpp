/*
 * Splits the process in two by fork: the child runs the work and leaves through _exit, while the
 * parent sleeps in waitpid. The handler just notes the signal; its arrival breaks the wait with
 * EINTR, and the loop then kills the child's group. Both ways out of the loop lead through one
 * last group kill and the handling of the folder.
 */
#include "RunGuard.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <ftw.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace RunGuard {

namespace {

volatile sig_atomic_t g_signal = 0;

void onSignal(int signal)
{
    g_signal = signal;
}

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}

} // namespace

int run(int (*work)(const std::string &folder, int argc, char **argv), int argc, char **argv, bool keep)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nerbo-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "no run folder under %s: %s\n", pattern.c_str(), std::strerror(errno));
        return 2;
    }
    const std::string folder = pattern;
    const pid_t guard = getpid();
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "fork failed: %s\n", std::strerror(errno));
        return 2;
    }
    if (child == 0) {
        setpgid(0, 0);
        // A guard killed outright takes the work along.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent gone before prctl took effect sends no death signal, so the child looks for
        // itself.
        if (getppid() != guard)
            _exit(2);
        std::fflush(stdout);
        const int code = work(folder, argc, argv);
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }
    // Set on both sides of the fork, so the group exists whichever process runs first.
    setpgid(child, child);
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    int status = 0;
    int code = 0;
    for (;;) {
        const pid_t ended = waitpid(child, &status, 0);
        if (ended == child) {
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (ended < 0 && errno != EINTR) {
            code = 2;
            break;
        }
        if (g_signal) {
            // Asked to end: the whole group goes at once, the work with it.
            kill(-child, SIGKILL);
        }
    }
    // Whatever the work left behind, on every path.
    kill(-child, SIGKILL);
    // A noted signal outweighs the child's own code: SIGINT gives 130.
    if (g_signal)
        code = 128 + g_signal;
    // Depth first, as a folder must be empty before remove() takes it.
    if (keep)
        std::fprintf(stderr, "run folder kept: %s\n", folder.c_str());
    else
        nftw(folder.c_str(), &removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return code;
}

} // namespace RunGuard
