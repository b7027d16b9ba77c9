/*
 * Follows the PulseAudio server's default sink and source and the coming and going of devices.
 * start connects, records the present devices and defaults, then subscribes; from there onEvent
 * turns server events into the two callbacks. Synchronous queries lock the main loop, start an
 * operation and wait while its callback fills an Answer. Event handling runs on the loop's own
 * thread, so it chains asynchronous lookups instead of waiting.
 */
#include "platform/audio/DefaultAudioDevices.h"

#include "platform/audio/PulseConnection.h"

#include <pulse/pulseaudio.h>

#include <QMap>

namespace {

// What one synchronous query collects; filled on the main loop's thread under its lock.
struct Answer
{
    pa_threaded_mainloop *loop = nullptr;
    // Tells a device with an empty description from no device at all.
    bool found = false;
    QString first;
    QString second;
};

QString text(const char *value)
{
    // A null string from the server becomes an empty one, which the callers treat as no device.
    return value ? QString::fromUtf8(value) : QString();
}

} // namespace

// Everything below is touched on the main loop's thread, or elsewhere with its lock held.
struct DefaultAudioDevices::Private
{
    // Declared first and so destroyed last: the maps and callbacks below go before it, which is
    // why the destructor has to stop the loop itself.
    PulseConnection pulse;
    pa_threaded_mainloop *loop = nullptr; // of pulse, once connected
    pa_context *context = nullptr;
    bool connected = false;
    QString error;
    // Either callback may be empty, so it is tested before a call.
    DefaultChanged changed;
    DeviceChanged device;
    // The defaults as last seen. A server event also comes for other changes, so only a name that
    // differs from these is reported.
    QString lastSink;
    QString lastSource;
    QMap<uint32_t, QString> sinks;   // index -> name
    QMap<uint32_t, QString> sources; // index -> name

    ~Private();
    bool connect();
    void wait(pa_operation *operation) { pulse.wait(operation); }
    // The server's default sink (first) and source (second); with the main loop locked.
    Answer defaults();
    // The description of a sink (render) or of a source that is no monitor; false when there
    // is no such device. With the main loop unlocked.
    bool describe(bool render, const QString &id, QString *description);
    void onEvent(pa_subscription_event_type_t type, uint32_t index);
    void added(bool render, uint32_t index, const QString &id);
    void reportSink(const QString &id);
    void reportSource(const QString &id);

    static void onSubscription(pa_context *, pa_subscription_event_type_t type, uint32_t index, void *self);
};

DefaultAudioDevices::Private::~Private()
{
    // No callback may run while the members it uses go.
    pulse.stopLoop();
}

void DefaultAudioDevices::Private::onSubscription(pa_context *, pa_subscription_event_type_t type, uint32_t index,
                                                  void *self)
{
    static_cast<Private *>(self)->onEvent(type, index);
}

bool DefaultAudioDevices::Private::connect()
{
    const int status = pulse.connect("pulse-devices", "nerbo");
    // Set before the first query, because the query callbacks signal through this pointer.
    loop = pulse.loop();
    context = pulse.context();
    if (status != 0) {
        error = QStringLiteral("PulseAudio connect failed: %1").arg(text(pa_strerror(-status)));
        return false;
    }
    pa_threaded_mainloop_lock(loop);

    // The devices' indexes, so that a removal (which names only the index) is known by name.
    wait(pa_context_get_sink_info_list(
        context,
        [](pa_context *, const pa_sink_info *info, int eol, void *self) {
            auto *p = static_cast<Private *>(self);
            // The callback runs once per sink with eol 0 and a last time with eol non-zero, at the
            // end of the list or on an error. Only that last call wakes the waiter, so two sinks
            // mean two inserts and then one signal.
            if (eol == 0 && info)
                p->sinks.insert(info->index, text(info->name));
            else
                pa_threaded_mainloop_signal(p->loop, 0);
        },
        this));
    wait(pa_context_get_source_info_list(
        context,
        [](pa_context *, const pa_source_info *info, int eol, void *self) {
            auto *p = static_cast<Private *>(self);
            if (eol == 0 && info)
                p->sources.insert(info->index, text(info->name));
            else
                pa_threaded_mainloop_signal(p->loop, 0);
        },
        this));
    // The starting point for later comparisons: the defaults found here are not reported through
    // the callback, and currentDefault is the way to ask for them.
    const Answer server = defaults();
    lastSink = server.first;
    lastSource = server.second;

    // Installed before the subscription is requested, so that no event arrives without a handler.
    pa_context_set_subscribe_callback(context, &Private::onSubscription, this);
    const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK
                                             | PA_SUBSCRIPTION_MASK_SOURCE);
    wait(pa_context_subscribe(
        context, mask,
        [](pa_context *, int, void *self) { pa_threaded_mainloop_signal(static_cast<Private *>(self)->loop, 0); },
        this));
    // Set last and still under the lock; until then describe and currentDefault answer false.
    connected = true;
    pa_threaded_mainloop_unlock(loop);
    return true;
}

