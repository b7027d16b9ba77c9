/*
 * Runs each named vector through one codec object, frame by frame, and compares the result with
 * the stored data. The encoder test turns PCM into bits, the decoder test bits into PCM; both take
 * the frame count from the bit stream and check the PCM length against it before starting. A
 * mismatch stops the case at the first wrong frame, since later frames build on the state it left.
 */
#include "CodecState.h"
#include "CodecVectors.h"
#include "support/TestMain.h"

// Whole conformance streams: the encoder must write every bit stream byte for byte, the
// decoder must give every expected sample.
class TestAcodecVectors : public QObject
{
    Q_OBJECT
private slots:
    void encoderReproducesBitStream_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : CodecVectors::encodedNames())
            QTest::newRow(qPrintable(name)) << name;
    }

    void encoderReproducesBitStream()
    {
        QFETCH(QString, name);
        const QByteArray input = CodecVectors::input(name);
        const QByteArray bits = CodecVectors::bits(name);
        // An empty stream would give zero frames, and with empty PCM the size check and the loop
        // would pass without testing anything.
        QVERIFY2(!bits.isEmpty(), "vector missing");
        const int frames = bits.size() / CodecVectors::kFrameBytes;
        QCOMPARE(input.size(), frames * CodecVectors::kPcmBytes);

        CodecState encoder;
        for (int f = 0; f < frames; ++f) {
            const QByteArray frame = encoder.encode(CodecVectors::pcmFrame(input, f));
            if (frame != bits.mid(f * CodecVectors::kFrameBytes, CodecVectors::kFrameBytes))
                QFAIL(qPrintable(QStringLiteral("frame %1 differs: %2").arg(f).arg(QString::fromLatin1(frame.toHex()))));
        }
    }

    void decoderReproducesExpected_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : CodecVectors::names())
            QTest::newRow(qPrintable(name)) << name;
    }

    void decoderReproducesExpected()
    {
        QFETCH(QString, name);
        const QByteArray bits = CodecVectors::bits(name);
        const QByteArray expected = CodecVectors::expected(name);
        QVERIFY2(!bits.isEmpty(), "vector missing");
        const int frames = bits.size() / CodecVectors::kFrameBytes;
        QCOMPARE(expected.size(), frames * CodecVectors::kPcmBytes);

        CodecState decoder;
        for (int f = 0; f < frames; ++f) {
            const QByteArray pcm = decoder.decode(CodecVectors::decoderFrame(bits, f));
            const QByteArray want = CodecVectors::pcmFrame(expected, f);
            if (pcm != want) {
                const auto *got = reinterpret_cast<const qint16 *>(pcm.constData());
                const auto *ref = reinterpret_cast<const qint16 *>(want.constData());
                // Stops at 319 at the latest, so i stays a valid index: when the first 319 samples
                // agree, the last one must be the one that differs.
                int i = 0;
                while (i < 319 && got[i] == ref[i])
                    ++i;
                QFAIL(qPrintable(QStringLiteral("frame %1 sample %2: %3, expected %4").arg(f).arg(i).arg(got[i]).arg(ref[i])));
            }
        }
    }
};

NERBO_TEST_MAIN(TestAcodecVectors)
#include "tst_acodec_vectors.moc"
