#include "config/ConfigModel.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/PlayTipDialog.h"
#include "ui/RecordingStartDialog.h"

#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace {

// Milliseconds per tick where the real timer runs: four ticks take about 160 ms instead of four
// seconds.
constexpr int kTick = 40;

// A stand-in for the main window.
class DialogHost : public QWidget
{
public:
    DialogHost()
    {
        setObjectName(QStringLiteral("host"));
        // The selector names the host itself. A bare background rule would be inherited by child
        // widgets and could change the colours the tests sample.
        setStyleSheet(QStringLiteral("QWidget#host{background: white;}"));
        // A plain QWidget subclass paints its style sheet background only with this attribute set.
        setAttribute(Qt::WA_StyledBackground);
        setGeometry(120, 90, 1065, 724);
    }
};

ClickLabel *startButton(QWidget *dialog)
{
    return dialog->findChild<ClickLabel *>(QStringLiteral("countdown-start"));
}

// The countdown's signals and the number shown after each tick, as readable lines.
class CountdownLines : public QObject
{
public:
    // Create the recorder before showPop() if the reset sent on showing should be recorded. It
    // must also come after the dialog has connected its own timeout handler, because Qt calls
    // slots in connection order and the label is read after the dialog has handled the tick.
    explicit CountdownLines(RecordingStartDialog *dialog)
    {
        connect(dialog, &RecordingStartDialog::sg_reset, this, [this] { lines << QStringLiteral("reset"); });
        connect(dialog, &RecordingStartDialog::sg_clicked, this,
                [this](bool start) { lines << (start ? QStringLiteral("start") : QStringLiteral("stop")); });
        auto *timer = dialog->findChild<QTimer *>(QStringLiteral("countdownTimer"));
        Q_ASSERT(timer);
        connect(timer, &QTimer::timeout, this, [this, dialog] {
            // The tick that ends the countdown leaves isCounting() false, so it adds no number,
            // only the dialog's own reset and start.
            if (dialog->isCounting())
                lines << startButton(dialog)->text();
        });
    }
    QStringList lines;
};

// One tick of the countdown, driven by the test: a long interval keeps the timer itself
// from ticking, so no step passes between two looks.
void tick(RecordingStartDialog *dialog)
{
    // The signal is raised by name through the meta-object, since QTimer::timeout is private and
    // can't be emitted from outside. The slots run before invokeMethod returns, so the caller can
    // look at the label at once. A failed QVERIFY here leaves only this helper, not the calling
    // test.
    auto *timer = dialog->findChild<QTimer *>(QStringLiteral("countdownTimer"));
    QVERIFY(timer);
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
}

// Sends a press with no release: the buttons are expected to act on the press alone.
void press(QWidget *widget)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
}

QWidget *panelOf(QWidget *dialog)
{
    return dialog->findChild<QWidget *>(QStringLiteral("root"));
}

} // namespace

