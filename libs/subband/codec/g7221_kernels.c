/*
 * Runs the transform's inner loops over 16-bit frames, eight lanes at a time with SSE2 or one
 * value at a time in plain C. Where a plain tail follows a vector loop, it goes on from the index
 * reached, so the two forms must agree bit for bit. Butterflies and rotations write a block from
 * both ends, a front value at m and its partner at length - 1 - m, which is why vector back halves
 * are stored reversed. Nothing is kept between calls; the shift and the addition work in place,
 * the other loops need an output separate from their inputs.
 */
#include "g7221_kernels.h"

#include "g7221_basic_op.h"
#include "g7221_state.h"
#include "g7221_tables.h"

#if defined(__SSE2__) && !defined(G7221_PLAIN)
#define G7221_SSE2 1
#include <emmintrin.h>
#else
#define G7221_SSE2 0
#endif

/* The plain forms, also the tails the vector forms leave. */

static void butterfly_saturating_plain(const int16_t *src, int16_t *dst, int length, int from)
{
    for (int m = from; m < length / 2; ++m) {
        int16_t a = src[2 * m];
        int16_t b = src[2 * m + 1];
        dst[m] = add(a, b);
        /* negate turns -32768 into 32767, so that one b gives a result one below the true
           difference: a = -10 gives 32757, not 32758. The vector form repeats this by negating
           first instead of subtracting directly. */
        dst[length - 1 - m] = add(a, negate(b));
    }
}

static void butterfly_halving_plain(const int16_t *src, int16_t *dst, int length, int from)
{
    for (int m = from; m < length / 2; ++m) {
        int32_t a = src[2 * m];
        int32_t b = src[2 * m + 1];
        dst[m] = (int16_t)((a + b) >> 1);
        dst[length - 1 - m] = (int16_t)((a - b) >> 1);
    }
}

#if !(defined(__SSE2__) && !defined(G7221_PLAIN))
static void butterfly_dither_plain(const int16_t *src, const int16_t *dither, int16_t *dst, int from)
{
    for (int m = from; m < G7221_HALF; ++m) {
        int16_t a = src[2 * m];
        int32_t b = src[2 * m + 1];
        /* Only the dither addition saturates; b is then added in 32 bits, so the order of the two
           matters: a = 32760, dither 10 and b = -7 give (32767 - 7) >> 1 = 16380. */
        dst[m] = (int16_t)(((int32_t)add(a, dither[2 * m]) + b) >> 1);
        dst[G7221_FRAME - 1 - m] = (int16_t)(((int32_t)add(a, dither[2 * m + 1]) - b) >> 1);
    }
}
#endif

/* Takes rows in pairs because the signs alternate, so half and from must be even. With no row
   value of -32768, a sum of two products is at most 2 * 32767 * 32768 = 2147418112, which leaves
   room in 32 bits for the rounding bias too. */
static void rotate_plain(const int16_t *p, const int16_t *q, const int16_t (*rows)[2], int half, int16_t *dst,
                         int k, int from)
{
    int length = 2 * half;
    for (int e = from; e < half; e += 2) {
        int o = e + 1;
        int32_t ce = rows[e][0], se = rows[e][1];
        int32_t co = rows[o][0], so = rows[o][1];
        dst[e] = g7221_round_scaled(ce * p[e] - se * q[e], k);
        dst[length - 1 - e] = g7221_round_scaled(se * p[e] + ce * q[e], k);
        dst[o] = g7221_round_scaled(co * p[o] + so * q[o], k);
        dst[length - 1 - o] = g7221_round_scaled(so * p[o] - co * q[o], k);
    }
}

#if G7221_SSE2

/* Reverses each group of four lanes, then swaps the two groups: 0 1 2 3 4 5 6 7 becomes 3 2 1 0 7
   6 5 4 and then 7 6 5 4 3 2 1 0. */
static inline __m128i reverse16(__m128i v)
{
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
}

static inline __m128i load16(const int16_t *p) { return _mm_loadu_si128((const __m128i *)(const void *)p); }
static inline void store16(int16_t *p, __m128i v) { _mm_storeu_si128((__m128i *)(void *)p, v); }

