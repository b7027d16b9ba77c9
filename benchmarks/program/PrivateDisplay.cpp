/*
 * Brings up an X server and then a window manager on it, each a forked child with its own log.
 * start() learns the display number through a pipe, passes it to the window manager as DISPLAY,
 * and waits for a file that the window manager's start-up command creates. A failure at either
 * stage goes through stop(), which ends whatever was already started.
 */
#include "PrivateDisplay.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kStartTimeoutMs = 15000;

// Starts a program with DISPLAY set (when display is not empty), its output to log, keepFd
// left open in it; the pid, or -1.
pid_t spawn(const std::vector<std::string> &arguments, const std::string &display, const std::string &log, int keepFd = -1)
{
    // Everything the child needs is built before the fork: the parent has threads.
    std::vector<std::string> environment;
    // The caller's own DISPLAY is dropped, so with an empty display the child has none at all.
    for (char **entry = environ; *entry; ++entry) {
        if (std::string(*entry).rfind("DISPLAY=", 0) != 0)
            environment.emplace_back(*entry);
    }
    if (!display.empty())
        environment.push_back("DISPLAY=" + display);
    std::vector<char *> argv;
    // argv and envp only point into the strings of arguments and environment, so neither vector
    // may change from here to the exec.
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The kernel sends this signal when the thread that forked ends, so start() belongs on a
        // thread that outlives the display. A parent that died before the prctl would send none,
        // hence the check of getppid() after it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        // The pipe was opened close-on-exec; clearing the flag in the child alone lets just this
        // program inherit it.
        if (keepFd >= 0)
            fcntl(keepFd, F_SETFD, 0);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (out >= 0)
        close(out);
    return pid;
}

// Asks with SIGTERM and polls for up to 2 s (100 times 20 ms) before SIGKILL. waitpid also reaps
// the child, and the pid set to -1 makes a second call do nothing.
void end(pid_t *pid)
{
    if (*pid <= 0)
        return;
    kill(*pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(*pid, nullptr, WNOHANG) == *pid) {
            *pid = -1;
            return;
        }
        QThread::msleep(20);
    }
    kill(*pid, SIGKILL);
    waitpid(*pid, nullptr, 0);
    *pid = -1;
}

bool running(pid_t pid)
{
    return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0;
}

} // namespace

PrivateDisplay::~PrivateDisplay()
{
    stop();
}

bool PrivateDisplay::start(const QString &folder, int width, int height)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("no pipe for Xvfb");
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    m_server = spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                      "-noreset"},
                     std::string(), (folder + QStringLiteral("/xvfb.log")).toStdString(), pipeFds[1]);
    // With the parent's copy of the write end closed, a server that dies early gives end of file
    // on the read, and the loop stops without using up its 15 s.
    close(pipeFds[1]);
    // Xvfb writes its display number once it listens.
    std::string number;
    pollfd wait = {pipeFds[0], POLLIN, 0};
    QElapsedTimer clock;
    clock.start();
    // The number may come in pieces, so they are gathered up to the newline: "9" and then "9\n"
    // become display ":99".
    while (clock.elapsed() < kStartTimeoutMs && number.find('\n') == std::string::npos) {
        if (poll(&wait, 1, 100) > 0) {
            char buffer[32];
            const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, size_t(got));
        }
    }
    close(pipeFds[0]);
    if (m_server < 0 || number.find('\n') == std::string::npos) {
        m_error = QStringLiteral("Xvfb did not start (is the xvfb package installed? see %1/xvfb.log)").arg(folder);
        stop();
        return false;
    }
    m_display = QLatin1Char(':') + QString::fromStdString(number).trimmed();
    // openbox runs its start-up command once it manages the screen.
    const QString ready = folder + QStringLiteral("/wm-ready");
    m_windowManager = spawn({"openbox", "--sm-disable", "--startup", ("touch " + ready).toStdString()},
                            m_display.toStdString(), (folder + QStringLiteral("/openbox.log")).toStdString());
    clock.restart();
    while (clock.elapsed() < kStartTimeoutMs && !QFile::exists(ready) && running(m_windowManager))
        QThread::msleep(20);
    if (!QFile::exists(ready)) {
        m_error = QStringLiteral("openbox did not start (is the openbox package installed? see %1/openbox.log)").arg(folder);
        stop();
        return false;
    }
    return true;
}

void PrivateDisplay::stop()
{
    // The window manager goes first, while the server it is connected to still runs.
    end(&m_windowManager);
    end(&m_server);
}
