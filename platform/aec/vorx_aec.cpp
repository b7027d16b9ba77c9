/*
 * Cancels echo block by block with speexdsp. setAECParas drops any earlier state, brings
 * out-of-range parameters into range with a message, and builds the canceller, the preprocessor
 * tied to it and the reference's delay line. doAEC then sends a block through delay line,
 * canceller and preprocessor in that order. uninit, which the destructor also calls, takes it all
 * down; a null m_echo marks the object as not set up.
 */
#include "platform/aec/vorx_aec.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <QDebug>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSampleRate = 16000;
constexpr int kMaxFilterLength = 16000; // one second at 16 kHz
constexpr int kMaxDelayMs = 1000;

// Residual echo suppression in dB for a level: level 0 -20 dB, each step 10 dB more.
int suppressionFor(int level)
{
    // Levels outside 0 to 4 are clamped: level 2 gives -(20 + 20) = -40 dB, and level 9 the same
    // -60 dB as level 4.
    return -(20 + 10 * std::clamp(level, 0, 4));
}

} // namespace

vorx_aec::vorx_aec(QObject *parent)
    : QObject(parent)
{
}

vorx_aec::~vorx_aec()
{
    uninit();
}

void vorx_aec::setAECParas(unsigned char type, stAECPara para)
{
    uninit();
    const int filterLength = std::clamp(para.filterLength, FrameSamples, kMaxFilterLength);
    if (filterLength != para.filterLength)
        emit sg_errInfo(QStringLiteral("filter length %1 out of range, using %2").arg(para.filterLength).arg(filterLength));
    if (para.sampleRate != kSampleRate)
        emit sg_errInfo(QStringLiteral("sample rate %1 not supported, using %2").arg(para.sampleRate).arg(kSampleRate));

    m_echo = speex_echo_state_init(FrameSamples, filterLength);
    int rate = kSampleRate;
    speex_echo_ctl(m_echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);

    m_preprocess = speex_preprocess_state_init(FrameSamples, kSampleRate);
    speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_ECHO_STATE, m_echo);
    int suppress = suppressionFor(para.level);
    // While near-end speech is active the echo is suppressed half as much in dB, which spares the
    // speech: level 1 gives -30 and -15.
    int suppressActive = suppress / 2;
    speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_ECHO_SUPPRESS, &suppress);
    speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_ECHO_SUPPRESS_ACTIVE, &suppressActive);
    int denoise = para.denoise ? 1 : 0;
    speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_DENOISE, &denoise);
    int off = 0;
    speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_AGC, &off);
    speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_DEREVERB, &off);

    // A delay of 60 ms is 60 * 16 = 960 samples, so the line holds 960 + 160 = 1120.
    m_delaySamples = static_cast<std::size_t>(std::clamp(para.delay, 0, kMaxDelayMs)) * (kSampleRate / 1000);
    m_delayLine.assign(m_delaySamples + FrameSamples, 0);
    qDebug() << "vorx_aec set up type" << type << "filter" << filterLength << "level" << para.level
             << "delay" << para.delay << "denoise" << para.denoise;
}

int vorx_aec::doAEC(short *mic, short *reference, short *out)
{
    if (!m_echo) {
        emit sg_errInfo(QStringLiteral("doAEC before setAECParas"));
        return -1;
    }
    // The newest block enters at the end; the block leaving the front is m_delaySamples older.
    std::memcpy(m_delayLine.data() + m_delaySamples, reference, FrameSamples * sizeof(short));
    speex_echo_cancellation(m_echo, mic, m_delayLine.data(), out);
    std::memmove(m_delayLine.data(), m_delayLine.data() + FrameSamples, m_delaySamples * sizeof(short));
    speex_preprocess_run(m_preprocess, out);
    return 0;
}

void vorx_aec::uninit()
{
    // The preprocessor goes first because it refers to the echo state.
    if (m_preprocess) {
        speex_preprocess_state_destroy(m_preprocess);
        m_preprocess = nullptr;
    }
    if (m_echo) {
        speex_echo_state_destroy(m_echo);
        m_echo = nullptr;
    }
    m_delayLine.clear();
    m_delaySamples = 0;
}
