/*
 * Checks Vorx_audio frame by frame against stored conformance output and the CodecState reference.
 * The test bodies pass 40-byte frames through decode(), which returns 640 bytes of PCM, or a short
 * error text that cannot match PCM. The decoder keeps state between frames, so streams are fed in
 * order and objects to be compared get the same history first. Decoder pairs init() with destroy()
 * around a test, while the cases on assignment and missing state also use bare Vorx_audio objects.
 */
#include "CodecState.h"
#include "CodecVectors.h"
#include "support/TestMain.h"
#include "vorx_audio/Vorx_audio.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Makes up exactly one frame: 7 + 12 + 21 = 40 bytes.
const QByteArray kMarker = QByteArray::fromHex("0a8e30bd3f83ff") + QByteArray(12, '\0') + QByteArray(21, '\xff');

// Decodes into a buffer with guard bytes after the 640 the decoder may write.
QByteArray decode(Vorx_audio &audio, const QByteArray &frame)
{
    QByteArray out(640 + 16, '\x5a');
    const quint16 written = audio.decoder(frame, reinterpret_cast<uchar *>(out.data()));
    // Checks both the reported count and the guard bytes. The error text is 9 bytes long, so it
    // equals no 640-byte result and isSilent() rejects it.
    if (written != 640 || out.mid(640) != QByteArray(16, '\x5a'))
        return QByteArray("bad write");
    return out.left(640);
}

bool isSilent(const QByteArray &pcm)
{
    return pcm.size() == 640 && pcm.count('\0') == 640;
}

// A decoder that owns its state for one test; Vorx_audio itself has no destructor.
struct Decoder
{
    // Tying init() and destroy() to the scope releases the state even when a failed QCOMPARE
    // returns early from a test.
    Decoder() { audio.init(); }
    ~Decoder() { audio.destroy(); }
    Vorx_audio audio;
};

} // namespace

