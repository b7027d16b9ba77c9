/*
 * Turns 320 coefficients into 320 samples: an inverse transform, a magnitude shift, then an
 * overlap-add with the tail that the previous call left in the state. Frames of a stream must
 * therefore pass through in order.
 */
#include "g7221_synthesis.h"

#include "g7221_basic_op.h"
#include "g7221_dct_core.h"
#include "g7221_kernels.h"
#include "g7221_tables.h"

#include <string.h>

/* Synthesis DCT-IV of length 320: five butterfly stages (dither and halving only in the
 * first), the 10-point core, then five rotation stages. */
static void dct4_synthesis(const int16_t *input, int16_t *output)
{
    int16_t a_buf[G7221_FRAME];
    int16_t b_buf[G7221_FRAME];

    g7221_butterfly_dither(input, g7221_synthesis_dither, a_buf);
    const int16_t *in = a_buf;
    int16_t *out = b_buf;
    for (int stage = 1; stage < 5; ++stage) {
        g7221_butterfly_saturating(in, out, G7221_FRAME >> stage);
        in = out;
        /* The two buffers swap roles after each stage, since a stage cannot work in place. */
        out = out == a_buf ? b_buf : a_buf;
    }

    g7221_dct_core(in, out, g7221_synthesis_dct_core);
    in = out;
    out = out == a_buf ? b_buf : a_buf;

    for (int stage = 4; stage >= 0; --stage) {
        int length = G7221_FRAME >> stage;
        int half = length / 2;
        const int16_t(*rows)[2] = g7221_synthesis_rotation[4 - stage];
        int16_t *target = stage == 0 ? output : out;
        /* Stage 4 rotates 16 blocks of 20 values, stage 0 a single block of 320 straight into
           output. */
        for (int block = 0; block < G7221_FRAME; block += length)
            g7221_rotate(in + block, in + block + half, rows, half, target + block, 2);
        in = target;
        out = in == a_buf ? b_buf : a_buf;
    }

    g7221_add_frame(output, g7221_synthesis_output_bias);
}

void g7221_synthesize(g7221_state *state, const int16_t *coefs, int16_t shift, int16_t *samples)
{
    int16_t x[G7221_FRAME];
    dct4_synthesis(coefs, x);

    /* A positive shift scales down: 3 turns 800 into 100. */
    g7221_shift_frame(x, -shift);

    int16_t *h = state->history;
    /* Must run before the copy below, which overwrites the old tail it reads. */
    g7221_overlap_add(x, h, samples);
    memcpy(h, x + G7221_HALF, G7221_HALF * sizeof *h);
}
