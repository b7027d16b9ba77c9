/*
 * Multiplies each block of 10 inputs by a 10 by 10 matrix, with the results of saturating
 * arithmetic. g7221_dct_core gets the input magnitude up to which no sum can clip, then tests each
 * block: those within it take a plain sum, in SSE2 or scalar form, and the others go through
 * dct_block_exact. Output can be written while input is still being read, so in and out must not
 * overlap.
 */
#include "g7221_dct_core.h"

#include "g7221_basic_op.h"
#include "g7221_state.h"

#include <string.h>

#if defined(__SSE2__) && !defined(G7221_PLAIN)
#define G7221_DCT_SSE2 1
#include <emmintrin.h>
#else
#define G7221_DCT_SSE2 0
#endif

/* A column's sum cannot exceed the input peak times the sum of its coefficient magnitudes, so the
   worst column sets the limit. A worst column of 65536 gives 2147450879 / 131072 = 16383. */
int32_t g7221_dct_core_plain_limit(const int16_t (*core)[10])
{
    int32_t column = 0;
    for (int k = 0; k < 10; ++k) {
        int32_t sum = 0;
        for (int i = 0; i < 10; ++i)
            sum += core[i][k] < 0 ? -core[i][k] : core[i][k];
        if (sum > column)
            column = sum;
    }
    /* Doubled products and the rounding constant stay below 2^31 - 1. */
    return column == 0 ? 32767 : (int32_t)((G7221_MAX_32 - 0x8000) / (2 * (int64_t)column));
}

/* L_mac clips after each product, so the order of i matters once a partial sum saturates. */
static void dct_block_exact(const int16_t *u, int16_t *out, const int16_t (*core)[10])
{
    for (int k = 0; k < 10; ++k) {
        int32_t acc = 0;
        for (int i = 0; i < 10; ++i)
            acc = L_mac(acc, u[i], core[i][k]);
        out[k] = round16(acc);
    }
}

static int dct_block_within(const int16_t *u, int32_t limit)
{
#if G7221_DCT_SSE2
    /* A larger limit may not fit a 16-bit lane, so it takes the loop below, which compares as int.
       The register covers 8 inputs; the last two are tested one by one. */
    if (limit < 32767) {
        const __m128i top = _mm_set1_epi16((int16_t)limit);
        const __m128i bottom = _mm_set1_epi16((int16_t)-limit);
        __m128i v = _mm_loadu_si128((const __m128i *)(const void *)u);
        __m128i out = _mm_or_si128(_mm_cmpgt_epi16(v, top), _mm_cmplt_epi16(v, bottom));
        return _mm_movemask_epi8(out) == 0 && u[8] <= limit && u[8] >= -limit && u[9] <= limit && u[9] >= -limit;
    }
#endif
    for (int i = 0; i < 10; ++i)
        if (u[i] > limit || u[i] < -limit)
            return 0;
    return 1;
}

void g7221_dct_core(const int16_t *in, int16_t *out, const int16_t (*core)[10])
{
    const int32_t limit = g7221_dct_core_plain_limit(core);
#if G7221_DCT_SSE2
    /* Pairs of rows interleaved, so one multiply-add takes two rows of four columns. */
    __m128i low[5], high[5], tail[5];
    for (int j = 0; j < 5; ++j) {
        const int16_t *r0 = core[2 * j];
        const int16_t *r1 = core[2 * j + 1];
        __m128i a = _mm_loadu_si128((const __m128i *)(const void *)r0);
        __m128i b = _mm_loadu_si128((const __m128i *)(const void *)r1);
        low[j] = _mm_unpacklo_epi16(a, b);
        high[j] = _mm_unpackhi_epi16(a, b);
        /* Starting at column 6 keeps the 8-byte loads inside the 10-value row, at the price of
           computing columns 6 and 7 twice. */
        tail[j] = _mm_unpacklo_epi16(_mm_loadl_epi64((const __m128i *)(const void *)(r0 + 6)),
                                     _mm_loadl_epi64((const __m128i *)(const void *)(r1 + 6)));
    }
    /* The products are not doubled here, so half of 0x8000 and a shift by 15 match round16 of the
       doubled sum. */
    const __m128i bias = _mm_set1_epi32(0x4000);
#endif
    for (int block = 0; block < G7221_FRAME; block += 10) {
        const int16_t *u = in + block;
        int16_t *o = out + block;
        if (!dct_block_within(u, limit)) {
            dct_block_exact(u, o, core);
            continue;
        }
#if G7221_DCT_SSE2
        __m128i acc0 = _mm_setzero_si128();
        __m128i acc1 = _mm_setzero_si128();
        __m128i acc2 = _mm_setzero_si128();
        for (int j = 0; j < 5; ++j) {
            int32_t pair;
            memcpy(&pair, u + 2 * j, sizeof pair);
            __m128i uv = _mm_set1_epi32(pair);
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(uv, low[j]));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(uv, high[j]));
            acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(uv, tail[j]));
        }
        acc0 = _mm_srai_epi32(_mm_add_epi32(acc0, bias), 15);
        acc1 = _mm_srai_epi32(_mm_add_epi32(acc1, bias), 15);
        acc2 = _mm_srai_epi32(_mm_add_epi32(acc2, bias), 15);
        _mm_storeu_si128((__m128i *)(void *)o, _mm_packs_epi32(acc0, acc1));
        /* Columns 6..9: keep 8 and 9. */
        int32_t last = _mm_cvtsi128_si32(_mm_shuffle_epi32(_mm_packs_epi32(acc2, acc2), _MM_SHUFFLE(1, 1, 1, 1)));
        memcpy(o + 8, &last, sizeof last);
#else
        for (int k = 0; k < 10; ++k) {
            int32_t acc = 0;
            for (int i = 0; i < 10; ++i)
                acc += u[i] * core[i][k];
            o[k] = g7221_round_scaled(acc, 1);
        }
#endif
    }
}
