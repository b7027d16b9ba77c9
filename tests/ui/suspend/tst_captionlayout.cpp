/*
 * Feeds small prepared transcripts to CaptionLayout::build and compares the caption and
 * translation lines it returns. Each row gives the paragraphs, the record type and two switches,
 * and the expected lines as one string made by show. The rows cover a labelled form, which shows
 * the last paragraph behind a speaker label, and a scrolling form, which shows the last three
 * paragraphs with the newest sentence apart. They also cover the font family, and when a line is
 * left as it is.
 */
#include "PreparedTranscript.h"
#include "support/TestMain.h"
#include "ui/suspend/CaptionLayout.h"

namespace {

// Writes a line as text|newest|family, or <kept> when update is false, in which case the other
// fields are not looked at. The three-argument arg fills the places in one pass, so a percent sign
// in the text is not taken for a place marker.
QString show(const CaptionLayout::Line &line)
{
    if (!line.update)
        return QStringLiteral("<kept>");
    return QStringLiteral("%1|%2|%3").arg(line.text, line.newest, line.family);
}

} // namespace

class TestCaptionLayout : public QObject
{
    Q_OBJECT

private slots:
    void linesFollowTheModeAndTheLanguages_data()
    {
        QTest::addColumn<QList<QStringList>>("paragraphs");
        QTest::addColumn<int>("recordType");
        QTest::addColumn<bool>("roleAuto");
        QTest::addColumn<bool>("withTranslation");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("translation");

        const QList<QStringList> call{{"mic||Hi||"}, {"speaker|Ann|Hello |Hallo ", "speaker|Ann|there|da"}};
        // The last paragraph's sentences are joined without a separator, so "Hello " and "there"
        // give "Hello there". With roleAuto off the label is Counterpart; the next row turns it on
        // and expects the name Ann.
        QTest::newRow("call, far end, no identification") << call << 0 << false << true
                                                          << "Counterpart:Hello there||F" << "Counterpart:Hallo da||F";
        QTest::newRow("call, far end, identified") << call << 0 << true << true << "Ann:Hello there||F"
                                                   << "Ann:Hallo da||F";
        // The paragraph begins with a speaker sentence and ends with a mic one, yet expects "Me
        // :", so its first sentence does not settle the label.
        QTest::newRow("call, own voice") << QList<QStringList>{{"speaker|Ann|a|x", "mic||b|y"}} << 0 << false << true
                                         << "Me :ab||F" << "Me :xy||F";
        QTest::newRow("call, identified without a name") << QList<QStringList>{{"speaker||a|x"}} << 0 << true << true
                                                         << "Speaker 1:a||F" << "Speaker 1:x||F";
        QTest::newRow("scene, identified") << QList<QStringList>{{"mic|Bo|one|eins"}} << 3 << true << false
                                           << "Bo:one||F" << "<kept>";
        QTest::newRow("call, empty last paragraph") << QList<QStringList>{{"mic||a|x"}, {}} << 0 << false << true
                                                    << "<kept>" << "<kept>";
        QTest::newRow("call, no paragraph") << QList<QStringList>{} << 0 << false << true << "<kept>" << "<kept>";

        const QList<QStringList> scene{{"mic||p1|t1"}, {"mic||p2a|t2a", "mic||p2b|t2b"}, {"mic||p3|t3"},
                                       {"mic||p4a|t4a", "mic||p4b|t4b"}};
        // Of four paragraphs p1 drops out. The caption ends each paragraph with a line break and
        // sets p4b apart as newest, giving p2ap2b, p3 and p4a on lines of their own; the
        // translation runs t2a to t4a together without breaks.
        QTest::newRow("scene, last three paragraphs") << scene << 3 << false << true << "p2ap2b\np3\np4a\n|p4b|F"
                                                      << "t2at2bt3t4a|t4b|F";
        QTest::newRow("playback captions, no translation") << scene << 1 << false << false
                                                           << "p2ap2b\np3\np4a\n|p4b|F" << "<kept>";
        QTest::newRow("scene, one paragraph") << QList<QStringList>{{"mic||a|x", "mic||b|y"}} << 3 << false << true
                                              << "a\n|b|F" << "x|y|F";
        // An empty list here updates both lines to empty text, whereas the call row above with no
        // paragraph keeps what was shown.
        QTest::newRow("scene, empty list clears") << QList<QStringList>{} << 3 << false << true << "||F" << "||F";

        // Greek is the source of the older sentence only, and that is enough to switch the whole
        // caption to Arial; the translation keeps F because both targets are German.
        QTest::newRow("Greek source switches the caption line")
            << QList<QStringList>{{"mic||a|x|el|de", "mic||b|y|en|de"}} << 3 << false << true << "a\n|b|Arial"
            << "x|y|F";
        // The last paragraph holds nothing but its newest sentence, so its older part is empty and
        // still adds a break: "a\n" followed by "\n".
        QTest::newRow("Russian target switches the translation line")
            << QList<QStringList>{{"mic||a|x|en|ru"}, {"mic||b|y"}} << 3 << false << true << "a\n\n|b|F"
            << "x|y|Arial";
        QTest::newRow("newest sentence counts for the family")
            << QList<QStringList>{{"mic||a|x"}, {"mic||b|y|ru|el"}} << 3 << false << true << "a\n\n|b|Arial"
            << "x|y|Arial";
        // The Russian paragraph is not displayed in this form, so it must not change the family
        // either.
        QTest::newRow("labelled mode looks at the last paragraph only")
            << QList<QStringList>{{"mic||a|x|ru|ru"}, {"mic||b|y"}} << 0 << false << true << "Me :b||F"
            << "Me :y||F";
    }
    void linesFollowTheModeAndTheLanguages()
    {
        QFETCH(QList<QStringList>, paragraphs);
        QFETCH(int, recordType);
        QFETCH(bool, roleAuto);
        QFETCH(bool, withTranslation);
        QFETCH(QString, caption);
        QFETCH(QString, translation);

        // The input takes a bare pointer into the transcript, which therefore has to outlive the
        // call to build.
        const Transcript transcript(paragraphs);
        CaptionLayout::Input input;
        input.paragraphs = transcript.paragraphs();
        input.recordType = recordType;
        input.roleAuto = roleAuto;
        input.withTranslation = withTranslation;
        input.defaultFamily = QStringLiteral("F");
        const CaptionLayout::Texts texts = CaptionLayout::build(input);
        QCOMPARE(show(texts.caption), caption);
        QCOMPARE(show(texts.translation), translation);
    }

    // Leaves paragraphs unset, with the same record type as the row where an empty list clears the
    // lines; here both lines must stay untouched.
    void noTranscriptChangesNothing()
    {
        CaptionLayout::Input input;
        input.recordType = 3;
        input.withTranslation = true;
        const CaptionLayout::Texts texts = CaptionLayout::build(input);
        QVERIFY(!texts.caption.update);
        QVERIFY(!texts.translation.update);
    }
};

NERBO_TEST_MAIN(TestCaptionLayout)
#include "tst_captionlayout.moc"