/* The even and the odd values of 16 interleaved ones. */
static inline void deinterleave(const int16_t *src, __m128i *even, __m128i *odd)
{
    /* Each 32-bit lane holds an even value in its low half and the odd one after it in its high
       half. The shifts sign-extend either half, so the packs only narrow and never saturate. */
    __m128i x0 = load16(src);
    __m128i x1 = load16(src + 8);
    *even = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(x0, 16), 16), _mm_srai_epi32(_mm_slli_epi32(x1, 16), 16));
    *odd = _mm_packs_epi32(_mm_srai_epi32(x0, 16), _mm_srai_epi32(x1, 16));
}

/* (a + b) >> 1 and (a - b) >> 1 of 16-bit lanes, as if computed in 32 bits. */
static inline __m128i half_sum(__m128i a, __m128i b)
{
    /* Halving each operand first drops its low bit; only when both are odd do the lost halves make
       a whole one. For 3 and 5: 1 + 2 + 1 = 4. */
    __m128i carry = _mm_and_si128(_mm_and_si128(a, b), _mm_set1_epi16(1));
    return _mm_add_epi16(_mm_add_epi16(_mm_srai_epi16(a, 1), _mm_srai_epi16(b, 1)), carry);
}

static inline __m128i half_difference(__m128i a, __m128i b)
{
    /* a - b = a + ~b + 1 */
    __m128i nb = _mm_xor_si128(b, _mm_set1_epi16(-1));
    /* The + 1 acts as a third low bit, so one odd operand is enough for a carry. For 3 and 5: nb =
       -6, and 1 - 3 + 1 = -1, which is (3 - 5) >> 1. */
    __m128i carry = _mm_and_si128(_mm_or_si128(a, nb), _mm_set1_epi16(1));
    return _mm_add_epi16(_mm_add_epi16(_mm_srai_epi16(a, 1), _mm_srai_epi16(nb, 1)), carry);
}

/* negate() of every lane: 0 - b, saturating, turns -32768 into 32767. */
static inline __m128i negate16(__m128i b) { return _mm_subs_epi16(_mm_setzero_si128(), b); }

/* g7221_round_scaled of four sums. */
static inline __m128i round_scaled4(__m128i y, __m128i bias, __m128i shift)
{
    /* Saturation is left to the caller's pack to 16 bits. With k = 2 the bias is 8192 and the
       shift 14, so 100000 gives 6, as 400000 / 65536 rounded does. */
    return _mm_sra_epi32(_mm_add_epi32(y, bias), shift);
}

#endif

void g7221_butterfly_saturating(const int16_t *src, int16_t *dst, int length)
{
    for (int block = 0; block < G7221_FRAME; block += length) {
        int m = 0;
#if G7221_SSE2
        /* With length 20 there are 10 pairs: the groups start at 0 and 2, and the second computes
           pairs 2 to 7 again from src, so dst must not overlap src. The loop ends with m = length
           / 2, which leaves the plain call nothing to do; blocks of fewer than 8 pairs skip the
           loop and go wholly through the plain form. */
        for (; length / 2 >= 8 && m < length / 2; m += 8) {
            /* A last group that would pass the end is moved back over values already done. */
            if (m + 8 > length / 2)
                m = length / 2 - 8;
            __m128i a, b;
            deinterleave(src + block + 2 * m, &a, &b);
            store16(dst + block + m, _mm_adds_epi16(a, b));
            store16(dst + block + length - 8 - m, reverse16(_mm_adds_epi16(a, negate16(b))));
        }
#endif
        butterfly_saturating_plain(src + block, dst + block, length, m);
    }
}

void g7221_butterfly_halving(const int16_t *src, int16_t *dst, int length)
{
    for (int block = 0; block < G7221_FRAME; block += length) {
        int m = 0;
#if G7221_SSE2
        for (; length / 2 >= 8 && m < length / 2; m += 8) {
            if (m + 8 > length / 2)
                m = length / 2 - 8;
            __m128i a, b;
            deinterleave(src + block + 2 * m, &a, &b);
            store16(dst + block + m, half_sum(a, b));
            store16(dst + block + length - 8 - m, reverse16(half_difference(a, b)));
        }
#endif
        butterfly_halving_plain(src + block, dst + block, length, m);
    }
}

