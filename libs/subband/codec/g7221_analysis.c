#include "g7221_analysis.h"

#include "g7221_basic_op.h"
#include "g7221_dct_core.h"
#include "g7221_tables.h"

#include <string.h>

/* Analysis DCT-IV of length 320: five halving butterfly stages, the 10-point core, then five
 * rotation stages. */
static void dct4_analysis(const int16_t *input, int16_t *output)
{
    int16_t a_buf[G7221_FRAME];
    int16_t b_buf[G7221_FRAME];
    const int16_t *in = input;
    int16_t *out = a_buf;

    for (int stage = 0; stage < 5; ++stage) {
        int length = G7221_FRAME >> stage;
        for (int block = 0; block < G7221_FRAME; block += length) {
            const int16_t *src = in + block;
            int16_t *dst = out + block;
            for (int m = 0; m < length / 2; ++m) {
                int32_t a = src[2 * m];
                int32_t b = src[2 * m + 1];
                dst[m] = (int16_t)((a + b) >> 1);
                dst[length - 1 - m] = (int16_t)((a - b) >> 1);
            }
        }
        in = out;
        out = out == a_buf ? b_buf : a_buf;
    }

    g7221_dct_core(in, out, g7221_analysis_dct_core);
    in = out;
    out = out == a_buf ? b_buf : a_buf;

    for (int stage = 4; stage >= 0; --stage) {
        int length = G7221_FRAME >> stage;
        int half = length / 2;
        const int16_t(*rows)[2] = g7221_analysis_rotation[4 - stage];
        int16_t *target = stage == 0 ? output : out;
        for (int block = 0; block < G7221_FRAME; block += length) {
            const int16_t *p = in + block;
            const int16_t *q = p + half;
            int16_t *dst = target + block;
            for (int e = 0; e < half; e += 2) {
                int o = e + 1;
                int16_t ce = rows[e][0], se = rows[e][1];
                int16_t co = rows[o][0], so = rows[o][1];
                dst[e] = round16(L_mac(L_mult(ce, p[e]), negate(se), q[e]));
                dst[length - 1 - e] = round16(L_mac(L_mult(se, p[e]), ce, q[e]));
                dst[o] = round16(L_mac(L_mult(co, p[o]), so, q[o]));
                dst[length - 1 - o] = round16(L_mac(L_mult(so, p[o]), negate(co), q[o]));
            }
        }
        in = target;
        out = in == a_buf ? b_buf : a_buf;
    }
}

static int16_t magnitude_shift(const int16_t *y)
{
    int16_t peak = 0;
    int32_t total = 0;
    for (int i = 0; i < G7221_FRAME; ++i) {
        int16_t m = abs_s(y[i]);
        if (m > peak)
            peak = m;
        total = L_add(total, m);
    }
    int16_t shift;
    if (peak >= G7221_MAG_SHIFT_PEAK_THRESHOLD) {
        shift = 0;
    } else {
        int16_t t = peak < G7221_MAG_SHIFT_SMALL_PEAK ? (int16_t)(peak + 1) : peak;
        int16_t e = extract_l(L_shr(L_mult(t, G7221_MAG_SHIFT_SCALE), 20));
        int16_t z = norm_s(e);
        shift = z == 0 ? 9 : (int16_t)(z - 6);
    }
    if (peak < (total >> 7))
        --shift;
    return shift;
}

void g7221_analyse(g7221_state *state, const int16_t *samples)
{
    const int16_t *w = g7221_analysis_window;
    const int16_t *old = state->history;
    int16_t y[G7221_FRAME];
    for (int i = 0; i < G7221_HALF; ++i) {
        int32_t acc = L_mac(L_mult(w[G7221_HALF - 1 - i], old[G7221_HALF - 1 - i]), w[G7221_HALF + i], old[G7221_HALF + i]);
        y[i] = round16(acc);
    }
    for (int i = 0; i < G7221_HALF; ++i) {
        int32_t acc = L_mac(L_mult(w[G7221_FRAME - 1 - i], samples[i]), negate(w[i]), samples[G7221_FRAME - 1 - i]);
        y[G7221_HALF + i] = round16(acc);
    }
    memmove(state->history, samples, sizeof state->history);

    int16_t shift = magnitude_shift(y);
    if (shift > 0) {
        for (int i = 0; i < G7221_FRAME; ++i)
            y[i] = shl(y[i], shift);
    } else if (shift < 0) {
        for (int i = 0; i < G7221_FRAME; ++i)
            y[i] = shr(y[i], negate(shift));
    }
    for (int i = 0; i < G7221_FRAME; ++i)
        y[i] = add(y[i], g7221_analysis_dct_input_bias[i]);

    dct4_analysis(y, state->coefs);
    state->analysed_shift = shift;
}
