/* Saturating 16- and 32-bit fixed-point operators, the arithmetic the codec is defined in.
 * Every operator saturates on its own; chaining them is not the same as computing in a wider
 * type and saturating once. */
#ifndef G7221_BASIC_OP_H
#define G7221_BASIC_OP_H

#include <stdint.h>

#define G7221_MAX_16 ((int32_t)0x7fff)
#define G7221_MIN_16 ((int32_t)-0x8000)
#define G7221_MAX_32 ((int64_t)0x7fffffff)
#define G7221_MIN_32 ((int64_t)-0x7fffffff - 1)

static inline int16_t sat16(int32_t x)
{
    return (int16_t)(x > G7221_MAX_16 ? G7221_MAX_16 : (x < G7221_MIN_16 ? G7221_MIN_16 : x));
}

static inline int32_t sat32(int64_t x)
{
    return (int32_t)(x > G7221_MAX_32 ? G7221_MAX_32 : (x < G7221_MIN_32 ? G7221_MIN_32 : x));
}

static inline int16_t add(int16_t a, int16_t b) { return sat16((int32_t)a + b); }
static inline int16_t sub(int16_t a, int16_t b) { return sat16((int32_t)a - b); }
static inline int16_t negate(int16_t a) { return a == -32768 ? 32767 : (int16_t)-a; }
static inline int16_t abs_s(int16_t a) { return a == -32768 ? 32767 : (int16_t)(a < 0 ? -a : a); }

/* The lower 16 bits, reinterpreted as signed (wraps). */
static inline int16_t extract_l(int32_t x) { return (int16_t)(uint16_t)((uint32_t)x & 0xffffu); }
static inline int16_t extract_h(int32_t x) { return (int16_t)(x >> 16); }

static inline int16_t shr(int16_t a, int16_t n);

static inline int16_t shl(int16_t a, int16_t n)
{
    if (n < 0)
        return shr(a, (int16_t)(n < -16 ? 16 : -n));
    if (n > 15)
        return a == 0 ? 0 : (a > 0 ? 32767 : -32768);
    return sat16((int32_t)a * (int32_t)(1 << n));
}

static inline int16_t shr(int16_t a, int16_t n)
{
    if (n < 0)
        return shl(a, (int16_t)(n < -16 ? 16 : -n));
    if (n >= 15)
        return a < 0 ? -1 : 0;
    return (int16_t)(a >> n);
}

static inline int16_t mult(int16_t a, int16_t b)
{
    return sat16(((int32_t)a * b) >> 15);
}

static inline int32_t L_add(int32_t a, int32_t b)
{
    int32_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return a < 0 ? INT32_MIN : INT32_MAX;
    return sum;
}

static inline int32_t L_sub(int32_t a, int32_t b)
{
    int32_t difference;
    if (__builtin_sub_overflow(a, b, &difference))
        return a < 0 ? INT32_MIN : INT32_MAX;
    return difference;
}

static inline int32_t L_mult(int16_t a, int16_t b)
{
    int32_t product = (int32_t)a * b;
    return product == 0x40000000 ? INT32_MAX : product * 2;
}

static inline int32_t L_mult0(int16_t a, int16_t b) { return (int32_t)a * b; }
static inline int32_t L_mac(int32_t acc, int16_t a, int16_t b) { return L_add(acc, L_mult(a, b)); }
static inline int32_t L_mac0(int32_t acc, int16_t a, int16_t b) { return L_add(acc, L_mult0(a, b)); }

static inline int32_t L_shr(int32_t a, int16_t n);

static inline int32_t L_shl(int32_t a, int16_t n)
{
    if (n <= 0)
        return L_shr(a, (int16_t)(n < -32 ? 32 : -n));
    if (n > 32)
        n = 32; /* any non-zero value has saturated by then */
    return sat32((int64_t)a * ((int64_t)1 << n));
}

static inline int32_t L_shr(int32_t a, int16_t n)
{
    if (n < 0)
        return L_shl(a, (int16_t)(n < -32 ? 32 : -n));
    if (n >= 31)
        return a < 0 ? -1 : 0;
    return a >> n;
}

static inline int32_t L_deposit_l(int16_t a) { return a; }

static inline int16_t round16(int32_t x) { return extract_h(L_add(x, 0x8000)); }

/* round16 of y doubled k times (L_mult, then L_shl by k - 1), saturating as the chain does:
 * exact when y is a*b + c*d with a and c other than -32768, so that no product saturates,
 * and k is 1 to 3. */
static inline int16_t g7221_round_scaled(int32_t y, int k)
{
    return sat16((y + (0x8000 >> k)) >> (16 - k));
}

/* Left shifts that bring a (or its complement when negative) into 0x4000..0x7fff. */
static inline int16_t norm_s(int16_t a)
{
    if (a == 0)
        return 0;
    if (a == -1)
        return 15;
    int32_t v = a < 0 ? ~(int32_t)a : a;
    int16_t n = 0;
    while (v < 0x4000) {
        v <<= 1;
        ++n;
    }
    return n;
}

#endif
