/*
 * Turns a generated sine tone into codec frames and turns such frames back into PCM. One codec
 * state serves a whole call in both directions, so frames have to be decoded in the order they
 * were encoded.
 */
#include "support/recording/ToneFrames.h"

#include "subband/acodec.h"
#include "vorx_audio/Vorx_audio.h"

#include <cmath>
#include <vector>

namespace ToneFrames {

QList<QByteArray> encode(int frames, double hz, int amplitude)
{
    std::vector<uint16_t> state(static_cast<std::size_t>(acodec_memsize() + 1) / 2);
    void *block = acodec_init(state.data(), static_cast<uint32_t>(acodec_memsize()));
    QList<QByteArray> list;
    int16_t samples[320];
    for (int f = 0; f < frames; ++f) {
        // The phase counts samples across frames, so frame 1 starts at sample 320 and the tone has
        // no jump at a frame's edge.
        for (int i = 0; i < 320; ++i)
            samples[i] = static_cast<int16_t>(amplitude * std::sin(2 * 3.14159265358979 * hz * (f * 320 + i) / 16000.0));
        uint16_t words[20];
        uint16_t count = 0;
        acodec_encoder(block, samples, 1, words, &count);
        acodec_encoder(block, nullptr, 0, words, &count);
        // The encoder writes host-order words; the dongle sends them most significant byte first.
        QByteArray frame(40, '\0');
        for (int w = 0; w < 20; ++w) {
            frame[2 * w] = static_cast<char>(words[w] >> 8);
            frame[2 * w + 1] = static_cast<char>(words[w] & 0xff);
        }
        list << frame;
    }
    return list;
}

QByteArray decode(const QList<QByteArray> &frames)
{
    Vorx_audio decoder;
    decoder.init();
    QByteArray pcm;
    uchar out[1024];
    // Each append copies out before the next frame overwrites it.
    for (const QByteArray &frame : frames)
        pcm.append(reinterpret_cast<const char *>(out), decoder.decoder(frame, out));
    decoder.destroy();
    return pcm;
}

} // namespace ToneFrames
