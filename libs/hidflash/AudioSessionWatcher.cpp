/*
 * Keeps one PulseAudio connection going on a background thread and reduces the server's state to a
 * single flag. A reading is a chain of asynchronous requests: server info, then the default sink,
 * then the playback streams, each callback issuing the next request. Change events start a new
 * chain, and those arriving during one are folded into a single repeat. run() connects again after
 * a lost connection, and stop() clears m_run, wakes the thread from its wait and joins it.
 */
#include "AudioSessionWatcher.h"

#include "Console.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <string>

namespace hidflash {
namespace {

constexpr std::chrono::seconds kRetryPause(1);

} // namespace

// The state of one connection, touched only on the watcher thread (libpulse callbacks).
struct AudioSessionWatcher::Session
{
    AudioSessionWatcher *owner = nullptr;
    pa_context *context = nullptr;
    // Set by the callbacks and by read(); watch() tests it between main loop iterations and then
    // gives the connection up.
    bool failed = false;
    // Stays true after a later failure, so watch() can tell a lost connection from one that never
    // came up.
    bool ready = false;
    // A reading is running; another one is due when it ends.
    bool reading = false;
    bool again = false;
    std::string defaultSink;
    uint32_t sinkIndex = PA_INVALID_INDEX;
    bool anyPlays = false;

    void read();
    void finish();

    static void onState(pa_context *context, void *self);
    static void onEvent(pa_context *, pa_subscription_event_type_t, uint32_t, void *self);
    static void onServer(pa_context *, const pa_server_info *info, void *self);
    static void onSink(pa_context *, const pa_sink_info *info, int eol, void *self);
    static void onStream(pa_context *, const pa_sink_input_info *info, int eol, void *self);
};

void AudioSessionWatcher::Session::read()
{
    // Two chains at once would mix their results in sinkIndex and anyPlays, so a call during a
    // reading only leaves a mark. Three events during one reading thus lead to one further
    // reading.
    if (reading) {
        again = true;
        return;
    }
    reading = true;
    again = false;
    anyPlays = false;
    sinkIndex = PA_INVALID_INDEX;
    pa_operation *operation = pa_context_get_server_info(context, onServer, this);
    if (operation)
        pa_operation_unref(operation);
    else
        failed = true;
}

void AudioSessionWatcher::Session::finish()
{
    // Cleared before read() is called below, which would otherwise only set again and start
    // nothing.
    reading = false;
    owner->publish(anyPlays);
    if (again)
        read();
}

void AudioSessionWatcher::Session::onState(pa_context *context, void *self)
{
    auto *session = static_cast<Session *>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        session->ready = true;
        pa_context_set_subscribe_callback(context, onEvent, session);
        pa_operation *operation = pa_context_subscribe(
            context, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SERVER), nullptr,
            nullptr);
        if (operation)
            pa_operation_unref(operation);
        // Events report changes only, so streams already playing at connection time are found by
        // this first reading.
        session->read();
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        session->failed = true;
        break;
    default:
        break;
    }
}

void AudioSessionWatcher::Session::onEvent(pa_context *, pa_subscription_event_type_t, uint32_t, void *self)
{
    static_cast<Session *>(self)->read();
}

void AudioSessionWatcher::Session::onServer(pa_context *context, const pa_server_info *info, void *self)
{
    auto *session = static_cast<Session *>(self);
    session->defaultSink = info && info->default_sink_name ? info->default_sink_name : "";
    pa_operation *operation = session->defaultSink.empty()
                                  ? nullptr
                                  : pa_context_get_sink_info_by_name(context, session->defaultSink.c_str(), onSink,
                                                                     session);
    // Without an operation no callback will follow, so the chain has to end here; reading would
    // otherwise stay set and hold back every later event.
    if (operation)
        pa_operation_unref(operation);
    else
        session->finish();
}

void AudioSessionWatcher::Session::onSink(pa_context *context, const pa_sink_info *info, int eol, void *self)
{
    auto *session = static_cast<Session *>(self);
    // libpulse calls this with the sink first and then once more with a null info, and the next
    // request waits for that last call. If the sink cannot be read, only the null call comes, the
    // index stays invalid and the reading ends as silent.
    if (info) {
        session->sinkIndex = info->index;
        return;
    }
    (void)eol;
    pa_operation *operation = session->sinkIndex == PA_INVALID_INDEX
                                  ? nullptr
                                  : pa_context_get_sink_input_info_list(context, onStream, session);
    if (operation)
        pa_operation_unref(operation);
    else
        session->finish();
}

void AudioSessionWatcher::Session::onStream(pa_context *, const pa_sink_input_info *info, int eol, void *self)
{
    auto *session = static_cast<Session *>(self);
    if (info && info->sink == session->sinkIndex && !info->corked)
        session->anyPlays = true;
    // Positive at the end of the list and negative on an error; either way no further call comes.
    if (eol)
        session->finish();
}

AudioSessionWatcher::~AudioSessionWatcher()
{
    stop();
}

void AudioSessionWatcher::start()
{
    if (m_thread.joinable())
        return;
    m_run.store(true);
    m_playing.store(false);
    m_thread = std::thread(&AudioSessionWatcher::run, this);
}

void AudioSessionWatcher::stop()
{
    {
        // Changing m_run under the lock keeps run() from missing the notification between testing
        // its predicate and falling asleep. The lock also keeps watch() from freeing the loop
        // while it is being woken.
        std::lock_guard<std::mutex> lock(m_lock);
        m_run.store(false);
        if (m_loop)
            pa_mainloop_wakeup(m_loop);
    }
    m_stopped.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_playing.store(false);
}

void AudioSessionWatcher::publish(bool playing)
{
    m_playing.store(playing);
    m_readings.fetch_add(1);
}

void AudioSessionWatcher::run()
{
    bool told = false;
    while (m_run.load()) {
        if (!watch() && !told) {
            Console::print("no sound server: the transfer does not slow down for playing sound\n");
            told = true;
        }
        // A connection lost in the middle of playback must not leave the flag at true during the
        // pause.
        publish(false);
        std::unique_lock<std::mutex> lock(m_lock);
        m_stopped.wait_for(lock, kRetryPause, [this] { return !m_run.load(); });
    }
}

bool AudioSessionWatcher::watch()
{
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop)
        return false;
    Session session;
    session.owner = this;
    session.context = pa_context_new(pa_mainloop_get_api(loop), "hidflash");
    if (session.context) {
        pa_context_set_state_callback(session.context, Session::onState, &session);
        if (pa_context_connect(session.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            session.failed = true;
    } else {
        session.failed = true;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_loop = loop;
    }
    // The iteration blocks until something happens. A stop() that came before m_loop was set woke
    // nothing, but is noticed by the m_run test here.
    while (m_run.load() && !session.failed) {
        if (pa_mainloop_iterate(loop, 1, nullptr) < 0)
            break;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_loop = nullptr;
    }
    if (session.context) {
        // Disconnecting changes the context's state, so the callbacks are removed first. Context
        // and loop must be gone before session, a local they point to, goes out of scope.
        pa_context_set_state_callback(session.context, nullptr, nullptr);
        pa_context_set_subscribe_callback(session.context, nullptr, nullptr);
        pa_context_disconnect(session.context);
        pa_context_unref(session.context);
    }
    pa_mainloop_free(loop);
    return session.ready;
}

} // namespace hidflash