Answer DefaultAudioDevices::Private::defaults()
{
    // The callback writes into this local, so it has to stay alive until the wait is over. If the
    // server gives no info, found stays false and both names stay empty.
    Answer server;
    server.loop = loop;
    wait(pa_context_get_server_info(
        context,
        [](pa_context *, const pa_server_info *info, void *answer) {
            auto *a = static_cast<Answer *>(answer);
            if (info) {
                a->found = true;
                a->first = text(info->default_sink_name);
                a->second = text(info->default_source_name);
            }
            pa_threaded_mainloop_signal(a->loop, 0);
        },
        &server));
    return server;
}

// Runs on the main loop's thread, the same thread that delivers answers, so waiting here would
// block for good. Queries are only started; dropping the reference to an operation does not cancel
// it, and its callback finishes the work later.
void DefaultAudioDevices::Private::onEvent(pa_subscription_event_type_t type, uint32_t index)
{
    const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const int kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        pa_operation *operation = pa_context_get_server_info(
            context,
            [](pa_context *, const pa_server_info *info, void *self) {
                auto *p = static_cast<Private *>(self);
                if (!info)
                    return;
                const QString sink = text(info->default_sink_name);
                const QString source = text(info->default_source_name);
                // Sink and source are compared separately, since one event can cover a change of
                // both, of one or of neither. The stored name is updated before the report because
                // the error path of reportSink falls back on it.
                if (sink != p->lastSink) {
                    p->lastSink = sink;
                    p->reportSink(sink);
                }
                if (source != p->lastSource) {
                    p->lastSource = source;
                    p->reportSource(source);
                }
            },
            this);
        if (operation)
            pa_operation_unref(operation);
        return;
    }
    const bool render = facility == PA_SUBSCRIPTION_EVENT_SINK;
    if (!render && facility != PA_SUBSCRIPTION_EVENT_SOURCE)
        return;
    QMap<uint32_t, QString> &names = render ? sinks : sources;
    if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
        // take removes the entry and returns its name, or an empty string for an index that was
        // never recorded; such a removal is not reported.
        const QString id = names.take(index);
        if (!id.isEmpty() && device)
            device(render, id, false);
        return;
    }
    // Changes to an existing device, such as its volume, end here; only new ones are looked up.
    if (kind != PA_SUBSCRIPTION_EVENT_NEW)
        return;
    // The event carries only the index, so the name has to be fetched. If the device is gone again
    // before the answer, the callback gets no info and nothing is recorded or reported.
    pa_operation *operation = nullptr;
    if (render) {
        operation = pa_context_get_sink_info_by_index(
            context, index,
            [](pa_context *, const pa_sink_info *info, int eol, void *self) {
                if (eol == 0 && info)
                    static_cast<Private *>(self)->added(true, info->index, text(info->name));
            },
            this);
    } else {
        operation = pa_context_get_source_info_by_index(
            context, index,
            [](pa_context *, const pa_source_info *info, int eol, void *self) {
                if (eol == 0 && info)
                    static_cast<Private *>(self)->added(false, info->index, text(info->name));
            },
            this);
    }
    if (operation)
        pa_operation_unref(operation);
}

// Records the name before reporting, so that a later removal of this index can be reported under
// the same id.
void DefaultAudioDevices::Private::added(bool render, uint32_t index, const QString &id)
{
    (render ? sinks : sources).insert(index, id);
    if (device)
        device(render, id, true);
}

void DefaultAudioDevices::Private::reportSink(const QString &id)
{
    // No default sink is a change too, reported with both strings empty.
    if (id.isEmpty()) {
        if (changed)
            changed(true, QString(), QString());
        return;
    }
    pa_operation *operation = pa_context_get_sink_info_by_name(
        context, id.toUtf8().constData(),
        [](pa_context *, const pa_sink_info *info, int eol, void *self) {
            auto *p = static_cast<Private *>(self);
            // With eol 0 the description is at hand. A negative eol means the lookup failed: the
            // change is still reported, under the last known name and without a description. The
            // closing call with a positive eol does nothing.
            if (eol == 0 && info && p->changed)
                p->changed(true, text(info->name), text(info->description));
            else if (eol < 0 && p->changed)
                p->changed(true, p->lastSink, QString());
        },
        this);
    if (operation)
        pa_operation_unref(operation);
}

