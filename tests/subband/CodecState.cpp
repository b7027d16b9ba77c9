#include "CodecState.h"

#include "subband/acodec.h"

#include <cstring>

CodecState::CodecState()
    : m_words(static_cast<std::size_t>(acodec_memsize() + 1) / 2)
{
    acodec_init(m_words.data(), static_cast<std::uint32_t>(m_words.size() * 2));
}

QByteArray CodecState::decode(const QByteArray &frame)
{
    std::uint16_t in[20] = {};
    std::memcpy(in, frame.constData(), static_cast<std::size_t>(qMin(frame.size(), 40)));
    std::int16_t out[320];
    std::uint16_t count = 0;
    acodec_decoder(block(), 0, in, 40, out, &count);
    return QByteArray(reinterpret_cast<const char *>(out), count);
}

QByteArray CodecState::encode(const QByteArray &pcm)
{
    std::int16_t in[320] = {};
    std::memcpy(in, pcm.constData(), static_cast<std::size_t>(qMin(pcm.size(), 640)));
    std::uint16_t words[20] = {};
    std::uint16_t count = 0;
    acodec_encoder(block(), in, 1, words, &count);
    acodec_encoder(block(), nullptr, 0, words, &count);
    return QByteArray(reinterpret_cast<const char *>(words), count);
}
