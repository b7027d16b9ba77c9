/*
 * Captures what the default sink plays by recording from that sink's monitor source. open connects
 * and looks up the sink, its monitor and its sample format, which mixFormat and initialize then
 * use. initialize creates the record stream paused, start and stop resume and pause it, and
 * getBuffer and releaseBuffer take and return one packet at a time. Stream calls are made with the
 * main loop locked, and the callbacks signal the loop to wake whoever waits. Failures are negated
 * PulseAudio codes, which errorText turns into words.
 */
#include "platform/audio/PlaybackLoopback.h"

#include "platform/audio/PulseConnection.h"

#include <pulse/pulseaudio.h>

#include <cstring>

namespace {

constexpr int kFragmentMs = 10;

// Speaker bits of the wave-format channel mask for the server's channel positions.
uint32_t speakerBit(pa_channel_position_t position)
{
    switch (position) {
    // Mono has no bit of its own and shares that of the front centre. A stereo map gives 0x1 | 0x2
    // = 0x3.
    case PA_CHANNEL_POSITION_MONO:
    case PA_CHANNEL_POSITION_FRONT_CENTER:
        return 0x4;
    case PA_CHANNEL_POSITION_FRONT_LEFT:
        return 0x1;
    case PA_CHANNEL_POSITION_FRONT_RIGHT:
        return 0x2;
    case PA_CHANNEL_POSITION_LFE:
        return 0x8;
    case PA_CHANNEL_POSITION_REAR_LEFT:
        return 0x10;
    case PA_CHANNEL_POSITION_REAR_RIGHT:
        return 0x20;
    case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
        return 0x40;
    case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
        return 0x80;
    case PA_CHANNEL_POSITION_REAR_CENTER:
        return 0x100;
    case PA_CHANNEL_POSITION_SIDE_LEFT:
        return 0x200;
    case PA_CHANNEL_POSITION_SIDE_RIGHT:
        return 0x400;
    case PA_CHANNEL_POSITION_TOP_CENTER:
        return 0x800;
    case PA_CHANNEL_POSITION_TOP_FRONT_LEFT:
        return 0x1000;
    case PA_CHANNEL_POSITION_TOP_FRONT_CENTER:
        return 0x2000;
    case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT:
        return 0x4000;
    case PA_CHANNEL_POSITION_TOP_REAR_LEFT:
        return 0x8000;
    case PA_CHANNEL_POSITION_TOP_REAR_CENTER:
        return 0x10000;
    case PA_CHANNEL_POSITION_TOP_REAR_RIGHT:
        return 0x20000;
    // Positions without a speaker bit, such as the auxiliary ones, add nothing to the mask, so it
    // can have fewer bits than there are channels.
    default:
        return 0;
    }
}

// The stream format for a wave format; PA_SAMPLE_INVALID when a stream cannot carry it.
pa_sample_format_t sampleFormatFor(const WaveFormat &format)
{
    // Only the float flag and bitsPerSample decide here: 32-bit float is carried, 64-bit float is
    // not.
    if (format.isFloat())
        return format.bitsPerSample == 32 ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_INVALID;
    switch (format.bitsPerSample) {
    case 8:
        return PA_SAMPLE_U8;
    case 16:
        return PA_SAMPLE_S16LE;
    // Packed samples of three bytes each, not 24 bits in a 32-bit container.
    case 24:
        return PA_SAMPLE_S24LE;
    case 32:
        return PA_SAMPLE_S32LE;
    default:
        return PA_SAMPLE_INVALID;
    }
}

bool isFloatFormat(pa_sample_format_t format)
{
    return format == PA_SAMPLE_FLOAT32LE || format == PA_SAMPLE_FLOAT32BE;
}

} // namespace

// Everything below is touched on the main loop's thread, or elsewhere with its lock held.
struct PlaybackLoopback::Private
{
    // Declared first and so destroyed last: the destructor below can still release the stream
    // while the connection exists.
    PulseConnection pulse;
    pa_stream *stream = nullptr;
    QString sink;
    QString monitor;
    // The sink's own format and channel map; they mean something only once sinkFound is true.
    pa_sample_spec sinkSpec{};
    pa_channel_map sinkMap{};
    bool sinkFound = false;
    // Bytes of one sample across all channels, set when the stream is ready. It turns the server's
    // byte counts into frames.
    size_t frameBytes = 0;
    size_t peeked = 0;                // bytes of the packet handed out and not yet dropped
    std::vector<unsigned char> zeros; // what a hole reads as

    ~Private();
    pa_threaded_mainloop *loop() const { return pulse.loop(); }
    int waitForStream();
    int cork(bool paused);

    static void onStreamState(pa_stream *stream, void *loop);
    static void onSuccess(pa_stream *, int success, void *outcome);
};

