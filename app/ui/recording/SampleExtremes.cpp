/*
 * Widens a running highest and lowest value to take in a block of 16-bit samples, or the sums of
 * two blocks when b is given. With SSE2 it handles eight samples at a time and folds the lanes at
 * the end; a plain loop does the rest. The caller sets the starting extremes, and a count of 0
 * leaves them as they were.
 */
#include "ui/recording/SampleExtremes.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// Folds eight lanes into lane 0 by comparing with swapped halves, then swapped pairs, then swapped
// neighbours.
int horizontalMax(__m128i lanes)
{
    lanes = _mm_max_epi16(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
    lanes = _mm_max_epi16(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
    lanes = _mm_max_epi16(lanes, _mm_shufflelo_epi16(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
    // The extract zero-extends, so -1 would come out as 65535 without the cast.
    return qint16(_mm_extract_epi16(lanes, 0));
}

int horizontalMin(__m128i lanes)
{
    lanes = _mm_min_epi16(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
    lanes = _mm_min_epi16(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
    lanes = _mm_min_epi16(lanes, _mm_shufflelo_epi16(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
    return qint16(_mm_extract_epi16(lanes, 0));
}
#endif

} // namespace

void widenToExtremeSums(const qint16 *a, const qint16 *b, size_t count, int &highest, int &lowest)
{
    int hi = highest;
    int lo = lowest;
    size_t k = 0;
#if defined(__SSE2__)
    if (count >= 8) {
        if (b) {
            // A sum needs 17 bits; its halves rounded down and up fit in 16, keep the order of
            // the sums and add up to them, so the extremes of the halves give the extreme sums.
            const __m128i one = _mm_set1_epi16(1);
            // Neutral starting values; at least one pass follows, as count is 8 or more.
            __m128i floorHi = _mm_set1_epi16(-32768);
            __m128i floorLo = _mm_set1_epi16(32767);
            __m128i ceilHi = floorHi;
            __m128i ceilLo = floorLo;
            for (; k + 8 <= count; k += 8) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + k));
                const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + k));
                const __m128i halves = _mm_add_epi16(_mm_srai_epi16(x, 1), _mm_srai_epi16(y, 1));
                // For 3 and 4 the halves add up to 3, down is 3 and up is 4, together 7. For 3 and
                // 5 both are 4, together 8.
                const __m128i down = _mm_add_epi16(halves, _mm_and_si128(_mm_and_si128(x, y), one));
                const __m128i up = _mm_add_epi16(halves, _mm_and_si128(_mm_or_si128(x, y), one));
                floorHi = _mm_max_epi16(floorHi, down);
                floorLo = _mm_min_epi16(floorLo, down);
                ceilHi = _mm_max_epi16(ceilHi, up);
                ceilLo = _mm_min_epi16(ceilLo, up);
            }
            hi = std::max(hi, horizontalMax(floorHi) + horizontalMax(ceilHi));
            lo = std::min(lo, horizontalMin(floorLo) + horizontalMin(ceilLo));
        } else {
            __m128i high = _mm_set1_epi16(-32768);
            __m128i low = _mm_set1_epi16(32767);
            for (; k + 8 <= count; k += 8) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + k));
                high = _mm_max_epi16(high, x);
                low = _mm_min_epi16(low, x);
            }
            hi = std::max(hi, horizontalMax(high));
            lo = std::min(lo, horizontalMin(low));
        }
    }
#endif
    for (; k < count; ++k) {
        // Added as int, so the sum cannot overflow 16 bits.
        const int value = b ? a[k] + b[k] : a[k];
        hi = std::max(hi, value);
        lo = std::min(lo, value);
    }
    highest = hi;
    lowest = lo;
}
