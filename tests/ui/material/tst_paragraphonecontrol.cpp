// The single-paragraph editor of the detail screen: the label stays, every edit lands in
// the sentences it belongs to, in the paragraph's own order whatever the ids.

#include "TranscriptFixture.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/material/ParagraphOneControl.h"

#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>

using namespace TranscriptFixture;

namespace {

// The checks below also spell these two colours out as #111111 and #555555 in their colour runs,
// so a change of colour has to be made in both places.
const QColor kText(0x11, 0x11, 0x11);
const QColor kGrey(0x55, 0x55, 0x55);

// "Ann:" then "abc", "def", "gh" under ids that sort apart from the text: 9, 10, 11.
QList<SentenceDisplayEntity> paragraph()
{
    // The text becomes "Ann:abcdefgh": label 0-3, "abc" 4-6, "def" 7-9, "gh" 10-11, and 12 is the
    // position behind the last character. As strings the ids sort "10", "11", "9", so code that
    // walks a map by id instead of the ranges puts "abc" last and is caught.
    return {sentence(7, "9", "Ann:", "abc"), sentence(7, "10", "Ann:", "def"), sentence(7, "11", "", "gh")};
}

// Holds one shown editor, drives it through its cursor and real key events, and reads its state
// back as short strings, so that a failed comparison prints both sides in full.
struct EditorHost
{
    // The paragraph number goes to the editor separately from the sentences. A test with its own
    // sentences has to pass a matching pid, as the one with "Bob:" does with 3.
    explicit EditorHost(const QList<SentenceDisplayEntity> &sentences = paragraph(), bool hasrole = true, short pid = 7)
        : editor(pid)
    {
        editor.resize(500, 60);
        editor.load(sentences, QString(), hasrole);
        editor.show();
        // The result is kept because a QVERIFY here would leave the constructor and let the test
        // run on. Tests that depend on a window on screen check it themselves.
        exposed = QTest::qWaitForWindowExposed(&editor);
    }

    // Selects from anchor to position, in either direction; equal values give a plain cursor. The
    // cursor ends at position: place(5, 9) selects characters 5 to 8 and leaves the cursor at 9.
    void place(int anchor, int position)
    {
        QTextCursor cursor(editor.document());
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
    }

    // Keys: plain characters are typed; <BS>, <DEL> and <ALL> (select all) are keys.
    void type(const QString &keys)
    {
        // The keys are eaten from the front: a tag takes 4 or 5 characters off and anything else
        // takes one, so the loop ends. A tag not listed here would be typed letter by letter.
        QString rest = keys;
        while (!rest.isEmpty()) {
            if (rest.startsWith(QLatin1String("<BS>"))) {
                QTest::keyClick(&editor, Qt::Key_Backspace);
                rest.remove(0, 4);
            } else if (rest.startsWith(QLatin1String("<DEL>"))) {
                QTest::keyClick(&editor, Qt::Key_Delete);
                rest.remove(0, 5);
            } else if (rest.startsWith(QLatin1String("<ALL>"))) {
                QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
                rest.remove(0, 5);
            } else {
                // keyClick takes a char, so this reaches Latin-1 characters; toLatin1 gives 0 for
                // others.
                QTest::keyClick(&editor, rest.at(0).toLatin1());
                rest.remove(0, 1);
            }
        }
    }

    // The point is in viewport coordinates, as cursorRect gives them, so mouse events have to be
    // sent to editor.viewport() and not to the editor.
    QPoint pointOf(int position)
    {
        QTextCursor cursor(editor.document());
        cursor.setPosition(position);
        return editor.cursorRect(cursor).center();
    }

    // "id=text" in paragraph order.
    QString sentences() const
    {
        // The order comes from ranges() and the text from getSentences(), because the map sorts by
        // id and would list 10, 11, 9. An id with a range but no text prints as "id=", just like
        // an empty sentence; broken() tells the two apart.
        QStringList parts;
        const QMap<QString, QString> texts = editor.getSentences();
        for (const auto &entry : editor.ranges())
            parts << entry.first + QLatin1Char('=') + texts.value(entry.first);
        return parts.join(QLatin1Char(' '));
    }

