/*
 * Shares a bit budget among the regions by giving each a category from 0 to 7, higher ones being
 * expected to cost less. g7221_categorize searches for one offset common to all regions, then
 * moves two copies of the resulting categories apart, one spending more and one less. It returns
 * the richer copy with the ordered steps back towards the poorer one. Encoder and decoder must
 * agree exactly, so tie-breaking matters too.
 */
#include "g7221_categorize.h"

#include "g7221_tables.h"

/* Offset 10 and power 3 give 7 >> 1 = 3; a higher power gives a lower category. */
static int raw_category(int offset, int power)
{
    int c = (offset - power) >> 1;
    return c < 0 ? 0 : (c > 7 ? 7 : c);
}

static int expected_bits(const int16_t *power, int offset)
{
    int sum = 0;
    for (int r = 0; r < G7221_REGIONS; ++r)
        sum += g7221_expected_bits[raw_category(offset, power[r])];
    return sum;
}

void g7221_categorize(const int16_t *power, int available, int16_t *categories, int16_t *balance)
{
    /* Binary search for the largest offset whose raw categories still spend about the budget. */
    int offset = G7221_CATEGORIZATION_OFFSET_START;
    for (int step = G7221_CATEGORIZATION_OFFSET_STEP; step > 0; step >>= 1) {
        int candidate = offset + step;
        if (expected_bits(power, candidate) >= available - G7221_CATEGORIZATION_MARGIN)
            offset = candidate;
    }

    int richer[G7221_REGIONS];
    int poorer[G7221_REGIONS];
    for (int r = 0; r < G7221_REGIONS; ++r)
        richer[r] = poorer[r] = raw_category(offset, power[r]);
    int max_bits = expected_bits(power, offset);
    int min_bits = max_bits;

    /* Both cursors start at 16 and each of the 15 steps moves one of them, so the indices used
       stay within 1 to 30. */
    int slots[2 * (G7221_BALANCE + 1)];
    int richer_cursor = G7221_BALANCE + 1;
    int poorer_cursor = G7221_BALANCE + 1;
    int richer_region = 0;
    int poorer_region = 0;
    for (int i = 0; i < G7221_BALANCE; ++i) {
        if (max_bits + min_bits <= 2 * available) {
            /* Spend more bits on the region that gains most from one category less. */
            int best = 99;
            for (int r = 0; r < G7221_REGIONS; ++r) {
                if (richer[r] > 0) {
                    int v = offset - power[r] - 2 * richer[r];
                    if (v < best) {
                        best = v;
                        richer_region = r;
                    }
                }
            }
            slots[--richer_cursor] = richer_region;
            /* Only a frame with power indices far out of range finds no region; leave it be. */
            if (richer[richer_region] > 0) {
                max_bits += g7221_expected_bits[richer[richer_region] - 1]
                    - g7221_expected_bits[richer[richer_region]];
                --richer[richer_region];
            }
        } else {
            int best = -99;
            /* Scanning downwards with a strict comparison gives ties to the highest region; the
               richer branch gives them to the lowest. */
            for (int r = G7221_REGIONS - 1; r >= 0; --r) {
                if (poorer[r] < 7) {
                    int v = offset - power[r] - 2 * poorer[r];
                    if (v > best) {
                        best = v;
                        poorer_region = r;
                    }
                }
            }
            slots[poorer_cursor++] = poorer_region;
            if (poorer[poorer_region] < 7) {
                min_bits += g7221_expected_bits[poorer[poorer_region] + 1]
                    - g7221_expected_bits[poorer[poorer_region]];
                ++poorer[poorer_region];
            }
        }
    }

    for (int r = 0; r < G7221_REGIONS; ++r)
        categories[r] = (int16_t)richer[r];
    /* The latest richer step comes first: richer steps A, then B, and poorer step C give B, A, C.
       Raising categories in list order thus undoes B, then A, then applies C. */
    for (int i = 0; i < G7221_BALANCE; ++i)
        balance[i] = (int16_t)slots[richer_cursor + i];
}
