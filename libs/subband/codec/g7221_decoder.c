/*
 * Decodes one 40-byte frame to 320 samples and conceals damaged ones. g7221_decode passes a copy
 * of the bytes to decode_coefficients, which reads the region powers, derives the categories as
 * the encoder does, decodes the vectors, fills gaps with noise and judges the leftover bits. A
 * good frame is kept in the state, and a bad one is replaced by the kept one before
 * g7221_synthesize runs. Seeds, kept coefficients and the marker count carry over between calls,
 * so a stream needs its own state and its frames in order.
 */
#include "g7221_decoder.h"

#include "g7221_basic_op.h"
#include "g7221_categorize.h"
#include "g7221_synthesis.h"
#include "g7221_tables.h"

#include <string.h>

const uint8_t g7221_marker_frame[G7221_FRAME_BYTES] = {
    0x0a, 0x8e, 0x30, 0xbd, 0x3f, 0x83, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
};

/* position says where to read and left how much may still be read; read_bit moves only position,
   so its callers must lower left themselves. */
typedef struct bit_reader
{
    const uint8_t *bytes;
    int position; /* next bit, 0 = most significant bit of byte 0 */
    int left;     /* bits the decoder still counts as unread */
} bit_reader;

static inline int read_bit(bit_reader *reader)
{
    /* Every caller checks the count first; wrapping keeps a miscount inside the frame. */
    int p = reader->position;
    reader->position = p + 1 == 8 * G7221_FRAME_BYTES ? 0 : p + 1;
    return (reader->bytes[p >> 3] >> (7 - (p & 7))) & 1;
}

static int read_bits(bit_reader *reader, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 1) | read_bit(reader);
    return value;
}

/* The sum of the newest and oldest seed wraps to 16 bits: 30000 + 10000 becomes -25536, and adding
   1 to a negative sum gives -25535. */
static int16_t random_word(int16_t *seeds)
{
    int16_t w = extract_l((int32_t)seeds[0] + seeds[3]);
    if (w < 0)
        w = add(w, 1);
    seeds[3] = seeds[2];
    seeds[2] = seeds[1];
    seeds[1] = seeds[0];
    seeds[0] = w;
    return w;
}

/* Damaged powers can give an index outside the 64 entries, which reads as 0. */
static int16_t std_dev(int index)
{
    return index >= 0 && index < 64 ? g7221_region_std_dev[index] : 0;
}

/* Fills the zero coefficients of a category 5 or 6 region, or the whole of a category 7 one. */
static void fill_noise(int16_t *region, int category, int16_t sd, int16_t *seeds)
{
    int16_t pos = mult(sd, g7221_noise_fill_factor[category - 5]);
    int16_t neg = negate(pos);
    for (int half = 0; half < 2; ++half) {
        /* One random word serves ten coefficients, using up a bit for each one that is filled. */
        int16_t w = random_word(seeds);
        for (int i = 10 * half; i < 10 * half + 10; ++i) {
            if (category == 7 || region[i] == 0) {
                region[i] = (w & 1) ? pos : neg;
                w = (int16_t)(w >> 1);
            }
        }
    }
}

/* Decodes one vector of a region; returns 0 when the bits ran out. */
static int decode_vector(bit_reader *reader, int category, int16_t sd, int16_t *out)
{
    const int16_t(*tree)[2] = g7221_vq_tree[category];
    int node = 0;
    for (;;) {
        if (reader->left <= 0)
            return 0;
        int entry = tree[node][read_bit(reader)];
        --reader->left;
        /* A positive entry is the next node; zero or a negative one is a leaf holding the negated
           vector index. */
        if (entry <= 0) {
            node = -entry;
            break;
        }
        node = entry;
    }

    int dimension = g7221_vector_dimension[category];
    int16_t bins = (int16_t)(g7221_max_bin[category] + 1);
    int16_t digits[5];
    int16_t p = (int16_t)node;
    int signs_needed = 0;
    /* The index holds the digits in base bins, last digit lowest, and the multiplication stands in
       for a division: with 3 bins, 7 splits into 2 and 1. */
    for (int k = dimension - 1; k >= 0; --k) {
        int16_t q = mult(p, g7221_max_bin_plus_one_inverse[category]);
        digits[k] = (int16_t)(p - q * bins);
        p = q;
        if (digits[k] != 0)
            ++signs_needed;
    }

    int signs = 0;
    int mask = 0;
    if (signs_needed > 0) {
        if (reader->left < signs_needed)
            return 0;
        signs = read_bits(reader, signs_needed);
        reader->left -= signs_needed;
        mask = 1 << (signs_needed - 1);
    }
    for (int k = 0; k < dimension; ++k) {
        int16_t value = extract_l(L_mult0(sd, g7221_centroids[category][digits[k]]) >> 12);
        if (value != 0) {
            /* A set bit means positive, as the encoder writes it. */
            if ((signs & mask) == 0)
                value = negate(value);
            mask >>= 1;
        }
        out[k] = value;
    }
    return 1;
}

