// The detail screen's read-only transcript: layout and ranges, fonts by language, clicks,
// the playing highlight and when it is followed, marks through the mark menu, search hits.

#include "TranscriptFixture.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickWidget.h"
#include "ui/MarkMenu.h"
#include "ui/material/ParagraphTextControl.h"

#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTimer>

#include <functional>
#include <limits>

using namespace TranscriptFixture;

using Paragraphs = QList<QList<SentenceDisplayEntity> >;
using MarkMap = QMap<QString, QList<ValueRange> >;
// The macro takes a single argument, and the comma inside the map type would split it, so the
// alias is passed. QVariant, and with it QSignalSpy, can then hold a map of marks.
Q_DECLARE_METATYPE(MarkMap)

namespace {

// The expected colour runs further down write the same colours as text, such as #1b7aec for kPlay
// and #ff5924 for kMark, so both have to change together.
const QColor kText(0x11, 0x11, 0x11);
const QColor kGrey(0x55, 0x55, 0x55);
const QColor kPlay(0x1B, 0x7A, 0xEC);
const QColor kMark(0xFF, 0x59, 0x24);
const QColor kPage(0xF9, 0xF9, 0xF9);

// Six paragraphs: a label, a repeated speaker, a later sentence carrying the label and a
// translation, an empty sentence in Thai, Arabic, and English with Greek and an emoji.
// "02" is marked whole, "03" in part.
Paragraphs transcript()
{
    // The last argument holds marks as first to last character, both included and counted from the
    // sentence's start. {2, 5} on "03", whose text starts at 30, colours the document positions 32
    // to 35.
    return {
        {sentence(1, "01", "Ann:", "Hello there. "),
         sentence(1, "02", "Ann:", "How are you?", "en", {}, {}, {{0, 11}})},
        {sentence(2, "03", "Ann:", "Still me. ", "en", {}, {}, {{2, 5}})},
        {sentence(3, "04", "", "Yes. ", "ja", "Oui. ", "fr"), sentence(3, "05", "Bob:", "Fine.", "ja", "Bien.", "fr")},
        {sentence(4, "06", "Bob:", "", "th"), sentence(4, "07", "Bob:", QString::fromUtf8("สวัสดี"), "th")},
        {sentence(5, "08", "Cy:", QString::fromUtf8("مرحبا"), "ar")},
        {sentence(6, "09", "Ann:", QString::fromUtf8("Hi 😀 "), "en"), sentence(6, "10", "Ann:", QString::fromUtf8("Γεια"), "el")},
    };
}

// Positions count UTF-16 units, so the emoji takes two, and one unit separates neighbouring
// blocks. The tests below use plain numbers taken from this text, so a change in transcript()
// moves them.
const QString kTranscriptText = QString::fromUtf8("Ann:Hello there. How are you?\nStill me. \nBob:Yes. Fine.\nOui. Bien.\n"
                                                  "สวัสดี\nCy:مرحبا\nAnn:Hi 😀 Γεια");

// Many one-sentence paragraphs: taller than the view, for following playback.
Paragraphs longTranscript(int count)
{
    // The ids are padded to three digits, so that they sort in paragraph order up to 1000
    // paragraphs. The two labels alternate, so no paragraph repeats the speaker before it.
    Paragraphs paragraphs;
    for (int i = 0; i < count; ++i)
        paragraphs << QList<SentenceDisplayEntity>{
            sentence(i, QStringLiteral("s%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("P%1:").arg(i % 2),
                     QStringLiteral("Sentence number %1 of the long transcript.").arg(i))};
    return paragraphs;
}

// count paragraphs of one to three sentences, long enough to be written in steps: two
// speakers, every third paragraph translated, languages that change the fonts, a mark in every
// fifth sentence and "needle" in the first sentence of every third paragraph.
Paragraphs steppedTranscript(int count)
{
    Paragraphs paragraphs;
    // Counts sentences across paragraphs, so ids and sentence numbers run on: with 600 paragraphs
    // of 1, 2 and 3 sentences in turn there are 1200 of them.
    int n = 0;
    for (int i = 0; i < count; ++i) {
        QList<SentenceDisplayEntity> paragraph;
        // The test for 7 comes first, so paragraph 77 is "ja" although 11 divides it too.
        const QString language = i % 7 == 0 ? QStringLiteral("ja") : i % 11 == 0 ? QStringLiteral("el") : QStringLiteral("en");
        for (int j = 0; j <= i % 3; ++j, ++n) {
            QMap<int, int> marks;
            // The mark covers characters 2 to 6, which lie within the word "Sentence", so it fits
            // whatever number follows.
            if (n % 5 == 0)
                marks.insert(2, 6);
            // Paragraphs divisible by 3 have one sentence, so 600 paragraphs give 200 needles, the
            // count the search test expects.
            const QString needle = j == 0 && i % 3 == 0 ? QStringLiteral(" with a needle") : QString();
            paragraph << sentence(i, QStringLiteral("s%1").arg(n, 3, 10, QLatin1Char('0')), QStringLiteral("P%1:").arg(i % 2),
                                  QStringLiteral("Sentence %1 here%2. ").arg(n).arg(needle), language,
                                  i % 3 == 1 ? QStringLiteral("Satz %1. ").arg(n) : QString(), QStringLiteral("de"), marks);
        }
        paragraphs << paragraph;
    }
    return paragraphs;
}

// A view as the transcript list sets it up, shown, with a clock the test turns.
struct TextHost
{
    // The sizes and the clock are set before the load, so the text is written with them. The clock
    // reads a member of this object, which therefore has to stay in place while the view lives.
    explicit TextHost(const Paragraphs &paragraphs = transcript(), QSize size = QSize(700, 500))
    {
        view.setNormalFontSize(15);
        view.setTransFontSize(13);
        view.setClock([this] { return clock; });
        view.resize(size);
        view.load(paragraphs, QString());
        view.show();
        exposed = QTest::qWaitForWindowExposed(&view);
    }

    // In viewport coordinates and for the present scroll position; for text that is scrolled out
    // of view the point lies outside the viewport, and a click there would miss.
    QPoint pointOf(int position)
    {
        QTextCursor cursor(view.document());
        cursor.setPosition(position);
        return view.cursorRect(cursor).center();
    }

    void click(int position) { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointOf(position)); }

    // Takes both ends as included, hence the + 1: select(3, 8) covers six characters and leaves
    // the cursor at 9. No mouse event is sent.
    void select(int first, int last)
    {
        QTextCursor cursor(view.document());
        cursor.setPosition(first);
        cursor.setPosition(last + 1, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    }

    // Releases the button over a selection of [first, last]; act runs while the menu it opens
    // is up, and the menu is closed afterwards unless act closed it. False when no menu opened.
    bool selectAndRelease(int first, int last, const std::function<void(MarkMenu *)> &act)
    {
        // The order matters: set the selection, queue the look at the menu, then release the
        // button. The release may not return before the menu is closed, and the queued timer still
        // gets its turn then.
        select(first, last);
        bool opened = false;
        // opened is captured by reference, so the timer has to fire before this method returns.
        // When no menu opens, the qWait at the end gives it that chance.
        QTimer::singleShot(0, &view, [this, &opened, act] {
            for (MarkMenu *menu : view.findChildren<MarkMenu *>(QStringLiteral("mark"))) {
                if (!menu->isVisible())
                    continue;
                opened = true;
                // act may press an entry that closes the menu or ends its life, so the pointer is
                // watched and tested before it is used again.
                QPointer<MarkMenu> guard(menu);
                act(menu);
                if (guard && guard->isVisible())
                    guard->close();
            }
        });
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, pointOf(last));
        // Menus given to deleteLater are really deleted here, so a later search for children does
        // not find them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(1);
        return opened;
    }

    QTextDocument *document() { return view.document(); }

    ParagraphTextControl view;
    qint64 clock = 1000000;
    bool exposed = false;
};

// Turns the wheel over the view; whether the view took the event.
bool turnWheel(ParagraphTextControl &view, int delta)
{
    // Sends the event straight to the viewport with an angle and no pixel distance. A negative
    // delta stands for turning the wheel towards the user, which moves down the text.
    const QPointF at(50, 50);
    QWheelEvent wheel(at, QPointF(view.viewport()->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    return wheel.isAccepted();
}

QString entryText(MarkMenu *menu, const char *name)
{
    // Gives an empty string for an entry that is missing as well as for one that is hidden; the
    // tests treat the two alike, as not offered.
    auto *entry = menu->findChild<ClickWidget *>(QLatin1String(name));
    if (!entry || !entry->isVisible())
        return QString();
    QStringList texts;
    // An entry may be made of several labels; their texts are joined with "|", and labels without
    // text are left out.
    for (QLabel *label : entry->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts.join(QLatin1Char('|'));
}

void pressEntry(MarkMenu *menu, const char *name)
{
    // A failed QVERIFY returns from this helper alone; the failure is recorded, but the calling
    // test runs on.
    auto *entry = menu->findChild<ClickWidget *>(QLatin1String(name));
    QVERIFY(entry);
    // Sends the press without a release. aSelectionBecomesMarks expects the menu to be hidden
    // right after it.
    QTest::mousePress(entry, Qt::LeftButton, {}, entry->rect().center());
}

QString rangesText(const QMap<QString, QPair<int, int> > &ranges)
{
    // Prints the ranges in the order of the ids with both ends included; an empty sentence shows
    // an end below its start.
    QStringList parts;
    for (auto it = ranges.cbegin(); it != ranges.cend(); ++it)
        parts << QStringLiteral("%1:%2-%3").arg(it.key()).arg(it->first).arg(it->second);
    return parts.join(QLatin1Char(' '));
}

QString roleRangesText(const QMap<short, ValueRange> &ranges)
{
    // The key is the paragraph number. A paragraph that shows no label has no entry here.
    QStringList parts;
    for (auto it = ranges.cbegin(); it != ranges.cend(); ++it)
        parts << QStringLiteral("%1:%2").arg(it.key()).arg(it->toString());
    return parts.join(QLatin1Char(' '));
}

// How close the nearest pixel of the character cell at position comes to colour (the
// largest channel difference; 0 is exact).
int cellDistance(TextHost &host, const QImage &image, int position, const QColor &colour)
{
    // The cell lies between the cursor positions before and behind the character. In right-to-left
    // text the second is to the left of the first, so the scan goes from the smaller to the larger
    // x.
    QTextCursor from(host.document());
    from.setPosition(position);
    QTextCursor to(host.document());
    to.setPosition(position + 1);
    const QRect a = host.view.cursorRect(from);
    const QRect b = host.view.cursorRect(to);
    // cursorRect counts from the viewport and the picture from the whole view, so the viewport's
    // place in the view is added to the pixel looked up.
    const QPoint offset = host.view.viewport()->mapTo(&host.view, QPoint(0, 0));
    int best = 255;
    for (int x = std::min(a.left(), b.left()); x <= std::max(a.left(), b.left()); ++x)
        for (int y = a.top(); y <= a.bottom(); ++y)
            best = std::min(best, WidgetGrab::distance(WidgetGrab::pixel(image, QPoint(x, y) + offset), colour));
    return best;
}

// The marks that are not empty lists, as marksText gives them.
QString storedMarks(const MarkMap &map)
{
    // A sentence whose marks were cleared may stay in the map with an empty list. Dropping such
    // entries makes it equal to a sentence that had no marks at all.
    MarkMap kept;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (!it->isEmpty())
            kept.insert(it.key(), *it);
    return marksText(kept);
}

} // namespace

// The tests load the small transcript, or a generated one where length matters, and then act as
// mouse, player, search box and mark store in turn. For marks the view emits the new map and waits
// for onUpdateMarkComplete, so a test has to give that answer itself before markMap() can change.
class TestParagraphTextControl : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests and registers the type under its written-out name as well, so
    // that Qt can find it when a signal names it that way and a spy has to store the argument.
    void initTestCase() { qRegisterMetaType<MarkMap>("QMap<QString,QList<ValueRange> >"); }

    void loadLaysOutParagraphsAndTheirRanges()
    {
        TextHost host;
        QCOMPARE(host.view.toPlainText(), kTranscriptText);
        // "Ann:" takes 0-3, so "01" with 13 characters is 4-16 and "02" with 12 is 17-28. Position
        // 29 separates the blocks, and "03" starts at 30. The empty "06" is 67-66 and shares its
        // start with "07".
        QCOMPARE(rangesText(host.view.rangeMap()),
                 QStringLiteral("01:4-16 02:17-28 03:30-39 04:45-49 05:50-54 06:67-66 07:67-72 08:77-81 09:87-92 10:93-96"));
        // Paragraphs 2 and 4 are spoken by the speaker before them, show no label and are missing
        // here. The label of paragraph 3 comes from its second sentence but stands in front of the
        // first.
        QCOMPARE(roleRangesText(host.view.roleRangeMap()), QStringLiteral("1:0-3 3:41-44 5:74-76 6:83-86"));
        // Marks count from the start of their sentence, unlike the ranges above, which are
        // document positions.
        QCOMPARE(marksText(host.view.markMap()), QStringLiteral("02:0-11;03:2-5"));

        // Blocks: paragraph, paragraph, paragraph + translation, paragraph, paragraph, paragraph.
        QStringList margins;
        // Six paragraphs give seven blocks, since the translation is a block of its own. The gap
        // of 16 then follows the translation, and the text above it has no margin.
        for (QTextBlock block = host.document()->begin(); block.isValid(); block = block.next())
            margins << QStringLiteral("%1/%2").arg(block.blockFormat().topMargin()).arg(block.blockFormat().bottomMargin());
        QCOMPARE(margins.join(QLatin1Char(' ')), QStringLiteral("0/16 0/16 0/0 4/16 0/16 0/16 0/16"));

        // Labels grey, text dark, translation grey, marks orange.
        QCOMPARE(colourRuns(host.document(), 0, 29), QStringLiteral("#555555x4 #111111x13 #ff5924x12 #111111x1"));
        QCOMPARE(colourRuns(host.document(), 30, 39), QStringLiteral("#111111x2 #ff5924x4 #111111x4"));
        QCOMPARE(colourRuns(host.document(), 56, 65), QStringLiteral("#555555x10"));
        QCOMPARE(backgroundAt(host.document(), 10), kPage);
        // With undo on, each repainting of a highlight would be recorded as a step of its own.
        QVERIFY(!host.document()->isUndoRedoEnabled());
    }

    void loadingNothingLeavesEverythingEmpty()
    {
        TextHost host;
        // Loads over a filled view, so what the first transcript left behind would show: its
        // ranges, labels and marks, or a hit for the keyword.
        host.view.load({}, QStringLiteral("hello"));
        QCOMPARE(host.view.toPlainText(), QString());
        QVERIFY(host.view.rangeMap().isEmpty());
        QVERIFY(host.view.roleRangeMap().isEmpty());
        QVERIFY(host.view.markMap().isEmpty());
        QVERIFY(host.view.searchMap().isEmpty());
        // "01" belongs to the transcript before. It has no range any more, so it must not be taken
        // as playing.
        host.view.onUpdate({QStringLiteral("01")});
        QVERIFY(host.view.playIds().isEmpty());
    }

    void cloudMarksAreCleanedBeforePainting()
    {
        // Unsorted input arrives sorted by begin (a map); overlapping, inverted and
        // past-the-end marks are what a cloud record may carry.
        Paragraphs paragraphs = {
            {sentence(1, "a", "Ann:", "0123456789", "en", {}, {}, {{0, 3}, {2, 4}, {6, 5}, {8, 20}})},
            {sentence(2, "b", "Bob:", "abcdef", "en", {}, {}, {{10, 12}})},
        };
        TextHost host(paragraphs);
        // 0-3 and 2-4 become 0-4, the inverted 6-5 is dropped, and 8-20 is cut to the last
        // character, 9. The mark on "b" starts behind its six characters, so nothing of it is
        // left, but the id keeps an empty list.
        QCOMPARE(marksText(host.view.markMap()), QStringLiteral("a:0-4,8-9;b:"));
        // The mark past the end paints only its own sentence: the next label stays grey.
        QCOMPARE(colourRuns(host.document(), 4, 19), QStringLiteral("#ff5924x5 #111111x3 #ff5924x2 #555555x5 #111111x1"));
    }

    void fontsFollowTheParagraphLanguages_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("family");
        // The font goes by paragraph, not by sentence: "09" is English, but shares its paragraph
        // with the Greek "10" and so gets Arial, while the English of "01" gets the Latin font.
        QTest::newRow("label") << 1 << UiTestEnvironment::fontFamily();
        QTest::newRow("en") << 5 << QStringLiteral("MiSans Latin Normal");
        QTest::newRow("ja") << 46 << QStringLiteral("MiSans Normal");
        QTest::newRow("translation into fr") << 57 << UiTestEnvironment::fontFamily();
        QTest::newRow("th") << 68 << QStringLiteral("MiSans Thai Normal");
        QTest::newRow("ar") << 78 << QStringLiteral("MiSans Arabic Normal");
        QTest::newRow("en with el: emoji") << 91 << QStringLiteral("Arial");
        QTest::newRow("en with el: Greek") << 94 << QStringLiteral("Arial");
    }
    void fontsFollowTheParagraphLanguages()
    {
        QFETCH(int, position);
        QFETCH(QString, family);
        TextHost host;
        QCOMPARE(formatAt(host.document(), position).font().family(), family);
        // Positions 56 to 65 are the translation block, which has the smaller size; the other rows
        // lie in labels or sentence text.
        QCOMPARE(formatAt(host.document(), position).font().pixelSize(), position >= 56 && position <= 65 ? 13 : 15);
    }

    void theSharedFormatsKeepTheLastParagraphsFonts()
    {
        // The load writes a paragraph's family into these three formats and does not put it back,
        // so afterwards they hold that of the last paragraph, English with Greek. Code that paints
        // an earlier sentence must not take the family from them. The formats for labels, hits and
        // translations keep the default.
        TextHost host;
        for (const QTextCharFormat &format : {host.view.normalFormat(), host.view.markFormat(), host.view.playFormat()})
            QCOMPARE(format.font().family(), QStringLiteral("Arial"));
        QCOMPARE(host.view.roleFormat().font().family(), UiTestEnvironment::fontFamily());
        QCOMPARE(host.view.searchFormat().font().family(), UiTestEnvironment::fontFamily());
        QCOMPARE(host.view.transFormat().font().family(), UiTestEnvironment::fontFamily());
    }

    void fontSizesGoToTheirFormats()
    {
        // A bare view without text, so these are the formats and settings the constructor and the
        // two setters give, before a load has touched them.
        ParagraphTextControl view;
        view.setNormalFontSize(18);
        view.setTransFontSize(11);
        // The translation size is set last, so this also shows that it leaves the other five
        // formats at 18.
        for (const QTextCharFormat &format : {view.normalFormat(), view.playFormat(), view.markFormat(), view.roleFormat(), view.searchFormat()})
            QCOMPARE(format.font().pixelSize(), 18);
        QCOMPARE(view.transFormat().font().pixelSize(), 11);
        QCOMPARE(view.normalFormat().font().family(), UiTestEnvironment::fontFamily());
        QCOMPARE(view.playFormat().foreground().color(), kPlay);
        QCOMPARE(view.searchFormat().background().color(), kPlay);
        QCOMPARE(view.searchFormat().foreground().color(), QColor(0xF4, 0xF4, 0xF4));
        QCOMPARE(view.contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(view.viewport()->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(view.isReadOnly());
        QCOMPARE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(view.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        QCOMPARE(view.frameShape(), QFrame::NoFrame);
        QVERIFY(!view.verticalScrollBar()->styleSheet().isEmpty());
    }

    void clicksAskForSeekOrRename_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("playId");
        QTest::addColumn<int>("pid");
        // An empty id and a pid of -1 stand for a signal that must not be sent. The label "Ann:"
        // is 0-3, and a rename needs a cursor inside it: 2 asks for one, 0 and 3 do not.
        QTest::newRow("label's first position") << 0 << "" << -1;
        QTest::newRow("inside the label") << 2 << "" << 1;
        QTest::newRow("before the label's last character") << 3 << "" << -1;
        QTest::newRow("just after the label") << 4 << "01" << -1;
        QTest::newRow("inside a sentence") << 9 << "01" << -1;
        // 17 ends "01" and starts "02"; the later sentence gets the click.
        QTest::newRow("between two sentences") << 17 << "02" << -1;
        QTest::newRow("repeated speaker") << 35 << "03" << -1;
        QTest::newRow("label carried by a later sentence") << 42 << "" << 3;
        // Translated text belongs to no sentence range, so a click there asks for neither.
        QTest::newRow("translation") << 60 << "" << -1;
        // "06" and "07" both start at 67. The one that has text is chosen.
        QTest::newRow("empty sentence's start") << 67 << "07" << -1;
        // The emoji fills 90 and 91, so 92 is the blank behind it, still the last position of
        // "09". Counting it as one unit would put this one off.
        QTest::newRow("after the emoji") << 92 << "09" << -1;
        QTest::newRow("Greek") << 95 << "10" << -1;
        QTest::newRow("last label inside") << 85 << "" << 6;
    }
    void clicksAskForSeekOrRename()
    {
        QFETCH(int, position);
        QFETCH(QString, playId);
        QFETCH(int, pid);
        TextHost host;
        QVERIFY(host.exposed);
        QSignalSpy plays(&host.view, &ParagraphTextControl::sg_playId);
        QSignalSpy renames(&host.view, &ParagraphTextControl::sg_editSpeakName);
        host.click(position);
        // Checked first, so that a click that landed elsewhere is not mistaken for a wrong answer
        // to the right position.
        QCOMPARE(host.view.textCursor().position(), position);
        QCOMPARE(plays.count(), playId.isEmpty() ? 0 : 1);
        if (!playId.isEmpty())
            QCOMPARE(plays.first().first().toString(), playId);
        QCOMPARE(renames.count(), pid < 0 ? 0 : 1);
        if (pid >= 0)
            QCOMPARE(renames.first().first().value<short>(), static_cast<short>(pid));
    }

    void theEmptySentenceIsNeverChosen()
    {
        TextHost host;
        QSignalSpy plays(&host.view, &ParagraphTextControl::sg_playId);
        // The text has 97 units, 0 to 96, so 97 is the last place a cursor can take, behind the
        // final character.
        for (int position = 0; position <= 97; ++position) {
            QTextCursor cursor(host.document());
            cursor.setPosition(position);
            host.view.setTextCursor(cursor);
            // Called directly, so that the choice of a sentence is tested without a mouse. Setting
            // the cursor may send a signal too; the check below looks at which ids appear and not
            // how often.
            host.view.onCursorMove();
        }
        QStringList ids;
        for (const QList<QVariant> &call : qAsConst(plays))
            ids << call.first().toString();
        QVERIFY(!ids.contains(QStringLiteral("06")));
        QVERIFY(ids.contains(QStringLiteral("07")));
    }

    void thePlayingHighlightMoves()
    {
        TextHost host;
        // The 23 positions 17 to 39 form one run: the playing colour covers the marks in both
        // sentences and the separator at 29 between them.
        host.view.onUpdate({QStringLiteral("02"), QStringLiteral("03")});
        QCOMPARE(colourRuns(host.document(), 17, 39), QStringLiteral("#1b7aecx23"));
        // The HTML carries the formats of the whole document, so comparing it finds a change
        // outside the ranges looked at above as well.
        const QString before = host.document()->toHtml();

        // No ids, the same ids or unknown-only ids change no format.
        host.view.onUpdate({});
        host.view.onUpdate({QStringLiteral("02"), QStringLiteral("03")});
        QCOMPARE(host.document()->toHtml(), before);
        QCOMPARE(host.view.playIds(), QStringList({QStringLiteral("02"), QStringLiteral("03")}));

        // Moving on: the old sentences return to their text and marks.
        host.view.onUpdate({QStringLiteral("04"), QStringLiteral("missing")});
        QCOMPARE(colourRuns(host.document(), 17, 28), QStringLiteral("#ff5924x12"));
        QCOMPARE(colourRuns(host.document(), 30, 39), QStringLiteral("#111111x2 #ff5924x4 #111111x4"));
        QCOMPARE(colourRuns(host.document(), 45, 49), QStringLiteral("#1b7aecx5"));

        // Stopping repaints "04" as text and forgets the ids.
        host.view.onStop();
        QCOMPARE(colourRuns(host.document(), 45, 49), QStringLiteral("#111111x5"));
        QVERIFY(host.view.playIds().isEmpty());
    }

    void playbackIsFollowedOnlyWhenTheUserLeftTheView_data()
    {
        QTest::addColumn<QString>("touch");
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<bool>("follows");
        // The view stays put for less than 3 seconds after a click or a wheel turn. A held button
        // or a selection keeps it still for as long as it lasts, which the 10 seconds are there to
        // show.
        QTest::newRow("never touched") << "none" << 0 << true;
        QTest::newRow("2 s after a click") << "click" << 2 << false;
        QTest::newRow("3 s after a click") << "click" << 3 << true;
        QTest::newRow("2 s after a wheel turn") << "wheel" << 2 << false;
        QTest::newRow("4 s after a wheel turn") << "wheel" << 4 << true;
        QTest::newRow("button held") << "hold" << 10 << false;
        QTest::newRow("text selected") << "select" << 10 << false;
    }
    void playbackIsFollowedOnlyWhenTheUserLeftTheView()
    {
        QFETCH(QString, touch);
        QFETCH(int, secondsLater);
        QFETCH(bool, follows);
        // Sixty paragraphs in a view 200 high put "s030" below the visible part, so following it
        // has to move the scroll bar.
        TextHost host(longTranscript(60), QSize(400, 200));
        QVERIFY(host.exposed);
        if (touch == QLatin1String("click")) {
            host.click(10);
        } else if (touch == QLatin1String("wheel")) {
            // The turn itself scrolls, so the bar is put back to 0; a value above 0 afterwards can
            // then come from following alone.
            turnWheel(host.view, -120);
            host.view.verticalScrollBar()->setValue(0);
        } else if (touch == QLatin1String("hold")) {
            QTest::mousePress(host.view.viewport(), Qt::LeftButton, {}, host.pointOf(10));
        } else if (touch == QLatin1String("select")) {
            host.select(3, 8);
        }
        // Read after the touch, since a click moves the cursor too.
        const int cursorBefore = host.view.textCursor().position();
        // The clock moves after the touch, so the touch was noted at the earlier time and the
        // difference is exactly secondsLater.
        host.clock += secondsLater;
        const QPair<int, int> target = host.view.rangeMap().value(QStringLiteral("s030"));
        host.view.onUpdate({QStringLiteral("s030")});
        // The highlight moves in every case; only the view's cursor and scrolling follow.
        QCOMPARE(textColourAt(host.document(), target.first), kPlay);
        // Following puts the cursor just behind the sentence: its end is included in the range,
        // hence the + 1.
        QCOMPARE(host.view.textCursor().position() == target.second + 1, follows);
        QCOMPARE(host.view.verticalScrollBar()->value() > 0, follows);
        if (!follows)
            QCOMPARE(host.view.textCursor().position(), cursorBefore);
        // The press above is matched with a release, so that no button stays down for the rows
        // that follow.
        if (touch == QLatin1String("hold"))
            QTest::mouseRelease(host.view.viewport(), Qt::LeftButton, {}, host.pointOf(10));
    }

    void theLastBlocksScrollToTheEndAndStopScrollsBack()
    {
        TextHost host(longTranscript(60), QSize(400, 200));
        QScrollBar *bar = host.view.verticalScrollBar();
        // "s058" is the last but one of the paragraphs 0 to 59. Near the end the view goes to the
        // very bottom, not just as far as the sentence.
        host.view.onUpdate({QStringLiteral("s058")});
        QCOMPARE(bar->value(), bar->maximum());
        host.view.onStop();
        QCOMPARE(bar->value(), 0);

        // With text selected the stop repaints but leaves the view where it is.
        host.view.onUpdate({QStringLiteral("s059")});
        // The bar is set after the selection, because setting a cursor may scroll to it. 40 is
        // neither the top nor the bottom, so a jump either way would show.
        host.select(3, 8);
        bar->setValue(40);
        host.view.onStop();
        QCOMPARE(bar->value(), 40);
        QVERIFY(host.view.textCursor().hasSelection());
        QCOMPARE(textColourAt(host.document(), host.view.rangeMap().value(QStringLiteral("s059")).first), kText);
    }

    void aWheelTurnMovesTenPixels()
    {
        TextHost host(longTranscript(60), QSize(400, 200));
        QScrollBar *bar = host.view.verticalScrollBar();
        // Leaves room in both directions: the bar goes from 100 to 110, back to 100 and then to
        // 90. At either end a step would be cut short.
        bar->setValue(100);
        for (int delta : {-120, 120, 120}) {
            const int before = bar->value();
            QVERIFY(turnWheel(host.view, delta));
            QCOMPARE(bar->value(), before + (delta < 0 ? 10 : -10));
        }
    }

    void aSelectionBecomesMarks_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("emitted");
        // The selection is noted in document positions, the emitted marks count from the sentence:
        // 5-9 less the start 4 is 1-5. The signal carries the whole map, with the marks of other
        // sentences unchanged.
        QTest::newRow("part of an unmarked sentence") << 5 << 9 << "Mark" << "01:5-9" << "mark 01:1-5;02:0-11;03:2-5";
        // "03" starts at 30, so 33-34 is 3-4 in the sentence, and taking that out of 2-5 leaves
        // one character on either side.
        QTest::newRow("inside a mark") << 33 << 34 << "Cancel mark" << "03:33-34" << "cancel 02:0-11;03:2-2,5-5";
        // A sentence that loses its whole mark stays in the emitted map with an empty list.
        QTest::newRow("a whole marked sentence") << 17 << 28 << "Cancel mark" << "02:17-28" << "cancel 02:;03:2-5";
        // 36-37 is 6-7 in the sentence and joins directly onto 2-5, so the two become one mark,
        // 2-7.
        QTest::newRow("touching a mark") << 36 << 37 << "Mark" << "03:36-37" << "mark 02:0-11;03:2-7";
        QTest::newRow("a whole unmarked sentence") << 45 << 49 << "Mark" << "04:45-49" << "mark 02:0-11;03:2-5;04:0-4";
        // The selection is split at the sentence boundary between 49 and 50, and each part counts
        // from its own sentence's start.
        QTest::newRow("across two sentences") << 48 << 51 << "Mark" << "04:48-49 05:50-51"
                                              << "mark 02:0-11;03:2-5;04:3-4;05:0-1";
        // Positions 42 to 44 belong to the label and are dropped; the mark starts with the
        // sentence at 45.
        QTest::newRow("from a label into text") << 42 << 46 << "Mark" << "04:45-46" << "mark 02:0-11;03:2-5;04:0-1";
    }
    void aSelectionBecomesMarks()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, entry);
        QFETCH(QString, selected);
        QFETCH(QString, emitted);
        TextHost host;
        // Both signals write into one list, so the comparison also shows that the other one was
        // not sent.
        QStringList signals_;
        connect(&host.view, &ParagraphTextControl::sg_mark, this, [&](const MarkMap &map) { signals_ << "mark " + marksText(map); });
        connect(&host.view, &ParagraphTextControl::sg_cancelMark, this, [&](const MarkMap &map) { signals_ << "cancel " + marksText(map); });
        QString shown;
        const bool opened = host.selectAndRelease(first, last, [&](MarkMenu *menu) {
            shown = entryText(menu, "menu-left");
            QVERIFY(menu->testAttribute(Qt::WA_TranslucentBackground));
            QCOMPARE(menu->styleSheet(), QStringLiteral("QMenu#mark{background: rgba(0, 0, 0, 0);}"));
            // The menu is read again after the press, so choosing an entry has to hide it and
            // leave its deletion for later.
            pressEntry(menu, "menu-left");
            // Choosing an entry is done with the menu.
            QVERIFY(!menu->isVisible());
        });
        QVERIFY(opened);
        QCOMPARE(shown, entry);
        QStringList parts;
        for (auto it = host.view.selectMap().cbegin(); it != host.view.selectMap().cend(); ++it)
            parts << it.key() + QLatin1Char(':') + it->toString();
        QCOMPARE(parts.join(QLatin1Char(' ')), selected);
        QCOMPARE(signals_, QStringList{emitted});
        // Painted at once; the stored marks wait for the answer.
        const QColor painted = entry == QLatin1String("Mark") ? kMark : kText;
        for (auto it = host.view.selectMap().cbegin(); it != host.view.selectMap().cend(); ++it)
            for (qint64 p = it->start(); p <= it->end(); ++p)
                QCOMPARE(textColourAt(host.document(), static_cast<int>(p)), painted);
        // The emitted map is not taken over yet. Until the store has answered, markMap() holds
        // what was loaded.
        QCOMPARE(storedMarks(host.view.markMap()), QStringLiteral("02:0-11;03:2-5"));
        QVERIFY(!host.view.textCursor().hasSelection());
    }

