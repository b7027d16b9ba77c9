/*
 * Turns 320 new samples into transform coefficients for the packer. g7221_analyse windows them
 * with the stored history, picks a shift from the frame's magnitudes, scales the frame and runs
 * dct4_analysis. Coefficients and shift stay in the state, so g7221_pack must run before the next
 * call overwrites them.
 */
#include "g7221_analysis.h"

#include "g7221_basic_op.h"
#include "g7221_dct_core.h"
#include "g7221_kernels.h"
#include "g7221_tables.h"

#include <string.h>

/* Analysis DCT-IV of length 320: five halving butterfly stages, the 10-point core, then five
 * rotation stages. */
static void dct4_analysis(const int16_t *input, int16_t *output)
{
    /* Each pass reads one buffer and writes the other; the last rotation stage writes straight to
       output. */
    int16_t a_buf[G7221_FRAME];
    int16_t b_buf[G7221_FRAME];
    const int16_t *in = input;
    int16_t *out = a_buf;

    for (int stage = 0; stage < 5; ++stage) {
        g7221_butterfly_halving(in, out, G7221_FRAME >> stage);
        in = out;
        out = out == a_buf ? b_buf : a_buf;
    }

    g7221_dct_core(in, out, g7221_analysis_dct_core);
    in = out;
    out = out == a_buf ? b_buf : a_buf;

    /* Block lengths double from 20 to 320, and each stage has its own rotation table. */
    for (int stage = 4; stage >= 0; --stage) {
        int length = G7221_FRAME >> stage;
        int half = length / 2;
        const int16_t(*rows)[2] = g7221_analysis_rotation[4 - stage];
        int16_t *target = stage == 0 ? output : out;
        for (int block = 0; block < G7221_FRAME; block += length)
            g7221_rotate(in + block, in + block + half, rows, half, target + block, 1);
        in = target;
        out = in == a_buf ? b_buf : a_buf;
    }
}

static int16_t magnitude_shift(const int16_t *y)
{
    int16_t peak;
    int32_t total;
    g7221_magnitudes(y, &peak, &total);
    int16_t shift;
    if (peak >= G7221_MAG_SHIFT_PEAK_THRESHOLD) {
        shift = 0;
    } else {
        int16_t t = peak < G7221_MAG_SHIFT_SMALL_PEAK ? (int16_t)(peak + 1) : peak;
        int16_t e = extract_l(L_shr(L_mult(t, G7221_MAG_SHIFT_SCALE), 20));
        int16_t z = norm_s(e);
        shift = z == 0 ? 9 : (int16_t)(z - 6);
    }
    /* A total that is large against the peak costs one bit of shift: peak 100 and total 13000 give
       100 < 101. */
    if (peak < (total >> 7))
        --shift;
    return shift;
}

void g7221_analyse(g7221_state *state, const int16_t *samples)
{
    int16_t y[G7221_FRAME];
    g7221_window(g7221_analysis_window, state->history, samples, y);
    /* The window reads the old history, so it is replaced only afterwards. */
    memmove(state->history, samples, sizeof state->history);

    int16_t shift = magnitude_shift(y);
    g7221_shift_frame(y, shift);
    g7221_add_frame(y, g7221_analysis_dct_input_bias);

    dct4_analysis(y, state->coefs);
    state->analysed_shift = shift;
}
