#include "CodecState.h"
#include "CodecVectors.h"
#include "subband/acodec.h"
#include "support/TestMain.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const QByteArray kMarker = QByteArray::fromHex("0a8e30bd3f83ff") + QByteArray(12, '\0') + QByteArray(21, '\xff');

bool isSilent(const QByteArray &pcm)
{
    return pcm.count('\0') == pcm.size();
}

int peak(const QByteArray &pcm)
{
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    int m = 0;
    for (int i = 0; i < pcm.size() / 2; ++i)
        m = std::max(m, qAbs(int(s[i])));
    return m;
}

// Decodes frames [from, to) of a vector's bit stream.
void decodeRange(CodecState &state, const QByteArray &bits, int from, int to)
{
    for (int f = from; f < to; ++f)
        state.decode(CodecVectors::decoderFrame(bits, f));
}

bool wordsEqual(const CodecState &a, int aFrom, const CodecState &b, int bFrom, int count)
{
    for (int i = 0; i < count; ++i) {
        if (a.word(aFrom + i) != b.word(bFrom + i))
            return false;
    }
    return true;
}

bool wordsZero(const CodecState &a, int from, int count)
{
    for (int i = 0; i < count; ++i) {
        if (a.word(from + i) != 0)
            return false;
    }
    return true;
}

} // namespace

