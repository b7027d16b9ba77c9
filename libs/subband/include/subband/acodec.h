/* G.722.1 (7 kHz) codec at 16 kbit/s: 320 samples of 16 kHz mono PCM <-> one 40-byte frame.
 *
 * The caller owns one state block per stream and direction (acodec_memsize() bytes, 2-byte
 * aligned) and frees it after its last use. Per frame, either decode one frame, or encode one
 * frame with two calls: an analysis call (mode non-zero) and then a packing call (mode 0).
 *
 * Byte orders: the decoder reads each 16-bit word of the frame most significant byte first
 * (a plain byte stream, as the dongle sends it); the encoder writes its 20 words in host order.
 * Swap the two bytes of every word before feeding an encoder frame to the decoder. */
#ifndef SUBBAND_ACODEC_H
#define SUBBAND_ACODEC_H

#include <stdint.h>

#if defined(SUBBAND_LIBRARY)
#define SUBBAND_API __attribute__((visibility("default")))
#else
#define SUBBAND_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Size of a state block in bytes. */
SUBBAND_API int32_t acodec_memsize(void);

/* Starts a stream on the block: returns the block, or null (block untouched) when size is
 * below acodec_memsize(). */
SUBBAND_API void *acodec_init(void *state, uint32_t size);

/* Returns the block to the state of a fresh stream. */
SUBBAND_API void acodec_reset(void *state);

/* mode != 0: analyses 320 samples, keeps the result in the state, writes nothing.
 * mode == 0: packs the last analysis into 20 host-order words and sets *count to 40;
 * samples is not read. Returns 0. */
SUBBAND_API int32_t acodec_encoder(void *state, const int16_t *samples, int16_t mode, uint16_t *words,
                                   uint16_t *count);

/* Decodes the 40-byte frame into 320 samples and sets *count to 640. The frame's bytes are
 * swapped in place, word by word. A damaged frame is concealed from the last good one; a run
 * of marker (silence) frames decodes to zeros from its second frame on. unused and length
 * are not read (pass 0 and 40). Returns 0. */
SUBBAND_API int32_t acodec_decoder(void *state, int16_t unused, uint16_t *frame, int32_t length,
                                   int16_t *samples, uint16_t *count);

#ifdef __cplusplus
}
#endif

#endif