    QString ranges() const
    {
        // Ends are inclusive, so "abc" behind the label is 9:4-6, and an empty sentence has its
        // end one below its start, as in 5:4-3.
        QStringList parts;
        for (const auto &entry : editor.ranges())
            parts << entry.first + QLatin1Char(':') + entry.second.toString();
        return parts.join(QLatin1Char(' '));
    }

    // What must hold after any edit; empty when it does.
    QString broken(const QString &label) const
    {
        // Walks the ranges in text order and returns a description of the first rule that fails,
        // so that the caller can compare it with an empty string and print it.
        const QString text = editor.toPlainText();
        if (!text.startsWith(label))
            return QStringLiteral("label lost: ") + text;
        const QMap<QString, QString> texts = editor.getSentences();
        // The start the next range must have. With "Ann:" it is 4, and after 4-6, 7-9 and 10-11 it
        // becomes 7, 10 and 12; a gap or an overlap between sentences shows as a different start.
        qint64 next = label.length();
        QString joined;
        QStringList ids;
        for (const auto &entry : editor.ranges()) {
            const ValueRange &r = entry.second;
            if (r.start() != next)
                return QStringLiteral("range %1 of %2 does not start at %3").arg(r.toString(), entry.first).arg(next);
            // An empty range such as 4-3 is taken as no text, and next then stays at 4, so the
            // following sentence starts at the same position.
            const QString own = r.end() < r.start() ? QString() : text.mid(static_cast<int>(r.start()), r.length());
            if (texts.value(entry.first) != own)
                return QStringLiteral("sentence %1 holds '%2', its range '%3'").arg(entry.first, texts.value(entry.first), own);
            next = r.end() + 1;
            joined += texts.value(entry.first);
            ids << entry.first;
        }
        // The loop compares the slices the ranges cover. Characters behind the last range belong
        // to no slice and show up here.
        if (joined != text.mid(label.length()))
            return QStringLiteral("sentences '%1' differ from text '%2'").arg(joined, text.mid(label.length()));
        // The map's keys come sorted, so the ids from the ranges are sorted too before comparing;
        // their own order is that of the text. An id with two ranges would also fail, since a map
        // holds a key once.
        QStringList keys = texts.keys();
        std::sort(ids.begin(), ids.end());
        if (keys != ids)
            return QStringLiteral("sentences %1, ranges %2").arg(keys.join(','), ids.join(','));
        // A getId of -1 stands for a paragraph whose one remaining sentence is empty, and the
        // check runs both ways. The size is tested before first(), which must not be called on an
        // empty map.
        const bool emptied = texts.size() == 1 && texts.first().isEmpty();
        if ((editor.getId() == -1) != emptied)
            return QStringLiteral("getId %1 with %2 sentences").arg(editor.getId()).arg(texts.size());
        return QString();
    }

    ParagraphOneControl editor;
    bool exposed = false;
};

} // namespace