PlaybackLoopback::Private::~Private()
{
    // With the loop's thread stopped, no callback can touch the stream, and it can be released
    // without the lock.
    pulse.stopLoop();
    if (stream) {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
}

void PlaybackLoopback::Private::onStreamState(pa_stream *stream, void *loop)
{
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
        break;
    // The states on the way to ready wake nobody, since waitForStream would only go back to
    // waiting.
    default:
        break;
    }
}

int PlaybackLoopback::Private::waitForStream()
{
    // Called with the loop locked; the wait gives up the lock while it sleeps, which lets the
    // state change. The state is read again after each wake-up because a signal may have been
    // meant for something else.
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            return 0;
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            return pulse.error();
        pa_threaded_mainloop_wait(loop());
    }
}

namespace {

// The answer to one stream operation, filled on the main loop's thread.
struct Outcome
{
    pa_threaded_mainloop *loop = nullptr;
    bool done = false;
    bool success = false;
};

} // namespace

void PlaybackLoopback::Private::onSuccess(pa_stream *, int success, void *outcome)
{
    auto *o = static_cast<Outcome *>(outcome);
    o->done = true;
    o->success = success != 0;
    pa_threaded_mainloop_signal(o->loop, 0);
}

// Pauses or resumes the stream and waits for the server's answer. It takes the lock itself, and it
// blocks on the loop, so it must not be called from a PulseAudio callback.
int PlaybackLoopback::Private::cork(bool paused)
{
    if (!stream)
        return -PA_ERR_BADSTATE;
    pa_threaded_mainloop_lock(loop());
    Outcome outcome;
    outcome.loop = loop();
    pa_operation *operation = pa_stream_cork(stream, paused ? 1 : 0, &Private::onSuccess, &outcome);
    // Read at once for the case that no operation could be started; otherwise the outcome below
    // replaces it.
    int status = pulse.error();
    if (operation) {
        // done ends the wait in the normal case. The state test ends it when the operation was
        // cancelled and its callback will not come; success is then still false and an error is
        // returned.
        while (!outcome.done && pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(loop());
        pa_operation_unref(operation);
        status = outcome.success ? 0 : pulse.error();
    }
    pa_threaded_mainloop_unlock(loop());
    return status;
}

PlaybackLoopback::PlaybackLoopback()
    : d(std::make_unique<Private>())
{
}

PlaybackLoopback::~PlaybackLoopback() = default;

// Finds the capture source in two steps: the server's default sink by name, then that sink's
// monitor. The sink is looked up only here, so sinkName keeps naming the one found at this time
// even when the default changes later.
int PlaybackLoopback::open()
{
    int status = d->pulse.connect("pulse-loopback", "nerbo playback capture");
    if (status != 0)
        return status;
    pa_threaded_mainloop_lock(d->loop());
    d->pulse.wait(pa_context_get_server_info(
        d->pulse.context(),
        [](pa_context *, const pa_server_info *info, void *self) {
            auto *p = static_cast<Private *>(self);
            if (info && info->default_sink_name)
                p->sink = QString::fromUtf8(info->default_sink_name);
            pa_threaded_mainloop_signal(p->loop(), 0);
        },
        d.get()));
    if (d->sink.isEmpty())
        status = -PA_ERR_NOENTITY;
    if (status == 0) {
        const QByteArray name = d->sink.toUtf8();
        d->pulse.wait(pa_context_get_sink_info_by_name(
            d->pulse.context(), name.constData(),
            [](pa_context *, const pa_sink_info *info, int eol, void *self) {
                auto *p = static_cast<Private *>(self);
                if (eol == 0 && info) {
                    p->sinkFound = true;
                    p->monitor = QString::fromUtf8(info->monitor_source_name);
                    p->sinkSpec = info->sample_spec;
                    p->sinkMap = info->channel_map;
                }
                pa_threaded_mainloop_signal(p->loop(), 0);
            },
            d.get()));
        // A sink without a monitor cannot be captured, so it counts as not found.
        if (!d->sinkFound || d->monitor.isEmpty())
            status = -PA_ERR_NOENTITY;
    }
    pa_threaded_mainloop_unlock(d->loop());
    return status;
}

int PlaybackLoopback::mixFormat(WaveFormat *format) const
{
    if (!d->sinkFound || !pa_sample_spec_valid(&d->sinkSpec))
        return -PA_ERR_BADSTATE;
    WaveFormat f;
    f.formatTag = WaveFormat::Extensible;
    f.channels = d->sinkSpec.channels;
    f.samplesPerSec = d->sinkSpec.rate;
    // The sizes follow from the sink's format: 16-bit stereo at 48000 Hz gives 16 bits, a block of
    // 4 bytes and 4 * 48000 = 192000 bytes per second.
    f.bitsPerSample = static_cast<uint16_t>(pa_sample_size(&d->sinkSpec) * 8);
    f.blockAlign = static_cast<uint16_t>(pa_frame_size(&d->sinkSpec));
    f.avgBytesPerSec = f.blockAlign * f.samplesPerSec;
    f.cbSize = 22;
    // These two formats keep 24 bits in a 4-byte container: bitsPerSample is 32, of which 24 are
    // valid.
    f.validBitsPerSample = d->sinkSpec.format == PA_SAMPLE_S24_32LE || d->sinkSpec.format == PA_SAMPLE_S24_32BE
                               ? 24
                               : f.bitsPerSample;
    f.floatSubFormat = isFloatFormat(d->sinkSpec.format);
    for (int c = 0; c < d->sinkMap.channels; ++c)
        f.channelMask |= speakerBit(d->sinkMap.map[c]);
    *format = f;
    return 0;
}

// Returns 0 for a format a stream can carry, Closest with a 16-bit PCM suggestion otherwise, or an
// error when there is nowhere to put the suggestion.
int PlaybackLoopback::isFormatSupported(const WaveFormat &format, WaveFormat *closest) const
{
    const bool channelsOk = format.channels >= 1 && format.channels <= PA_CHANNELS_MAX;
    const bool rateOk = format.samplesPerSec >= 1 && format.samplesPerSec <= PA_RATE_MAX;
    if (sampleFormatFor(format) != PA_SAMPLE_INVALID && channelsOk && rateOk)
        return 0;
    if (!closest)
        return -PA_ERR_INVALID;
    WaveFormat c;
    c.formatTag = WaveFormat::Pcm;
    // A usable channel count or rate is kept. No channels become 1 and too many become
    // PA_CHANNELS_MAX; a bad rate becomes the sink's, or 48000 before a sink is known. So 64-bit
    // float stereo at 44100 Hz yields 16-bit stereo at 44100 Hz, with 4-byte blocks and 176400
    // bytes per second.
    c.channels = static_cast<uint16_t>(channelsOk ? format.channels : (format.channels < 1 ? 1 : PA_CHANNELS_MAX));
    c.samplesPerSec = rateOk ? format.samplesPerSec : (d->sinkFound ? d->sinkSpec.rate : 48000);
    c.bitsPerSample = 16;
    c.blockAlign = static_cast<uint16_t>(c.channels * 2);
    c.avgBytesPerSec = c.blockAlign * c.samplesPerSec;
    *closest = c;
    return Closest;
}

int PlaybackLoopback::initialize(const WaveFormat &format, int64_t bufferDuration)
{
    if (!d->pulse.context() || d->monitor.isEmpty())
        return -PA_ERR_BADSTATE;
    // One stream per object: a second initialize is refused once the first has succeeded.
    if (d->stream)
        return -PA_ERR_EXIST;
    pa_sample_spec sampleSpec;
    sampleSpec.format = sampleFormatFor(format);
    sampleSpec.rate = format.samplesPerSec;
    sampleSpec.channels = static_cast<uint8_t>(format.channels);
    // Also catches the PA_SAMPLE_INVALID that sampleFormatFor returns for a format it cannot map.
    if (!pa_sample_spec_valid(&sampleSpec))
        return -PA_ERR_NOTSUPPORTED;
    pa_channel_map map;
    // With the same channel count the sink's own map is taken, so that the channels pass through
    // unmixed. Otherwise the wave-format default order for that count applies.
    if (d->sinkMap.channels == sampleSpec.channels)
        map = d->sinkMap;
    else if (!pa_channel_map_init_auto(&map, sampleSpec.channels, PA_CHANNEL_MAP_WAVEEX))
        return -PA_ERR_NOTSUPPORTED;

    pa_threaded_mainloop_lock(d->loop());
    d->stream = pa_stream_new(d->pulse.context(), "playback capture", &sampleSpec, &map);
    if (!d->stream) {
        const int status = d->pulse.error();
        pa_threaded_mainloop_unlock(d->loop());
        return status;
    }
    // Installed before connecting, so that waitForStream cannot miss the change to ready or
    // failed.
    pa_stream_set_state_callback(d->stream, &Private::onStreamState, d->loop());
    pa_buffer_attr attr;
    // bufferDuration counts units of 100 ns, and dividing by 10 gives microseconds: 2000000
    // becomes 200000 us, which at 192000 bytes per second is 38400 bytes.
    attr.maxlength = static_cast<uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(bufferDuration / 10), &sampleSpec));
    // The value -1 leaves a field to the server; these three matter only for playback streams.
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragmentMs * PA_USEC_PER_MSEC, &sampleSpec));
    // Corked means that nothing is captured before start. The latency flag asks the server to fit
    // the source's latency to fragsize.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
    const QByteArray monitor = d->monitor.toUtf8();
    int status = pa_stream_connect_record(d->stream, monitor.constData(), &attr, flags) < 0 ? d->pulse.error()
                                                                                           : d->waitForStream();
    if (status == 0) {
        d->frameBytes = pa_frame_size(&sampleSpec);
    } else {
        // The callback is removed first so that the disconnect does not trigger it. Clearing the
        // pointer lets initialize be tried again.
        pa_stream_set_state_callback(d->stream, nullptr, nullptr);
        pa_stream_disconnect(d->stream);
        pa_stream_unref(d->stream);
        d->stream = nullptr;
    }
    pa_threaded_mainloop_unlock(d->loop());
    return status;
}