void g7221_butterfly_dither(const int16_t *src, const int16_t *dither, int16_t *dst)
{
    int m = 0;
#if G7221_SSE2
    for (; m + 8 <= G7221_HALF; m += 8) {
        __m128i a, b, d0, d1;
        deinterleave(src + 2 * m, &a, &b);
        deinterleave(dither + 2 * m, &d0, &d1);
        store16(dst + m, half_sum(_mm_adds_epi16(a, d0), b));
        store16(dst + G7221_FRAME - 8 - m, reverse16(half_difference(_mm_adds_epi16(a, d1), b)));
    }
#else
    butterfly_dither_plain(src, dither, dst, m);
#endif
}

void g7221_rotate(const int16_t *p, const int16_t *q, const int16_t (*rows)[2], int half, int16_t *dst, int k)
{
    int e = 0;
#if G7221_SSE2
    /* Adding 0x8000 >> k and shifting by 16 - k equals rounding after k doublings, but the doubled
       sum never has to fit in 32 bits. */
    const __m128i bias = _mm_set1_epi32(0x8000 >> k);
    const __m128i shift = _mm_cvtsi32_si128(16 - k);
    /* Pair lanes negated: s of even rows for the front, c of odd rows for the back. */
    const __m128i front_sign = _mm_set_epi16(0, 0, -1, 0, 0, 0, -1, 0);
    const __m128i back_sign = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const int length = 2 * half;
    for (; half >= 8 && e < half; e += 8) {
        /* As above; half is even, so the moved group still starts on an even row. */
        if (e + 8 > half)
            e = half - 8;
        __m128i pv = load16(p + e);
        __m128i qv = load16(q + e);
        __m128i lo = _mm_unpacklo_epi16(pv, qv);
        __m128i hi = _mm_unpackhi_epi16(pv, qv);
        __m128i r0 = load16(&rows[e][0]);
        __m128i r1 = load16(&rows[e + 4][0]);
        /* An xor with -1 followed by subtracting -1 negates a lane, and 0 leaves it alone. A lane
           of -32768 would stay -32768, hence the limit on the rows. */
        __m128i f0 = _mm_sub_epi16(_mm_xor_si128(r0, front_sign), front_sign);
        __m128i f1 = _mm_sub_epi16(_mm_xor_si128(r1, front_sign), front_sign);
        /* Swaps c and s within each row, so that the multiply-add pairs s with p and c with q for
           the back values. */
        __m128i s0 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(r0, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
        __m128i s1 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(r1, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
        __m128i b0 = _mm_sub_epi16(_mm_xor_si128(s0, back_sign), back_sign);
        __m128i b1 = _mm_sub_epi16(_mm_xor_si128(s1, back_sign), back_sign);
        __m128i front = _mm_packs_epi32(round_scaled4(_mm_madd_epi16(lo, f0), bias, shift),
                                        round_scaled4(_mm_madd_epi16(hi, f1), bias, shift));
        __m128i back = _mm_packs_epi32(round_scaled4(_mm_madd_epi16(lo, b0), bias, shift),
                                       round_scaled4(_mm_madd_epi16(hi, b1), bias, shift));
        store16(dst + e, front);
        store16(dst + length - 8 - e, reverse16(back));
    }
#endif
    rotate_plain(p, q, rows, half, dst, k, e);
}

/* Reads only the first 160 values of x and of h, each forwards for one half of the output and
   backwards for the other. The upper half of x is untouched, and g7221_synthesize keeps it as the
   next history. */
void g7221_overlap_add(const int16_t *x, const int16_t *h, int16_t *samples)
{
    const int16_t(*first)[2] = g7221_synthesis_overlap_first;
    const int16_t(*second)[2] = g7221_synthesis_overlap_second;
    int i = 0;
#if G7221_SSE2
    const __m128i bias = _mm_set1_epi32(0x8000 >> 3);
    for (; i + 8 <= G7221_HALF; i += 8) {
        /* First half: x read backwards from 159 - i. */
        __m128i xr = reverse16(load16(x + G7221_HALF - 8 - i));
        __m128i hv = load16(h + i);
        __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(xr, hv), load16(&first[i][0]));
        __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(xr, hv), load16(&first[i + 4][0]));
        store16(samples + i, _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, bias), 13),
                                             _mm_srai_epi32(_mm_add_epi32(hi, bias), 13)));
        /* Second half: the history read backwards from 159 - i. */
        __m128i xv = load16(x + i);
        __m128i hr = reverse16(load16(h + G7221_HALF - 8 - i));
        lo = _mm_madd_epi16(_mm_unpacklo_epi16(xv, hr), load16(&second[i][0]));
        hi = _mm_madd_epi16(_mm_unpackhi_epi16(xv, hr), load16(&second[i + 4][0]));
        store16(samples + G7221_HALF + i, _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, bias), 13),
                                                          _mm_srai_epi32(_mm_add_epi32(hi, bias), 13)));
    }
