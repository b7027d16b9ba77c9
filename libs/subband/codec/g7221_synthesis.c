#include "g7221_synthesis.h"

#include "g7221_basic_op.h"
#include "g7221_dct_core.h"
#include "g7221_tables.h"

/* Synthesis DCT-IV of length 320: five butterfly stages (dither and halving only in the
 * first), the 10-point core, then five rotation stages. */
static void dct4_synthesis(const int16_t *input, int16_t *output)
{
    int16_t a_buf[G7221_FRAME];
    int16_t b_buf[G7221_FRAME];
    const int16_t *in = input;
    int16_t *out = a_buf;

    for (int m = 0; m < G7221_HALF; ++m) {
        int16_t a = in[2 * m];
        int16_t b = in[2 * m + 1];
        out[m] = (int16_t)(((int32_t)add(a, g7221_synthesis_dither[2 * m]) + b) >> 1);
        out[G7221_FRAME - 1 - m] = (int16_t)(((int32_t)add(a, g7221_synthesis_dither[2 * m + 1]) - b) >> 1);
    }
    in = a_buf;
    out = b_buf;
    for (int stage = 1; stage < 5; ++stage) {
        int length = G7221_FRAME >> stage;
        for (int block = 0; block < G7221_FRAME; block += length) {
            const int16_t *src = in + block;
            int16_t *dst = out + block;
            for (int m = 0; m < length / 2; ++m) {
                int16_t a = src[2 * m];
                int16_t b = src[2 * m + 1];
                dst[m] = add(a, b);
                dst[length - 1 - m] = add(a, negate(b));
            }
        }
        in = out;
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
        for (int block = 0; block < G7221_FRAME; block += length) {
            const int16_t *p = in + block;
            const int16_t *q = p + half;
            int16_t *dst = target + block;
            for (int e = 0; e < half; e += 2) {
                int o = e + 1;
                int16_t ce = rows[e][0], se = rows[e][1];
                int16_t co = rows[o][0], so = rows[o][1];
                dst[e] = round16(L_shl(L_mac(L_mult(ce, p[e]), negate(se), q[e]), 1));
                dst[length - 1 - e] = round16(L_shl(L_mac(L_mult(se, p[e]), ce, q[e]), 1));
                dst[o] = round16(L_shl(L_mac(L_mult(co, p[o]), so, q[o]), 1));
                dst[length - 1 - o] = round16(L_shl(L_mac(L_mult(so, p[o]), negate(co), q[o]), 1));
            }
        }
        in = target;
        out = in == a_buf ? b_buf : a_buf;
    }

    for (int i = 0; i < G7221_FRAME; ++i)
        output[i] = add(output[i], g7221_synthesis_output_bias[i]);
}

/* Overlap-add weights, derived from the analysis window at run time. */
static inline int16_t new_weight(int j)
{
    int32_t w = g7221_analysis_window[j];
    return (int16_t)(j < G7221_HALF ? w - j : w - ((j - G7221_HALF) * 64 / G7221_HALF) - 158);
}

static inline int16_t old_weight(int j)
{
    int32_t w = g7221_analysis_window[j];
    return (int16_t)(j < G7221_HALF ? w - (j + 1) : w - ((j - (G7221_HALF - 1)) * 64 / G7221_HALF) - 158);
}

void g7221_synthesize(g7221_state *state, const int16_t *coefs, int16_t shift, int16_t *samples)
{
    int16_t x[G7221_FRAME];
    dct4_synthesis(coefs, x);

    if (shift > 0) {
        for (int i = 0; i < G7221_FRAME; ++i)
            x[i] = shr(x[i], shift);
    } else if (shift < 0) {
        for (int i = 0; i < G7221_FRAME; ++i)
            x[i] = shl(x[i], negate(shift));
    }

    int16_t *h = state->history;
    for (int i = 0; i < G7221_HALF; ++i) {
        int32_t acc = L_mac(L_mult(new_weight(i), x[G7221_HALF - 1 - i]), old_weight(G7221_FRAME - 1 - i), h[i]);
        samples[i] = round16(L_shl(acc, 2));
    }
    for (int i = 0; i < G7221_HALF; ++i) {
        int32_t acc = L_mac(L_mult(new_weight(G7221_HALF + i), x[i]), negate(old_weight(G7221_HALF - 1 - i)),
                            h[G7221_HALF - 1 - i]);
        samples[G7221_HALF + i] = round16(L_shl(acc, 2));
    }
    for (int i = 0; i < G7221_HALF; ++i)
        h[i] = x[G7221_HALF + i];
}
