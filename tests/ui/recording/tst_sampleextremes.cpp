/*
 * Checks widenToExtremeSums() against a plain loop over the same samples. The data rows give two
 * sample runs, a start offset, a count and the starting extremes; both ways get the same input and
 * have to end at the same high and low. An empty second run stands for one side alone and reaches
 * the function as a null pointer.
 */
#include "support/TestMain.h"
#include "ui/recording/SampleExtremes.h"

#include <QRandomGenerator>
#include <QVector>

#include <algorithm>

namespace {

// The extremes one sample at a time, starting from the values given.
QPair<int, int> plainExtremes(const QVector<qint16> &a, const QVector<qint16> &b, int from, int count, int hi, int lo)
{
    for (int k = from; k < from + count; ++k) {
        // Summed as int, since two samples can leave the qint16 range: 32767 + 32767 is 65534 and
        // -32768 + -32768 is -65536.
        const int value = b.isEmpty() ? a[k] : a[k] + b[k];
        hi = std::max(hi, value);
        lo = std::min(lo, value);
    }
    return {hi, lo};
}

QVector<qint16> filled(int size, qint16 value)
{
    return QVector<qint16>(size, value);
}

// A fixed seed gives the same samples on every run, so a failing row can be repeated. bounded()
// leaves out its upper end: a bound of 32768 yields -32768 to 32767, and the cast loses nothing.
QVector<qint16> randomSamples(int size, quint32 seed, int bound)
{
    QRandomGenerator random(seed);
    QVector<qint16> samples(size);
    for (qint16 &sample : samples)
        sample = qint16(random.bounded(-bound, bound));
    return samples;
}

} // namespace

// The largest and smallest sums of two sample runs, as the waveform's bars take them.
class TestSampleExtremes : public QObject
{
    Q_OBJECT
private slots:
    void extremesAreThoseOfTheSums_data()
    {
        QTest::addColumn<QVector<qint16>>("a");
        QTest::addColumn<QVector<qint16>>("b");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("startHigh");
        QTest::addColumn<int>("startLow");

        // With a count of 0 the starting 3 and -3 must come back unchanged.
        QTest::newRow("nothing to look at") << filled(16, 7) << filled(16, 7) << 0 << 0 << 3 << -3;
        QTest::newRow("silence keeps the start") << filled(64, 0) << filled(64, 0) << 0 << 64 << 0 << 0;
        QTest::newRow("both at full scale") << filled(40, 32767) << filled(40, 32767) << 0 << 40 << 0 << 0;
        QTest::newRow("both at negative full scale") << filled(40, -32768) << filled(40, -32768) << 0 << 40 << 0 << 0;
        QTest::newRow("full scale against each other") << filled(24, 32767) << filled(24, -32768) << 0 << 24 << 0 << 0;
        QTest::newRow("odd negative sums") << filled(17, -3) << filled(17, -4) << 0 << 17 << 0 << 0;
        QTest::newRow("odd positive sums") << filled(17, 3) << filled(17, 4) << 0 << 17 << 0 << 0;
        QTest::newRow("one side alone, full scale") << filled(33, -32768) << QVector<qint16>() << 0 << 33 << 0 << 0;
        // The sums are 0, well inside 100 and -100: the start may be widened but not replaced.
        QTest::newRow("a start beyond what the samples reach") << filled(40, 5) << filled(40, -5) << 0 << 40 << 100 << -100;

        QVector<qint16> spike = filled(50, 1);
        spike[37] = 32767;
        QVector<qint16> dip = filled(50, 0);
        dip[37] = 32767;
        dip[45] = -32768;
        // Covers elements 3 to 45, so the last one counts: 37 gives 65534 and 45 gives 1 - 32768 =
        // -32767.
        QTest::newRow("one loud sample in the tail") << spike << dip << 3 << 43 << 0 << 0;
        // Elements 0 to 36 end just before the loud one, so the result is 1 and 0.
        QTest::newRow("one loud sample after the range") << spike << dip << 0 << 37 << 0 << 0;

        // Lengths around 8 and 16, begun at shifted starts, would expose a loop that drops the
        // leftovers after groups of eight. The vectors hold count + from samples, so the range
        // ends on the last one.
        for (int count : {1, 7, 8, 9, 15, 16, 17, 403, 404, 405}) {
            for (int from : {0, 1, 3}) {
                const QByteArray name = "noise, " + QByteArray::number(count) + " from " + QByteArray::number(from);
                QTest::newRow(name) << randomSamples(count + from, quint32(count * 31 + from), 32768)
                                    << randomSamples(count + from, quint32(count * 17 + from + 1), 32768) << from
                                    << count << 0 << 0;
                QTest::newRow(name + ", one side") << randomSamples(count + from, quint32(count + from), 32768)
                                                   << QVector<qint16>() << from << count << 0 << 0;
            }
        }
        QTest::newRow("five seconds of quiet noise") << randomSamples(80000, 5, 300) << randomSamples(80000, 6, 300) << 0
                                                     << 80000 << 0 << 0;
    }

    void extremesAreThoseOfTheSums()
    {
        QFETCH(QVector<qint16>, a);
        QFETCH(QVector<qint16>, b);
        QFETCH(int, from);
        QFETCH(int, count);
        QFETCH(int, startHigh);
        QFETCH(int, startLow);
        int high = startHigh;
        int low = startLow;
        // high and low go in as the starting extremes and come back widened.
        widenToExtremeSums(a.constData() + from, b.isEmpty() ? nullptr : b.constData() + from, size_t(count), high, low);
        const QPair<int, int> expected = plainExtremes(a, b, from, count, startHigh, startLow);
        QCOMPARE(high, expected.first);
        QCOMPARE(low, expected.second);
    }
};

NERBO_TEST_MAIN(TestSampleExtremes)
#include "tst_sampleextremes.moc"