#endif
    for (; i < G7221_HALF; ++i) {
        samples[i] = g7221_round_scaled(first[i][0] * x[G7221_HALF - 1 - i] + first[i][1] * h[i], 3);
        samples[G7221_HALF + i] =
                g7221_round_scaled(second[i][0] * x[i] + second[i][1] * h[G7221_HALF - 1 - i], 3);
    }
}

/* Folds each frame to 160 values: the first half of y comes from old alone, the second from
   samples alone. For i = 0, y[0] joins old[159] and old[160], while y[160] joins samples[0] and
   samples[319]. */
void g7221_window(const int16_t *w, const int16_t *old, const int16_t *samples, int16_t *y)
{
    int i = 0;
#if G7221_SSE2
    const __m128i bias = _mm_set1_epi32(0x8000 >> 1);
    /* Negates w[i], the second weight of each pair, which gives the minus in the formula for the
       upper half of y. */
    const __m128i negate_high = _mm_set_epi16(-1, 0, -1, 0, -1, 0, -1, 0);
    for (; i + 8 <= G7221_HALF; i += 8) {
        /* y[i] = w[159 - i] old[159 - i] + w[160 + i] old[160 + i] */
        __m128i wr = reverse16(load16(w + G7221_HALF - 8 - i));
        __m128i wf = load16(w + G7221_HALF + i);
        __m128i orr = reverse16(load16(old + G7221_HALF - 8 - i));
        __m128i of = load16(old + G7221_HALF + i);
        __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(orr, of), _mm_unpacklo_epi16(wr, wf));
        __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(orr, of), _mm_unpackhi_epi16(wr, wf));
        store16(y + i, _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, bias), 15),
                                       _mm_srai_epi32(_mm_add_epi32(hi, bias), 15)));
        /* y[160 + i] = w[319 - i] s[i] - w[i] s[319 - i] */
        __m128i wb = reverse16(load16(w + G7221_FRAME - 8 - i));
        __m128i wa = load16(w + i);
        __m128i sa = load16(samples + i);
        __m128i sb = reverse16(load16(samples + G7221_FRAME - 8 - i));
        __m128i clo = _mm_unpacklo_epi16(wb, wa);
        __m128i chi = _mm_unpackhi_epi16(wb, wa);
        clo = _mm_sub_epi16(_mm_xor_si128(clo, negate_high), negate_high);
        chi = _mm_sub_epi16(_mm_xor_si128(chi, negate_high), negate_high);
        lo = _mm_madd_epi16(_mm_unpacklo_epi16(sa, sb), clo);
        hi = _mm_madd_epi16(_mm_unpackhi_epi16(sa, sb), chi);
        store16(y + G7221_HALF + i, _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, bias), 15),
                                                    _mm_srai_epi32(_mm_add_epi32(hi, bias), 15)));
    }