    void aSelectionOutsideSentenceTextOffersCopyAlone_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("copied");
        // 41 to 43 lies within "Bob:" and the other row in the translation; neither touches a
        // sentence range.
        QTest::newRow("label") << 41 << 43 << "Bob";
        QTest::newRow("translation") << 56 << 59 << "Oui.";
    }
    void aSelectionOutsideSentenceTextOffersCopyAlone()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, copied);
        TextHost host;
        QSignalSpy marks(&host.view, &ParagraphTextControl::sg_mark);
        // Starts with a text of its own, so that an empty value below shows the entry was looked
        // for and not offered.
        QString markEntry = QStringLiteral("unset");
        QString copyEntry;
        // The clipboard is shared by the whole application, and text left by another test could
        // otherwise pass as copied.
        QApplication::clipboard()->clear();
        QVERIFY(host.selectAndRelease(first, last, [&](MarkMenu *menu) {
            markEntry = entryText(menu, "menu-left");
            copyEntry = entryText(menu, "menu-right");
            pressEntry(menu, "menu-right");
        }));
        QCOMPARE(markEntry, QString());
        QCOMPARE(copyEntry, QStringLiteral("Copy"));
        QCOMPARE(QApplication::clipboard()->text(), copied);
        QVERIFY(host.view.selectMap().isEmpty());
        QCOMPARE(marks.count(), 0);
        // The menu going away clears the selection.
        QVERIFY(!host.view.textCursor().hasSelection());
    }

    void copyTakesTheSelectionsPlainText()
    {
        TextHost host;
        QApplication::clipboard()->clear();
        // Covers "ou?" at 26-28, the separator at 29 and "Stil" at 30-33. Qt's selectedText gives
        // U+2029 between blocks, while the clipboard has to hold a plain line break.
        QVERIFY(host.selectAndRelease(26, 33, [&](MarkMenu *menu) { pressEntry(menu, "menu-right"); }));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ou?\nStil"));
        QVERIFY(!host.view.textCursor().hasSelection());
    }

    void inRecycleModeASelectionIsAClick()
    {
        TextHost host;
        host.view.setRecycleMode(true);
        QSignalSpy plays(&host.view, &ParagraphTextControl::sg_playId);
        // No menu appears, so the helper returns false. The release is handled like a click at 9
        // and asks for "01" to be played.
        QVERIFY(!host.selectAndRelease(5, 9, [](MarkMenu *) {}));
        QCOMPARE(plays.count(), 1);
        QCOMPARE(plays.first().first().toString(), QStringLiteral("01"));
        QVERIFY(host.view.findChildren<MarkMenu *>().isEmpty());
    }

    void theStoresAnswerKeepsOrReturnsTheColours_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("moveBetween");
        QTest::newRow("stored") << true << false;
        QTest::newRow("refused") << false << false;
        QTest::newRow("refused after a highlight move") << false << true;
    }
    void theStoresAnswerKeepsOrReturnsTheColours()
    {
        QFETCH(bool, success);
        QFETCH(bool, moveBetween);
        TextHost host;
        // "ill" is found in "Still" at 32 to 34, on top of the stored mark at 32-35, and "01" is
        // playing. The marking below thus covers a playing sentence, a marked one and a hit.
        host.view.refreshSearch(QStringLiteral("ill"));
        host.view.onUpdate({QStringLiteral("01")});
        MarkMap emitted;
        connect(&host.view, &ParagraphTextControl::sg_mark, this, [&](const MarkMap &map) { emitted = map; });
        // Marks part of the playing sentence and of the one with a search hit.
        QVERIFY(host.selectAndRelease(12, 33, [&](MarkMenu *menu) { pressEntry(menu, "menu-left"); }));
        // 12-16 is 8-12 in "01". "02" is covered whole and was marked already. 30-33 is 0-3 in
        // "03" and merges with 2-5 to 0-5.
        QCOMPARE(marksText(emitted), QStringLiteral("01:8-12;02:0-11;03:0-5"));
        // The new mark is painted over the playing colour.
        QCOMPARE(colourRuns(host.document(), 12, 16), QStringLiteral("#ff5924x5"));
        if (moveBetween)
            host.view.onUpdate({QStringLiteral("02")});

        host.view.onUpdateMarkComplete(QStringLiteral("01"), true, success, emitted);
        if (success) {
            QCOMPARE(marksText(host.view.markMap()), marksText(emitted));
            // The new mark also lies over the hit, which started at 32.
            QCOMPARE(colourRuns(host.document(), 30, 33), QStringLiteral("#ff5924x4"));
            return;
        }
        QCOMPARE(storedMarks(host.view.markMap()), QStringLiteral("02:0-11;03:2-5"));
        // A refusal repaints from what holds now and not from what was there when the mark was
        // made: "01" goes back to the playing colour if it still plays, else to plain text.
        const QString first = moveBetween ? QStringLiteral("#111111x13") : QStringLiteral("#1b7aecx13");
        QCOMPARE(colourRuns(host.document(), 4, 16), first);
        // "02" was marked in full before, so it returns to the mark colour, unless it has started
        // to play in the meantime.
        QCOMPARE(colourRuns(host.document(), 17, 28), moveBetween ? QStringLiteral("#1b7aecx12") : QStringLiteral("#ff5924x12"));
        // "03": text, then the hit "ill" over the mark, then the rest of the mark.
        QCOMPARE(colourRuns(host.document(), 30, 39), QStringLiteral("#111111x2 #f4f4f4x3 #ff5924x1 #111111x4"));
        QCOMPARE(backgroundAt(host.document(), 32), kPlay);
    }

    // While one change is being stored, the next is offered and built on it, and handed
    // out only after its answer.
    void aChangeChosenWhileOneIsStoredWaitsForItsAnswer_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("second");
        // The first mark is 1-5 in "01", and the second selection, 6-8, is 2-4 in it. Once the
        // first is stored, 1-1 and 5-5 are left. If it is refused there is nothing left to take
        // away from, and "01" is handed out with an empty list.
        QTest::newRow("stored") << true << "cancel 01:1-1,5-5;02:0-11;03:2-5";
        QTest::newRow("refused") << false << "cancel 01:;02:0-11;03:2-5";
    }
    void aChangeChosenWhileOneIsStoredWaitsForItsAnswer()
    {
        QFETCH(bool, success);
        QFETCH(QString, second);
        TextHost host;
        QStringList signals_;
        // Kept from the signal, because the store's answer further down has to hand the same map
        // back.
        MarkMap first;
        connect(&host.view, &ParagraphTextControl::sg_mark, this, [&](const MarkMap &map) {
            signals_ << "mark " + marksText(map);
            first = map;
        });
        connect(&host.view, &ParagraphTextControl::sg_cancelMark, this,
                [&](const MarkMap &map) { signals_ << "cancel " + marksText(map); });
        QVERIFY(host.selectAndRelease(5, 9, [&](MarkMenu *menu) { pressEntry(menu, "menu-left"); }));
        QString offered;
        QVERIFY(host.selectAndRelease(6, 8, [&](MarkMenu *menu) {
            offered = entryText(menu, "menu-left");
            pressEntry(menu, "menu-left");
        }));
        // "Cancel mark" shows that the menu is built on the change still on its way; in the stored
        // marks "01" has none.
        QCOMPARE(offered, QStringLiteral("Cancel mark"));
        // The second change is painted at once, but its signal is held back until the first has
        // its answer.
        QCOMPARE(signals_, QStringList{"mark 01:1-5;02:0-11;03:2-5"});
        QCOMPARE(colourRuns(host.document(), 5, 9), QStringLiteral("#ff5924x1 #111111x3 #ff5924x1"));

        host.view.onUpdateMarkComplete(QStringLiteral("01"), true, success, first);
        // The waiting change goes out within the call that answers the first, so no event loop has
        // to turn in between.
        QCOMPARE(signals_, (QStringList{"mark 01:1-5;02:0-11;03:2-5", second}));
        // A refused first leaves the second's painting over the stored marks.
        QCOMPARE(colourRuns(host.document(), 5, 9),
                 success ? QStringLiteral("#ff5924x1 #111111x3 #ff5924x1") : QStringLiteral("#111111x5"));
        // Holds the first change at the most. The second has been sent but not answered, so it is
        // not in the stored marks.
        QCOMPARE(storedMarks(host.view.markMap()), success ? QStringLiteral("01:1-5;02:0-11;03:2-5")
                                                           : QStringLiteral("02:0-11;03:2-5"));
    }

    void searchPaintsHitsAndMovesTheView()
    {
        TextHost host;
        host.view.refreshSearch(QStringLiteral("ANN:"));
        // A hit maps its start to the position behind its end, unlike the sentence ranges, whose
        // ends are included: {83, 87} covers 83 to 86. Upper and lower case are treated alike.
        QCOMPARE(host.view.searchMap(), (QMap<int, int>{{0, 4}, {83, 87}}));
        QCOMPARE(backgroundAt(host.document(), 0), kPlay);
        QCOMPARE(backgroundAt(host.document(), 86), kPlay);
        QCOMPARE(backgroundAt(host.document(), 87), kPage);
        // The last hit's block is the last one: the cursor stays at the hit's end.
        QCOMPARE(host.view.textCursor().position(), 87);

        host.view.refreshSearch(QStringLiteral("you"));
        // "you" is 25 to 27, so the hit ends at 28. Its block ends at 29, and the next one starts
        // at 30.
        QCOMPARE(host.view.searchMap(), (QMap<int, int>{{25, 28}}));
        QCOMPARE(backgroundAt(host.document(), 0), kPage);
        QCOMPARE(textColourAt(host.document(), 0), kText); // old hits go back to plain text
        QCOMPARE(host.view.textCursor().position(), 30);   // start of the next block

        // The same key again does nothing: the cursor stays where the user put it.
        QTextCursor elsewhere(host.document());
        elsewhere.setPosition(50);
        host.view.setTextCursor(elsewhere);
        host.view.refreshSearch(QStringLiteral("you"));
        QCOMPARE(host.view.textCursor().position(), 50);

        // Hits stay visible over the playing colour.
        host.view.onUpdate({QStringLiteral("02")});
        // Position 26 is in the hit as well as in the playing "02". The repainting for playback
        // has to put the hits back on top.
        QCOMPARE(backgroundAt(host.document(), 26), kPlay);
        QCOMPARE(textColourAt(host.document(), 26), QColor(0xF4, 0xF4, 0xF4));

        host.view.refreshSearch(QString());
        QVERIFY(host.view.searchMap().isEmpty());
        QCOMPARE(backgroundAt(host.document(), 26), kPage);

        host.view.refreshSearch(QStringLiteral("nowhere"));
        QVERIFY(host.view.searchMap().isEmpty());
    }

    void searchHitsDoNotOverlap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("hits");
        // The search goes on behind a hit: 0-2, then 2-4. In "aaa" a single "a" is left after the
        // first hit, and nothing more is found.
        QTest::newRow("aa in aaaa") << "aaaa" << "aa" << "0-2 2-4";
        QTest::newRow("aa in aaa") << "aaa" << "aa" << "0-2";
        QTest::newRow("other case") << "Zebra zEBRA" << "ZEBRA" << "0-5 6-11";
        // "axb" would match as well if the dot were read as a pattern.
        QTest::newRow("pattern characters are plain") << "a.b axb" << "a.b" << "0-3";
    }
    void searchHitsDoNotOverlap()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, hits);
        // Without a label the text starts at 0, so hits are plain offsets into it.
        TextHost host({{sentence(1, "x", QString(), text)}});
        host.view.refreshSearch(key);
        QStringList found;
        for (auto it = host.view.searchMap().cbegin(); it != host.view.searchMap().cend(); ++it)
            found << QStringLiteral("%1-%2").arg(it.key()).arg(it.value());
        QCOMPARE(found.join(QLatin1Char(' ')), hits);
    }

    void loadPaintsTheKeywordAndStartsAfresh()
    {
        TextHost host;
        // Leaves a highlight on "01", so the load has something to forget; position 5 lies in that
        // sentence.
        host.view.onUpdate({QStringLiteral("01")});
        host.view.load(transcript(), QStringLiteral("fine"));
        QCOMPARE(host.view.searchMap(), (QMap<int, int>{{50, 54}}));
        QVERIFY(host.view.playIds().isEmpty());
        QCOMPARE(textColourAt(host.document(), 5), kText);
    }

    void theTranscriptIsDrawn()
    {
        TextHost host;
        QVERIFY(host.exposed);
        host.view.refreshSearch(QStringLiteral("there"));
        host.view.onUpdate({QStringLiteral("05")});
        // The search and the playback may both have moved the view. Cursor and bar go back to the
        // top, because cellDistance can read only cells that are in the picture.
        QTextCursor top(host.document());
        host.view.setTextCursor(top);
        host.view.verticalScrollBar()->setValue(0);
        const QImage image = WidgetGrab::grab(&host.view, QStringLiteral("transcript"));
        QVERIFY(WidgetGrab::hasContent(image));
        QVERIFY(WidgetGrab::near(image, QPoint(host.view.width() - 3, host.view.height() - 3), kPage));
        QCOMPARE(cellDistance(host, image, 33, kMark) < 40, true); // marked "i" of "Still"
        // A hit fills the background of its cell, so the exact colour is there. The text colours
        // are compared with a tolerance, because glyph edges blend into the page.
        QCOMPARE(cellDistance(host, image, 11, kPlay), 0);         // hit "h" of "there": blue cell
        QCOMPARE(cellDistance(host, image, 50, kPlay) < 40, true); // playing "F" of "Fine."
        QCOMPARE(cellDistance(host, image, 1, kGrey) < 40, true);  // label
        QCOMPARE(cellDistance(host, image, 6, kMark) > 80, true);  // unmarked text
    }

    // A long transcript is written and painted in steps, and ends exactly as one written at
    // once, whatever is asked of it while the steps run.
    void aLongTranscriptEndsAsIfWrittenAtOnce_data()
    {
        QTest::addColumn<QStringList>("steps");
        // A step is a word naming the call, followed by its arguments. "load" without a second
        // word loads with no keyword, and "search " and "search" both clear the search, since a
        // missing argument reads as an empty string.
        QTest::newRow("marks and the list's keyword at load") << QStringList{"load needle"};
        QTest::newRow("searches while writing")
            << QStringList{"load", "search needle", "search sentence", "search NEEDLE", "search "};
        QTest::newRow("playback while writing")
            << QStringList{"load needle", "play s590", "play s003", "play s400 s401", "stop", "play s599"};
        QTest::newRow("a refused mark store") << QStringList{"load needle", "play s300", "refused"};
        QTest::newRow("marking in view while writing") << QStringList{"load needle", "play s002", "mark 60 140", "search"};
    }
    void aLongTranscriptEndsAsIfWrittenAtOnce()
    {
        QFETCH(QStringList, steps);
        const Paragraphs paragraphs = steppedTranscript(600);
        // The constructor loads at once, so both views start with no paragraphs; the limits for
        // writing in steps have to be set before the long transcript comes.
        TextHost atOnce(Paragraphs{}, QSize(700, 400));
        TextHost stepped(Paragraphs{}, QSize(700, 400));
        // One limit is out of reach, so that view writes in a single go and serves as the
        // reference; the other is passed early by 600 paragraphs.
        atOnce.view.setStepsFrom(std::numeric_limits<int>::max());
        stepped.view.setStepsFrom(2000);
        // The reference has to come first: its finished text is what the other view's length is
        // compared with right after the load. The steps do not wait for the writing to finish, so
        // they meet a half-written document.
        for (TextHost *host : {&atOnce, &stepped}) {
            for (const QString &step : steps) {
                const QStringList words = step.split(QLatin1Char(' '));
                const QString what = words.first();
                if (what == QLatin1String("load")) {
                    host->view.load(paragraphs, words.value(1));
                    if (host == &stepped) {
                        // Shows that the load did leave work behind. If it had been written at
                        // once, the comparison below would prove nothing.
                        QVERIFY(stepped.view.isSettling());
                        QVERIFY(stepped.document()->characterCount() < atOnce.document()->characterCount());
                    }
                } else if (what == QLatin1String("search")) {
                    host->view.refreshSearch(words.value(1));
                } else if (what == QLatin1String("play")) {
                    host->view.onUpdate(words.mid(1));
                } else if (what == QLatin1String("stop")) {
                    host->view.onStop();
                } else if (what == QLatin1String("refused")) {
                    // A refusal with no change under way: it must not disturb the marks while the
                    // text is still being written.
                    host->view.onUpdateMarkComplete(QString(), true, false, {});
                } else if (what == QLatin1String("mark")) {
                    QVERIFY(host->selectAndRelease(words.at(1).toInt(), words.at(2).toInt(),
                                                   [](MarkMenu *menu) { pressEntry(menu, "menu-left"); }));
                }
            }
        }
        // The steps run from the event loop, which this macro keeps turning while it waits, for up
        // to 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!stepped.view.isSettling(), 30000);
        QTextDocument *expected = atOnce.document();
        QTextDocument *actual = stepped.document();
        QCOMPARE(actual->toPlainText(), expected->toPlainText());
        QCOMPARE(stepped.view.searchMap(), atOnce.view.searchMap());
        QCOMPARE(rangesText(stepped.view.rangeMap()), rangesText(atOnce.view.rangeMap()));
        QCOMPARE(storedMarks(stepped.view.markMap()), storedMarks(atOnce.view.markMap()));
        QCOMPARE(stepped.view.textCursor().position(), atOnce.view.textCursor().position());
        QCOMPARE(actual->blockCount(), expected->blockCount());
        // Both block lists are walked together. The block counts were compared before, so b is
        // valid as long as a is.
        for (QTextBlock a = expected->begin(), b = actual->begin(); a.isValid(); a = a.next(), b = b.next()) {
            QCOMPARE(b.blockFormat().topMargin(), a.blockFormat().topMargin());
            QCOMPARE(b.blockFormat().bottomMargin(), a.blockFormat().bottomMargin());
        }
        // characterCount includes the separator that ends a document, which is no character of the
        // text, hence the - 1.
        for (int p = 0; p < expected->characterCount() - 1; ++p) {
            const QTextCharFormat want = formatAt(expected, p);
            const QTextCharFormat got = formatAt(actual, p);
            // Compares what can be seen, colours, family and size, and not the whole formats, so
            // properties that make no visible difference are let through. The failure message
            // names the position and both looks.
            if (got.foreground() != want.foreground() || got.background() != want.background()
                || got.font().family() != want.font().family() || got.font().pixelSize() != want.font().pixelSize())
                QFAIL(qPrintable(QStringLiteral("position %1 ('%2'): %3 on %4 in %5, not %6 on %7 in %8")
                                     .arg(p)
                                     .arg(expected->characterAt(p))
                                     .arg(got.foreground().color().name(), got.background().color().name(),
                                          got.font().family(), want.foreground().color().name(),
                                          want.background().color().name(), want.font().family())));
        }
    }

    // A search of a long transcript paints the hits in view at once and the others in the
    // steps; so does clearing it.
    void aSearchOfALongTranscriptReachesTheViewFirst()
    {
        TextHost host(Paragraphs{}, QSize(700, 400));
        host.view.setStepsFrom(2000);
        host.view.load(steppedTranscript(600), QString());
        // The load has to be finished first, so that the settling seen after the search is that of
        // the search.
        QTRY_VERIFY_WITH_TIMEOUT(!host.view.isSettling(), 30000);
        host.view.verticalScrollBar()->setValue(0);
        host.view.refreshSearch(QStringLiteral("needle"));
        // A copy, not a reference: clearing the search empties the view's map, while these
        // positions are still needed for the last checks.
        const QMap<int, int> hits = host.view.searchMap();
        QCOMPARE(hits.size(), 200);
        const int first = hits.firstKey();
        const int last = hits.lastKey();
        QCOMPARE(backgroundAt(host.document(), first), kPlay);
        // The view stands at the top when the search starts, so the last hit is far out of sight
        // and must still be waiting for the steps.
        QVERIFY(backgroundAt(host.document(), last) != kPlay);
        QVERIFY(host.view.isSettling());
        QTRY_VERIFY_WITH_TIMEOUT(!host.view.isSettling(), 30000);
        for (auto it = hits.cbegin(); it != hits.cend(); ++it)
            QCOMPARE(backgroundAt(host.document(), it.key()), kPlay);

        // The search moved the view to its last hit: clearing reaches that part first.
        host.view.refreshSearch(QString());
        // The other way round now: the last hit is in view and loses its colour at once, while the
        // first still has it until the steps get there.
        QCOMPARE(backgroundAt(host.document(), last), kPage);
        QVERIFY(backgroundAt(host.document(), first) != kPage);
        QTRY_VERIFY_WITH_TIMEOUT(!host.view.isSettling(), 30000);
        for (auto it = hits.cbegin(); it != hits.cend(); ++it)
            QCOMPARE(backgroundAt(host.document(), it.key()), kPage);
    }
};

// As the class with Q_OBJECT is declared in this source file, the moc output has to be included
// after it.
NERBO_UI_TEST_MAIN(TestParagraphTextControl)
#include "tst_paragraphtextcontrol.moc"
