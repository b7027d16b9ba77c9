/* The caller-owned state block of one stream and direction. The field order and sizes are part
 * of the library's interface: the block is 927 16-bit words. */
#ifndef G7221_STATE_H
#define G7221_STATE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define G7221_FRAME 320
#define G7221_CODED 280
#define G7221_HALF 160
#define G7221_REGIONS 14
#define G7221_REGION_LEN 20
#define G7221_FRAME_BYTES 40
#define G7221_FRAME_WORDS 20

typedef struct g7221_state
{
    /* encoder: the previous frame's input; decoder: words 0-159 hold the overlap tail */
    int16_t history[G7221_FRAME];
    /* encoder: coefficients from the analysis call to the packing call; decoder: work area */
    int16_t coefs[G7221_FRAME];
    /* decoder: magnitude shift of the last good frame */
    int16_t good_shift;
    /* decoder: noise generator seeds */
    int16_t seeds[4];
    /* decoder: marker frames received in a row (wraps) */
    uint16_t marker_run;
    /* encoder: magnitude shift from the analysis call to the packing call */
    int16_t analysed_shift;
    /* decoder: coefficients of the last good frame */
    int16_t good_coefs[G7221_CODED];
} g7221_state;

/* Size of the block in bytes. */
int32_t g7221_state_size(void);

/* Zeros the block and seeds the noise generator (a fresh stream). */
void g7221_state_reset(g7221_state *state);

/* Resets the block when it is large enough and returns it; null otherwise (block untouched). */
g7221_state *g7221_state_init(void *block, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
