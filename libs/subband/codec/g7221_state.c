/*
 * Checks the layout of the state block at compile time and prepares caller-supplied memory as a
 * fresh stream.
 */
#include "g7221_state.h"

#include <string.h>

/* The fields add up to 320 + 320 + 1 + 4 + 1 + 1 + 280 = 927 words; a field added, resized or
   moved must fail here. */
_Static_assert(sizeof(g7221_state) == 927 * 2, "state block layout");
_Static_assert(offsetof(g7221_state, good_shift) == 640 * 2, "state block layout");
_Static_assert(offsetof(g7221_state, seeds) == 641 * 2, "state block layout");
_Static_assert(offsetof(g7221_state, marker_run) == 645 * 2, "state block layout");
_Static_assert(offsetof(g7221_state, analysed_shift) == 646 * 2, "state block layout");
_Static_assert(offsetof(g7221_state, good_coefs) == 647 * 2, "state block layout");

int32_t g7221_state_size(void)
{
    return (int32_t)sizeof(g7221_state);
}

void g7221_state_reset(g7221_state *state)
{
    memset(state, 0, sizeof *state);
    for (int i = 0; i < 4; ++i)
        state->seeds[i] = 1;
}

g7221_state *g7221_state_init(void *block, uint32_t size)
{
    if (block == NULL || size < sizeof(g7221_state))
        return NULL;
    g7221_state *state = block;
    g7221_state_reset(state);
    return state;
}
