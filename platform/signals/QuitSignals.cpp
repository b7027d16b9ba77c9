/*
 * Carries signals from an async handler into Qt's event loop through a non-blocking pipe. The
 * constructor claims the process-wide pipe, installs the handlers and then the notifier; readPipe
 * drains the pipe, and the destructor undoes this in reverse. A set notifier marks the object that
 * owns the pipe and handlers.
 */
#include "platform/signals/QuitSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

const int QuitSignals::Handled[3] = {SIGTERM, SIGINT, SIGHUP};

namespace {

int g_quitSignalsPipe[2] = {-1, -1};
std::atomic<bool> g_quitSignalsTaken{false};

void quitSignalsHandler(int signal)
{
    // The handler may interrupt code that is about to read errno.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal to act on.
    [[maybe_unused]] const ssize_t written = ::write(g_quitSignalsPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    // A second object stays inert: it has no notifier, so its destructor leaves the first one's
    // pipe alone.
    if (g_quitSignalsTaken.exchange(true))
        return;
    // Non-blocking, so a full pipe cannot hang the handler.
    if (::pipe2(g_quitSignalsPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_quitSignalsTaken = false;
        return;
    }
    struct sigaction action{};
    action.sa_handler = &quitSignalsHandler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : Handled) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            // Handlers already installed must go before the pipe they write to is closed.
            restoreDefaults();
            ::close(g_quitSignalsPipe[0]);
            ::close(g_quitSignalsPipe[1]);
            g_quitSignalsPipe[0] = g_quitSignalsPipe[1] = -1;
            g_quitSignalsTaken = false;
            return;
        }
    }
    m_notifier = new QSocketNotifier(g_quitSignalsPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    // Same order here: a late signal must not reach a closed or reused descriptor.
    restoreDefaults();
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_quitSignalsPipe[0]);
    ::close(g_quitSignalsPipe[1]);
    g_quitSignalsPipe[0] = g_quitSignalsPipe[1] = -1;
    g_quitSignalsTaken = false;
}

void QuitSignals::restoreDefaults()
{
    for (int signal : Handled)
        ::signal(signal, SIG_DFL);
}

void QuitSignals::readPipe()
{
    unsigned char bytes[16];
    const ssize_t count = ::read(g_quitSignalsPipe[0], bytes, sizeof bytes);
    if (count <= 0)
        return;
    // Signals already queued are still emitted: SIGINT then SIGTERM arrive as 2 and 15.
    restoreDefaults();
    for (ssize_t i = 0; i < count; ++i)
        emit sg_received(int(bytes[i]));
}
