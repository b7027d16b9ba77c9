/*
 * Packs the analysed coefficients of one frame into a fixed number of bits. g7221_pack codes the
 * region powers first, because their length sets the budget for g7221_categorize; it then
 * quantises the regions at the resulting categories and adjusts the control value towards the
 * budget. Envelope, control and region codes are written in that order, and the rest is padded.
 * g7221_analyse must have filled the state beforehand, and coefficients of loud regions are scaled
 * down there in place.
 */
#include "g7221_encoder.h"

#include "g7221_basic_op.h"
#include "g7221_categorize.h"
#include "g7221_tables.h"

#include <string.h>

#define MAX_VECTORS 10

/* The code of one region: each vector's code word followed by its sign bits. */
typedef struct region_code
{
    int vectors;
    int bits;
    uint32_t code[MAX_VECTORS];
    uint8_t length[MAX_VECTORS];
} region_code;

/* write_bits ORs into words, so they must be zero beforehand; position counts bits from the top of
   word 0. */
typedef struct bit_writer
{
    uint16_t *words;
    int position;
} bit_writer;

/* Writes the count low bits of value, most significant first; bits past the frame are dropped. */
static void write_bits(bit_writer *writer, uint32_t value, int count)
{
    int room = G7221_BITS_PER_FRAME - writer->position;
    if (room <= 0 || count <= 0)
        return;
    if (count > room) {
        /* Keeps the leading bits: 5 bits with room for 3 lose the lowest 2. */
        value >>= count - room;
        count = room;
    }
    while (count > 0) {
        int used = writer->position & 15;
        /* A value can straddle words: at bit 14, 5 bits put 2 at the bottom of this word and 3 at
           the top of the next. */
        int take = 16 - used < count ? 16 - used : count;
        uint32_t chunk = (value >> (count - take)) & ((1u << take) - 1u);
        writer->words[writer->position >> 4] |= (uint16_t)(chunk << (16 - used - take));
        writer->position += take;
        count -= take;
    }
}

/* Quantised log2 energy of one region, before the shift correction. */
static int region_power(const int16_t *region, int16_t shift)
{
    int32_t energy = 0;
    for (int i = 0; i < G7221_REGION_LEN; ++i)
        energy = L_mac0(energy, region[i], region[i]);
    int p = 0;
    while ((energy & 0x7fff0000) != 0) {
        energy >>= 1;
        ++p;
    }
    /* The bound on p ends the loop for zero energy, at -16. Energy 1 is doubled 15 times to 32768,
       leaving p at -15. */
    while (energy <= 32767 && p >= -15) {
        energy = L_shl(energy, 1);
        --p;
    }
    energy >>= 1;
    if (energy >= G7221_POWER_ROUNDING_THRESHOLD)
        ++p;
    /* One bit of shift doubles the amplitude and so adds 2 to the log2 energy, which is taken out
       here. */
    return p - 2 * shift + 11;
}

static int clamp(int v, int low, int high)
{
    return v < low ? low : (v > high ? high : v);
}

/* Region powers and their envelope code. Returns the envelope's length in bits. */
static int code_envelope(const int16_t *coefs, int16_t shift, int16_t *power, uint16_t *diff_codes,
                         int16_t *diff_lengths)
{
    int index[G7221_REGIONS];
    for (int r = 0; r < G7221_REGIONS; ++r)
        index[r] = region_power(coefs + r * G7221_REGION_LEN, shift);

    /* Region 0 is sent as an absolute 5-bit value, so it has its own lower bound. */
    index[0] = clamp(index[0], G7221_ENCODER_REGION0_MIN, G7221_ENCODER_REGION_MAX);
    for (int r = 1; r < G7221_REGIONS; ++r)
        index[r] = clamp(index[r], G7221_ENCODER_REGION_MIN, G7221_ENCODER_REGION_MAX);
    /* Fill valleys so that no step up exceeds what the difference codes can carry. */
    for (int r = G7221_REGIONS - 2; r >= 0; --r) {
        if (index[r] < index[r + 1] - G7221_DIFF_MAX)
            index[r] = index[r + 1] - G7221_DIFF_MAX;
    }

    int bits = 5;
    for (int r = 1; r < G7221_REGIONS; ++r) {
        int d = index[r] - index[r - 1];
        /* Cutting a steep fall short raises this region. The next difference starts from the
           raised value, as the decoder will rebuild it, and a step up from here can only shrink. */
        if (d < G7221_DIFF_MIN)
            d = G7221_DIFF_MIN;
        int j = d - G7221_DIFF_MIN;
        index[r] = index[r - 1] + d;
        diff_codes[r] = g7221_region_power_diff_codes[r][j];
        diff_lengths[r] = g7221_region_power_diff_bits[r][j];
        bits += diff_lengths[r];
    }
    for (int r = 0; r < G7221_REGIONS; ++r)
        power[r] = (int16_t)index[r];
    return bits;
}

