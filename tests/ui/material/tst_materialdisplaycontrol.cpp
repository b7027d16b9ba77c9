// The detail screen's transcript list: sentences grouped into labelled paragraphs, the
// sentences playing at a position, batches of editors in edit mode, and the edits collected
// from them. Records and sentences go through the real store.

#include "support/ui/UiTestMain.h"

#include "LibraryFixture.h"
#include "core/session/UserManager.h"
#include "support/LogCapture.h"
#include "support/ui/WidgetGrab.h"
#include "ui/material/MaterialDisplayControl.h"
#include "ui/material/ParagraphOneControl.h"
#include "ui/material/ParagraphTextControl.h"
#include "ui/TranscriptFont.h"

#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextEdit>

#include <memory>

using namespace LibraryFixture;

// Lets a QVariant carry the entity, which labelClickAsksForRename needs to read it back from a
// signal spy. The macro has to stand outside any namespace and before the first such use.
Q_DECLARE_METATYPE(SentenceEntity)

namespace {

// One sentence as a case writes it down. A negative start leaves both times to storeRecord, and
// end counts only when start is 0 or more.
struct Line
{
    QString id;
    // Signed here and stored as text, but the control keys its paragraphs by quint16, so -2 comes
    // back as 65534.
    int paragraph;
    QString content;
    QString roleName;
    QString source;
    QString translation;
    QString target;
    qint64 start;
    qint64 end;
};

// Stores the record and its sentences (start times in the given order unless set) and
// returns the sentences as the store gives them back.
QList<SentenceEntity> storeRecord(const QString &recordId, int recordType, const QList<Line> &lines)
{
    RecordEntity r = record(recordId, 1700000000000);
    r.RECORDTYPE = recordType;
    records().insertList({r});
    QList<SentenceEntity> list;
    // The clock moves on for each line, timed or not. Lines without times get 1000 to 1900, 2000
    // to 2900 and so on, and the third starts at 3000 even if the second set its own times.
    qint64 clock = 1000;
    for (const Line &l : lines) {
        SentenceEntity s;
        s.RECORDID = recordId;
        s.SENTENCEID = l.id;
        s.ID = recordId + QLatin1Char('_') + l.id;
        s.PARAGRAPHID = QString::number(l.paragraph);
        s.CONTENT = l.content;
        s.ROLENAME = l.roleName;
        s.SOURCE = l.source;
        s.TRANSLATION = l.translation;
        s.TARLANGUAGE = l.target;
        s.SRCLANGUAGE = QStringLiteral("en");
        s.STARTTIME = QString::number(l.start >= 0 ? l.start : clock);
        // Tests start, not end, so that an end of 0 given by a case reaches the store as 0.
        s.ENDTIME = QString::number(l.start >= 0 ? l.end : clock + 900);
        clock += 1000;
        list << s;
    }
    Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).insertList(list);
    // Read back instead of returning the list built above, so the cases work with the values and
    // the order the store delivers.
    return Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).loadByRecord(recordId);
}

// The times are set to -1, which makes storeRecord hand them out; a case that needs its own
// changes them in the list afterwards.
Line line(const QString &id, int paragraph, const QString &content, const QString &roleName = QString(),
          const QString &source = QStringLiteral("speaker"), const QString &translation = QString(),
          const QString &target = QString())
{
    return Line{id, paragraph, content, roleName, source, translation, target, -1, -1};
}

// count short paragraphs of one speaker, one sentence each, ids "s<n>".
QList<Line> shortParagraphs(int count)
{
    QList<Line> lines;
    // Padding the number to three digits makes the text order of the ids the number order: s002
    // comes before s010, and s001b fits between s001 and s002. Paragraph numbers start at 0.
    for (int i = 0; i < count; ++i)
        lines << line(QStringLiteral("s%1").arg(i, 3, 10, QLatin1Char('0')), i, QStringLiteral("line %1").arg(i),
                      QStringLiteral("Ann"));
    return lines;
}

QStringList ids(const QList<SentenceEntity> &sentences)
{
    QStringList list;
    for (const SentenceEntity &s : sentences)
        list << s.SENTENCEID + QLatin1Char('=') + s.CONTENT;
    return list;
}

} // namespace

