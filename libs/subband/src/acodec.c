/*
 * Exposes the codec through a plain C interface, passing the caller's untyped state block on to
 * the internal functions. Packing codes what the last analysis left in that block, so the two
 * encoder calls must share it.
 */
#include "subband/acodec.h"

#include "g7221_analysis.h"
#include "g7221_decoder.h"
#include "g7221_encoder.h"
#include "g7221_state.h"

int32_t acodec_memsize(void)
{
    return g7221_state_size();
}

void *acodec_init(void *state, uint32_t size)
{
    return g7221_state_init(state, size);
}

void acodec_reset(void *state)
{
    g7221_state_reset(state);
}

int32_t acodec_encoder(void *state, const int16_t *samples, int16_t mode, uint16_t *words, uint16_t *count)
{
    if (mode != 0) {
        g7221_analyse(state, samples);
    } else {
        g7221_pack(state, words);
        *count = G7221_FRAME_BYTES;
    }
    return 0;
}

int32_t acodec_decoder(void *state, int16_t unused, uint16_t *frame, int32_t length, int16_t *samples,
                       uint16_t *count)
{
    (void)unused;
    (void)length;
    /* The 0 says that the frame is complete, as length is not consulted. */
    g7221_decode(state, (uint8_t *)frame, 0, samples);
    *count = 2 * G7221_FRAME;
    return 0;
}
