/* Feeds arbitrary bytes to the decoder as a stream of 40-byte frames (the last one padded
 * with zeros) and checks what must hold for any input: 640 bytes out, the frame's words
 * swapped in place, runs of marker frames muted. Each decoded frame (often full-scale noise)
 * is also encoded again and the encoder's frame decoded, so the encoder sees arbitrary input
 * too. (Such a frame is not always accepted: when even the coarsest categories do not fit,
 * the encoder cuts the frame off, and a cut inside a vector's sign bits reads as damage.) */
#include "subband/acodec.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

enum { kWords = 927, kMarkerRun = 645 };

static const uint8_t kMarker[40] = {
    0x0a, 0x8e, 0x30, 0xbd, 0x3f, 0x83, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
};

static void check(int condition)
{
    if (!condition)
        __builtin_trap();
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint16_t decoder[kWords];
    uint16_t encoder[kWords];
    uint16_t checker[kWords];
    check(acodec_memsize() == (int32_t)sizeof decoder);
    check(acodec_init(decoder, sizeof decoder) == decoder);
    check(acodec_init(encoder, sizeof encoder) == encoder);
    check(acodec_init(checker, sizeof checker) == checker);

    for (size_t offset = 0; offset < size && offset < 40 * 64; offset += 40) {
        uint8_t raw[40] = {0};
        memcpy(raw, data + offset, size - offset < 40 ? size - offset : 40);
        uint16_t frame[20];
        memcpy(frame, raw, sizeof frame);

        int16_t pcm[320];
        uint16_t count = 0;
        check(acodec_decoder(decoder, 0, frame, 40, pcm, &count) == 0);
        check(count == 640);
        const uint8_t *swapped = (const uint8_t *)frame;
        for (int i = 0; i < 40; i += 2)
            check(swapped[i] == raw[i + 1] && swapped[i + 1] == raw[i]);
        if (memcmp(raw, kMarker, sizeof raw) == 0 && decoder[kMarkerRun] >= 2) {
            for (int i = 0; i < 320; ++i)
                check(pcm[i] == 0);
        }

        uint16_t words[20];
        count = 0;
        check(acodec_encoder(encoder, pcm, 1, words, &count) == 0);
        check(count == 0);
        check(acodec_encoder(encoder, NULL, 0, words, &count) == 0);
        check(count == 40);
        uint8_t bytes[40];
        memcpy(bytes, words, sizeof bytes);
        for (int i = 0; i < 40; i += 2) {
            uint8_t t = bytes[i];
            bytes[i] = bytes[i + 1];
            bytes[i + 1] = t;
        }
        memcpy(frame, bytes, sizeof frame);
        int16_t again[320];
        count = 0;
        acodec_decoder(checker, 0, frame, 40, again, &count);
        check(count == 640);
    }
    return 0;
}
