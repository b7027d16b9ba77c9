/*
 * Checks that the Chinese usage values are exactly the expected characters, whatever 8-bit codec
 * the process uses for its locale. The set-up switches that codec to GBK before the table is
 * filled. A row then pairs a constant with a string built from numeric code points, which neither
 * source nor locale encoding can alter, and a single test function compares the two.
 */
#include "core/constants/UsageEvents.h"
#include "support/TestMain.h"

#include <QTextCodec>

namespace {

QString fromCodePoints(std::initializer_list<char32_t> codePoints)
{
    // fromUcs4() takes whole code points, so 0x5F00, 0x542F becomes a string of two characters.
    return QString::fromUcs4(codePoints.begin(), int(codePoints.size()));
}

} // namespace

class TestUsageEvents : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void chineseValues_data();
    void chineseValues();
};

void TestUsageEvents::initTestCase()
{
    // The program runs with GBK as the locale codec; the values must not depend on it.
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    // If this Qt has no GBK codec the run stops here, as the comparison would no longer cover the
    // program's conditions.
    QVERIFY(gbk);
    QTextCodec::setCodecForLocale(gbk);
}

// The source file is UTF-8; each value must reach the recorder as exactly these code points.
void TestUsageEvents::chineseValues_data()
{
    namespace V = UsageEventValue;
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("on") << V::On << fromCodePoints({0x5F00, 0x542F});
    QTest::newRow("off") << V::Off << fromCodePoints({0x5173, 0x95ED});
    QTest::newRow("denoise on") << V::DenoiseOn << fromCodePoints({0x964D, 0x566A, 0x5F00});
    QTest::newRow("transparency") << V::TransparencyMode << fromCodePoints({0x901A, 0x900F, 0x6A21, 0x5F0F});
    QTest::newRow("denoise off") << V::DenoiseOff << fromCodePoints({0x964D, 0x566A, 0x5173});
    QTest::newRow("done") << V::Done << fromCodePoints({0x5B8C, 0x6210});
    QTest::newRow("not done") << V::NotDone << fromCodePoints({0x53D6, 0x6D88, 0x5B8C, 0x6210});
    QTest::newRow("forward") << V::Forward << fromCodePoints({0x524D});
    QTest::newRow("back") << V::Back << fromCodePoints({0x540E});
    // 0x002B is the ASCII plus sign, not the full-width one; the slash in the microphone row,
    // 0x002F, is ASCII as well.
    QTest::newRow("audio and text") << V::AudioAndText
                                    << fromCodePoints({0x97F3, 0x9891, 0x002B, 0x6587, 0x672C});
    QTest::newRow("audio only") << V::AudioOnly << fromCodePoints({0x4EC5, 0x97F3, 0x9891});
    QTest::newRow("text only") << V::TextOnly << fromCodePoints({0x4EC5, 0x6587, 0x672C});
    QTest::newRow("toggle microphone")
        << V::ToggleMicrophone
        << fromCodePoints({0x5F00, 0x542F, 0x002F, 0x5173, 0x95ED, 0x9EA6, 0x514B, 0x98CE});
    QTest::newRow("end recording") << V::EndRecording << fromCodePoints({0x7ED3, 0x675F, 0x5F55, 0x97F3});
    QTest::newRow("continue recording") << V::ContinueRecording
                                        << fromCodePoints({0x7EE7, 0x7EED, 0x5F55, 0x97F3});
    QTest::newRow("stop recording") << V::StopRecording << fromCodePoints({0x505C, 0x6B62, 0x5F55, 0x97F3});
}

void TestUsageEvents::chineseValues()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(value, expected);
}

NERBO_TEST_MAIN(TestUsageEvents)
#include "tst_usageevents.moc"
