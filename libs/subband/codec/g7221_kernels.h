/* The transform's inner loops: butterflies, rotations, overlap-add and the analysis window.
 * Each gives exactly what the chain of basic operations it replaces gives. Built with SSE2
 * where the compiler offers it (unless G7221_PLAIN is defined), in plain C otherwise; the
 * two forms give the same output. */
#ifndef G7221_KERNELS_H
#define G7221_KERNELS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* For each block of `length` values, m < length / 2, a = src[2m], b = src[2m + 1]: */
/* dst[m] = add(a, b), dst[length - 1 - m] = add(a, negate(b)). */
void g7221_butterfly_saturating(const int16_t *src, int16_t *dst, int length);
/* dst[m] = (a + b) >> 1, dst[length - 1 - m] = (a - b) >> 1, in 32 bits. */
void g7221_butterfly_halving(const int16_t *src, int16_t *dst, int length);
/* One block of 320: dst[m] = (add(a, dither[2m]) + b) >> 1,
 * dst[319 - m] = (add(a, dither[2m + 1]) - b) >> 1. */
void g7221_butterfly_dither(const int16_t *src, const int16_t *dither, int16_t *dst);

/* One rotation block: for e < half, with (c, s) = rows[e], p and q the block's two halves,
 * even e: dst[e] = c p - s q, dst[length - 1 - e] = s p + c q;
 * odd e:  dst[e] = c p + s q, dst[length - 1 - e] = s p - c q;
 * each the round16 of the sum doubled k times (g7221_round_scaled). No row may hold -32768. */
void g7221_rotate(const int16_t *p, const int16_t *q, const int16_t (*rows)[2], int half, int16_t *dst, int k);

/* The synthesis overlap-add of a frame x with the history h, by the weight pairs of the tables. */
void g7221_overlap_add(const int16_t *x, const int16_t *h, int16_t *samples);

/* Over a frame: x = shl(x, n) for n > 0, shr(x, -n) for n < 0. */
void g7221_shift_frame(int16_t *x, int n);
/* Over a frame: x = add(x, bias). */
void g7221_add_frame(int16_t *x, const int16_t *bias);
/* The largest abs_s of a frame and the plain sum of all of them. */
void g7221_magnitudes(const int16_t *y, int16_t *peak, int32_t *total);

/* The analysis window over the previous frame `old` and the new `samples`, into y. */
void g7221_window(const int16_t *w, const int16_t *old, const int16_t *samples, int16_t *y);

#ifdef __cplusplus
}
#endif

#endif
