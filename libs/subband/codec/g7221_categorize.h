/* Categorisation shared by encoder and decoder: from the region power indices and the bit
 * budget to each region's category and the 15-entry list used to trade bits between them. */
#ifndef G7221_CATEGORIZE_H
#define G7221_CATEGORIZE_H

#include "g7221_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define G7221_BALANCE 15

/* power: the 14 region power indices (without the table offset); available: the bits left for
 * the regions. Writes categories[14] (0..7) and balance[15] (region numbers). */
void g7221_categorize(const int16_t *power, int available, int16_t *categories, int16_t *balance);

#ifdef __cplusplus
}
#endif

#endif
