/*
 * Turns the packets of the playback loopback into 16 kHz mono blocks. start() opens the device,
 * settles the format, starts the loopback, sets up the resampler and only then launches the
 * thread. The thread's run() calls captureData() over and over; a call emits at most one block,
 * either a converted packet or zeros that fill a gap. stop() ends that loop and waits for the
 * thread before it releases the loopback, which the thread uses without a lock.
 */
#include "recording/capture/WinSpeakerCaptureService.h"

#include "core/log/LogLine.h"


#include <algorithm>

namespace {

constexpr qint64 kBufferDuration = 10000000; // one second in 100 ns units
// Room for what the resampler held back from earlier packets.
constexpr int kOutputMargin = 1024;

QString hex(int status)
{
    // The cast prints a negative status as its 32-bit pattern: -1 gives ffffffff.
    return QString::number(static_cast<quint32>(status), 16);
}

QString fields(const WaveFormat &f)
{
    return QStringLiteral("channels=%1 rate=%2 bits=%3 blockalign=%4 bytespersec=%5 cbsize=%6 tag=%7")
        .arg(f.channels)
        .arg(f.samplesPerSec)
        .arg(f.bitsPerSample)
        .arg(f.blockAlign)
        .arg(f.avgBytesPerSec)
        .arg(f.cbSize)
        .arg(f.formatTag);
}

// The extensible format's sub-format as the sound system writes its GUIDs.
QString subFormatGuid(bool isFloat)
{
    // Only this first field depends on the sample type; the rest of the GUID is the same for both.
    const uint data1 = isFloat ? 3 : 1;
    const uchar data4[8] = {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
    return QString::asprintf("{%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, 0u, 0x10u, data4[0], data4[1],
                             data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
}

// The samples of all channels in one block of the format.
int wfxSamplesPerBlock(const WaveFormat &f)
{
    // Stereo 16-bit with a block of 4 bytes gives 4 / 2 = 2. Below 8 bits the inner division would
    // give 0, hence the guard.
    return f.bitsPerSample >= 8 ? f.blockAlign / (f.bitsPerSample / 8) : 0;
}

void logFormat(const QString &title, const WaveFormat &f)
{
    LOG_LINE(QStringLiteral("%1 %2").arg(title, fields(f)));
    if (f.formatTag == WaveFormat::Extensible)
        LOG_LINE(QStringLiteral("wfx ext : validbits=%1 samplesperblock=%2 channelmask=0x%3 subformat=%4")
                     .arg(f.validBitsPerSample)
                     .arg(wfxSamplesPerBlock(f))
                     .arg(QString::number(f.channelMask, 16), subFormatGuid(f.floatSubFormat)));
}

VorxResampleConfig inputConfig(const WaveFormat &f)
{
    // The extension fields count only under this tag. After a closest match has set the tag to
    // Pcm, the float mark and channel mask left over from the mix format are ignored here.
    const bool extensible = f.formatTag == WaveFormat::Extensible;
    VorxResampleConfig in;
    in.sampleRate = static_cast<int32_t>(f.samplesPerSec);
    in.bitsPerSample = f.bitsPerSample;
    in.channels = f.channels;
    in.isFloat = extensible && f.floatSubFormat ? 1 : 0;
    in.channelMask = extensible ? f.channelMask : 0;
    return in;
}

} // namespace

WinSpeakerCaptureService::WinSpeakerCaptureService(QObject *parent)
    : QThread(parent)
{
    setObjectName(QStringLiteral("spk-capture"));
}

WinSpeakerCaptureService::~WinSpeakerCaptureService()
{
    // A QThread must not be destroyed while its thread runs, so the thread is ended here, while
    // the members that run() uses still exist.
    stop();
}

int WinSpeakerCaptureService::fail(const char *operation, int status, const QString &reason)
{
    LOG_LINE(QStringLiteral("err hr = 0x%1").arg(hex(status)));
    LOG_LINE(QStringLiteral("playback capture %1 failed: %2").arg(QLatin1String(operation), reason));
    // start() calls fail() only before the thread is launched, so the wait in stop() returns at
    // once and just the loopback is released.
    stop();
    return status;
}

int WinSpeakerCaptureService::start()
{
    LOG_LINE(QStringLiteral("start"));
    // Covers a capture still running as well as a loopback left behind by a failed format set-up.
    if (isRunning() || m_loopback)
        stop();
    m_stop = false;
    // With this true, the first empty poll only stamps the beginning of a gap instead of measuring
    // one from an old stamp.
    m_dataFlowing = true;
    m_captureFormat = WaveFormat();

    m_loopback = std::make_unique<PlaybackLoopback>();
    m_status = m_loopback->open();
    if (m_status != 0)
        return fail("open", m_status, PlaybackLoopback::errorText(m_status));
    LOG_LINE(QStringLiteral("default sink %1 monitor %2").arg(m_loopback->sinkName(), m_loopback->monitorName()));
    if (!setWaveFormate())
        return m_status;
    m_status = m_loopback->start();
    if (m_status != 0)
        return fail("start", m_status, PlaybackLoopback::errorText(m_status));

    VorxResampleConfig out;
    out.sampleRate = OutputRate;
    out.bitsPerSample = 16;
    out.channels = 1;
    out.isFloat = 0;
    out.channelMask = 0;
    // The input side is the format that setWaveFormate() settled, so this cannot move ahead of it.
    const int resampler = m_resampler.setResampleConfig(inputConfig(m_captureFormat), out);
    if (resampler < 0)
        return fail("resampler set-up", resampler, fields(m_captureFormat));

    // Both are set before the thread exists, because captureData() reads them from then on without
    // a lock.
    m_clock.start();
    m_gapStamp = m_clock.elapsed();
    QThread::start(QThread::InheritPriority);
    LOG_LINE(QStringLiteral("start completed"));
    return m_status;
}

// Settles m_captureFormat: the device's mix format, or the closest match when the device names
// one. A failed mix format query or another answer about support does not end the set-up;
// initialize() then decides, and its status is left in m_status for start() to return.
bool WinSpeakerCaptureService::setWaveFormate()
{
    WaveFormat mix;
    const int mixStatus = m_loopback->mixFormat(&mix);
    if (mixStatus != 0) {
        LOG_LINE(QStringLiteral("GetMixFormat fail=%1").arg(mixStatus));
    } else {
        m_captureFormat = mix;
        logFormat(QStringLiteral("GetMixFormat wfx :"), mix);
    }

    WaveFormat closest;
    const int supported = m_loopback->isFormatSupported(m_captureFormat, &closest);
    if (supported == 0) {
        LOG_LINE(QStringLiteral("success"));
    } else if (supported == PlaybackLoopback::Closest) {
        logFormat(QStringLiteral("closest match:"), closest);
        WaveFormat &f = m_captureFormat;
        f.samplesPerSec = closest.samplesPerSec;
        f.bitsPerSample = closest.bitsPerSample;
        f.channels = closest.channels;
        // The derived fields must agree with the three taken over: 16 bits and 2 channels give a
        // block of 4 bytes, and at 48000 Hz 192000 bytes a second. The size of 0 and the Pcm tag
        // drop the extension.
        f.blockAlign = static_cast<uint16_t>(f.bitsPerSample * f.channels / 8);
        f.avgBytesPerSec = f.blockAlign * f.samplesPerSec;
        f.cbSize = 0;
        f.formatTag = WaveFormat::Pcm;
    }
    logFormat(QStringLiteral("use wfx :"), m_captureFormat);

    m_status = m_loopback->initialize(m_captureFormat, kBufferDuration);
    if (m_status != 0) {
        LOG_LINE(QStringLiteral("Initialize failed hr = 0x%1").arg(hex(m_status)));
        return false;
    }
    uint32_t frames = 0;
    m_status = m_loopback->bufferSize(&frames);
    if (m_status != 0) {
        LOG_LINE(QStringLiteral("GetBufferSize failed hr = 0x%1").arg(hex(m_status)));
        return false;
    }
    // 48000 frames at 48000 Hz give 10000000, one second. The product needs 64 bits, and the lower
    // bound of 1 prevents a division by zero.
    m_bufferDuration = static_cast<qint64>(frames) * kBufferDuration / std::max<qint64>(m_captureFormat.samplesPerSec, 1);
    return true;
}

void WinSpeakerCaptureService::stop()
{
    LOG_LINE(QStringLiteral("stop"));
    m_stop = true;
    // Blocks the caller until the captureData() call in progress has returned. Only then may the
    // loopback go, since the thread dereferences it without a check.
    wait();
    if (m_loopback) {
        m_loopback->stop();
        m_loopback.reset();
    }
    LOG_LINE(QStringLiteral("stop completed"));
}

void WinSpeakerCaptureService::run()
{
    while (!m_stop)
        captureData();
    m_stop = false;
    LOG_LINE(QStringLiteral("Finish audio/video recording"));
    LOG_LINE(QStringLiteral("win spk capture stop"));
}

void WinSpeakerCaptureService::captureData()
{
    uint32_t waiting = 0;
    if (m_loopback->nextPacketSize(&waiting) != 0) {
        // Without this pause the loop in run() would spin at full speed for as long as the query
        // fails.
        QThread::msleep(1);
        return;
    }
    if (waiting == 0) {
        const qint64 now = m_clock.elapsed();
        // The first empty poll stamps the gap and later ones measure it. At 14 ms nothing is sent
        // yet; at 15 ms a filler of 15 * 32 = 480 bytes goes out, and the stamp moves to now so
        // that the next filler covers only the time after it.
        if (!m_dataFlowing) {
            const qint64 elapsed = now - m_gapStamp;
            if (elapsed > GapMs) {
                m_gapStamp = now;
                if (elapsed > MaxFillerMs)
                    LOG_LINE(QStringLiteral("gap of %1 ms filled with %2 ms").arg(elapsed).arg(MaxFillerMs));
                // A gap of 5000 ms yields 1000 * 32 = 32000 bytes. The stamp has already moved
                // past the whole gap, so the other 4000 ms are not made up for later.
                const int bytes = static_cast<int>(std::min<qint64>(elapsed, MaxFillerMs) * BytesPerMs);
                emit sg_dataComing(QByteArray(bytes, '\0'), static_cast<quint64>(bytes), true);
                return;
            }
        } else {
            m_dataFlowing = false;
            m_gapStamp = now;
        }
        QThread::msleep(1);
        return;
    }

    m_dataFlowing = true;
    const unsigned char *data = nullptr;
    uint32_t frames = 0;
    uint32_t flags = 0;
    if (m_loopback->getBuffer(&data, &frames, &flags) != 0)
        return;
    if (frames == 0) {
        LOG_LINE(QStringLiteral("captureData %1").arg(frames));
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(frames) * (m_captureFormat.bitsPerSample / 8) * m_captureFormat.channels;
    // Copied so that the buffer can go back to the loopback before the slower scan and conversion;
    // data must not be read after releaseBuffer().
    m_packet.assign(data, data + bytes);
    m_loopback->releaseBuffer(frames);

    // Judged on the captured bytes, before conversion. Of 16-bit samples, 0, 1 and -1 (FF FF)
    // pass, so the faintest noise still counts as silence, while one sample of 2 does not.
    const bool silent = std::all_of(m_packet.begin(), m_packet.end(),
                                    [](unsigned char b) { return b == 0x00 || b == 0x01 || b == 0xFF; });

    // Room for the whole packet at the output rate: a long packet is not cut short.
    const qint64 converted = static_cast<qint64>(frames) * OutputRate / std::max<uint32_t>(m_captureFormat.samplesPerSec, 1);
    // 480 frames at 48000 Hz become 160 samples, so 320 bytes plus the margin make 1344. outLen
    // goes in as the room available and is read afterwards as the bytes written.
    int outLen = static_cast<int>(converted * 2) + kOutputMargin;
    QByteArray out(outLen, Qt::Uninitialized);
    m_resampler.startResample(m_packet.data(), static_cast<int>(bytes), out.data(), &outLen);
    if (outLen <= 0)
        return; // the resampler is still filling its filter
    out.resize(outLen);
    emit sg_dataComing(out, static_cast<quint64>(outLen), silent);
}