class TestMaterialDisplayControl : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // The control of the running case. A second open() destroys the first control, and cleanup
    // destroys the last, so the pointer open() returns must not be kept beyond either.
    std::unique_ptr<MaterialDisplayControl> m_control;

    // Builds the control in one of its two modes: true gives the reading view behind
    // textControl(), false the list of editors behind listWidget().
    MaterialDisplayControl *open(bool textMode, const QSize &size = QSize(600, 700))
    {
        m_control = std::make_unique<MaterialDisplayControl>();
        // Has to come before any sentences are shown, and the first call decides the mode for
        // good, as scrollBarValues checks.
        m_control->initWidget(textMode);
        m_control->resize(size);
        m_control->show();
        // QVERIFY cannot be used here because it returns without a value, so a window that is not
        // exposed gives a warning and the case goes on.
        if (!QTest::qWaitForWindowExposed(m_control.get()))
            qWarning("control not exposed");
        return m_control.get();
    }
    // Waits until the list stops growing by itself.
    static int settledCount(QListWidget *list)
    {
        // No list has -1 rows, so at least one wait takes place. The loop ends when two readings
        // 50 ms apart agree: a list that holds 50 rows and stays there gives 50 after one wait.
        // qWait keeps the event loop running, so batches can load meanwhile.
        int count = -1;
        while (count != list->count()) {
            count = list->count();
            QTest::qWait(50);
        }
        return count;
    }
    static QString editorText(ParagraphOneControl *editor) { return editor->toPlainText(); }

