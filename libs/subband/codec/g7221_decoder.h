/* One decoder call: 40 bytes of bit stream to 320 samples. */
#ifndef G7221_DECODER_H
#define G7221_DECODER_H

#include "g7221_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* frame: 40 bytes, each 16-bit word most significant byte first; the bytes of every word are
 * exchanged in place (the buffer then holds host-order words on a little-endian machine).
 * force_bad: conceal this frame whatever its bits say (a frame known to be damaged).
 * Writes 320 samples. */
void g7221_decode(g7221_state *state, uint8_t *frame, int force_bad, int16_t *samples);

/* The frame an encoder gives for digital silence; a run of it decodes to zeros after the
 * first one. Decoder byte order. */
extern const uint8_t g7221_marker_frame[G7221_FRAME_BYTES];

#ifdef __cplusplus
}
#endif

#endif
