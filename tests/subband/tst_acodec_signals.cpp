/*
 * Sends full-scale square waves and single impulses through an encoder and a decoder and checks
 * that the result keeps its polarity. Each test builds its samples, passes them through roundTrip,
 * and compares the output one frame of 320 samples later than the input. The data functions supply
 * periods, amplitudes and positions.
 */
#include "CodecState.h"
#include "CodecVectors.h"
#include "support/TestMain.h"

#include <algorithm>
#include <vector>

namespace {

// Encodes and decodes a signal frame by frame; the output lags the input by one frame.
std::vector<qint16> roundTrip(const std::vector<qint16> &input)
{
    // Both objects live for the whole signal because the codec carries state from frame to frame;
    // a fresh pair per frame would lose it.
    CodecState encoder;
    CodecState decoder;
    std::vector<qint16> output(input.size());
    // Only full frames are coded; a shorter tail would stay zero in the output.
    for (std::size_t f = 0; f + 320 <= input.size(); f += 320) {
        const QByteArray pcm(reinterpret_cast<const char *>(input.data() + f), CodecVectors::kPcmBytes);
        const QByteArray decoded = decoder.decode(CodecVectors::swapWords(encoder.encode(pcm)));
        std::copy_n(reinterpret_cast<const qint16 *>(decoded.constData()), 320, output.begin() + static_cast<long>(f));
    }
    return output;
}

} // namespace

// Full-scale input must come out without wrap-around: saturating arithmetic everywhere, so an
// overshoot clips instead of flipping sign.
class TestAcodecSignals : public QObject
{
    Q_OBJECT
private slots:
    void fullScaleSquareKeepsItsSign_data()
    {
        QTest::addColumn<int>("period");
        QTest::newRow("40 Hz") << 400;
        QTest::newRow("100 Hz") << 160;
        QTest::newRow("500 Hz") << 32;
        QTest::newRow("1 kHz") << 16;
    }

    void fullScaleSquareKeepsItsSign()
    {
        QFETCH(int, period);
        std::vector<qint16> input(320 * 40);
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = (i / static_cast<std::size_t>(period / 2)) % 2 ? qint16(32767) : qint16(-32768);
        const std::vector<qint16> output = roundTrip(input);

        int checked = 0;
        // Starts at 643 so that the window from j - 3 to j + 3 begins at input sample 320, past
        // the first frame.
        for (std::size_t i = 640 + 3; i + 3 < output.size(); ++i) {
            const std::size_t j = i - 320;
            // Only where the input is flat around the sample: ringing near edges is the codec's.
            if (!std::all_of(input.begin() + long(j - 3), input.begin() + long(j + 4), [&](qint16 v) { return v == input[j]; }))
                continue;
            ++checked;
            if ((input[j] > 0) != (output[i] > 0))
                QFAIL(qPrintable(QStringLiteral("sample %1 is %2 in a run of %3").arg(i).arg(output[i]).arg(input[j])));
        }
        // Guards against an empty pass: at period 16 each run of 8 samples has only 2 flat
        // centres, still about 3000 over the signal.
        QVERIFY(checked > 1000);
    }

    void fullScaleImpulseKeepsItsSign_data()
    {
        QTest::addColumn<int>("amplitude");
        QTest::addColumn<int>("position");
        for (int amplitude : {32767, -32768}) {
            for (int position : {0, 100, 159, 160, 319})
                QTest::addRow("%d at %d", amplitude, position) << amplitude << position;
        }
    }

    void fullScaleImpulseKeepsItsSign()
    {
        QFETCH(int, amplitude);
        QFETCH(int, position);
        std::vector<qint16> input(320 * 6, 0);
        input[std::size_t(640 + position)] = qint16(amplitude);
        const std::vector<qint16> output = roundTrip(input);

        // An impulse at input 640 + position comes out at 960 + position, in the fourth of six
        // frames.
        const int peak = output[std::size_t(960 + position)];
        const auto [low, high] = std::minmax_element(output.begin(), output.end());
        QVERIFY2(amplitude > 0 ? peak == *high : peak == *low, qPrintable(QString::number(peak)));
        QVERIFY2(qAbs(peak) > 8000, qPrintable(QString::number(peak)));
        // The swing of the other sign must stay smaller than the peak, so a large flipped sample
        // elsewhere fails too.
        QVERIFY(amplitude > 0 ? -*low < peak : *high < -peak);
    }
};

NERBO_TEST_MAIN(TestAcodecSignals)
#include "tst_acodec_signals.moc"
