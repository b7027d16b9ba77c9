/* Encoder packing call: the analysed coefficients to one 320-bit frame. */
#ifndef G7221_ENCODER_H
#define G7221_ENCODER_H

#include "g7221_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Quantises and codes the coefficients and shift that the last analysis call stored (scaling
 * loud regions in place) and writes the frame as 20 host-order words. */
void g7221_pack(g7221_state *state, uint16_t *words);

#ifdef __cplusplus
}
#endif

#endif
