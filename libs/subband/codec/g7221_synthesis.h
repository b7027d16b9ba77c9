/* Decoder side of the transform: coefficients to samples. */
#ifndef G7221_SYNTHESIS_H
#define G7221_SYNTHESIS_H

#include "g7221_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Inverse MLT of 320 coefficients with the given magnitude shift, overlap-added against the
 * state's history (whose first 160 words then take the new tail). Writes 320 samples. */
void g7221_synthesize(g7221_state *state, const int16_t *coefs, int16_t shift, int16_t *samples);

#ifdef __cplusplus
}
#endif

#endif
