/*
 * Checks caption widgets from outside, by the text they show, the signals they send and the timers
 * Qt has registered for them. For scrolling, an event filter delivers each timer event itself and
 * notes the bar before and after, so the test judges single ticks and not elapsed time. The
 * countdown tests either shorten the interval or press a button, so they need not wait out real
 * seconds. Widgets are built inside the test that uses them, which leaves no state to carry over.
 */
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/AnimationWidget.h"
#include "ui/AsrScrollArea.h"
#include "ui/RecordingStartWidget.h"
#include "ui/transClick.h"

#include <QAbstractEventDispatcher>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimerEvent>

#include <memory>

namespace {

// What a rich-text label shows to the eye.
QString shownText(const QLabel *label)
{
    // Going through a document undoes the escaping: &lt;b&gt; comes back as <b>, while a tag that
    // was left unescaped would disappear from the text. Comparing with the spoken words thus
    // reveals missing escapes.
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// A widget's signals as readable lines, in order.
class CountdownRecorder : public QObject
{
public:
    // Both signals append to one list, so their order relative to each other is kept, which two
    // separate spies would not show.
    explicit CountdownRecorder(RecordingStartWidget *widget)
    {
        connect(widget, &RecordingStartWidget::sg_reset, this, [this] { lines << QStringLiteral("reset"); });
        connect(widget, &RecordingStartWidget::sg_clicked, this,
                [this](bool start) { lines << (start ? QStringLiteral("start") : QStringLiteral("stop")); });
    }
    QStringList lines;
};

// The timers Qt runs for the object itself (not for its children).
QList<QAbstractEventDispatcher::TimerInfo> timersOf(QObject *object)
{
    return QAbstractEventDispatcher::instance()->registeredTimers(object);
}

// Hands each tick of a caption line's timer on and notes the scroll bar around it, as
// "<before> <after> <maximum>": every tick is seen, however many one pass of the loop delivers.
class ScrollTickWatch : public QObject
{
public:
    ScrollTickWatch(AnimationWidget *line, int timerId) : m_line(line), m_timerId(timerId)
    {
        line->installEventFilter(this);
    }
    // The destructor uses the line, so the watch has to go before the line does.
    ~ScrollTickWatch() override { m_line->removeEventFilter(this); }
    QStringList ticks;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // sendEvent below passes through this same filter again. The m_delivering flag lets that
        // inner event reach the widget; without it the filter would call itself without end. Other
        // events and other timers go through untouched.
        if (event->type() != QEvent::Timer || m_delivering || static_cast<QTimerEvent *>(event)->timerId() != m_timerId)
            return false;
        const QScrollBar *bar = m_line->scrollArea()->verticalScrollBar();
        const int before = bar->value();
        m_delivering = true;
        QCoreApplication::sendEvent(watched, event);
        m_delivering = false;
        ticks << QStringLiteral("%1 %2 %3").arg(before).arg(bar->value()).arg(bar->maximum());
        // The tick has already been delivered above, so it is reported as handled. Returning false
        // would deliver it a second time and move the text two pixels.
        return true;
    }

private:
    AnimationWidget *m_line; // not owned
    int m_timerId;
    bool m_delivering = false;
};

// The first ticks that did not move the bar one pixel towards its maximum, as
// "<before> <after> <maximum>" joined by " | "; empty when every tick did.
QString ticksOffTheStep(const QStringList &ticks)
{
    QStringList off;
    for (const QString &tick : ticks) {
        const QStringList parts = tick.split(QLatin1Char(' '));
        const int before = parts.at(0).toInt();
        // "5 6 40" is right, since min(6, 40) is 6, and so is "40 40 40" at the bottom, where
        // min(41, 40) is 40. "5 7 40" skipped a pixel and is kept. Three entries at most keep a
        // failure message readable.
        if (parts.at(1).toInt() != qMin(before + 1, parts.at(2).toInt()) && off.size() < 3)
            off << tick;
    }
    return off.join(QStringLiteral(" | "));
}

void press(QWidget *widget)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
}

} // namespace