// Slots ending in _data supply the rows of the slot with the same name. The tests build a fresh
// EditorHost per row, so no edit carries over from one to the next.
class TestParagraphOneControl : public QObject
{
    Q_OBJECT

private slots:
    void loadShowsTheLabelAndTheSentences_data()
    {
        QTest::addColumn<bool>("hasrole");
        QTest::addColumn<QString>("firstLabel");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ranges");
        // With the label shown the first sentence starts at 4, behind "Ann:"; without it the same
        // three ranges start at 0.
        QTest::newRow("label shown") << true << "Ann:" << "Ann:abcdefgh" << "9:4-6 10:7-9 11:10-11";
        QTest::newRow("same speaker as before") << false << "Ann:" << "abcdefgh" << "9:0-2 10:3-5 11:6-7";
        // The second sentence still carries "Ann:" here, so this row shows that the label is taken
        // from the first sentence alone.
        QTest::newRow("no first label") << true << "" << "abcdefgh" << "9:0-2 10:3-5 11:6-7";
    }
    void loadShowsTheLabelAndTheSentences()
    {
        QFETCH(bool, hasrole);
        QFETCH(QString, firstLabel);
        QFETCH(QString, text);
        QFETCH(QString, ranges);
        QList<SentenceDisplayEntity> sentences = paragraph();
        sentences[0].speakerLabel = firstLabel;
        EditorHost host(sentences, hasrole);
        QCOMPARE(host.editor.toPlainText(), text);
        QCOMPARE(host.ranges(), ranges);
        QCOMPARE(host.sentences(), QStringLiteral("9=abc 10=def 11=gh"));
        // A paragraph without a label reports the range -1 to -1, which prints as "-1--1".
        QCOMPARE(host.editor.roleRange().toString(), text.startsWith(QLatin1String("Ann:")) ? QStringLiteral("0-3") : QStringLiteral("-1--1"));
        QCOMPARE(host.editor.getId(), short(7));
        QVERIFY(!host.editor.isEdited());
        // Loading must leave no undo step, or undoing would take the loaded text away again.
        QVERIFY(!host.editor.document()->isUndoAvailable());
        QCOMPARE(host.editor.document()->blockCount(), 1);
        const QTextBlockFormat block = host.editor.document()->begin().blockFormat();
        QCOMPARE(block.topMargin() + block.bottomMargin() + block.leftMargin() + block.rightMargin(), 0.0);
        // The sentences have 8 characters together, so what is left is the label's length: 4 or 0.
        // With 0 the grey run is left out of the expected string, as there is no run of length
        // zero.
        const int label = text.length() - 8;
        QCOMPARE(colourRuns(host.editor.document(), 0, text.length() - 1),
                 (label ? QStringLiteral("#555555x%1 ").arg(label) : QString()) + QStringLiteral("#111111x8"));
        QVERIFY(!host.editor.acceptRichText());
        QCOMPARE(host.editor.contextMenuPolicy(), Qt::NoContextMenu);
        QVERIFY(!host.editor.verticalScrollBar()->isEnabled());
    }