class TestAcodec : public QObject
{
    Q_OBJECT
private slots:
    void initChecksTheSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        const int exact = acodec_memsize();
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("one byte short") << exact - 1 << false;
        QTest::newRow("exact") << exact << true;
        QTest::newRow("larger") << exact + 64 << true;
    }

    void initChecksTheSize()
    {
        QFETCH(int, size);
        QFETCH(bool, accepted);
        QCOMPARE(acodec_memsize(), CodecState::kWords * 2);
        std::vector<quint16> block(CodecState::kWords + 32, 0xa5a5);
        void *result = acodec_init(block.data(), quint32(size));
        if (!accepted) {
            QVERIFY(result == nullptr);
            QVERIFY(std::all_of(block.begin(), block.end(), [](quint16 w) { return w == 0xa5a5; }));
            return;
        }
        QCOMPARE(result, static_cast<void *>(block.data()));
        for (int i = 0; i < CodecState::kWords; ++i)
            QCOMPARE(block[std::size_t(i)], quint16(i >= CodecState::kSeeds && i < CodecState::kSeeds + 4 ? 1 : 0));
        QVERIFY(std::all_of(block.begin() + CodecState::kWords, block.end(), [](quint16 w) { return w == 0xa5a5; }));
    }

    void resetStartsAFreshStream()
    {
        const QByteArray bits = CodecVectors::bits(QStringLiteral("speech"));
        const CodecState fresh;
        CodecState used;
        decodeRange(used, bits, 0, 50);
        QVERIFY(!(used == fresh));
        acodec_reset(used.block());
        QVERIFY(used == fresh);

        CodecState encoder;
        encoder.encode(CodecVectors::pcmFrame(CodecVectors::input(QStringLiteral("speech")), 40));
        acodec_reset(encoder.block());
        QVERIFY(encoder == fresh);
    }

    // The run of marker frames: compare with a twin whose run count is held below 2, which
    // shows what the frame decodes to when it is not muted.
    void markerRunMutesFromTheSecondFrame()
    {
        CodecState state;
        decodeRange(state, CodecVectors::bits(QStringLiteral("speech")), 0, 60);

        CodecState twin = state;
        const QByteArray first = state.decode(kMarker);
        QCOMPARE(first, twin.decode(kMarker));
        QVERIFY(!isSilent(first));
        for (int n = 2; n <= 5; ++n) {
            twin = state;
            twin.setWord(CodecState::kMarkerRun, 0);
            const QByteArray muted = state.decode(kMarker);
            const QByteArray unmuted = twin.decode(kMarker);
            QVERIFY2(isSilent(muted), qPrintable(QStringLiteral("marker frame %1").arg(n)));
            QVERIFY(!isSilent(unmuted));
            QCOMPARE(state.word(CodecState::kMarkerRun), quint16(n));
            // Muting touches only the output: the stream state advanced as usual.
            twin.setWord(CodecState::kMarkerRun, quint16(n));
            QVERIFY(state == twin);
        }
    }

    void otherFrameEndsMarkerRun_data()
    {
        QTest::addColumn<QByteArray>("other");
        const QByteArray bits = CodecVectors::bits(QStringLiteral("speech"));
        QTest::newRow("speech frame") << CodecVectors::decoderFrame(bits, 60);
        QByteArray damaged = kMarker;
        damaged[39] = '\xfe';
        QTest::newRow("marker with one bit changed") << damaged;
    }

    void otherFrameEndsMarkerRun()
    {
        QFETCH(QByteArray, other);
        CodecState state;
        state.decode(kMarker);
        state.decode(kMarker);
        QVERIFY(isSilent(state.decode(kMarker)));
        state.decode(other);
        QCOMPARE(state.word(CodecState::kMarkerRun), quint16(0));
        CodecState twin = state;
        const QByteArray again = state.decode(kMarker);
        QVERIFY(!isSilent(again));
        QCOMPARE(again, twin.decode(kMarker));
        QVERIFY(isSilent(state.decode(kMarker)));
    }

    void markerRunCounterWraps()
    {
        CodecState state;
        std::vector<qint16> pcm(320);
        quint16 frame[20];
        quint16 count = 0;
        for (int n = 1; n <= 65535; ++n) {
            std::memcpy(frame, kMarker.constData(), sizeof frame);
            acodec_decoder(state.block(), 0, frame, 40, pcm.data(), &count);
            if (n >= 2 && std::any_of(pcm.begin(), pcm.end(), [](qint16 s) { return s != 0; }))
                QFAIL(qPrintable(QStringLiteral("marker frame %1 is not muted").arg(n)));
        }
        // The 16-bit count wraps: frames 65,536 and 65,537 decode unmuted, then muting resumes.
        for (int n = 65536; n <= 65537; ++n) {
            CodecState twin = state;
            twin.setWord(CodecState::kMarkerRun, 0);
            const QByteArray pcm = state.decode(kMarker);
            QVERIFY(!isSilent(pcm));
            QCOMPARE(pcm, twin.decode(kMarker));
        }
        QCOMPARE(state.word(CodecState::kMarkerRun), quint16(1));
        QVERIFY(isSilent(state.decode(kMarker)));
    }

    void damagedFrameIsConcealed_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QByteArray>("damaged");
        const QByteArray bits = CodecVectors::bits(QStringLiteral("speech"));
        QByteArray fill = CodecVectors::decoderFrame(bits, 150);
        fill[39] = char(fill[39] & 0xfe);
        QTest::newRow("zero in the fill") << 150 << fill;
        QTest::newRow("all bytes zero") << 40 << QByteArray(40, '\0');
        QTest::newRow("words in encoder order") << 100 << bits.mid(100 * 40, 40);
    }

    void damagedFrameIsConcealed()
    {
        QFETCH(int, position);
        QFETCH(QByteArray, damaged);
        const QByteArray bits = CodecVectors::bits(QStringLiteral("speech"));
        CodecState state;
        decodeRange(state, bits, 0, position);
        const CodecState before = state;
        QVERIFY(!wordsZero(before, CodecState::kGoodCoefs, 280));

        // Concealed from the last good frame's coefficients and shift, which are then dropped.
        const QByteArray concealed = state.decode(damaged);
        QVERIFY(wordsEqual(state, CodecState::kCoefs, before, CodecState::kGoodCoefs, 280));
        QVERIFY(wordsZero(state, CodecState::kCoefs + 280, 40));
        QVERIFY(wordsZero(state, CodecState::kGoodCoefs, 280));
        QCOMPARE(state.word(CodecState::kGoodShift), quint16(0));
        // Any other damaged frame conceals to the same output.
        CodecState twin = before;
        QByteArray otherDamage = kMarker;
        otherDamage[39] = '\xfe';
        QCOMPARE(concealed, twin.decode(otherDamage));
        QVERIFY(peak(concealed) > 500);

        // A second damaged frame has nothing to repeat: zero coefficients, then silence.
        state.decode(QByteArray(40, '\0'));
        QVERIFY(wordsZero(state, CodecState::kCoefs, 320));
        QVERIFY2(peak(state.decode(otherDamage)) < 64, "a third damaged frame is not silent");

        // The next good frame decodes from its own bits, as in a stream that never saw damage.
        const QByteArray good = CodecVectors::decoderFrame(bits, position + 1);
        CodecState clean;
        for (int i = 0; i < 4; ++i)
            clean.setWord(CodecState::kSeeds + i, state.word(CodecState::kSeeds + i));
        state.decode(good);
        clean.decode(good);
        QVERIFY(wordsEqual(state, CodecState::kCoefs, clean, CodecState::kCoefs, 320));
        QVERIFY(wordsEqual(state, CodecState::kGoodCoefs, state, CodecState::kCoefs, 280));
        QVERIFY(!wordsZero(state, CodecState::kGoodCoefs, 280));
    }

    void freshPackingCallPacksZeroCoefficients()
    {
        CodecState state;
        std::vector<quint16> words(20, 0xaaaa);
        quint16 count = 0;
        QCOMPARE(acodec_encoder(state.block(), nullptr, 0, words.data(), &count), 0);
        QCOMPARE(count, quint16(40));
        const QByteArray frame(reinterpret_cast<const char *>(words.data()), 40);
        QCOMPARE(frame.toHex(), (QByteArray::fromHex("3815f4c205fe5555") + QByteArray(12, '\0') + QByteArray(20, '\xff')).toHex());
    }

    void silenceEncodesToTheMarker()
    {
        CodecState state;
        const QByteArray silence(CodecVectors::kPcmBytes, '\0');
        for (int f = 0; f < 3; ++f)
            QCOMPARE(CodecVectors::swapWords(state.encode(silence)).toHex(), kMarker.toHex());
    }

    void analysisCallWritesNoOutput()
    {
        CodecState state;
        const QByteArray pcm = CodecVectors::pcmFrame(CodecVectors::input(QStringLiteral("speech")), 50);
        std::vector<quint16> words(20, 0xaaaa);
        quint16 count = 1234;
        QCOMPARE(acodec_encoder(state.block(), reinterpret_cast<const qint16 *>(pcm.constData()), 1, words.data(), &count), 0);
        QCOMPARE(count, quint16(1234));
        QVERIFY(std::all_of(words.begin(), words.end(), [](quint16 w) { return w == 0xaaaa; }));
        QVERIFY(!wordsZero(state, CodecState::kCoefs, 320));
    }

    void decoderSwapsItsInputInPlace()
    {
        const QByteArray frame = CodecVectors::decoderFrame(CodecVectors::bits(QStringLiteral("speech")), 30);
        CodecState state;
        std::vector<quint16> in(20);
        std::memcpy(in.data(), frame.constData(), 40);
        std::vector<qint16> out(320);
        quint16 count = 0;
        QCOMPARE(acodec_decoder(state.block(), 0, in.data(), 40, out.data(), &count), 0);
        QCOMPARE(count, quint16(640));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(in.data()), 40).toHex(), CodecVectors::swapWords(frame).toHex());
    }

    void encoderFramesNeedTheirWordsSwapped()
    {
        const QByteArray input = CodecVectors::input(QStringLiteral("speech"));
        CodecState encoder;
        CodecState decoder;
        for (int f = 0; f < 100; ++f)
            decoder.decode(CodecVectors::swapWords(encoder.encode(CodecVectors::pcmFrame(input, f))));
        const QByteArray frame = encoder.encode(CodecVectors::pcmFrame(input, 100));
        QCOMPARE(frame, CodecVectors::bits(QStringLiteral("speech")).mid(100 * 40, 40));

        CodecState unswapped = decoder;
        const QByteArray right = decoder.decode(CodecVectors::swapWords(frame));
        const QByteArray wrong = unswapped.decode(frame);
        QVERIFY(right != wrong);
        // Swapped: accepted as good. As written: concealed from the previous frame.
        QVERIFY(wordsEqual(decoder, CodecState::kGoodCoefs, decoder, CodecState::kCoefs, 280));
        QVERIFY(wordsZero(unswapped, CodecState::kGoodCoefs, 280));
    }

    void interleavedStreamsMatchSeparateStreams()
    {
        const QByteArray a = CodecVectors::bits(QStringLiteral("speech"));
        const QByteArray b = CodecVectors::bits(QStringLiteral("noise_bursts"));
        const QByteArray pcmA = CodecVectors::input(QStringLiteral("speech"));
        const QByteArray pcmB = CodecVectors::input(QStringLiteral("noise_bursts"));
        const int frames = std::min(a.size(), b.size()) / 40;
        CodecState decA, decB, encA, encB;
        QByteArray outA, outB, bitsA, bitsB;
        for (int f = 0; f < frames; ++f) {
            outA += decA.decode(CodecVectors::decoderFrame(a, f));
            bitsB += encB.encode(CodecVectors::pcmFrame(pcmB, f));
            outB += decB.decode(CodecVectors::decoderFrame(b, f));
            bitsA += encA.encode(CodecVectors::pcmFrame(pcmA, f));
        }
        QCOMPARE(outA, CodecVectors::expected(QStringLiteral("speech")).left(frames * 640));
        QCOMPARE(outB, CodecVectors::expected(QStringLiteral("noise_bursts")).left(frames * 640));
        QCOMPARE(bitsA, a.left(frames * 40));
        QCOMPARE(bitsB, b.left(frames * 40));
    }

    void streamsOnTwoThreadsShareNothing()
    {
        const QStringList names = {QStringLiteral("speech"), QStringLiteral("sweep_tones")};
        std::vector<QByteArray> outputs(2);
        std::vector<QByteArray> streams = {CodecVectors::bits(names[0]), CodecVectors::bits(names[1])};
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < 2; ++t) {
            threads.emplace_back([&, t] {
                CodecState state;
                for (int round = 0; round < 5; ++round) {
                    acodec_reset(state.block());
                    QByteArray out;
                    for (int f = 0; f < streams[t].size() / 40; ++f)
                        out += state.decode(CodecVectors::decoderFrame(streams[t], f));
                    if (round == 0 || out != outputs[t])
                        outputs[t] = round == 0 ? out : QByteArray("mismatch");
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(outputs[0], CodecVectors::expected(names[0]));
        QCOMPARE(outputs[1], CodecVectors::expected(names[1]));
    }
};

NERBO_TEST_MAIN(TestAcodec)
#include "tst_acodec.moc"
