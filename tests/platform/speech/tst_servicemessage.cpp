/*
 * Feeds JSON frames of the speech service to ServiceMessage::parse and compares the kind and the
 * result it returns. Each row gives a frame, whether the session is transcribing, and the expected
 * fields. A frame that cannot be read yields Kind::Unknown with an otherwise empty result.
 */
#include "platform/speech/ServiceMessage.h"
#include "support/TestMain.h"

using namespace nerbo::speech;

// Lets the test table store and fetch a Kind as a column. The macro has to stand at global scope,
// outside the namespace.
Q_DECLARE_METATYPE(ServiceMessage::Kind)

class TestServiceMessage : public QObject
{
    Q_OBJECT
private slots:
    void resultsAreRead_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("transcription");
        QTest::addColumn<ServiceMessage::Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint64>("offset");
        QTest::addColumn<quint64>("duration");
        QTest::addColumn<QString>("speaker");
        using K = ServiceMessage::Kind;
        QTest::newRow("final, transcribing")
            << R"({"type":"recognized","text":"hello","offset":6250,"duration":3125000,"speaker":"Guest-1"})" << true
            << K::Recognized << "hello" << quint64(6250) << quint64(3125000) << "Guest-1";
        // The frame names a speaker, but without transcription the result leaves it out.
        QTest::newRow("interim, recognising: no speaker")
            << R"({"type":"recognizing","text":"hel","offset":625,"duration":1,"speaker":"Guest-1"})" << false
            << K::Recognizing << "hel" << quint64(625) << quint64(1) << "";
        // Fractions are cut off, not rounded: 6250.9 gives 6250 and 0.5 gives 0. A frame without
        // text gives an empty one.
        QTest::newRow("fraction of a tick") << R"({"type":"recognized","offset":6250.9,"duration":0.5})" << false
                                            << K::Recognized << "" << quint64(6250) << quint64(0) << "";
        // Negative numbers become 0 instead of wrapping round to huge unsigned ones.
        QTest::newRow("negative") << R"({"type":"recognized","offset":-1,"duration":-1e300})" << false << K::Recognized
                                  << "" << quint64(0) << quint64(0) << "";
        // The offset is 2^64, one more than a quint64 can hold. Such a number becomes 0 rather
        // than the largest value.
        QTest::newRow("too large to count") << R"({"type":"recognized","offset":1.8446744073709552e19,"duration":7e109})"
                                            << false << K::Recognized << "" << quint64(0) << quint64(0) << "";
        // The nearest double to this number is 2^64 - 2048, the last one below 2^64, and it must
        // come through exactly.
        QTest::newRow("largest that counts") << R"({"type":"recognized","offset":1.8446744073709550e19})" << false
                                             << K::Recognized << "" << quint64(18446744073709549568ULL) << quint64(0)
                                             << "";
        QTest::newRow("not JSON") << R"({"type":"recognized")" << true << K::Unknown << "" << quint64(0) << quint64(0)
                                  << "";
        // Just one letter differs from a known type, yet the frame is Unknown and its text is
        // dropped.
        QTest::newRow("unknown type") << R"({"type":"recognised","text":"x"})" << true << K::Unknown << ""
                                      << quint64(0) << quint64(0) << "";
    }
    void resultsAreRead()
    {
        QFETCH(QString, frame);
        QFETCH(bool, transcription);
        QFETCH(ServiceMessage::Kind, kind);
        QFETCH(QString, text);
        QFETCH(quint64, offset);
        QFETCH(quint64, duration);
        QFETCH(QString, speaker);
        const ServiceMessage message = ServiceMessage::parse(frame, transcription);
        QCOMPARE(message.kind, kind);
        QCOMPARE(QString::fromStdString(message.result.text), text);
        QCOMPARE(quint64(message.result.offset), offset);
        QCOMPARE(quint64(message.result.duration), duration);
        QCOMPARE(QString::fromStdString(message.result.speakerId), speaker);
    }
};

NERBO_TEST_MAIN(TestServiceMessage)
#include "tst_servicemessage.moc"
