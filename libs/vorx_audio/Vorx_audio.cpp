/*
 * Wraps the G.722.1 decoder for Qt callers, holding its state in a malloc block from init() to
 * destroy(). Without a state, frames decode to silence, so playback keeps its timing.
 */
#include "vorx_audio/Vorx_audio.h"

#include "g7221_decoder.h"
#include "g7221_state.h"

#include <QtCore/QDebug>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kFrameBytes = G7221_FRAME_BYTES;
constexpr quint16 kPcmBytes = 2 * G7221_FRAME;
} // namespace

Vorx_audio::Vorx_audio()
    : m_state(nullptr)
    , m_allocation(nullptr)
{
}

Vorx_audio &Vorx_audio::operator=(Vorx_audio &&other)
{
    m_state = other.m_state;
    m_allocation = other.m_allocation;
    return *this;
}

Vorx_audio &Vorx_audio::operator=(const Vorx_audio &other)
{
    m_state = other.m_state;
    m_allocation = other.m_allocation;
    return *this;
}

void Vorx_audio::init()
{
    const auto size = static_cast<std::uint32_t>(g7221_state_size());
    // An existing block is kept and only reset below, so repeated calls do not leak.
    if (!m_allocation)
        m_allocation = std::malloc(size);
    m_state = m_allocation ? g7221_state_init(m_allocation, size) : nullptr;
    if (!m_state)
        qWarning("Vorx_audio: no memory for the decoder state; frames decode to silence");
}

quint16 Vorx_audio::decoder(QByteArray frame, uchar *dst)
{
    if (!dst)
        return 0;
    if (!m_state) {
        std::memset(dst, 0, kPcmBytes);
        return kPcmBytes;
    }
    // The decoder swaps the bytes of its input: work on a private, always complete frame.
    std::uint8_t buffer[kFrameBytes] = {};
    // A 12-byte frame fills 12 bytes, leaves 28 at zero and is flagged as short in the decode
    // call; an empty one skips the copy.
    const int length = std::min(frame.size(), kFrameBytes);
    if (length > 0)
        std::memcpy(buffer, frame.constData(), static_cast<std::size_t>(length));
    std::int16_t samples[G7221_FRAME];
    g7221_decode(static_cast<g7221_state *>(m_state), buffer, length < kFrameBytes, samples);
    // Decoding goes through an aligned local array because dst is a byte pointer that may be
    // unaligned for 16-bit writes.
    std::memcpy(dst, samples, kPcmBytes);
    return kPcmBytes;
}

void Vorx_audio::destroy()
{
    // Both pointers are set and cleared together, so this test also makes a second call harmless.
    if (!m_state)
        return;
    g7221_state_reset(static_cast<g7221_state *>(m_state));
    std::free(m_allocation);
    m_state = nullptr;
    m_allocation = nullptr;
}
