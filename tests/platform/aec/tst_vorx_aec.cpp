/*
 * Runs vorx_aec on synthetic 16 kHz signals, so no sound device or recording is needed. Noise
 * makes the far end, EchoPath turns it into what a microphone would pick up, and both pass block
 * by block through doAEC. The helpers then compare the power going in with the power coming out.
 * One test covers calls before setup and after uninit; the other lets the filter converge on echo
 * alone, then sends a tone through the same instance.
 */
#include "platform/aec/vorx_aec.h"

#include "support/TestMain.h"

#include <QSignalSpy>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kBlock = vorx_aec::FrameSamples;
constexpr double kPi = 3.14159265358979323846;

// Far-end signal: a deterministic noise, speech-like in its spread of frequencies.
class Noise
{
public:
    short next()
    {
        // Unsigned arithmetic wraps at 32 bits, so each run gives the same sequence. The upper 16
        // bits, 0 to 65535, are folded into -3000 to 2999.
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<short>(static_cast<int>(m_state >> 16) % 6000 - 3000);
    }

private:
    std::uint32_t m_state = 12345u;
};

// Echo path: the far end delayed by delaySamples with a short decaying tail.
class EchoPath
{
public:
    explicit EchoPath(int delaySamples)
        : m_history(static_cast<std::size_t>(delaySamples) + 64, 0), m_delay(delaySamples)
    {
    }
    double next(short farEnd)
    {
        // The newest sample sits at index 0 and the length stays delaySamples + 64, so the
        // furthest tap, m_delay + 23, is in range.
        m_history.insert(m_history.begin(), farEnd);
        m_history.pop_back();
        return 0.5 * m_history[m_delay] + 0.2 * m_history[m_delay + 7] - 0.1 * m_history[m_delay + 23];
    }

private:
    std::vector<short> m_history;
    std::size_t m_delay;
};

double energy(const std::vector<short> &samples)
{
    double sum = 0;
    for (short s : samples)
        sum += double(s) * s;
    return sum / std::max<std::size_t>(1, samples.size());
}

// Power of one frequency (Goertzel) over the samples.
double tonePower(const std::vector<short> &samples, double hz)
{
    const double w = 2 * kPi * hz / 16000.0;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (short x : samples) {
        const double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Divided by the count only once, the result still grows with the length of a steady tone, so
    // only runs of equal length compare.
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / std::max<std::size_t>(1, samples.size());
}

double db(double ratio)
{
    return 10 * std::log10(ratio);
}

stAECPara para(int filterLength, int delayMs)
{
    stAECPara p;
    p.filterLength = filterLength;
    p.delay = delayMs;
    return p;
}

} // namespace

class TestVorxAec : public QObject
{
    Q_OBJECT
private slots:
    void refusesBlocksWhileNotSetUp();
    void echoDropsWhileNearEndToneKeepsItsLevel_data();
    void echoDropsWhileNearEndToneKeepsItsLevel();
};

void TestVorxAec::refusesBlocksWhileNotSetUp()
{
    vorx_aec aec;
    QSignalSpy errors(&aec, &vorx_aec::sg_errInfo);
    std::vector<short> mic(kBlock, 100), ref(kBlock, 50), out(kBlock, 7);

    // A refusal returns non-zero, signals once and leaves out as it was filled.
    QVERIFY(aec.doAEC(mic.data(), ref.data(), out.data()) != 0);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(out[0], short(7));

    aec.setAECParas(2, para(160, 60));
    QCOMPARE(aec.doAEC(mic.data(), ref.data(), out.data()), 0);
    QCOMPARE(errors.count(), 1);

    aec.uninit();
    QVERIFY(aec.doAEC(mic.data(), ref.data(), out.data()) != 0);
    QCOMPARE(errors.count(), 2);
}

void TestVorxAec::echoDropsWhileNearEndToneKeepsItsLevel_data()
{
    QTest::addColumn<int>("aecType");
    QTest::addColumn<int>("filterLength");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("echoDelaySamples");

    QTest::newRow("short filter, no reference delay") << 2 << 160 << 0 << 40;
    // 60 ms at 16 samples each is 960; the echo comes 1260 samples late, which leaves 300 for the
    // filter to cover.
    QTest::newRow("long filter, default reference delay") << 1 << 2048 << 60 << 60 * 16 + 300;
}

void TestVorxAec::echoDropsWhileNearEndToneKeepsItsLevel()
{
    QFETCH(int, aecType);
    QFETCH(int, filterLength);
    QFETCH(int, delayMs);
    QFETCH(int, echoDelaySamples);

    vorx_aec aec;
    aec.setAECParas(static_cast<unsigned char>(aecType), para(filterLength, delayMs));
    Noise noise;
    EchoPath path(echoDelaySamples);

    // Far end only for 8 s; the last 2 s are measured after convergence.
    std::vector<short> echoIn, echoOut;
    std::vector<short> mic(kBlock), ref(kBlock), out(kBlock);
    for (int block = 0; block < 800; ++block) {
        for (int i = 0; i < kBlock; ++i) {
            ref[i] = noise.next();
            mic[i] = static_cast<short>(std::lround(path.next(ref[i])));
        }
        QCOMPARE(aec.doAEC(mic.data(), ref.data(), out.data()), 0);
        if (block >= 600) {
            echoIn.insert(echoIn.end(), mic.begin(), mic.end());
            echoOut.insert(echoOut.end(), out.begin(), out.end());
        }
    }
    // The floor of 1.0 keeps the ratio finite if the output is pure silence. More than 10 dB means
    // less than a tenth of the echo's power is left.
    const double echoDrop = db(energy(echoIn) / std::max(1.0, energy(echoOut)));
    QVERIFY2(echoDrop > 10, qPrintable(QStringLiteral("echo dropped by %1 dB").arg(echoDrop)));

    // Then a near-end tone alone: it passes at its level.
    std::vector<short> toneIn, toneOut;
    int n = 0;
    for (int block = 0; block < 200; ++block) {
        for (int i = 0; i < kBlock; ++i, ++n) {
            ref[i] = 0;
            // Zeros drain the far-end samples still in the path, so the first blocks carry the old
            // echo's tail as well as the tone.
            const double echo = path.next(0);
            const short tone = static_cast<short>(std::lround(3000 * std::sin(2 * kPi * 1000 * n / 16000.0)));
            mic[i] = static_cast<short>(std::lround(echo + tone));
            toneIn.push_back(tone);
        }
        QCOMPARE(aec.doAEC(mic.data(), ref.data(), out.data()), 0);
        if (block >= 50)
            toneOut.insert(toneOut.end(), out.begin(), out.end());
    }
    // toneOut starts at block 50, so the input loses the same blocks; both then span 150 blocks,
    // as tonePower needs.
    toneIn.erase(toneIn.begin(), toneIn.begin() + 50 * kBlock);
    const double toneChange = db(tonePower(toneOut, 1000) / tonePower(toneIn, 1000));
    QVERIFY2(std::abs(toneChange) < 3, qPrintable(QStringLiteral("near-end tone changed by %1 dB").arg(toneChange)));
}

NERBO_TEST_MAIN(TestVorxAec)
#include "tst_vorx_aec.moc"