// The call-recording countdown over the main window and the notice before the call prompt
// is switched off.
class TestRecordingDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so every case gets a fresh host. A failure
    // here skips the case.
    void init()
    {
        m_host.reset(new DialogHost);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }
    void cleanup() { m_host.reset(); }

    void theCountdownTicksOncePerSecondUnlessShortened()
    {
        RecordingStartDialog dialog(m_host.get());
        QCOMPARE(dialog.tickInterval(), 1000);
    }

    void theCountdownStartsTheRecordingOnTheFourthTick()
    {
        RecordingStartDialog dialog(m_host.get());
        dialog.setTickInterval(kTick);
        CountdownLines recorder(&dialog);
        dialog.showPop();
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.isCounting());
        // The timer adds lines only after a tick, so the opening number, 3, is put in by hand.
        recorder.lines << startButton(&dialog)->text();
        WidgetGrab::grab(&dialog, QStringLiteral("counting"));
        const QImage panel = WidgetGrab::grab(panelOf(&dialog), QStringLiteral("panel"));
        QVERIFY(WidgetGrab::hasContent(panel));
        // The start button is blue, the stop button light.
        QWidget *stop = dialog.findChild<QWidget *>(QStringLiteral("countdown-stop"));
        // geometry() is relative to the parent widget, so these points fit the grabbed image as
        // long as the buttons sit directly in the panel.
        QVERIFY(WidgetGrab::near(panel, startButton(&dialog)->geometry().topLeft() + QPoint(20, 4), QColor(0x08, 0x6D, 0xE6)));
        QVERIFY(WidgetGrab::near(panel, stop->geometry().topLeft() + QPoint(20, 4), QColor(0xF9, 0xF9, 0xF9)));

        QTRY_VERIFY_WITH_TIMEOUT(recorder.lines.contains(QStringLiteral("start")), 5000);
        // Showing gives the first reset and the hand-added line gives 3. Ticks one to three give
        // 2, 1 and 0, and the fourth gives the second reset and then start. Zero is therefore
        // shown for a full interval before the recording starts.
        const QStringList expected{QStringLiteral("reset"),
                                   QStringLiteral("start recording (3)s"),
                                   QStringLiteral("start recording (2)s"),
                                   QStringLiteral("start recording (1)s"),
                                   QStringLiteral("start recording (0)s"),
                                   QStringLiteral("reset"),
                                   QStringLiteral("start")};
        QCOMPARE(recorder.lines, expected);
        QVERIFY(!dialog.isCounting());
        QVERIFY(!dialog.isVisible());
        // Four more intervals give a timer that kept running the time to add a second decision.
        QTest::qWait(4 * kTick);
        QCOMPARE(recorder.lines, expected);
    }

    void aDecisionEndsTheCountdown_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("atText");
        QTest::addColumn<QString>("decision");
        QTest::newRow("start at 2") << "start" << "start recording (2)s" << "start";
        QTest::newRow("start at 3") << "start" << "start recording (3)s" << "start";
        QTest::newRow("stop at 3") << "stop" << "start recording (3)s" << "stop";
        QTest::newRow("stop at 1") << "stop" << "start recording (1)s" << "stop";
        QTest::newRow("escape at 2") << "escape" << "start recording (2)s" << "stop";
    }
    void aDecisionEndsTheCountdown()
    {
        QFETCH(QString, how);
        QFETCH(QString, atText);
        QFETCH(QString, decision);
        RecordingStartDialog dialog(m_host.get());
        // A minute is far longer than the test, so only tick() moves the countdown.
        dialog.setTickInterval(60000);
        CountdownLines recorder(&dialog);
        dialog.showPop();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Ticks until the row's label shows: "stop at 1" needs two ticks, 3 to 2 to 1, while
        // "start at 3" needs none. The bound turns a label that never appears into a failure
        // instead of an endless loop.
        for (int ticks = 0; startButton(&dialog)->text() != atText; ++ticks) {
            QVERIFY2(ticks < RecordingStartDialog::Seconds, qPrintable(startButton(&dialog)->text()));
            tick(&dialog);
        }
        QVERIFY(dialog.isCounting());
        // Drops the reset from showing and the numbers passed on the way, leaving only what the
        // decision itself sends.
        recorder.lines.clear();
        if (how == QLatin1String("start"))
            press(startButton(&dialog));
        else if (how == QLatin1String("stop"))
            press(dialog.findChild<QWidget *>(QStringLiteral("countdown-stop")));
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        // Compared without waiting, so reset and decision must both be sent while the press or key
        // is handled, in that order. Escape counts as stop.
        QCOMPARE(recorder.lines, (QStringList{QStringLiteral("reset"), decision}));
        QVERIFY(!dialog.isCounting());
        QVERIFY(!dialog.isVisible());
        // A stopped timer stays stopped when its interval changes; a running one would tick now.
        dialog.setTickInterval(kTick);
        QTest::qWait(10 * kTick);
        QCOMPARE(recorder.lines, (QStringList{QStringLiteral("reset"), decision}));
    }

    void showingAgainStartsFromThree()
    {
        RecordingStartDialog dialog(m_host.get());
        dialog.setTickInterval(60000);
        dialog.showPop();
        // Two ticks take the count from 3 to 1, so a second showing that merely resumed would be
        // told apart from one that starts over.
        tick(&dialog);
        tick(&dialog);
        QCOMPARE(dialog.countdown(), 1);
        QVERIFY(dialog.isCounting());
        press(dialog.findChild<QWidget *>(QStringLiteral("countdown-stop")));
        QVERIFY(!dialog.isVisible());

        // Attached only after the first round, so the single reset expected below belongs to the
        // second showing.
        CountdownLines recorder(&dialog);
        dialog.showPop();
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.isCounting());
        QCOMPARE(dialog.countdown(), 3);
        QCOMPARE(startButton(&dialog)->text(), QStringLiteral("start recording (3)s"));
        QCOMPARE(recorder.lines, QStringList{QStringLiteral("reset")});
        // Built once: one pair of buttons.
        QCOMPARE(dialog.findChildren<ClickLabel *>().size(), 2);
    }

    void pressesOutsideTheCountdownDoNothing()
    {
        RecordingStartDialog dialog(m_host.get());
        dialog.setTickInterval(60000);
        CountdownLines recorder(&dialog);
        dialog.showPop();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Clears the reset from showing, so that any line found afterwards comes from the stray
        // press or the Return key.
        recorder.lines.clear();
        QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.isCounting());
        QVERIFY(recorder.lines.isEmpty());
        QVERIFY(!dialog.findChild<QWidget *>(QStringLiteral("closePop")));
        // Closed by its owner once decided: silent.
        press(startButton(&dialog));
        // The press has already sent its reset and start. With those cleared, the check covers
        // closePop() alone.
        recorder.lines.clear();
        dialog.closePop();
        QVERIFY(recorder.lines.isEmpty());
    }

    void theNoticeIsSizedByTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("height");
        QTest::newRow("EN") << "EN" << 440;
        QTest::newRow("JA") << "JA" << 395;
        QTest::newRow("CN") << "CN" << 332;
    }
    void theNoticeIsSizedByTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(int, height);
        // Set before the dialog is built, so construction and showing both run under this
        // language. The model is shared and nothing here restores it, so a test that depends on
        // the language has to set its own.
        ConfigModel::instance()->appConfig().language = language;
        QPointer<PlayTipDialog> dialog = new PlayTipDialog(m_host.get());
        dialog->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(panelOf(dialog)->size(), QSize(425, height));
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("closePop")));
        const QImage panel = WidgetGrab::grab(panelOf(dialog), QStringLiteral("notice"));
        QVERIFY(WidgetGrab::hasContent(panel));
        // The red Close button sits in the bottom right corner, Cancel to its left.
        QWidget *close = dialog->findChild<QWidget *>(QStringLiteral("close"));
        QWidget *cancel = dialog->findChild<QWidget *>(QStringLiteral("cancel"));
        // QRect::right() is left + width - 1, hence the extra 1: with a margin of 24 the last
        // column is 425 - 24 - 1 = 400. The bottom edge works the same way, 440 - 24 - 1 = 415 for
        // EN. The third check leaves 16 free pixels between the buttons.
        QCOMPARE(close->geometry().right(), 425 - 24 - 1);
        QCOMPARE(close->geometry().bottom(), height - 24 - 1);
        QCOMPARE(cancel->geometry().right() + 16 + 1, close->geometry().left());
        QVERIFY(WidgetGrab::near(panel, close->geometry().topLeft() + QPoint(4, 4), QColor(0xDF, 0x3B, 0x3B)));
        delete dialog;
    }

    void theNoticeCannotBeEditedOrScrolled()
    {
        // The shortest panel, where the English notice is longer than its box.
        ConfigModel::instance()->appConfig().language = QStringLiteral("CN");
        QPointer<PlayTipDialog> dialog = new PlayTipDialog(m_host.get());
        dialog->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *content = dialog->findChild<QTextEdit *>(QStringLiteral("content"));
        QVERIFY(content);
        QVERIFY(content->isReadOnly());
        // Read-only text can still be selected and scrolled with the wheel. Disabling the widget
        // keeps mouse and key input from it as well.
        QVERIFY(!content->isEnabled());
        QCOMPARE(content->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QTextDocument *document = content->document();
        QCOMPARE(document->documentMargin(), 4.0);
        // Two blocks are two paragraphs. toPlainText() joins them with the newline looked for
        // below.
        QCOMPARE(document->blockCount(), 2);
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            QCOMPARE(block.blockFormat().lineHeight(), 105.0);
            QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
        }
        const QString text = document->toPlainText();
        QVERIFY(text.startsWith(QStringLiteral("Under the laws of certain countries")));
        QVERIFY(text.contains(QStringLiteral("disable the \"start recording\" prompt")));
        QVERIFY(text.contains(QStringLiteral("some countries.\nWe only provide")));
        QVERIFY(text.endsWith(QStringLiteral("bear all legal responsibilities.")));
        QCOMPARE(document->defaultFont().pixelSize(), content->font().pixelSize());
        // Shown from its first line, whatever its length.
        QCOMPARE(content->verticalScrollBar()->value(), 0);
        delete dialog;
    }

    // An empty answer means the input must leave the notice open and send nothing.
    void theNoticeAnswersOnlyByItsButtonsAndEscape_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("answer");
        QTest::newRow("Close") << "close" << "closed";
        QTest::newRow("Cancel") << "cancel" << "cancel";
        QTest::newRow("Escape is Cancel") << "escape" << "cancel";
        QTest::newRow("outside press") << "outside" << "";
        QTest::newRow("Return") << "return" << "";
        QTest::newRow("Enter") << "enter" << "";
    }
    void theNoticeAnswersOnlyByItsButtonsAndEscape()
    {
        QFETCH(QString, action);
        QFETCH(QString, answer);
        // The QPointer turns null when the dialog is destroyed, which is how the end of this test
        // sees that the notice has deleted itself.
        QPointer<PlayTipDialog> dialog = new PlayTipDialog(m_host.get());
        QStringList answers;
        connect(dialog, &PlayTipDialog::sg_closed, this, [&answers] { answers << QStringLiteral("closed"); });
        connect(dialog, &PlayTipDialog::sg_cancel, this, [&answers] { answers << QStringLiteral("cancel"); });
        dialog->showPop();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // For these two rows the action is also the button's object name.
        if (action == QLatin1String("close") || action == QLatin1String("cancel"))
            press(dialog->findChild<QWidget *>(action));
        else if (action == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (action == QLatin1String("outside"))
            QTest::mousePress(dialog, Qt::LeftButton, {}, QPoint(10, 10));
        else if (action == QLatin1String("return"))
            QTest::keyClick(dialog, Qt::Key_Return);
        else
            QTest::keyClick(dialog, Qt::Key_Enter, Qt::KeypadModifier);

        // An unanswered notice stays open, so the test has to delete it.
        if (answer.isEmpty()) {
            QVERIFY(answers.isEmpty());
            QVERIFY(dialog->isVisible());
            delete dialog;
            return;
        }
        QCOMPARE(answers, QStringList{answer});
        // The answer must be there at once, but the deletion may wait for the event loop, which
        // QTRY_VERIFY keeps running. The list is then compared again, because closing and
        // destruction must not add a second answer.
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(answers, QStringList{answer});
    }

private:
    std::unique_ptr<DialogHost> m_host;
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
NERBO_UI_TEST_MAIN(TestRecordingDialogs)
#include "tst_recordingdialogs.moc"
