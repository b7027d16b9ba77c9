/* Encoder side of the transform: samples to coefficients. */
#ifndef G7221_ANALYSIS_H
#define G7221_ANALYSIS_H

#include "g7221_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Windows the state's history and the 320 new samples, which then become the history, and
 * stores the 320 MLT coefficients and their magnitude shift in the state. */
void g7221_analyse(g7221_state *state, const int16_t *samples);

#ifdef __cplusplus
}
#endif

#endif