void DefaultAudioDevices::Private::reportSource(const QString &id)
{
    if (id.isEmpty()) {
        if (changed)
            changed(false, QString(), QString());
        return;
    }
    pa_operation *operation = pa_context_get_source_info_by_name(
        context, id.toUtf8().constData(),
        [](pa_context *, const pa_source_info *info, int eol, void *self) {
            auto *p = static_cast<Private *>(self);
            if (eol == 0 && info && p->changed) {
                // monitor_of_sink holds PA_INVALID_INDEX for a source that does not belong to a
                // sink. A monitor keeps its id in the report but loses its name.
                const bool monitor = info->monitor_of_sink != PA_INVALID_INDEX;
                p->changed(false, text(info->name), monitor ? QString() : text(info->description));
            } else if (eol < 0 && p->changed) {
                p->changed(false, p->lastSource, QString());
            }
        },
        this);
    if (operation)
        pa_operation_unref(operation);
}

DefaultAudioDevices::DefaultAudioDevices()
    : d(std::make_unique<Private>())
{
}

DefaultAudioDevices::~DefaultAudioDevices() = default;

bool DefaultAudioDevices::start(DefaultChanged changed, DeviceChanged device)
{
    // A second start on a live connection succeeds without taking the new callbacks; the first
    // ones stay in use.
    if (d->connected)
        return true;
    d->changed = std::move(changed);
    d->device = std::move(device);
    if (d->connect())
        return true;
    // A failed attempt leaves nothing running; a later start tries afresh.
    const QString reason = d->error;
    // Replacing the object stops the old loop through its destructor and drops the callbacks. The
    // reason is copied out first, as it would go with the old object, and put into the new one for
    // error().
    d = std::make_unique<Private>();
    d->error = reason;
    return false;
}

bool DefaultAudioDevices::isConnected() const
{
    return d->connected;
}

QString DefaultAudioDevices::error() const
{
    return d->error;
}

bool DefaultAudioDevices::currentDefault(bool render, QString *id, QString *name)
{
    if (!d->connected)
        return false;
    pa_threaded_mainloop_lock(d->loop);
    const Answer server = d->defaults();
    // Unlocked before describe, which takes the lock itself. The default may change in between;
    // describe then still answers for the name read here. The outputs are written only on success.
    pa_threaded_mainloop_unlock(d->loop);
    const QString device = render ? server.first : server.second;
    QString description;
    // A monitor source as the recording default is no recording device.
    if (!server.found || device.isEmpty() || !d->describe(render, device, &description))
        return false;
    *id = device;
    *name = description;
    return true;
}

bool DefaultAudioDevices::Private::describe(bool render, const QString &id, QString *description)
{
    if (!connected || id.isEmpty())
        return false;
    pa_threaded_mainloop_lock(loop);
    Answer answer;
    answer.loop = loop;
    const QByteArray name = id.toUtf8();
    if (render) {
        wait(pa_context_get_sink_info_by_name(
            context, name.constData(),
            [](pa_context *, const pa_sink_info *info, int eol, void *out) {
                auto *a = static_cast<Answer *>(out);
                if (eol == 0 && info) {
                    a->found = true;
                    a->first = text(info->description);
                }
                pa_threaded_mainloop_signal(a->loop, 0);
            },
            &answer));
    } else {
        wait(pa_context_get_source_info_by_name(
            context, name.constData(),
            [](pa_context *, const pa_source_info *info, int eol, void *out) {
                auto *a = static_cast<Answer *>(out);
                // A monitor source leaves found false, so to the caller it looks the same as an
                // unknown device.
                if (eol == 0 && info && info->monitor_of_sink == PA_INVALID_INDEX) {
                    a->found = true;
                    a->first = text(info->description);
                }
                pa_threaded_mainloop_signal(a->loop, 0);
            },
            &answer));
    }
    pa_threaded_mainloop_unlock(loop);
    if (answer.found)
        *description = answer.first;
    return answer.found;
}

QString DefaultAudioDevices::friendlyName(bool render, const QString &id)
{
    QString description;
    return d->describe(render, id, &description) ? description : QString();
}