/* Quantises one region (category below 7) and returns its code length in bits. */
static int quantise_region(const int16_t *region, int index, int category, region_code *code)
{
    int32_t product = (int32_t)g7221_step_size_inverse[category] * g7221_region_std_dev_inverse[index];
    /* Two fraction bits are kept: product 90112 gives 11, so inverse is 2 and low2 is 3, or 2.75
       in all. Magnitude 100 then adds 200 through scaled and 75 through low, before the dead-zone
       terms. */
    int32_t scale = (product + 4096) >> 13;
    int low2 = (int)(scale & 3);
    int16_t inverse = extract_l(scale >> 2);
    int dimension = g7221_vector_dimension[category];
    int max_bin = g7221_max_bin[category];

    code->vectors = g7221_vectors_per_region[category];
    code->bits = 0;
    for (int v = 0; v < code->vectors; ++v) {
        int vector_index = 0;
        uint32_t signs = 0;
        int nonzero = 0;
        for (int k = 0; k < dimension; ++k) {
            int16_t value = region[v * dimension + k];
            int16_t magnitude = abs_s(value);
            int32_t scaled = (int32_t)magnitude * inverse;
            /* 16-bit wrapping, as the quantiser has always computed it. */
            int16_t low = (int16_t)(extract_l(2 * (int32_t)magnitude * low2) >> 1);
            low = (int16_t)((int16_t)(low + g7221_dead_zone_low_bits[category]) >> 2);
            int q = extract_l(L_add(L_add(scaled, g7221_dead_zone[category]), low) >> 13);
            if (q != 0) {
                ++nonzero;
                /* The first sign ends up highest, 1 for positive; zeros get no sign bit. */
                signs = 2 * signs + (value > 0 ? 1u : 0u);
                if (q > max_bin)
                    q = max_bin;
            }
            /* Digits in base max_bin + 1: with max_bin 2, q values 2 and 1 give 7. */
            vector_index = vector_index * (max_bin + 1) + q;
        }
        int length = g7221_vq_bits[category][vector_index];
        code->code[v] = ((uint32_t)g7221_vq_codes[category][vector_index] << nonzero) | signs;
        code->length[v] = (uint8_t)(length + nonzero);
        code->bits += length + nonzero;
    }
    return code->bits;
}

static int count_region(const int16_t *coefs, const int16_t *index, const int16_t *categories, int r,
                        region_code *codes)
{
    /* Such a region sends nothing; the decoder fills it with noise. */
    if (categories[r] >= 7) {
        codes[r].vectors = 0;
        codes[r].bits = 0;
        return 0;
    }
    return quantise_region(coefs + r * G7221_REGION_LEN, index[r], categories[r], &codes[r]);
}

void g7221_pack(g7221_state *state, uint16_t *words)
{
    int16_t *coefs = state->coefs;
    int16_t shift = state->analysed_shift;

    int16_t power[G7221_REGIONS];
    uint16_t diff_codes[G7221_REGIONS] = {0};
    int16_t diff_lengths[G7221_REGIONS] = {0};
    int envelope_bits = code_envelope(coefs, shift, power, diff_codes, diff_lengths);
    int available = G7221_BITS_PER_FRAME - envelope_bits - G7221_CATEGORIZATION_CONTROL_BITS;
    int region0 = power[0] + G7221_REGION0_OFFSET;

    int16_t categories[G7221_REGIONS];
    int16_t balance[G7221_BALANCE];
    g7221_categorize(power, available, categories, balance);

    /* Table index of each region; scale down regions too loud for the quantiser tables. */
    int16_t index[G7221_REGIONS];
    for (int r = 0; r < G7221_REGIONS; ++r) {
        int i = power[r] + 2 * shift + G7221_POWER_TABLE_OFFSET;
        /* An index 5 over the limit gives n = 2: the coefficients are divided by 4 and the index
           falls by 4, so level and table entry still agree. */
        int n = (i - G7221_REGION_POWER_ADJUST_LIMIT) >> 1;
        if (n > 0) {
            int16_t *region = coefs + r * G7221_REGION_LEN;
            for (int k = 0; k < G7221_REGION_LEN; ++k) {
                int32_t v = region[k] * 65536 + 32768;
                region[k] = extract_l(L_shr(L_shr(v, (int16_t)n), 16));
            }
            i -= 2 * n;
        }
        index[r] = (int16_t)i;
    }

    /* Rate control: move along the balance list until the regions fit the budget. */
    int control = G7221_RATE_CONTROL_START;
    /* From here on the categories are those of g7221_categorize with the first control balance
       entries raised, which the decoder repeats from the control value it reads. */
    for (int i = 0; i < control; ++i)
        ++categories[balance[i]];
    region_code codes[G7221_REGIONS];
    int total = 0;
    for (int r = 0; r < G7221_REGIONS; ++r)
        total += count_region(coefs, index, categories, r, codes);
    /* Stepping down undoes the last entry applied, and only that region needs quantising again. */
    while (total < available && control > 0) {
        --control;
        int r = balance[control];
        total -= codes[r].bits;
        --categories[r];
        total += count_region(coefs, index, categories, r, codes);
    }
    /* The loop above may end over budget, so this one steps back. If the list runs out first,
       write_bits drops what does not fit. */
    while (total > available && control < G7221_CATEGORIZATION_CONTROL_POSSIBILITIES - 1) {
        int r = balance[control];
        total -= codes[r].bits;
        ++categories[r];
        total += count_region(coefs, index, categories, r, codes);
        ++control;
    }

    memset(words, 0, G7221_FRAME_WORDS * sizeof *words);
    bit_writer writer = {words, 0};
    write_bits(&writer, (uint32_t)region0, 5);
    for (int r = 1; r < G7221_REGIONS; ++r)
        write_bits(&writer, diff_codes[r], diff_lengths[r]);
    write_bits(&writer, (uint32_t)control, G7221_CATEGORIZATION_CONTROL_BITS);
    for (int r = 0; r < G7221_REGIONS; ++r) {
        for (int v = 0; v < codes[r].vectors; ++v)
            write_bits(&writer, codes[r].code[v], codes[r].length[v]);
    }
    /* Ones, because the decoder takes a zero in the padding as damage. */
    while (writer.position < G7221_BITS_PER_FRAME)
        write_bits(&writer, 1, 1);
}
