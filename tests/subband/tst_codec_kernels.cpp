// The codec's fused operations and inner loops against the chains of basic operations they
// replace, on edge values and on many random frames. Built twice: with the vector forms and
// with the plain ones.
extern "C" {
#include "g7221_basic_op.h"
#include "g7221_dct_core.h"
#include "g7221_kernels.h"
#include "g7221_state.h"
#include "g7221_tables.h"
}

#include "support/TestMain.h"

#include <QRandomGenerator>
#include <QVector>

#include <array>
#include <vector>

namespace {

using Frame = std::array<int16_t, G7221_FRAME>;

// The chains as the transform was first written.

int16_t chainRound(int16_t a, int16_t b, int16_t c, int16_t d, int k)
{
    // L_mult already doubles the product, so a shift of k - 1 scales the sum by 2^k in all. With a
    // = b = 16384, c = 0 and k = 1 the doubled product is 2^29 and its rounded high half 8192; k =
    // 2 gives 16384.
    return round16(L_shl(L_mac(L_mult(a, b), c, d), int16_t(k - 1)));
}

// Sums fill each block from its front, differences from its back. negate saturates before add
// does, which shows when b is -32768: with a = -1 the result is 32766, where a plain -1 + 32768
// would give 32767. A kernel must keep this two-step result.
void chainButterflySaturating(const int16_t *src, int16_t *dst, int length)
{
    for (int block = 0; block < G7221_FRAME; block += length)
        for (int m = 0; m < length / 2; ++m) {
            int16_t a = src[block + 2 * m];
            int16_t b = src[block + 2 * m + 1];
            dst[block + m] = add(a, b);
            dst[block + length - 1 - m] = add(a, negate(b));
        }
}

// Works in 32 bits, so neither sum nor difference saturates, and halving brings both back into 16
// bits: 32767 - (-32768) = 65535 becomes 32767. The shift rounds down, so -1 + 0 gives -1, not 0.
void chainButterflyHalving(const int16_t *src, int16_t *dst, int length)
{
    for (int block = 0; block < G7221_FRAME; block += length)
        for (int m = 0; m < length / 2; ++m) {
            int32_t a = src[block + 2 * m];
            int32_t b = src[block + 2 * m + 1];
            dst[block + m] = int16_t((a + b) >> 1);
            dst[block + length - 1 - m] = int16_t((a - b) >> 1);
        }
}

// The dither goes onto a alone, with saturation, before the 32-bit halving: the even entry serves
// the sum and the odd entry the difference. Adding it after b could change the result when a plus
// dither clips.
void chainButterflyDither(const int16_t *src, const int16_t *dither, int16_t *dst)
{
    for (int m = 0; m < G7221_HALF; ++m) {
        int16_t a = src[2 * m];
        int16_t b = src[2 * m + 1];
        dst[m] = int16_t((int32_t(add(a, dither[2 * m])) + b) >> 1);
        dst[G7221_FRAME - 1 - m] = int16_t((int32_t(add(a, dither[2 * m + 1])) - b) >> 1);
    }
}

// Each row holds two weights. Even and odd positions take the minus sign on opposite outputs, so
// the loop steps by pairs and needs an even half. Results go in from both ends of dst, which takes
// 2 * half values.
void chainRotate(const int16_t *p, const int16_t *q, const int16_t (*rows)[2], int half, int16_t *dst, int k)
{
    const int length = 2 * half;
    for (int e = 0; e < half; e += 2) {
        const int o = e + 1;
        dst[e] = chainRound(rows[e][0], p[e], negate(rows[e][1]), q[e], k);
        dst[length - 1 - e] = chainRound(rows[e][1], p[e], rows[e][0], q[e], k);
        dst[o] = chainRound(rows[o][0], p[o], rows[o][1], q[o], k);
        dst[length - 1 - o] = chainRound(rows[o][1], p[o], negate(rows[o][0]), q[o], k);
    }
}

// Weight for the x samples in chainOverlapAdd: the analysis window less a correction that depends
// on j. This is j itself in the first half, then 158 plus a ramp towards 64 over the second half,
// cut to whole steps by integer division. At j = G7221_HALF it is exactly 158.
int16_t newWeight(int j)
{
    const int32_t w = g7221_analysis_window[j];
    return int16_t(j < G7221_HALF ? w - j : w - ((j - G7221_HALF) * 64 / G7221_HALF) - 158);
}

// The same for the h samples, with the index one further on: at j = 0 it takes off 1 where
// newWeight takes off 0.
int16_t oldWeight(int j)
{
    const int32_t w = g7221_analysis_window[j];
    return int16_t(j < G7221_HALF ? w - (j + 1) : w - ((j - (G7221_HALF - 1)) * 64 / G7221_HALF) - 158);
}

// The first half reads x backwards and h forwards, the second half the other way round and with
// the h term negated. The shift of 2 makes this chainRound's k = 3.
void chainOverlapAdd(const int16_t *x, const int16_t *h, int16_t *samples)
{
    for (int i = 0; i < G7221_HALF; ++i) {
        samples[i] = round16(L_shl(L_mac(L_mult(newWeight(i), x[G7221_HALF - 1 - i]), oldWeight(G7221_FRAME - 1 - i), h[i]), 2));
        samples[G7221_HALF + i] = round16(L_shl(
                L_mac(L_mult(newWeight(G7221_HALF + i), x[i]), negate(oldWeight(G7221_HALF - 1 - i)), h[G7221_HALF - 1 - i]), 2));
    }
}

// The first output half comes from the old samples alone, the second from s alone, with no shift
// after the sum, as in chainRound with k = 1.
void chainWindow(const int16_t *w, const int16_t *old, const int16_t *s, int16_t *y)
{
    for (int i = 0; i < G7221_HALF; ++i) {
        y[i] = round16(L_mac(L_mult(w[G7221_HALF - 1 - i], old[G7221_HALF - 1 - i]), w[G7221_HALF + i], old[G7221_HALF + i]));
        y[G7221_HALF + i] = round16(L_mac(L_mult(w[G7221_FRAME - 1 - i], s[i]), negate(w[i]), s[G7221_FRAME - 1 - i]));
    }
}

// L_mac saturates at each step, so the order of i is part of the result: once a partial sum clips,
// later terms of opposite sign start from the clipped value. i picks the row of core, k the
// column.
void chainDctCore(const int16_t *in, int16_t *out, const int16_t (*core)[10])
{
    for (int block = 0; block < G7221_FRAME; block += 10)
        for (int k = 0; k < 10; ++k) {
            int32_t acc = 0;
            for (int i = 0; i < 10; ++i)
                acc = L_mac(acc, in[block + i], core[i][k]);
            out[block + k] = round16(acc);
        }
}

// Frames of a kind: the whole range, edge values only, small values; near a limit (the DCT
// core's own frames).
enum class Kind { Full, Edges, Small, NearLimit };

// NearLimit returns a zeroed frame, which dctCoreMatchesTheChain fills itself. The other kinds
// draw from the generator passed in, so a fixed seed repeats the same frames.
Frame makeFrame(QRandomGenerator &random, Kind kind)
{
    static const int16_t edges[] = {-32768, -32767, -16384, -1, 0, 1, 16383, 32766, 32767};
    Frame f{};
    for (int16_t &v : f) {
        switch (kind) {
        case Kind::Full:
            v = int16_t(random.bounded(65536) - 32768);
            break;
        case Kind::Edges:
            v = edges[random.bounded(int(sizeof edges / sizeof *edges))];
            break;
        case Kind::Small:
            v = int16_t(random.bounded(2001) - 1000);
            break;
        case Kind::NearLimit:
            break;
        }
    }
    return f;
}

QString firstDifference(const int16_t *expected, const int16_t *actual, int n)
{
    for (int i = 0; i < n; ++i)
        if (expected[i] != actual[i])
            return QStringLiteral("index %1: chain %2, kernel %3").arg(i).arg(expected[i]).arg(actual[i]);
    return {};
}

// A macro, not a function, because QVERIFY2 returns from the function it stands in; from a helper,
// the test would go on after a failure.
#define COMPARE_FRAMES(expected, actual, n)                                                                            \
    do {                                                                                                               \
        const QString difference = firstDifference((expected), (actual), (n));                                        \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                                        \
    } while (0)

// The kind travels as int and is cast back in the tests. NearLimit is left out because makeFrame
// would give only zeros for it.
void addKinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("full range") << int(Kind::Full);
    QTest::newRow("edge values") << int(Kind::Edges);
    QTest::newRow("small values") << int(Kind::Small);
}