// The caption line and the small controls the caption window shows: line heights, escaping,
// the scroll timer, the call countdown, the language strip and the translation chip.
class TestCaptionWidgets : public QObject
{
    Q_OBJECT

private slots:
    void lineHeightFollowsTheFontSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expected"); // 0: the test font's height at that size + 4
        // The sizes 12, 18 and 20 have fixed heights of size + 8; from 21 on the height is taken
        // from the font.
        QTest::newRow("12") << 12 << 20;
        QTest::newRow("18") << 18 << 26;
        QTest::newRow("20") << 20 << 28;
        QTest::newRow("21 by the metrics") << 21 << 0;
        QTest::newRow("30 by the metrics") << 30 << 0;
        QTest::newRow("48 by the metrics") << 48 << 0;
    }
    void lineHeightFollowsTheFontSize()
    {
        QFETCH(int, size);
        QFETCH(int, expected);
        AnimationWidget line;
        const int height = line.setFontSize(size);
        if (expected == 0) {
            // The expected height is worked out from the test font at run time, because it depends
            // on that font. From 30 px the test also makes sure that the result exceeds size + 8;
            // otherwise these rows could not tell the two rules apart.
            QFont font(UiTestEnvironment::fontFamily());
            font.setPixelSize(size);
            expected = QFontMetrics(font).height() + 4;
            if (size >= 30)
                QVERIFY2(expected > size + 8, "the test font's lines are taller than size + 8 from 30 px");
        }
        QCOMPARE(height, expected);
        QCOMPARE(line.lineHeight(), expected);
        QCOMPARE(line.fontSize(), size);
    }

    void sizesOfZeroOrLessChangeNothing_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("0") << 0;
        QTest::newRow("-1") << -1;
        QTest::newRow("-30") << -30;
    }
    void sizesOfZeroOrLessChangeNothing()
    {
        QFETCH(int, size);
        AnimationWidget line;
        line.setFontSize(16);
        line.animation(QStringLiteral("before"), QString(), QStringLiteral("Arial"));
        const QString text = line.label()->text();
        // A size of zero or less is refused with -1. Size, line height (16 + 8 = 24) and the text
        // already shown all stay as they were.
        QCOMPARE(line.setFontSize(size), -1);
        QCOMPARE(line.fontSize(), 16);
        QCOMPARE(line.lineHeight(), 24);
        QCOMPARE(line.label()->text(), text);
    }

    void textsShowAsTheyWereSpoken_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("last");
        QTest::newRow("plain") << "Hello " << "there";
        // Each row breaks a different shortcut: the tags would vanish if put into the HTML
        // unescaped, and "%1 %2" would be filled in if the HTML were built with chained arg()
        // calls.
        QTest::newRow("markup") << "<b>bold</b> " << "<img src='file:///etc/passwd'>";
        QTest::newRow("a lone less-than") << "a < b" << "& c > d";
        QTest::newRow("placeholders") << "%1 %2" << "%3";
        QTest::newRow("quotes") << "'single' \"double\"" << "";
    }
    void textsShowAsTheyWereSpoken()
    {
        QFETCH(QString, text);
        QFETCH(QString, last);
        AnimationWidget line;
        line.setFontSize(18);
        line.setTextColor(QColor(1, 2, 3));
        line.animation(text, last, QStringLiteral("Arial"));
        // The two parts have to follow each other directly, with nothing added or lost between
        // them.
        QCOMPARE(shownText(line.label()), text + last);
        const QString html = line.label()->text();
        QVERIFY(html.contains(QStringLiteral("font-size:18px")));
        // 26 is the height for size 18, so the HTML has to use the same line height that
        // setFontSize works out.
        QVERIFY(html.contains(QStringLiteral("line-height:26px")));
        // Each colour part needs two digits: 1, 2, 3 must become 010203, not 123.
        QVERIFY(html.contains(QStringLiteral("color:#010203")));
        QVERIFY(html.contains(QStringLiteral("font-family:Arial")));
        // Holds for the markup row as well, where the spoken <b> may appear in the HTML only in
        // escaped form.
        QVERIFY(!html.contains(QStringLiteral("<b>")));
    }

    void boldHoldsAgainstTheTextClass_data()
    {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("weight");
        QTest::newRow("bold") << true << int(QFont::Bold);
        QTest::newRow("normal") << false << int(QFont::Normal);
    }
    void boldHoldsAgainstTheTextClass()
    {
        QFETCH(bool, bold);
        QFETCH(int, weight);
        AnimationWidget line;
        // Setting the opposite first makes the next call a real change in both rows, so neither
        // can pass merely because of the initial weight.
        line.setBold(!bold);
        line.setBold(bold);
        // Qt applies style sheets when a widget is polished, at the latest on showing. Only after
        // that does font() tell whether the weight holds against the rules for the label's class.
        line.show();
        QVERIFY(QTest::qWaitForWindowExposed(&line));
        QCOMPARE(line.label()->property("class").toString(), QStringLiteral("t_14"));
        QCOMPARE(line.label()->font().weight(), weight);
    }

    void arialDrawsGreekAndRussian_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Greek") << QStringLiteral("Καλημέρα");
        QTest::newRow("Russian") << QStringLiteral("Доброе утро");
    }
    void arialDrawsGreekAndRussian()
    {
        QFETCH(QString, text);
        // fonts-liberation2 stands in for Arial through fontconfig.
        const QFont arial(QStringLiteral("Arial"));
        // QFontInfo names the font that was really matched, whereas QFont::family() would just
        // repeat the requested "Arial".
        QCOMPARE(QFontInfo(arial).family(), QStringLiteral("Liberation Sans"));
        // inFont looks at this font alone, so a letter borrowed from a fallback font does not
        // count. Spaces are left out of the check.
        const QFontMetrics metrics(arial);
        for (const QChar c : text)
            QVERIFY2(c.isSpace() || metrics.inFont(c), qPrintable(QString(c)));
    }

    void emptyTextClearsTheLine()
    {
        AnimationWidget line;
        line.setFontSize(18);
        line.animation(QStringLiteral("words"), QStringLiteral("more"), QStringLiteral("F"));
        // Empty text is still a valid call and has to remove the old words, even though a new font
        // family comes with it.
        line.animation(QString(), QString(), QStringLiteral("G"));
        QCOMPARE(shownText(line.label()), QString());
    }

    void scrollsAPixelPerTickToTheBottom()
    {
        AnimationWidget line;
        // 52 is two lines of 26 at size 18, so sixty words in a width of 200 are much taller than
        // the view and must scroll.
        line.resize(200, 52);
        line.setFontSize(18);
        QVERIFY(!line.timerStarted());
        line.show();
        QVERIFY(QTest::qWaitForWindowExposed(&line));
        QStringList words;
        for (int i = 0; i < 60; ++i)
            words << QStringLiteral("word%1").arg(i);
        // Nothing runs before text arrives, so the timer found after animation() was started by
        // that call.
        QVERIFY(timersOf(&line).isEmpty());
        line.animation(words.join(QLatin1Char(' ')), QString(), QStringLiteral("F"));
        QVERIFY(line.timerStarted());
        // One timer planned at 10 ms; each of its ticks moves the text a pixel.
        const QList<QAbstractEventDispatcher::TimerInfo> timers = timersOf(&line);
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers.first().interval, 10);
        // Installed before the event loop runs again, so not even the first tick is missed.
        auto watch = std::make_unique<ScrollTickWatch>(&line, timers.first().timerId);
        QScrollBar *bar = line.scrollArea()->verticalScrollBar();
        // The scroll range grows only once the new text has been laid out in the event loop. Ticks
        // may already arrive meanwhile, so the next check allows a position of up to 2.
        QTRY_VERIFY(bar->maximum() > 20);
        QCOMPARE(bar->value() <= 2, true);
        const int bottom = bar->maximum();
        // Ends at the bottom or at the first wrong tick, so a fault shows at once and not after
        // the full minute. The long limit is for slow machines.
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() == bottom || !ticksOffTheStep(watch->ticks).isEmpty(), 60000);
        QCOMPARE(ticksOffTheStep(watch->ticks), QString());
        QCOMPARE(bar->value(), bottom);
        // At the bottom it stays there, tick after tick.
        const int ticksToTheBottom = watch->ticks.size();
        // Ten more ticks at the bottom must each leave the bar where it is; qMin in
        // ticksOffTheStep makes an unmoved bar correct there.
        QTRY_VERIFY(watch->ticks.size() >= ticksToTheBottom + 10);
        QCOMPARE(ticksOffTheStep(watch->ticks), QString());
        QCOMPARE(bar->value(), bottom);

        // New text makes the label taller; the scrolling goes on from where it stopped, on the
        // same timer.
        watch->ticks.clear();
        line.animation(words.join(QLatin1Char(' ')) + QLatin1Char(' ') + words.join(QLatin1Char(' ')), QString(),
                       QStringLiteral("F"));
        QVERIFY(line.timerStarted());
        QCOMPARE(timersOf(&line).size(), 1);
        // The same id means that the running timer was kept. A second one beside it would double
        // the speed of the scrolling.
        QCOMPARE(timersOf(&line).first().timerId, timers.first().timerId);
        QTRY_VERIFY(bar->maximum() > bottom);
        // Together with the next check this places the bar between the old bottom and the new one:
        // it moves on from where it was and does not jump to the end.
        QTRY_VERIFY(bar->value() > bottom);
        QVERIFY(bar->value() < bar->maximum());
        QCOMPARE(ticksOffTheStep(watch->ticks), QString());
        watch.reset();
    }

    void countdownTicksOncePerSecondUnlessShortened()
    {
        RecordingStartWidget widget;
        // The other countdown tests set their own interval or press a button before a second is
        // over, so the normal pace is checked only here.
        QCOMPARE(widget.tickInterval(), 1000);
    }

    void countdownStartsOnTheFourthTick()
    {
        RecordingStartWidget widget;
        // At 30 ms the four ticks take about 120 ms instead of four seconds.
        widget.setTickInterval(30);
        CountdownRecorder recorder(&widget);
        QLabel *start = widget.findChild<QLabel *>(QStringLiteral("countdown-start"));
        QVERIFY(start);
        widget.restartCountdown();
        QVERIFY(widget.isCounting());
        QCOMPARE(start->text(), QStringLiteral("start recording (3)s"));
        QTRY_COMPARE(recorder.lines, (QStringList{"reset", "reset", "start"}));
        QVERIFY(!widget.isCounting());
        // 150 ms is room for five more ticks, so a countdown that kept running or began again
        // would add lines. The label must also be back at 3.
        QTest::qWait(150);
        QCOMPARE(recorder.lines.size(), 3);
        QCOMPARE(start->text(), QStringLiteral("start recording (3)s"));
    }

    void countdownButtonsDecide_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("lines");
        // Both buttons end the count with the same second reset; only the last line differs.
        QTest::newRow("start now") << "countdown-start" << QStringList{"reset", "reset", "start"};
        QTest::newRow("stop") << "countdown-stop" << QStringList{"reset", "reset", "stop"};
    }
    void countdownButtonsDecide()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, lines);
        RecordingStartWidget widget;
        CountdownRecorder recorder(&widget);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.restartCountdown();
        // The interval is still one second here, so the press comes well before the count could
        // run out and the outcome is due to the button.
        press(widget.findChild<QWidget *>(button));
        QCOMPARE(recorder.lines, lines);
        QVERIFY(!widget.isCounting());
        QCOMPARE(widget.countdown(), 3);
        WidgetGrab::grab(&widget, QStringLiteral("countdown"));
    }

    void languageStripReplacesItsLabels()
    {
        AsrScrollArea strip;
        strip.addLabel({QStringLiteral("English"), QStringLiteral("Deutsch")});
        QCOMPARE(strip.names(), (QStringList{"English", "Deutsch"}));
        strip.addLabel({QStringLiteral("<b>Ελληνικά</b>")});
        QCOMPARE(strip.names(), QStringList{"<b>Ελληνικά</b>"});
        // A new list replaces the old labels, but an empty list is ignored and the earlier names
        // stay.
        strip.addLabel({});
        QCOMPARE(strip.names(), QStringList{"<b>Ελληνικά</b>"});

        QSignalSpy clicks(&strip, &AsrScrollArea::clicked);
        strip.resize(200, 28);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        // A press lands on a label and reaches the strip through its viewport.
        QWidget *label = strip.widget()->findChild<QLabel *>();
        // The right button goes first, so the single click counted afterwards can only come from
        // the left one.
        QTest::mousePress(label, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
        QCOMPARE(clicks.count(), 0);
        QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QCOMPARE(clicks.count(), 1);
    }

    void translationChipShowsTheTarget_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("height");
        QTest::newRow("light") << 1 << 38;
        QTest::newRow("dark") << 2 << 28;
    }
    void translationChipShowsTheTarget()
    {
        QFETCH(int, style);
        QFETCH(int, height);
        QWidget host;
        // The host owns the chip as its parent and deletes it, so there is no delete here.
        auto *chip = new transClick(&host, style);
        chip->resize(200, height);
        QCOMPARE(chip->objectName(), QStringLiteral("trans"));
        QCOMPARE(chip->height(), height);
        QCOMPARE(chip->text(), QStringLiteral("Real-time translation"));
        QVERIFY(!chip->closeIconShown());
        chip->setTranslation(QStringLiteral("Deutsch"));
        QCOMPARE(chip->text(), QStringLiteral("Deutsch"));
        QVERIFY(chip->closeIconShown());

        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy clicks(chip, &transClick::clicked);
        QSignalSpy closes(chip, &transClick::translatedClosed);
        // Pressed near the left edge, to hit the chip itself and not its close button.
        QTest::mousePress(chip, Qt::LeftButton, Qt::NoModifier, QPoint(3, height / 2));
        QCOMPARE(clicks.count(), 1);
        press(chip->findChild<QWidget *>(QStringLiteral("Closebtn")));
        QCOMPARE(closes.count(), 1);
        // Qt hands a mouse press that a child does not accept on to its parent. The count still
        // being 1 shows that closing is not taken for a click on the chip as well.
        QCOMPARE(clicks.count(), 1);

        // Clearing has to restore both the initial text and the hidden close icon, the state
        // checked right after construction.
        chip->clearTranslation();
        QCOMPARE(chip->text(), QStringLiteral("Real-time translation"));
        QVERIFY(!chip->closeIconShown());
    }
};

NERBO_UI_TEST_MAIN(TestCaptionWidgets)
#include "tst_captionwidgets.moc"