private slots:
    void initTestCase()
    {
        // The spies record arguments by their meta type, so the type is registered before the
        // first spy on sg_editSpeakName is made.
        qRegisterMetaType<SentenceEntity>();
        QVERIFY(prepare(m_cloud));
        // speakerLabels expects this name in front of the user's own speech in a call.
        UserManager::instance()->setUserName(QStringLiteral("Lena"));
    }
    // The cases all store their record as r1, so each one has to start without the rows of the
    // case before.
    void init() { clear(m_cloud); }
    void cleanup()
    {
        // The control goes first, so that nothing it still does can reach the cloud while that
        // settles.
        m_control.reset();
        QVERIFY(m_cloud.settle());
    }

    // Paragraphs are ordered by their number and not by where they stand in the list, while
    // sentences within one keep their list order. Number -1 is left out altogether; -2 wraps to
    // 65536 - 2 = 65534 and so comes last.
    void groupsByParagraphNumber()
    {
        const QList<SentenceEntity> sentences =
            storeRecord(QStringLiteral("r1"), 1,
                        {line("a", 3, "first"), line("b", 1, "second"), line("c", 3, "third"), line("d", 2, "fourth"),
                         line("e", -1, "hidden"), line("f", -2, "last")});
        MaterialDisplayControl *control = open(true);
        // Starts after open() so that the lines logged while the control was built are not
        // captured.
        LogCapture log;
        control->showSentences(sentences, QString(), 1, true);
        QCOMPARE(control->paragraphs().keys(), (QList<quint16>{1, 2, 3, 65534}));
        // The grouping's line, under the list's own base name.
        const QStringList counted = log.messages().filter(QStringLiteral("count: 4 first: 1 last: 65534"));
        QCOMPARE(counted.size(), 1);
        QVERIFY2(counted.first().startsWith(QLatin1String("\"materialdisplaycontrol\" ")), qPrintable(counted.first()));
        QStringList third;
        for (const SentenceDisplayEntity &e : control->paragraphs().value(3))
            third << e.sentenceId;
        QCOMPARE(third, (QStringList{"a", "c"}));
        const QString text = control->textControl()->toPlainText();
        QVERIFY(!text.contains(QLatin1String("hidden")));
        QVERIFY(text.indexOf(QLatin1String("second")) < text.indexOf(QLatin1String("fourth")));
        QVERIFY(text.indexOf(QLatin1String("fourth")) < text.indexOf(QLatin1String("first")));
        QVERIFY(text.indexOf(QLatin1String("third")) < text.indexOf(QLatin1String("last")));
    }

    // In the call row the first sentence of own speech gets the user's name instead of the stored
    // "Old", the second keeps "Old", and a far end without a name becomes "Counterpart:". The
    // audio row takes the stored names as they are and leaves the nameless sentence without a
    // label.
    void speakerLabels_data()
    {
        QTest::addColumn<int>("recordType");
        QTest::addColumn<QStringList>("labels");
        // Paragraph 1: own speech stored as "Old", then more own speech; 2: far end without
        // a name; 3: far end named "Bob".
        QTest::newRow("call recording") << 0 << QStringList{"Lena:", "Old:", "Counterpart:", "Bob:"};
        QTest::newRow("audio recording") << 1 << QStringList{"Old:", "Old:", "", "Bob:"};
    }
    void speakerLabels()
    {
        QFETCH(int, recordType);
        QFETCH(QStringList, labels);
        const QList<SentenceEntity> sentences = storeRecord(
            QStringLiteral("r1"), recordType,
            {line("1", 1, "hello there", "Old", "mic", "สวัสดี", "th"), line("2", 1, "how are you", "Old", "mic"),
             line("3", 2, "fine thanks", QString(), "speaker", "شكرا", "ar"), line("4", 3, "bye", "Bob")});
        MaterialDisplayControl *control = open(true);
        control->showSentences(sentences, QString(), recordType, true);
        QStringList shown;
        // The map runs by paragraph number, so the labels come out in the order the rows list
        // them.
        for (const QList<SentenceDisplayEntity> &p : control->paragraphs())
            for (const SentenceDisplayEntity &e : p)
                shown << e.speakerLabel;
        QCOMPARE(shown, labels);
        const QString text = control->textControl()->toPlainText();
        // The entities alone would not prove that a label is drawn, so the visible text is checked
        // too.
        QCOMPARE(text.startsWith(labels.first()), true);
        if (recordType == 0)
            QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(control, QStringLiteral("reading"))));
    }

    // A sentence plays from its start up to but not including its end: at 3000 the one from 1000
    // to 3000 is over and the one from 2000 to 4000 plays. An end of 0 leaves it open, so 9000
    // still falls into the sentence from 8000. Position 0 reports nothing, even where a sentence
    // starts at 0.
    void playingSentences_data()
    {
        QTest::addColumn<qlonglong>("position");
        QTest::addColumn<QStringList>("playing");
        QTest::newRow("inside two overlapping") << 2500LL << QStringList{"10", "9"};
        QTest::newRow("at a start") << 1000LL << QStringList{"9"};
        QTest::newRow("at an end") << 3000LL << QStringList{"10"};
        QTest::newRow("past a start with end 0") << 9000LL << QStringList{"11"};
        QTest::newRow("between sentences") << 4500LL << QStringList{};
        QTest::newRow("position 0 with a sentence from 0") << 0LL << QStringList{};
    }
    void playingSentences()
    {
        QFETCH(qlonglong, position);
        QFETCH(QStringList, playing);
        // Ids 9 and 10 are picked because their text order differs from their time order: the
        // report expected lists "10" before "9".
        QList<Line> lines{line("9", 1, "one"), line("10", 1, "two"), line("11", 2, "three")};
        lines[0].start = 1000, lines[0].end = 3000;
        lines[1].start = 2000, lines[1].end = 4000;
        lines[2].start = 8000, lines[2].end = 0;
        // Without this the row would pass merely because no sentence covers position 0.
        if (position == 0)
            lines[0].start = 0;
        const QList<SentenceEntity> sentences = storeRecord(QStringLiteral("r1"), 1, lines);
        MaterialDisplayControl *control = open(true);
        QSignalSpy reports(control, &MaterialDisplayControl::sg_updataParagraphText);
        control->onPosChanged(position);
        QCOMPARE(reports.count(), 0); // nothing before any content
        control->showSentences(sentences, QString(), 1, true);
        control->onPosChanged(position);
        // A report comes even when nothing plays; it then carries an empty list.
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.first().first().toStringList(), playing);
        if (!playing.isEmpty())
            QCOMPARE(control->textControl()->playIds(), playing);
    }

    void pickedSentenceSeeks()
    {
        QList<Line> lines{line("9", 1, "one"), line("10", 1, "two")};
        // Differs from the 2000 that storeRecord would hand out, so the seek position has to come
        // from this sentence's own start time.
        lines[1].start = 4200, lines[1].end = 5000;
        MaterialDisplayControl *control = open(true);
        control->showSentences(storeRecord(QStringLiteral("r1"), 1, lines), QString(), 1, true);
        QSignalSpy seeks(control, &MaterialDisplayControl::sg_playID);
        control->onPlayId(QStringLiteral("10"));
        control->onPlayId(QStringLiteral("missing"));
        // One signal for two calls: an id that no sentence has does not seek at all.
        QCOMPARE(seeks.count(), 1);
        QCOMPARE(seeks.first().first().toLongLong(), 4200LL);
    }

    // The open mark menu waits for the user, so only the disabled menu is driven here.
    void disabledMarkMenuTakesSelectionAsClick()
    {
        MaterialDisplayControl *control = open(true);
        control->showSentences(storeRecord(QStringLiteral("r1"), 1, {line("1", 1, "hello world", "Ann")}), QString(), 1, true);
        // Set before the selection is made; with the menu enabled, the case would stop at an open
        // menu.
        control->setMarkMenuDisabled(true);
        QSignalSpy seeks(control, &MaterialDisplayControl::sg_playID);
        ParagraphTextControl *view = control->textControl();
        const QPair<int, int> range = view->rangeMap().value(QStringLiteral("1"));
        QTextCursor cursor(view->document());
        // Selects four characters inside the sentence, clear of the label and of both ends of the
        // range.
        cursor.setPosition(range.first + 1);
        cursor.setPosition(range.first + 5, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
        // The selection is made in code and not with the mouse, so the handler is called by hand.
        view->onCursorMove();
        // Nothing is kept for marking, and the selection counts as a click on the sentence, hence
        // the one seek.
        QVERIFY(view->selectMap().isEmpty());
        QCOMPARE(seeks.count(), 1);
    }

    // Checks both directions of the wiring: position, stop and search go from the control into the
    // text view, and the view's mark requests come out as signals of the control.
    void readingSignalsReachTheView()
    {
        QList<Line> lines{line("1", 1, "alpha beta"), line("2", 2, "gamma")};
        lines[0].start = 1000, lines[0].end = 2000;
        MaterialDisplayControl *control = open(true);
        control->showSentences(storeRecord(QStringLiteral("r1"), 1, lines), QString(), 1, true);
        ParagraphTextControl *view = control->textControl();
        // 1500 lies within the first sentence, from 1000 to 2000, and before the second, which
        // starts at 2000.
        control->onPosChanged(1500);
        QCOMPARE(view->playIds(), QStringList{"1"});
        control->stop();
        QVERIFY(view->playIds().isEmpty());
        control->onRefreshSearch(QStringLiteral("beta"));
        QCOMPARE(view->searchMap().size(), 1);
        QSignalSpy marks(control, &MaterialDisplayControl::sg_mark);
        QSignalSpy unmarks(control, &MaterialDisplayControl::sg_cancelMark);
        const QMap<QString, QList<ValueRange> > map{{QStringLiteral("1"), {ValueRange(0, 4)}}};
        emit view->sg_mark(map);
        emit view->sg_cancelMark(map);
        QCOMPARE(marks.count(), 1);
        QCOMPARE(unmarks.count(), 1);
        // Here the signal goes the other way: the control announces that a mark was made, and the
        // view adds the range to sentence 1.
        emit control->sg_updateMarkComplete(QStringLiteral("1"), true, true, map);
        QCOMPARE(view->markMap().value(QStringLiteral("1")).size(), 1);
    }

    void labelClickAsksForRename()
    {
        const QList<SentenceEntity> sentences =
            storeRecord(QStringLiteral("r1"), 1, {line("1", 1, "hello", "Ann"), line("2", 2, "world", "Bob")});
        MaterialDisplayControl *control = open(true);
        control->showSentences(sentences, QString(), 1, true);
        QSignalSpy renames(control, &MaterialDisplayControl::sg_editSpeakName);
        ParagraphTextControl *view = control->textControl();
        // Label ranges are looked up by paragraph number, so 2 is Bob's paragraph and not the
        // third label.
        const ValueRange label = view->roleRangeMap().value(2);
        QVERIFY(label.end() > label.start());
        QTextCursor cursor(view->document());
        // One character into the label, so that the click does not land on its edge.
        cursor.setPosition(static_cast<int>(label.start() + 1));
        // A text edit takes its mouse events on the viewport, and cursorRect is given in viewport
        // coordinates, so the two have to be used together.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(cursor).center());
        QCOMPARE(renames.count(), 1);
        const auto first = renames.first().first().value<SentenceEntity>();
        QCOMPARE(first.SENTENCEID, QStringLiteral("2"));
        QCOMPARE(first.ROLENAME, QStringLiteral("Bob"));

        // A paragraph without sentences gives an empty sentence.
        emit view->sg_editSpeakName(7);
        // Paragraph 7 does not exist, yet the signal is still sent, so a receiver has to be ready
        // for an entity without an id.
        QCOMPARE(renames.count(), 2);
        QVERIFY(renames.last().first().value<SentenceEntity>().SENTENCEID.isEmpty());
    }

    // The getter reads the text view and the setter moves the list, so each has an effect in one
    // mode. In reading mode 40 stays 40 after setting 80; in editing mode the list goes to 30
    // while the getter still gives 0.
    void scrollBarValues()
    {
        const QList<SentenceEntity> sentences = storeRecord(QStringLiteral("r1"), 1, shortParagraphs(120));
        MaterialDisplayControl *reading = open(true, QSize(600, 300));
        reading->showSentences(sentences, QString(), 1, true);
        reading->textControl()->verticalScrollBar()->setValue(40);
        QCOMPARE(reading->getVerScrollbarValue(), 40);
        reading->setVerScrollbarValue(80); // no list: nothing
        QCOMPARE(reading->getVerScrollbarValue(), 40);
        // Built beside m_control because open() would destroy the reading control.
        auto editing = std::make_unique<MaterialDisplayControl>();
        editing->initWidget(false);
        editing->initWidget(true); // the mode stays
        QVERIFY(!editing->textControl());
        editing->resize(600, 300);
        editing->show();
        QVERIFY(QTest::qWaitForWindowExposed(editing.get()));
        editing->showSentences(sentences, QString(), 1, false);
        // The rows have to be in before the bar is set, since a scroll bar cuts a value down to
        // its current maximum.
        settledCount(editing->listWidget());
        editing->setVerScrollbarValue(30);
        QCOMPARE(editing->listWidget()->verticalScrollBar()->value(), 30);
        QCOMPARE(editing->getVerScrollbarValue(), 0);
    }

    void batchesFollowScrolling()
    {
        const QList<SentenceEntity> sentences = storeRecord(QStringLiteral("r1"), 1, shortParagraphs(120));
        MaterialDisplayControl *control = open(false, QSize(600, 500));
        control->showSentences(sentences, QString(), 1, false);
        QListWidget *list = control->listWidget();
        QCOMPARE(settledCount(list), 50);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(control, QStringLiteral("editing-first-batch"))));
        QList<int> counts;
        // Each jump to the bottom loads one batch of 50: 50 rows become 100, then the remaining 20
        // make 120, and the third jump finds nothing left to load.
        for (int i = 0; i < 3; ++i) {
            QScrollBar *bar = list->verticalScrollBar();
            // The maximum grows with each batch, so it has to be read again in every round.
            bar->setValue(bar->maximum());
            counts << settledCount(list);
        }
        QCOMPARE(counts, (QList<int>{100, 120, 120}));
        QCOMPARE(control->paragraphWidgets().size(), 120);

        // One speaker throughout: the label on the first paragraph of each batch only.
        QList<int> labelled;
        for (int i = 0; i < control->paragraphWidgets().size(); ++i)
            if (editorText(control->paragraphWidgets().at(i)).startsWith(QLatin1String("Ann:")))
                labelled << i;
        QCOMPARE(labelled, (QList<int>{0, 50, 100}));
    }

    void batchesThatFitLoadOn()
    {
        const QList<SentenceEntity> sentences = storeRecord(QStringLiteral("r1"), 1, shortParagraphs(60));
        // Tall enough that the first 50 rows leave space. No scroll bar appears, so the second
        // batch cannot wait for scrolling and has to be loaded by the control on its own.
        MaterialDisplayControl *control = open(false, QSize(600, 5000));
        control->showSentences(sentences, QString(), 1, false);
        QListWidget *list = control->listWidget();
        QTRY_COMPARE(list->count(), 60);
        // A maximum of 0 confirms that scrolling was never possible with all 60 rows in.
        QCOMPARE(list->verticalScrollBar()->maximum(), 0);
    }

    // Of the languages used here, de and fr have no font of their own and give way to the second
    // sentence's; th and ja have one and keep it whatever follows. If neither sentence has one,
    // the default family is used.
    void translationBlocks_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("secondTarget"); // of the paragraph's second sentence
        QTest::addColumn<QString>("family");
        QTest::newRow("th") << "th" << "th" << "MiSans Thai Normal";
        QTest::newRow("ar") << "ar" << "ar" << "MiSans Arabic Normal";
        QTest::newRow("el") << "el" << "el" << "Arial";
        QTest::newRow("other") << "de" << "de" << TranscriptFont::defaultFamily();
        // The first sentence whose language has a font of its own decides.
        QTest::newRow("other, then en") << "de" << "en" << "MiSans Latin Normal";
        QTest::newRow("other, then ja") << "fr" << "ja" << "MiSans Normal";
        QTest::newRow("other, then el") << "de" << "el" << "Arial";
        QTest::newRow("th, then ar") << "th" << "ar" << "MiSans Thai Normal";
        QTest::newRow("ja, then th") << "ja" << "th" << "MiSans Normal";
    }
    void translationBlocks()
    {
        QFETCH(QString, target);
        QFETCH(QString, secondTarget);
        QFETCH(QString, family);
        // Two translated sentences in paragraph 1 must share one block, and paragraph 2 must do
        // without. The tags in the first translation would disappear if the block read it as HTML.
        const QList<SentenceEntity> sentences = storeRecord(
            QStringLiteral("r1"), 0,
            {line("1", 1, "hello", QString(), "mic", "<b>one</b>", target),
             line("2", 1, "again", QString(), "mic", "two", secondTarget),
             line("3", 2, "no translation")});
        MaterialDisplayControl *control = open(false);
        control->showSentences(sentences, QString(), 0, false);
        QListWidget *list = control->listWidget();
        QCOMPARE(settledCount(list), 2);
        QList<QTextEdit *> blocks;
        // The paragraph editor is itself a QTextEdit, so it turns up in this search and has to be
        // filtered out to leave the translation block.
        for (QTextEdit *edit : list->itemWidget(list->item(0))->findChildren<QTextEdit *>())
            if (!qobject_cast<ParagraphOneControl *>(edit))
                blocks << edit;
        QCOMPARE(blocks.size(), 1);
        QTextEdit *block = blocks.first();
        QCOMPARE(block->toPlainText(), QStringLiteral("<b>one</b>two")); // plain text, joined
        QTextCursor cursor(block->document());
        // A cursor reports the format of the character before it, so position 1 gives that of the
        // first character.
        cursor.setPosition(1);
        const QTextCharFormat format = cursor.charFormat();
        QCOMPARE(format.font().family(), family);
        QCOMPARE(format.font().pixelSize(), 13);
        QCOMPARE(format.foreground().color(), QColor(85, 85, 85));
        QCOMPARE(format.background().color(), QColor(249, 249, 249));
        // The block is as high as its document less one margin, rounded: a document of 40 with a
        // margin of 4 gives 36.
        QCOMPARE(block->height(), qRound(block->document()->size().height() - block->document()->documentMargin()));
        const int editorHeight = control->paragraphWidgets().first()->height();
        // The row has to hold the editor, the block below it and 12 px more; with a smaller hint
        // the list would cut the translation off.
        QCOMPARE(list->item(0)->sizeHint().height(), editorHeight + block->height() + 12);
        // The paragraph without translation has no block.
        const auto second = list->itemWidget(list->item(1))->findChildren<QTextEdit *>();
        // The one found is the paragraph editor.
        QCOMPARE(second.size(), 1);
    }

    void editsAreCollected()
    {
        // With the extra sentence below there are 71 sentences in 70 paragraphs, of which the
        // first batch shows 50. That leaves 20 that never get an editor.
        QList<Line> lines = shortParagraphs(70);
        lines.insert(2, line("s001b", 1, "tail", "Ann")); // paragraph 1 gets a second sentence
        const QList<SentenceEntity> sentences = storeRecord(QStringLiteral("r1"), 1, lines);
        MaterialDisplayControl *control = open(false, QSize(600, 400));
        control->showSentences(sentences, QString(), 1, false);
        QCOMPARE(settledCount(control->listWidget()), 50);
        QVERIFY(!control->isEdited());
        QSignalSpy changes(control, &MaterialDisplayControl::sg_contentChange);

        ParagraphOneControl *first = control->paragraphWidgets().at(0);
        // Typing goes in where the cursor is, so it is moved to the end to make the X part of the
        // sentence and not of the label.
        QTextCursor end(first->document());
        end.movePosition(QTextCursor::End);
        first->setTextCursor(end);
        QTest::keyClicks(first, QStringLiteral("X"));

        ParagraphOneControl *second = control->paragraphWidgets().at(1);
        const QList<QPair<QString, ValueRange> > ranges = second->ranges();
        QCOMPARE(ranges.size(), 2);
        const ValueRange tail = ranges.at(1).second;
        QTextCursor select(second->document());
        // Selects from the start of the second sentence to the end of the document, so Delete
        // removes all of s001b and leaves s001 as it was.
        select.setPosition(static_cast<int>(tail.start()));
        select.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        second->setTextCursor(select);
        QTest::keyClick(second, Qt::Key_Delete);

        QVERIFY(control->isEdited());
        // A lower bound, because one edit may report more than one change.
        QVERIFY(changes.count() >= 2);
        const QList<QList<SentenceEntity> > edited = control->getEditedSentences();
        // The 50 paragraphs with editors come first, followed by the 20 that were never shown.
        QCOMPARE(edited.size(), 70);
        QCOMPARE(ids(edited.at(0)), QStringList{"s000=line 0X"});
        // A sentence whose text was deleted completely is left out instead of being returned
        // empty.
        QCOMPARE(ids(edited.at(1)), QStringList{"s001=line 1"});
        QCOMPARE(ids(edited.at(50)), QStringList{"s050=line 50"}); // never shown: as stored
        QCOMPARE(ids(edited.last()), QStringList{"s069=line 69"});

        // The first call uses up the paragraphs that have editors, so a second one returns just
        // the 70 - 50 = 20 never shown. A caller has to hold on to the first result.
        const QList<QList<SentenceEntity> > again = control->getEditedSentences();
        QCOMPARE(again.size(), 20);
        QCOMPARE(ids(again.first()), QStringList{"s050=line 50"});
    }

    void emptiedParagraphKeepsItsSentences()
    {
        const QList<SentenceEntity> sentences =
            storeRecord(QStringLiteral("r1"), 1, {line("1", 1, "only"), line("2", 2, "other")});
        MaterialDisplayControl *control = open(false);
        control->showSentences(sentences, QString(), 1, false);
        QCOMPARE(settledCount(control->listWidget()), 2);
        ParagraphOneControl *editor = control->paragraphWidgets().first();
        // The sentences have no speaker name and the record is an audio recording, so there is no
        // label and the selection is the sentence text alone.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        // An editor without any text left reports -1 in place of its paragraph number.
        QCOMPARE(editor->getId(), short(-1));
        const QList<QList<SentenceEntity> > edited = control->getEditedSentences();
        QCOMPARE(edited.size(), 2);
        // The emptied paragraph is not lost. It comes after the others with its stored text, so
        // the result is not in paragraph order here.
        QCOMPARE(ids(edited.at(0)), QStringList{"2=other"});
        QCOMPARE(ids(edited.at(1)), QStringList{"1=only"});
    }
};

NERBO_UI_TEST_MAIN(TestMaterialDisplayControl)
#include "tst_materialdisplaycontrol.moc"