constexpr int kFramesPerKind = 300;

} // namespace

class TestCodecKernels : public QObject
{
    Q_OBJECT

private slots:
    void roundScaledMatchesTheChain()
    {
        QRandomGenerator random(7);
        const int16_t edges[] = {-32768, -32767, -1, 0, 1, 32767};
        QString failure;
        // Keeps the first failure and goes on, as a QVERIFY2 in here would leave only the lambda.
        // The 32-bit sum cannot overflow with a and c at -32767 or above: two products of 32767 *
        // 32768 make 2147418112, below 2^31.
        auto check = [&failure](int16_t a, int16_t b, int16_t c, int16_t d, int k) {
            const int16_t fused = g7221_round_scaled(int32_t(a) * b + int32_t(c) * d, k);
            const int16_t chain = chainRound(a, b, c, d, k);
            if (fused != chain && failure.isEmpty())
                failure = QStringLiteral("%1*%2 + %3*%4, k %5: chain %6, fused %7")
                                  .arg(a).arg(b).arg(c).arg(d).arg(k).arg(chain).arg(fused);
        };
        // The three scales in use: 1 for the window and the analysis rotation, 2 for the synthesis
        // rotation, 3 for the overlap.
        for (int k = 1; k <= 3; ++k) {
            // a and c never -32768: the tables hold no such weight.
            for (int16_t a : edges)
                for (int16_t b : edges)
                    for (int16_t c : edges)
                        for (int16_t d : edges)
                            if (a != -32768 && c != -32768)
                                check(a, b, c, d, k);
            for (int n = 0; n < 200000; ++n) {
                const int16_t a = int16_t(random.bounded(65535) - 32767);
                const int16_t c = int16_t(random.bounded(65535) - 32767);
                check(a, int16_t(random.bounded(65536) - 32768), c, int16_t(random.bounded(65536) - 32768), k);
            }
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Backs the exclusion of -32768 weights in the test above: with them, two products of 2^30
    // could sum to 2^31 and overflow. It also lets the chains negate a weight exactly. Stage s has
    // 10 << s rows of two weights, scanned as one flat run.
    void weightTablesHoldNoMostNegativeValue()
    {
        auto holds = [](const int16_t *values, int n) {
            for (int i = 0; i < n; ++i)
                if (values[i] == -32768)
                    return true;
            return false;
        };
        for (int s = 0; s < 5; ++s) {
            QVERIFY(!holds(&g7221_synthesis_rotation[s][0][0], 2 * (10 << s)));
            QVERIFY(!holds(&g7221_analysis_rotation[s][0][0], 2 * (10 << s)));
        }
        QVERIFY(!holds(g7221_analysis_window, G7221_FRAME));
        QVERIFY(!holds(&g7221_synthesis_overlap_first[0][0], G7221_FRAME));
        QVERIFY(!holds(&g7221_synthesis_overlap_second[0][0], G7221_FRAME));
    }

    void butterfliesMatchTheChain_data() { addKinds(); }

    void butterfliesMatchTheChain()
    {
        QFETCH(int, kind);
        QRandomGenerator random(11 + kind);
        for (int n = 0; n < kFramesPerKind; ++n) {
            const Frame src = makeFrame(random, Kind(kind));
            const Frame dither = makeFrame(random, Kind(kind));
            Frame expected{}, actual{};
            // With a frame of 320 the lengths are 320, 160, 80, 40 and 20. The dither form takes
            // no length and works on the whole frame, so it runs once, after the loop.
            for (int length = G7221_FRAME; length >= 20; length /= 2) {
                chainButterflySaturating(src.data(), expected.data(), length);
                g7221_butterfly_saturating(src.data(), actual.data(), length);
                COMPARE_FRAMES(expected.data(), actual.data(), G7221_FRAME);
                chainButterflyHalving(src.data(), expected.data(), length);
                g7221_butterfly_halving(src.data(), actual.data(), length);
                COMPARE_FRAMES(expected.data(), actual.data(), G7221_FRAME);
            }
            chainButterflyDither(src.data(), dither.data(), expected.data());
            g7221_butterfly_dither(src.data(), dither.data(), actual.data());
            COMPARE_FRAMES(expected.data(), actual.data(), G7221_FRAME);
        }
    }

    void rotationsMatchTheChain_data() { addKinds(); }

    void rotationsMatchTheChain()
    {
        QFETCH(int, kind);
        QRandomGenerator random(23 + kind);
        for (int n = 0; n < kFramesPerKind; ++n) {
            const Frame in = makeFrame(random, Kind(kind));
            for (int stage = 0; stage < 5; ++stage) {
                const int half = 10 << stage;
                // Pairs each table with its own scale k; in is only read, so both start from the
                // same samples.
                for (const auto &side : {std::make_pair(g7221_synthesis_rotation[stage], 2),
                                         std::make_pair(g7221_analysis_rotation[stage], 1)}) {
                    Frame expected{}, actual{};
                    for (int block = 0; block < G7221_FRAME; block += 2 * half) {
                        chainRotate(in.data() + block, in.data() + block + half, side.first, half, expected.data() + block, side.second);
                        g7221_rotate(in.data() + block, in.data() + block + half, side.first, half, actual.data() + block, side.second);
                    }
                    COMPARE_FRAMES(expected.data(), actual.data(), G7221_FRAME);
                }
            }
        }
    }

    void overlapAndWindowMatchTheChain_data() { addKinds(); }

    void overlapAndWindowMatchTheChain()
    {
        QFETCH(int, kind);
        QRandomGenerator random(31 + kind);
        for (int n = 0; n < kFramesPerKind; ++n) {
            const Frame a = makeFrame(random, Kind(kind));
            const Frame b = makeFrame(random, Kind(kind));
            Frame expected{}, actual{};
            chainOverlapAdd(a.data(), b.data(), expected.data());
            g7221_overlap_add(a.data(), b.data(), actual.data());
            COMPARE_FRAMES(expected.data(), actual.data(), G7221_FRAME);
            chainWindow(g7221_analysis_window, a.data(), b.data(), expected.data());
            g7221_window(g7221_analysis_window, a.data(), b.data(), actual.data());
            COMPARE_FRAMES(expected.data(), actual.data(), G7221_FRAME);
        }
    }

    void frameOperationsMatchTheChain_data() { addKinds(); }

    void frameOperationsMatchTheChain()
    {
        QFETCH(int, kind);
        QRandomGenerator random(41 + kind);
        for (int n = 0; n < kFramesPerKind / 10; ++n) {
            const Frame in = makeFrame(random, Kind(kind));
            const Frame bias = makeFrame(random, Kind(kind));
            // Goes past the 16-bit width on both sides: a right shift of 17 leaves 0 or -1, a left
            // shift of 17 saturates a non-zero value, and a shift of 0 goes through shr unchanged.
            for (int shift = -17; shift <= 17; ++shift) {
                Frame expected = in, actual = in;
                for (int16_t &v : expected)
                    v = shift > 0 ? shl(v, int16_t(shift)) : shr(v, int16_t(-shift));
                g7221_shift_frame(actual.data(), shift);
                COMPARE_FRAMES(expected.data(), actual.data(), G7221_FRAME);
            }
            Frame expected = in, actual = in;
            for (int i = 0; i < G7221_FRAME; ++i)
                expected[i] = add(expected[i], bias[i]);
            g7221_add_frame(actual.data(), bias.data());
            COMPARE_FRAMES(expected.data(), actual.data(), G7221_FRAME);

            int16_t peak = 0;
            int32_t total = 0;
            // abs_s turns -32768 into 32767, so a kernel that took the true magnitude 32768 would
            // differ here.
            for (int16_t v : in) {
                peak = std::max(peak, abs_s(v));
                total = L_add(total, abs_s(v));
            }
            // Starts at -1, which no magnitude can be, so an output the kernel did not write shows
            // up.
            int16_t fastPeak = -1;
            int32_t fastTotal = -1;
            g7221_magnitudes(in.data(), &fastPeak, &fastTotal);
            QCOMPARE(fastPeak, peak);
            QCOMPARE(fastTotal, total);
        }
    }

    void dctCoreMatchesTheChain_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("synthesis");
        for (bool synthesis : {true, false}) {
            const char *side = synthesis ? "synthesis" : "analysis";
            QTest::addRow("%s, full range", side) << int(Kind::Full) << synthesis;
            QTest::addRow("%s, edge values", side) << int(Kind::Edges) << synthesis;
            QTest::addRow("%s, small values", side) << int(Kind::Small) << synthesis;
            // Blocks signed like one column of the core, their magnitudes from just under the
            // bound of plainly summed blocks to where the chain saturates.
            QTest::addRow("%s, near the plain limit", side) << int(Kind::NearLimit) << synthesis;
        }
    }

    void dctCoreMatchesTheChain()
    {
        QFETCH(int, kind);
        QFETCH(bool, synthesis);
        const int16_t(*core)[10] = synthesis ? g7221_synthesis_dct_core : g7221_analysis_dct_core;
        // Magnitudes around where a column's full sum reaches 2^31, from the table itself.
        int column = 0;
        // Finds the largest sum of absolute weights in a column. bound is then the largest sample
        // size at which such a column, each product doubled by L_mac, stays within 32 bits; a
        // column sum of 100000 would give 2147483647 / 200000 = 10737.
        for (int k = 0; k < 10; ++k) {
            int sum = 0;
            for (int i = 0; i < 10; ++i)
                sum += std::abs(int(core[i][k]));
            column = std::max(column, sum);
        }
        const int bound = int(INT32_MAX / (2 * int64_t(column)));
        QVERIFY(bound > 0 && bound < 32767);
        QRandomGenerator random(53 + kind + (synthesis ? 100 : 0));
        for (int n = 0; n < kFramesPerKind; ++n) {
            Frame in = makeFrame(random, Kind(kind));
            if (Kind(kind) == Kind::NearLimit) {
                // A prefix signed like one column drives the sum towards saturation, the rest
                // brings it back: the chain differs from a plain sum once a prefix saturates.
                for (int block = 0; block < G7221_FRAME; block += 10) {
                    const int k = random.bounded(10);
                    const int prefix = 1 + random.bounded(9);
                    // From 15/16 of bound to just under 19/16 of it, so magnitudes fall on both
                    // sides of the limit; a bound of 10737 gives 10065 to 12748.
                    const int magnitude = std::min(32767, bound * 15 / 16 + int(random.bounded(bound / 4)));
                    for (int i = 0; i < 10; ++i) {
                        // Inside the prefix the sample takes the sign of its weight, so the
                        // products add up; after it the signs oppose and the sum falls back.
                        // prefix is 1 to 9, so both parts hold at least one sample.
                        const bool negative = (core[i][k] < 0) != (i >= prefix);
                        const int m = i < prefix ? magnitude : int(random.bounded(magnitude + 1));
                        in[block + i] = int16_t(negative ? -m : m);
                    }
                }
            }
            Frame expected{}, actual{};
            chainDctCore(in.data(), expected.data(), core);
            g7221_dct_core(in.data(), actual.data(), core);
            COMPARE_FRAMES(expected.data(), actual.data(), G7221_FRAME);
        }
    }
};

NERBO_TEST_MAIN(TestCodecKernels)
#include "tst_codec_kernels.moc"