class TestVorxAudio : public QObject
{
    Q_OBJECT
private slots:
    void decodesTheConformanceStreams_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : CodecVectors::names())
            QTest::newRow(qPrintable(name)) << name;
    }

    void decodesTheConformanceStreams()
    {
        QFETCH(QString, name);
        const QByteArray bits = CodecVectors::bits(name);
        // Without this check, missing input and missing expected output would compare as equal
        // empty arrays.
        QVERIFY(!bits.isEmpty());
        QByteArray out;
        Decoder decoder;
        // One decoder takes the whole stream in order, because the state left by a frame affects
        // the next one.
        for (int f = 0; f < bits.size() / 40; ++f)
            out += decode(decoder.audio, CodecVectors::decoderFrame(bits, f));
        QCOMPARE(out, CodecVectors::expected(name));
    }

    void usesOnlyTheFirst40Bytes()
    {
        const QByteArray bits = CodecVectors::bits(QStringLiteral("speech"));
        // Both decoders start at frame 40 without the earlier frames, so their output is compared
        // with each other and not with the stored vectors.
        Decoder exact;
        Decoder longer;
        for (int f = 40; f < 80; ++f) {
            const QByteArray frame = CodecVectors::decoderFrame(bits, f);
            QCOMPARE(decode(longer.audio, frame + QByteArray::fromHex("0000ff12")), decode(exact.audio, frame));
        }
    }

    void leavesTheCallersFrameUnchanged()
    {
        const QByteArray original = CodecVectors::decoderFrame(CodecVectors::bits(QStringLiteral("speech")), 70);
        QByteArray frame = original;
        // QByteArray shares its data between copies. Without the detach, a write into the frame's
        // buffer would change original too, and the comparison would miss it.
        frame.detach();
        Decoder decoder;
        decode(decoder.audio, frame);
        QCOMPARE(frame, original);
    }

    // Short frames come from exactly sized heap buffers, so AddressSanitizer sees any read
    // past their end; they are concealed like any damaged frame.
    void shortFramesAreConcealed_data()
    {
        QTest::addColumn<QByteArray>("frame");
        const QByteArray bits = CodecVectors::bits(QStringLiteral("speech"));
        QTest::newRow("0 bytes") << QByteArray();
        QTest::newRow("1 byte") << CodecVectors::decoderFrame(bits, 60).left(1);
        QTest::newRow("39 bytes") << CodecVectors::decoderFrame(bits, 60).left(39);
        // Padded with zeros this is a valid frame (its bits run out with control 15).
        QTest::newRow("pads to a good frame") << QByteArray::fromHex("fd38c2f4fef0");
    }

    void shortFramesAreConcealed()
    {
        QFETCH(QByteArray, frame);
        const QByteArray bits = CodecVectors::bits(QStringLiteral("speech"));
        Decoder decoder;
        CodecState reference;
        // Brings both decoders to the same history, since the concealed output builds on the
        // frames before it.
        for (int f = 0; f < 60; ++f) {
            const QByteArray full = CodecVectors::decoderFrame(bits, f);
            decode(decoder.audio, full);
            reference.decode(full);
        }

        // An empty frame still gets a block of one byte, so there is a valid pointer to wrap; the
        // copy then moves nothing.
        std::unique_ptr<char[]> exact(new char[std::size_t(std::max(frame.size(), 1))]);
        std::memcpy(exact.get(), frame.constData(), std::size_t(frame.size()));
        // fromRawData() does not copy, so the array points straight at the heap block, and exact
        // must outlive it.
        const QByteArray shortFrame = QByteArray::fromRawData(exact.get(), frame.size());
        const QByteArray concealed = decode(decoder.audio, shortFrame);
        // The expected concealment is what the reference makes of an all-zero frame. The six-byte
        // row would differ here if the decoder padded it and decoded it as good data.
        QCOMPARE(concealed, reference.decode(QByteArray(40, '\0')));
        QVERIFY(!isSilent(concealed));

        const QByteArray next = decode(decoder.audio, CodecVectors::decoderFrame(bits, 61));
        // The size comes first because the error text of decode() would also count as not silent.
        QCOMPARE(next.size(), 640);
        QVERIFY(!isSilent(next));
    }

    void objectsDecodeIndependently()
    {
        const QByteArray speech = CodecVectors::bits(QStringLiteral("speech"));
        const QByteArray noise = CodecVectors::bits(QStringLiteral("noise_bursts"));
        // The shorter run sets the length for both streams, so speech must hold at least as many
        // frames as noise_bursts.
        const int frames = noise.size() / 40;
        Decoder a;
        Decoder b;
        QByteArray outA;
        QByteArray outB;
        // The two objects alternate on different streams, so any state they shared would spoil
        // both outputs.
        for (int f = 0; f < frames; ++f) {
            outB += decode(b.audio, CodecVectors::decoderFrame(noise, f));
            outA += decode(a.audio, CodecVectors::decoderFrame(speech, f));
        }
        QCOMPARE(outA, CodecVectors::expected(QStringLiteral("speech")).left(frames * 640));
        QCOMPARE(outB, CodecVectors::expected(QStringLiteral("noise_bursts")));
    }

    // The first marker after ordinary frames still gives sound, and the next one in a row gives
    // silence. Object a gets markers only, so its second and third are silent. Object b gets a
    // speech frame after its first marker, which restarts its run: the following marker sounds
    // again and only the one after that is silent.
    void markerRunIsCountedPerObject()
    {
        const QByteArray speech = CodecVectors::bits(QStringLiteral("speech"));
        Decoder a;
        Decoder b;
        for (int f = 0; f < 50; ++f) {
            decode(a.audio, CodecVectors::decoderFrame(speech, f));
            decode(b.audio, CodecVectors::decoderFrame(speech, f));
        }
        QVERIFY(!isSilent(decode(a.audio, kMarker)));
        QVERIFY(!isSilent(decode(b.audio, kMarker)));
        QVERIFY(isSilent(decode(a.audio, kMarker)));
        decode(b.audio, CodecVectors::decoderFrame(speech, 50));
        QVERIFY(!isSilent(decode(b.audio, kMarker)));
        QVERIFY(isSilent(decode(a.audio, kMarker)));
        QVERIFY(isSilent(decode(b.audio, kMarker)));
    }

    void initStartsAFreshStream_data()
    {
        QTest::addColumn<bool>("destroyFirst");
        QTest::newRow("after destroy") << true;
        // A second init without destroy reuses the block (the leak check would catch a new one).
        QTest::newRow("init again") << false;
    }

    void initStartsAFreshStream()
    {
        QFETCH(bool, destroyFirst);
        const QByteArray speech = CodecVectors::bits(QStringLiteral("speech"));
        const QByteArray expected = CodecVectors::expected(QStringLiteral("speech"));
        Decoder decoder;
        for (int f = 0; f < 60; ++f)
            decode(decoder.audio, CodecVectors::decoderFrame(speech, f));
        if (destroyFirst)
            decoder.audio.destroy();
        decoder.audio.init();
        // Frames 0 to 19 must match the start of the expected output, which shows that nothing is
        // left of the 60 frames decoded before.
        for (int f = 0; f < 20; ++f)
            QCOMPARE(decode(decoder.audio, CodecVectors::decoderFrame(speech, f)), CodecVectors::pcmFrame(expected, f));
    }

    void assignmentSharesTheStream_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }

    void assignmentSharesTheStream()
    {
        QFETCH(bool, move);
        const QByteArray speech = CodecVectors::bits(QStringLiteral("speech"));
        Decoder owner;
        // These two are bare objects, not Decoder, because they share the owner's state and it
        // must be destroyed only once.
        Vorx_audio other;
        Vorx_audio alias;
        // The move row copies the owner into other first and moves from that copy, so the owner
        // stays usable in both rows.
        if (move)
            alias = std::move(other = owner.audio);
        else
            alias = owner.audio;
        QByteArray out;
        // Even frames go through the owner and odd ones through the alias. The output matches only
        // if both advance the same state.
        for (int f = 0; f < speech.size() / 40; ++f)
            out += decode(f % 2 ? alias : owner.audio, CodecVectors::decoderFrame(speech, f));
        QCOMPARE(out, CodecVectors::expected(QStringLiteral("speech")));
    }

    void objectWithoutStateDecodesSilence()
    {
        Vorx_audio audio;
        QVERIFY(isSilent(decode(audio, CodecVectors::decoderFrame(CodecVectors::bits(QStringLiteral("speech")), 60))));
        // With no output buffer the call reports 0 bytes written, where decode() expects 640.
        QCOMPARE(audio.decoder(kMarker, nullptr), quint16(0));
        // destroy() must be harmless on an object that was never initialised, and again when
        // repeated.
        audio.destroy();
        audio.destroy();
    }
};

NERBO_TEST_MAIN(TestVorxAudio)
#include "tst_vorx_audio.moc"