    void theTextFontFollowsTheLanguages_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("family");
        // The family is read in the first sentence, so the row with "el" in second place shows
        // that one sentence's language decides the font of the other as well.
        QTest::newRow("th") << "th" << "th" << "MiSans Thai Normal";
        QTest::newRow("ar") << "ar" << "en" << "MiSans Arabic Normal";
        QTest::newRow("ja") << "ja" << "ja" << "MiSans Normal";
        QTest::newRow("en with el") << "en" << "el" << "Arial";
        QTest::newRow("other") << "fr" << "en" << UiTestEnvironment::fontFamily();
    }
    void theTextFontFollowsTheLanguages()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, family);
        EditorHost host({sentence(1, "1", "Ann:", "abc", first), sentence(1, "2", "", "def", second)});
        // In "Ann:abcdef" position 5 is the "b" of the first sentence, and position 1 lies in the
        // label, which keeps the default family whatever the languages.
        QCOMPARE(formatAt(host.editor.document(), 5).font().family(), family);
        QCOMPARE(formatAt(host.editor.document(), 5).font().pixelSize(), 15);
        QCOMPARE(formatAt(host.editor.document(), 1).font().family(), UiTestEnvironment::fontFamily());
    }

    void editsLandInTheirSentences_data()
    {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("sentences");
        QTest::addColumn<QString>("ranges");
        // Two characters make sentence 9 five long, 4-8, and the later ranges move on by 2.
        QTest::newRow("typing right after the label") << 4 << 4 << "xy" << "9=xyabc 10=def 11=gh" << "9:4-8 10:9-11 11:12-13";
        // Position 7 is both the end of "abc" and the start of "def". The new character counts to
        // "def", so 9 keeps 4-6 and 10 grows to 7-10.
        QTest::newRow("typing at a boundary goes to the later sentence") << 7 << 7 << "x" << "9=abc 10=xdef 11=gh" << "9:4-6 10:7-10 11:11-12";
        // No later sentence starts at 12, so the last one takes the text.
        QTest::newRow("typing at the end extends the last") << 12 << 12 << "x" << "9=abc 10=def 11=ghx" << "9:4-6 10:7-9 11:10-12";
        // Here backspace would remove the ":" of the label, so it must change nothing.
        QTest::newRow("backspace at the label") << 4 << 4 << "<BS>" << "9=abc 10=def 11=gh" << "9:4-6 10:7-9 11:10-11";
        QTest::newRow("delete right after the label") << 4 << 4 << "<DEL>" << "9=bc 10=def 11=gh" << "9:4-5 10:6-8 11:9-10";
        QTest::newRow("backspace inside a sentence") << 9 << 9 << "<BS>" << "9=abc 10=df 11=gh" << "9:4-6 10:7-8 11:9-10";
        QTest::newRow("backspace at the end") << 12 << 12 << "<BS>" << "9=abc 10=def 11=g" << "9:4-6 10:7-9 11:10-10";
        // Characters 5 to 8, "bcde", go: each of the two sentences keeps one character and its id.
        QTest::newRow("removal across two sentences") << 5 << 9 << "<DEL>" << "9=a 10=f 11=gh" << "9:4-4 10:5-5 11:6-7";
        // A sentence that loses its whole text disappears with its id as long as others remain;
        // compare emptyingTheOnlySentenceKeepsIt.
        QTest::newRow("removing one sentence of several") << 7 << 10 << "<DEL>" << "9=abc 11=gh" << "9:4-6 11:7-8";
        // Removes 6 to 10: the "c", all of "def" and the "g". The outer two shrink to 4-5 and 6-6
        // and close up.
        QTest::newRow("removal over a whole middle sentence") << 6 << 11 << "<DEL>" << "9=ab 11=h" << "9:4-5 11:6-6";
        // The first key replaces the selection; the second, at the boundary, goes to the later sentence.
        QTest::newRow("selection typed over") << 8 << 11 << "xy" << "9=abc 10=dx 11=yh" << "9:4-6 10:7-8 11:9-10";
        // Select all takes the label in as well, so the text has to come back complete, with its
        // ranges as they were.
        QTest::newRow("select all then delete is undone") << 6 << 6 << "<ALL><DEL>" << "9=abc 10=def 11=gh" << "9:4-6 10:7-9 11:10-11";
        QTest::newRow("select all then type is undone") << 6 << 6 << "<ALL>z" << "9=abc 10=def 11=gh" << "9:4-6 10:7-9 11:10-11";
        QTest::newRow("a selection from inside the label, deleted") << 2 << 6 << "<DEL>" << "9=abc 10=def 11=gh" << "9:4-6 10:7-9 11:10-11";
    }
    void editsLandInTheirSentences()
    {
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, keys);
        QFETCH(QString, sentences);
        QFETCH(QString, ranges);
        EditorHost host;
        host.place(anchor, position);
        host.type(keys);
        QCOMPARE(host.sentences(), sentences);
        QCOMPARE(host.ranges(), ranges);
        QCOMPARE(host.broken(QStringLiteral("Ann:")), QString());
        // Whatever was typed reads as text, the label stays grey.
        const QString text = host.editor.toPlainText();
        // Text typed at position 4 follows a grey character, whose format Qt would by default
        // continue, so the colour has to be set on purpose.
        QCOMPARE(colourRuns(host.editor.document(), 0, text.length() - 1),
                 QStringLiteral("#555555x4 #111111x%1").arg(text.length() - 4));
    }

    void emptyingTheOnlySentenceKeepsIt()
    {
        // "hey" lies at 4-6, so selecting 4 to 7 and deleting leaves the label alone.
        EditorHost host({sentence(3, "5", "Bob:", "hey")}, true, 3);
        host.place(4, 7);
        host.type(QStringLiteral("<DEL>"));
        // The last sentence stays with an empty range, so that text typed later has an id to go
        // to.
        QCOMPARE(host.ranges(), QStringLiteral("5:4-3"));
        QCOMPARE(host.editor.getId(), short(-1));
        // The extra parentheses keep the commas of the type and the braces from being read as
        // macro arguments.
        QCOMPARE(host.editor.getSentences(), (QMap<QString, QString>{{"5", ""}}));
        host.type(QStringLiteral("yo"));
        QCOMPARE(host.sentences(), QStringLiteral("5=yo"));
        QCOMPARE(host.editor.getId(), short(3));
        // Position 4 is the first character typed into the emptied sentence and 3 is the ":"
        // before it, so the colours have to change exactly between them.
        QCOMPARE(textColourAt(host.editor.document(), 4), kText);
        QCOMPARE(textColourAt(host.editor.document(), 3), kGrey);
    }

    void theCursorStaysOutOfTheLabel()
    {
        EditorHost host;
        QVERIFY(host.exposed);
        QTest::mouseClick(host.editor.viewport(), Qt::LeftButton, {}, host.pointOf(2));
        QCOMPARE(host.editor.textCursor().position(), 4);
        QVERIFY(!host.editor.textCursor().hasSelection());
        // From position 4 the key would step to 3, inside the label.
        QTest::keyClick(&host.editor, Qt::Key_Left);
        QCOMPARE(host.editor.textCursor().position(), 4);
    }

    void aMouseSelectionIntoTheLabelCannotBeEdited()
    {
        EditorHost host;
        // The selection is set through the cursor and the release alone stands for the end of a
        // drag. Characters 1 to 3 of it belong to the label, and typing over them would take them
        // out.
        host.place(1, 6);
        QTest::mouseRelease(host.editor.viewport(), Qt::LeftButton, {}, host.pointOf(6));
        QVERIFY(host.editor.isReadOnly());
        host.type(QStringLiteral("x"));
        QCOMPARE(host.editor.toPlainText(), QStringLiteral("Ann:abcdefgh"));
        // Moving the cursor elsewhere makes it editable again.
        host.place(8, 8);
        QVERIFY(!host.editor.isReadOnly());
        host.type(QStringLiteral("x"));
        QCOMPARE(host.sentences(), QStringLiteral("9=abc 10=dxef 11=gh"));
    }

    void losingTheFocusClearsTheSelection()
    {
        EditorHost host;
        host.place(5, 9);
        // The event is sent straight to the editor, so the test does not depend on the window
        // system moving the focus. The cursor has to stay at 9, the moving end, and not go back to
        // the anchor 5.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(&host.editor, &out);
        QVERIFY(!host.editor.textCursor().hasSelection());
        QCOMPARE(host.editor.textCursor().position(), 9);
    }

    void aClickAsksForItsSentence_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("id");
        QTest::newRow("first character") << 4 << "9";
        // As with typing, a position shared by two sentences belongs to the later one; 12 lies
        // behind the last character and asks for nothing.
        QTest::newRow("between two sentences") << 7 << "10";
        QTest::newRow("inside the last") << 11 << "11";
        QTest::newRow("the very end") << 12 << "";
    }
    void aClickAsksForItsSentence()
    {
        QFETCH(int, position);
        QFETCH(QString, id);
        EditorHost host;
        QVERIFY(host.exposed);
        QSignalSpy plays(&host.editor, &ParagraphOneControl::sg_playId);
        QTest::mouseClick(host.editor.viewport(), Qt::LeftButton, {}, host.pointOf(position));
        QCOMPARE(host.editor.textCursor().position(), position);
        QCOMPARE(plays.count(), id.isEmpty() ? 0 : 1);
        if (!id.isEmpty())
            QCOMPARE(plays.first().first().toString(), id);
    }

    void aChangeReportsHeightThenEditThenContent()
    {
        EditorHost host;
        // Both handlers write into one list, which records their order, and add the edited flag as
        // it was at that moment: still 0 at the resize, 1 at the content change. The comparison
        // takes the first two entries, so signals that follow do not matter, while one sent by the
        // cursor placement would fail it.
        QStringList calls;
        connect(&host.editor, &ParagraphOneControl::sg_resizeHeight, this,
                [&] { calls << QStringLiteral("resize %1").arg(host.editor.isEdited()); });
        connect(&host.editor, &ParagraphOneControl::sg_contentChange, this,
                [&] { calls << QStringLiteral("content %1").arg(host.editor.isEdited()); });
        host.place(6, 6);
        host.type(QStringLiteral("x"));
        QCOMPARE(calls.mid(0, 2), QStringList({"resize 0", "content 1"}));
        QVERIFY(host.editor.isEdited());
    }

    void anEmptyParagraphTracksNothing()
    {
        // Typed text has no sentence to belong to, so nothing is recorded and the id stays 7. The
        // -1 is kept for a sentence that was emptied.
        EditorHost host(QList<SentenceDisplayEntity>{});
        QCOMPARE(host.editor.toPlainText(), QString());
        host.type(QStringLiteral("abc"));
        QVERIFY(!host.editor.isEdited());
        QVERIFY(host.editor.getSentences().isEmpty());
        QCOMPARE(host.editor.getId(), short(7));
    }

    void rejustSizeFitsTheWidth()
    {
        const QString words = QStringLiteral("A sentence long enough to wrap over several lines at a narrow width. ");
        EditorHost host({sentence(1, "1", "Ann:", words + words), sentence(1, "2", "", words)});
        const int wide = host.editor.rejustSize(600);
        QCOMPARE(host.editor.width(), 600);
        // The height is that of the laid-out document less one document margin, cut to a whole
        // number; the cast here has to cut in the same way.
        QCOMPARE(wide, static_cast<int>(host.editor.document()->size().height() - host.editor.document()->documentMargin()));
        QCOMPARE(host.editor.lineWrapMode(), QTextEdit::WidgetWidth);
        // The same editor is narrowed, which wraps the text into more lines, so the second height
        // has to be the larger one.
        const int narrow = host.editor.rejustSize(150);
        QCOMPARE(host.editor.width(), 150);
        QCOMPARE(host.editor.height(), narrow);
        QVERIFY(narrow > wide);
        QCOMPARE(narrow, static_cast<int>(host.editor.document()->size().height() - host.editor.document()->documentMargin()));
    }

    void aRandomScriptKeepsSentencesAndTextTogether_data()
    {
        QTest::addColumn<quint32>("seed");
        // Fixed seeds make a failing row repeatable. A change in the number or order of the random
        // draws below gives a seed a different script.
        for (quint32 seed : {1u, 7u, 42u, 2024u, 31337u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void aRandomScriptKeepsSentencesAndTextTogether()
    {
        QFETCH(quint32, seed);
        const QString label = QStringLiteral("Ann:");
        // In text order the ids are 9, 10, 12, 11, 100, which is neither their numeric nor their
        // string order, and 12 starts out empty between two others.
        EditorHost host({sentence(7, "9", label, "Hello "), sentence(7, "10", "", "big "), sentence(7, "12", "", ""),
                         sentence(7, "11", "", "world. "), sentence(7, "100", "", "Bye.")});
        QRandomGenerator random(seed);
        const int l = label.length();
        QStringList steps;
        for (int step = 0; step < 80; ++step) {
            // Read again in each step, as the edits change the length.
            const int length = host.editor.toPlainText().length();
            // bounded() leaves its limit out, so the + 1 makes the end of the text reachable. With
            // nothing but the label left it is bounded(1), which gives 0, and the position is
            // right behind the label.
            const int at = l + random.bounded(length - l + 1);
            const int to = l + random.bounded(length - l + 1);
            const QString before = host.editor.toPlainText();
            QString done;
            switch (random.bounded(8)) {
            case 0:
                host.place(at, at);
                host.type(QStringLiteral("xy").left(1 + random.bounded(2)));
                done = QStringLiteral("type at %1").arg(at);
                break;
            case 1:
                host.place(at, at);
                host.type(QStringLiteral("<DEL>"));
                done = QStringLiteral("delete at %1").arg(at);
                break;
            case 2:
                host.place(at, at);
                host.type(QStringLiteral("<BS>"));
                done = QStringLiteral("backspace at %1").arg(at);
                break;
            case 3:
                host.place(l, l);
                host.type(QStringLiteral("<BS>"));
                done = QStringLiteral("backspace at the label");
                break;
            case 4:
                // The two positions may come in either order. When they are equal nothing is
                // selected, and this is a plain delete.
                host.place(at, to);
                host.type(QStringLiteral("<DEL>"));
                done = QStringLiteral("delete %1-%2").arg(at).arg(to);
                break;
            case 5:
                host.place(at, to);
                host.type(QStringLiteral("q"));
                done = QStringLiteral("type over %1-%2").arg(at).arg(to);
                break;
            case 6:
                host.place(at, at);
                host.type(QStringLiteral("<ALL><DEL>"));
                QCOMPARE(host.editor.toPlainText(), before);
                done = QStringLiteral("select all, delete");
                break;
            default:
                host.place(at, at);
                host.type(QStringLiteral("<ALL>w"));
                QCOMPARE(host.editor.toPlainText(), before);
                done = QStringLiteral("select all, type");
                break;
            }
            steps << done;
            const QString fault = host.broken(label);
            // The message lists the steps up to this one, so that the failing script can be read
            // off and replayed.
            QVERIFY2(fault.isEmpty(), qPrintable(steps.join(QStringLiteral("; ")) + QStringLiteral(" -> ") + fault));
        }
        // The script did edit: something was typed or removed.
        QVERIFY(host.editor.isEdited());
    }

    void theEditorIsDrawn()
    {
        EditorHost host;
        QVERIFY(host.exposed);
        // Types behind the label first, so that the picture contains an edited text and position 4
        // is a typed character.
        host.place(4, 4);
        host.type(QStringLiteral("new "));
        host.editor.rejustSize(300);
        const QImage image = WidgetGrab::grab(&host.editor, QStringLiteral("editor"));
        QVERIFY(WidgetGrab::hasContent(image));
        QVERIFY(WidgetGrab::near(image, QPoint(host.editor.width() - 2, host.editor.height() - 2), QColor(0xF9, 0xF9, 0xF9)));
        // The label's cell holds grey, the typed text's cell dark text.
        const auto darkest = [&](int position) {
            // Scans the cell between two neighbouring cursor positions for its darkest pixel: the
            // edges of a glyph blend into the page, so the darkest pixel comes nearest to the true
            // text colour. Both positions must be on one line, or the range of x is empty and
            // found stays an invalid colour.
            QTextCursor from(host.editor.document());
            from.setPosition(position);
            QTextCursor to(host.editor.document());
            to.setPosition(position + 1);
            const QRect a = host.editor.cursorRect(from);
            const QRect b = host.editor.cursorRect(to);
            int best = 255;
            QColor found;
            for (int x = a.left(); x <= b.left(); ++x)
                for (int y = a.top(); y <= a.bottom(); ++y) {
                    const QColor c = WidgetGrab::pixel(image, QPoint(x, y));
                    if (c.value() < best) {
                        best = c.value();
                        found = c;
                    }
                }
            return found;
        };
        // Thin strokes may not reach the full colour, hence a tolerance and not an exact match.
        QVERIFY(WidgetGrab::distance(darkest(0), kGrey) < 40);
        QVERIFY(WidgetGrab::distance(darkest(4), kText) < 40);
    }
};

// The class is declared in a source file, so the moc output has to be included below it.
NERBO_UI_TEST_MAIN(TestParagraphOneControl)
#include "tst_paragraphonecontrol.moc"
