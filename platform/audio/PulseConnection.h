#pragma once

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

// One client connection to the sound server on a threaded main loop of its own, for the
// PulseAudio layers of this folder. connect() and the destructor run on the owner's thread;
// everything else is called on the main loop's thread or with its lock held. The owner
// releases its streams before the connection goes (stopLoop() first, so no callback runs).
class PulseConnection
{
public:
    PulseConnection() = default;
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    // Connects to the server of PULSE_SERVER (or the user's own) without spawning one, on a
    // main loop thread named threadName, and waits until the context is ready: 0, or a
    // negative PulseAudio error code.
    int connect(const char *threadName, const char *clientName);
    // Ends the main loop's thread; no callback runs afterwards.
    void stopLoop();

    pa_threaded_mainloop *loop() const { return m_loop; }
    pa_context *context() const { return m_context; }
    // The context's last error as a negative status; never 0, for it stands for a failure.
    int error() const;
    // Waits for an operation with the lock held and releases it; false when there was none.
    bool wait(pa_operation *operation);

private:
    static void onState(pa_context *context, void *loop);

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};