int PlaybackLoopback::bufferSize(uint32_t *frames) const
{
    if (!d->stream || d->frameBytes == 0)
        return -PA_ERR_BADSTATE;
    pa_threaded_mainloop_lock(d->loop());
    const pa_buffer_attr *attr = pa_stream_get_buffer_attr(d->stream);
    const int status = attr ? 0 : d->pulse.error();
    // The size the server settled on, which may differ from the one requested: 38400 bytes at 4
    // bytes a frame are 9600 frames.
    if (attr)
        *frames = static_cast<uint32_t>(attr->maxlength / d->frameBytes);
    pa_threaded_mainloop_unlock(d->loop());
    return status;
}

int PlaybackLoopback::start()
{
    return d->cork(false);
}

int PlaybackLoopback::stop()
{
    return d->cork(true);
}

int PlaybackLoopback::nextPacketSize(uint32_t *frames)
{
    *frames = 0;
    if (!d->stream)
        return -PA_ERR_BADSTATE;
    pa_threaded_mainloop_lock(d->loop());
    int status = 0;
    if (pa_stream_get_state(d->stream) != PA_STREAM_READY) {
        status = -PA_ERR_BADSTATE;
    } else {
        const size_t readable = pa_stream_readable_size(d->stream);
        // The library reports failure as the largest size_t, which has to be caught before it is
        // divided into a huge frame count.
        if (readable == static_cast<size_t>(-1))
            status = d->pulse.error();
        else
            *frames = static_cast<uint32_t>(readable / d->frameBytes);
    }
    pa_threaded_mainloop_unlock(d->loop());
    return status;
}

