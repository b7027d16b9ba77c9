/* The 10-point core shared by the analysis and synthesis DCT-IV. */
#ifndef G7221_DCT_CORE_H
#define G7221_DCT_CORE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* For each of the 32 blocks of 10 values: out[k] = round(sum over i of in[i] * core[i][k]),
 * accumulated with saturation after every product, in order of i. */
void g7221_dct_core(const int16_t *in, int16_t *out, const int16_t (*core)[10]);

/* The largest magnitude of a block's inputs for which no step of that sum can saturate, so
 * the block may be summed plainly: 0 when no block can. */
int32_t g7221_dct_core_plain_limit(const int16_t (*core)[10]);

#ifdef __cplusplus
}
#endif

#endif
