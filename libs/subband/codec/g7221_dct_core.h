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

#ifdef __cplusplus
}
#endif

#endif