int PlaybackLoopback::getBuffer(const unsigned char **data, uint32_t *frames, uint32_t *flags)
{
    *data = nullptr;
    *frames = 0;
    *flags = 0;
    if (!d->stream)
        return -PA_ERR_BADSTATE;
    if (d->peeked)
        return -PA_ERR_BADSTATE; // the last packet was not released
    pa_threaded_mainloop_lock(d->loop());
    const void *bytes = nullptr;
    size_t length = 0;
    int status = 0;
    // Three results are possible. Length 0 means nothing is queued: the call succeeds with 0
    // frames and nothing needs releasing. A length without data is a hole in the recording, and
    // otherwise the pointer leads into the stream's own memory and is good only until
    // releaseBuffer.
    if (pa_stream_peek(d->stream, &bytes, &length) < 0) {
        status = d->pulse.error();
    } else if (length > 0) {
        // Set for a hole as well, since that also has to be dropped before the next peek.
        d->peeked = length;
        if (!bytes) {
            // Grows only when a longer hole comes, so one block of zeros serves later holes too.
            if (d->zeros.size() < length)
                d->zeros.assign(length, 0);
            bytes = d->zeros.data();
            *flags = SilentFlag;
        }
        *data = static_cast<const unsigned char *>(bytes);
        *frames = static_cast<uint32_t>(length / d->frameBytes);
    }
    pa_threaded_mainloop_unlock(d->loop());
    return status;
}

int PlaybackLoopback::releaseBuffer(uint32_t frames)
{
    // The count is ignored because the server's packet can only be dropped whole.
    Q_UNUSED(frames)
    if (!d->stream)
        return -PA_ERR_BADSTATE;
    // Nothing is held after an empty getBuffer, so releasing then is a successful no-op; dropping
    // without a peeked packet would be an error in PulseAudio.
    if (!d->peeked)
        return 0;
    pa_threaded_mainloop_lock(d->loop());
    const int status = pa_stream_drop(d->stream) < 0 ? d->pulse.error() : 0;
    // Cleared even if the drop failed, so that getBuffer is not refused from then on.
    d->peeked = 0;
    pa_threaded_mainloop_unlock(d->loop());
    return status;
}

QString PlaybackLoopback::sinkName() const
{
    return d->sink;
}

QString PlaybackLoopback::monitorName() const
{
    return d->monitor;
}

QString PlaybackLoopback::errorText(int status)
{
    // Zero and positive results are not errors and have no text; pa_strerror wants the positive
    // code, hence the sign change.
    if (status >= 0)
        return QString();
    return QString::fromUtf8(pa_strerror(-status));
}