/* Decodes the bit stream into coefficients 0-279; returns non-zero when the frame is damaged. */
static int decode_coefficients(g7221_state *state, const uint8_t *bits, int16_t *coefs, int16_t *shift_out)
{
    bit_reader reader = {bits, 0, G7221_BITS_PER_FRAME};
    int16_t power[G7221_REGIONS];

    power[0] = (int16_t)(read_bits(&reader, 5) - G7221_REGION0_OFFSET);
    reader.left -= 5;
    for (int r = 1; r < G7221_REGIONS; ++r) {
        int node = 0;
        for (;;) {
            int entry = g7221_region_power_diff_tree[r][node][read_bit(&reader)];
            --reader.left;
            if (entry <= 0) {
                node = -entry;
                break;
            }
            node = entry;
        }
        power[r] = (int16_t)(power[r - 1] + node + G7221_DIFF_MIN);
    }

    int16_t sum = 0;
    int largest = 0;
    for (int r = 0; r < G7221_REGIONS; ++r) {
        int index = power[r] + G7221_POWER_TABLE_OFFSET;
        sum = add(sum, std_dev(index));
        if (index > largest)
            largest = index;
    }
    int16_t shift = G7221_DECODER_MAG_SHIFT_START;
    /* Each step halves the sum and lowers the index by 2, since two table entries stand for a
       factor of two. shift can end at -1. */
    while (shift >= 0 && (sum >= G7221_DECODER_MAG_SHIFT_SUM_LIMIT || largest > G7221_DECODER_MAG_SHIFT_INDEX_LIMIT)) {
        --shift;
        sum = (int16_t)(sum >> 1);
        largest -= 2;
    }
    int16_t sd[G7221_REGIONS];
    for (int r = 0; r < G7221_REGIONS; ++r)
        sd[r] = std_dev(power[r] + G7221_POWER_TABLE_OFFSET + 2 * shift);

    int control = read_bits(&reader, 4);
    reader.left -= 4;

    int16_t categories[G7221_REGIONS];
    int16_t balance[G7221_BALANCE];
    /* The encoder passes the same powers and bit count, so both sides get the same lists. */
    g7221_categorize(power, reader.left, categories, balance);
    for (int i = 0; i < control; ++i) {
        int16_t *c = &categories[balance[i]];
        if (*c < 7)
            ++*c;
    }

    int ran_out = 0;
    for (int r = 0; r < G7221_REGIONS; ++r) {
        int16_t *region = coefs + r * G7221_REGION_LEN;
        /* Once the bits run out, the current and all later regions count as category 7, so noise
           also replaces vectors already decoded in the current one. */
        int category = ran_out ? 7 : categories[r];
        if (category < 7) {
            int dimension = g7221_vector_dimension[category];
            for (int v = 0; v < g7221_vectors_per_region[category]; ++v) {
                if (!decode_vector(&reader, category, sd[r], region + v * dimension)) {
                    ran_out = 1;
                    category = 7;
                    break;
                }
            }
        }
        if (category >= 5)
            fill_noise(region, category, sd[r], state->seeds);
    }
    /* Tells running out at 0 bits from an exact fit: 0 becomes -1. */
    if (ran_out)
        --reader.left;

    int bad = 0;
    /* The encoder pads with ones, so a zero among the leftover bits marks damage. */
    if (reader.left > 0) {
        for (int i = 0; i < reader.left; ++i) {
            if (read_bit(&reader) == 0) {
                bad = 1;
                break;
            }
        }
    } else if (control < 15 && reader.left < 0) {
        /* Below 15 the encoder still had cheaper steps to take, so running short means damage. */
        bad = 1;
    }
    for (int r = 0; r < G7221_REGIONS; ++r) {
        int coded = power[r] + G7221_REGION0_OFFSET;
        if (coded > 31 || coded < -8)
            bad = 1;
    }
    *shift_out = shift;
    return bad;
}

void g7221_decode(g7221_state *state, uint8_t *frame, int force_bad, int16_t *samples)
{
    /* Must come before the swap below, which changes the caller's bytes. */
    if (memcmp(frame, g7221_marker_frame, G7221_FRAME_BYTES) == 0)
        ++state->marker_run;
    else
        state->marker_run = 0;

    uint8_t bits[G7221_FRAME_BYTES];
    memcpy(bits, frame, sizeof bits);
    for (int i = 0; i < G7221_FRAME_BYTES; i += 2) {
        uint8_t t = frame[i];
        frame[i] = frame[i + 1];
        frame[i + 1] = t;
    }

    int16_t *coefs = state->coefs;
    int16_t shift = 0;
    int bad = decode_coefficients(state, bits, coefs, &shift) || force_bad;
    if (bad) {
        memcpy(coefs, state->good_coefs, sizeof state->good_coefs);
        shift = state->good_shift;
        /* Clearing the kept frame makes a second bad frame in a row use zero coefficients instead
           of repeating the old ones again. */
        memset(state->good_coefs, 0, sizeof state->good_coefs);
        state->good_shift = 0;
    } else {
        memcpy(state->good_coefs, coefs, sizeof state->good_coefs);
        state->good_shift = shift;
    }
    memset(coefs + G7221_CODED, 0, (G7221_FRAME - G7221_CODED) * sizeof *coefs);

    g7221_synthesize(state, coefs, shift, samples);

    /* Synthesis has to come first, as it writes samples; the first marker frame of a run keeps its
       decoded output. */
    if (state->marker_run >= 2)
        memset(samples, 0, G7221_FRAME * sizeof *samples);
}