#endif
    for (; i < G7221_HALF; ++i) {
        y[i] = g7221_round_scaled(w[G7221_HALF - 1 - i] * old[G7221_HALF - 1 - i] + w[G7221_HALF + i] * old[G7221_HALF + i], 1);
        y[G7221_HALF + i] =
                g7221_round_scaled(w[G7221_FRAME - 1 - i] * samples[i] - w[i] * samples[G7221_FRAME - 1 - i], 1);
    }
}

void g7221_shift_frame(int16_t *x, int n)
{
    if (n == 0)
        return;
    int i = 0;
#if G7221_SSE2
    if (n > 0) {
        /* In 32 bits a shift by 16 already saturates every value but 0, as shl does. */
        const __m128i count = _mm_cvtsi32_si128(n > 16 ? 16 : n);
        /* Widening to 32 bits lets the pack saturate: 300 shifted by 7 is 38400 and becomes 32767.
           A larger count could push the bits out of the lane, as 16384 << 18 would leave 0, hence
           the cap at 16. */
        for (; i < G7221_FRAME; i += 8) {
            __m128i v = load16(x + i);
            __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
            __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
            store16(x + i, _mm_packs_epi32(_mm_sll_epi32(lo, count), _mm_sll_epi32(hi, count)));
        }
    } else {
        /* shr by 15 or more leaves the sign, as an arithmetic shift by 15 does. */
        const __m128i count = _mm_cvtsi32_si128(n < -15 ? 15 : -n);
        for (; i < G7221_FRAME; i += 8)
            store16(x + i, _mm_sra_epi16(load16(x + i), count));
    }
#else
    if (n > 0) {
        /* The cap also keeps the count within int16_t: a caller negating a shift of -32768 passes
           32768, which the cast could not hold. */
        for (; i < G7221_FRAME; ++i)
            x[i] = shl(x[i], (int16_t)(n > 16 ? 16 : n));
    } else {
        for (; i < G7221_FRAME; ++i)
            x[i] = shr(x[i], (int16_t)(n < -16 ? 16 : -n));
    }
#endif
}

void g7221_add_frame(int16_t *x, const int16_t *bias)
{
#if G7221_SSE2
    for (int i = 0; i < G7221_FRAME; i += 8)
        store16(x + i, _mm_adds_epi16(load16(x + i), load16(bias + i)));
#else
    for (int i = 0; i < G7221_FRAME; ++i)
        x[i] = add(x[i], bias[i]);
#endif
}

void g7221_magnitudes(const int16_t *y, int16_t *peak, int32_t *total)
{
#if G7221_SSE2
    __m128i top = _mm_setzero_si128();
    __m128i sum = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    for (int i = 0; i < G7221_FRAME; i += 8) {
        __m128i v = load16(y + i);
        __m128i m = _mm_max_epi16(v, negate16(v));
        top = _mm_max_epi16(top, m);
        /* Multiplying by ones adds neighbouring magnitudes into 32-bit lanes. The largest possible
           total, 320 * 32767 = 10485440, is far from overflowing. */
        sum = _mm_add_epi32(sum, _mm_madd_epi16(m, ones));
    }
    /* Each step compares the register with a copy whose halves, then pairs, then neighbours are
       swapped, until lane 0 holds the largest of the eight. The sum has only four lanes and needs
       two such steps. */
    top = _mm_max_epi16(top, _mm_shuffle_epi32(top, _MM_SHUFFLE(1, 0, 3, 2)));
    top = _mm_max_epi16(top, _mm_shuffle_epi32(top, _MM_SHUFFLE(2, 3, 0, 1)));
    top = _mm_max_epi16(top, _mm_shufflelo_epi16(top, _MM_SHUFFLE(2, 3, 0, 1)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    *peak = extract_l(_mm_cvtsi128_si32(top));
    *total = _mm_cvtsi128_si32(sum);
#else
    int16_t p = 0;
    int32_t t = 0;
    for (int i = 0; i < G7221_FRAME; ++i) {
        int16_t m = abs_s(y[i]);
        if (m > p)
            p = m;
        t += m;
    }
    *peak = p;
    *total = t;
#endif
}
