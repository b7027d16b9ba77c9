/*
 * Shows the code page in a real, active window and works it through key presses, mouse clicks and
 * direct calls, then judges it by signals, box texts and the resend button. Each test gets a fresh
 * host from init(), which also looks up the page, its boxes and the button; cleanup() destroys
 * them all together. Typing tests send keys to whichever widget has focus, so they depend on the
 * window being active. Countdown tests shorten the tick interval and follow the page's timer
 * events through an event filter, which records the labels in order instead of sampling them.
 */
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/LoginBackButton.h"
#include "ui/Stack1Verify.h"
#include "ui/loginBaseFocusQLineEdit.h"

#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A white window holding the page, as the sign-in view's stacked widget would.
class VerifyHost : public QWidget
{
public:
    VerifyHost()
    {
        // The style sheet selects by this name, so the white background applies to the host and is
        // not inherited by the page's own widgets.
        setObjectName(QStringLiteral("host"));
        setStyleSheet(QStringLiteral("QWidget#host{background: white;}"));
        setAttribute(Qt::WA_StyledBackground);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(32, 32, 32, 32);
        page = new Stack1Verify(this);
        layout->addWidget(page);
        resize(440, 420);
    }

    // Owned by the host as its child widget; the pointer is valid only as long as the host lives.
    Stack1Verify *page = nullptr;
};

// The button as "<text> enabled|disabled".
QString buttonState(const QPushButton *button)
{
    return button->text() + (button->isEnabled() ? QStringLiteral(" enabled") : QStringLiteral(" disabled"));
}

// Hands each timer event of the page on, then notes the button's state: every tick is seen,
// however many of them the event loop delivers in one pass.
class TickWatch : public QObject
{
public:
    // The state before the first tick is recorded at once, so the list is never empty and
    // states.last() can be called in the filter.
    explicit TickWatch(const QPushButton *button) : m_button(button) { states << buttonState(button); }
    QStringList states;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // sendEvent() below runs the event filters again, this one included. The flag lets that
        // nested event pass to the page; without it the filter would call itself without end.
        if (event->type() != QEvent::Timer || m_delivering)
            return false;
        m_delivering = true;
        QCoreApplication::sendEvent(watched, event);
        m_delivering = false;
        const QString now = buttonState(m_button);
        // Only changes are noted: a timer event that leaves the button as it was adds no entry.
        if (now != states.last())
            states << now;
        // The page has already handled the event in the nested call, so it is stopped here;
        // returning false would deliver the same tick twice.
        return true;
    }

private:
    const QPushButton *m_button; // not owned
    bool m_delivering = false;
};

// The button's states as the page's ticks change them, until stop() holds or the time runs out.
QStringList watchButton(QWidget *page, const QPushButton *button, const std::function<bool()> &stop, int timeoutMs)
{
    TickWatch watch(button);
    // The ticks are timer events of the page, so the filter sits on the page although the button
    // is what gets read.
    page->installEventFilter(&watch);
    // A timeout only prints a warning and the states so far are returned, so callers have to check
    // the list or the button themselves.
    if (!QTest::qWaitFor(stop, timeoutMs))
        qWarning("the button never reached the awaited state");
    page->removeEventFilter(&watch);
    return watch.states;
}

// Counts the timer events that reach the watched object and lets them through, so the page behaves
// as it would without the counter.
class TimerEventCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            ++count;
        return false;
    }
};

} // namespace

// The verification code page: digit entry, the sent-to text and the resend countdown.
class TestVerifyPage : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The window must be active, otherwise
    // QApplication::focusWidget() would not point into the page and the key tests would have no
    // target.
    void init()
    {
        m_host.reset(new VerifyHost);
        m_host->show();
        m_host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        m_page = m_host->page;
        // The old entries point into the previous host, which cleanup() has destroyed.
        m_boxes.clear();
        for (int i = 1; i <= 6; ++i)
            m_boxes << m_page->findChild<loginBaseFocusQLineEdit *>(QStringLiteral("codeBox%1").arg(i));
        m_button = m_page->m_resendButton;
    }

    // Deletes the page with its host. m_page, m_boxes and m_button dangle from here until the next
    // init() sets them again.
    void cleanup() { m_host.reset(); }

    // Each key goes to the focused widget, not to a fixed box, so the test passes only if the page
    // moves the focus on after each digit.
    void typingSixDigitsReportsTheCodeOnce()
    {
        WidgetGrab::grab(m_host.get(), QStringLiteral("empty"));
        QSignalSpy code(m_page, &Stack1Verify::sg_loging);
        m_page->clearCode();
        QTRY_COMPARE(QApplication::focusWidget(), m_boxes.at(0));
        for (const QChar digit : QStringLiteral("123456")) {
            QTest::keyClicks(QApplication::focusWidget(), QString(digit));
            // No signal for the digits 1 to 5, exactly one when 6 fills the last box.
            QCOMPARE(code.size(), digit == QLatin1Char('6') ? 1 : 0);
        }
        QCOMPARE(code.at(0).at(0).toString(), QStringLiteral("123456"));
        QCOMPARE(QApplication::focusWidget(), m_boxes.at(5));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(m_boxes.at(i)->text(), QString::number(i + 1));
        WidgetGrab::grab(m_host.get(), QStringLiteral("filled"));

        // A change that leaves all six filled reports again; one that empties a box does not.
        m_boxes.at(2)->clear();
        // Clearing the third box leaves five filled, so the count stays at 1; the 9 fills it again
        // and gives the second report, 129456.
        QCOMPARE(code.size(), 1);
        m_boxes.at(2)->setText(QStringLiteral("9"));
        QCOMPARE(code.size(), 2);
        QCOMPARE(code.at(1).at(0).toString(), QStringLiteral("129456"));
    }

    // After 1, 2, 3 the focus is in the empty fourth box. One Backspace there both moves the focus
    // to the third box and deletes its 3, while the 2 before it stays.
    void backspaceInAnEmptyBoxEmptiesTheOneBefore()
    {
        m_page->clearCode();
        for (const QChar digit : QStringLiteral("123"))
            QTest::keyClicks(QApplication::focusWidget(), QString(digit));
        QCOMPARE(QApplication::focusWidget(), m_boxes.at(3));
        QTest::keyClick(m_boxes.at(3), Qt::Key_Backspace);
        QCOMPARE(QApplication::focusWidget(), m_boxes.at(2));
        QCOMPARE(m_boxes.at(2)->text(), QString());
        QCOMPARE(m_boxes.at(1)->text(), QStringLiteral("2"));
        // The first box has nothing before it.
        m_boxes.at(0)->setFocus();
        QTest::keyClick(m_boxes.at(0), Qt::Key_Backspace);
        QCOMPARE(QApplication::focusWidget(), m_boxes.at(0));
        QCOMPARE(m_boxes.at(0)->text(), QString());
        QCOMPARE(m_boxes.at(1)->text(), QStringLiteral("2"));
    }

    void boxesRefuseWhatIsNotOneDigit()
    {
        QSignalSpy code(m_page, &Stack1Verify::sg_loging);
        m_page->clearCode();
        QTest::keyClicks(m_boxes.at(0), QStringLiteral("a"));
        QCOMPARE(m_boxes.at(0)->text(), QString());
        QCOMPARE(QApplication::focusWidget(), m_boxes.at(0));
        // This replaces the content of the system clipboard. Pasting six digits into one box keeps
        // the first and does not spread the rest over the other boxes.
        QApplication::clipboard()->setText(QStringLiteral("123456"));
        m_boxes.at(0)->paste();
        QCOMPARE(m_boxes.at(0)->text(), QStringLiteral("1"));
        QCOMPARE(m_boxes.at(1)->text(), QString());
        // A filled box ignores a further digit instead of replacing the old one: it still holds 1,
        // not 2.
        QTest::keyClicks(m_boxes.at(0), QStringLiteral("2"));
        QCOMPARE(m_boxes.at(0)->text(), QStringLiteral("1"));
        QCOMPARE(code.size(), 0);
    }

    void sentToTextFollowsTheAccount_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("isPhone");
        QTest::addColumn<bool>("newAccount");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("spamHint");
        // In the phone rows the four digits after the plus are the country code padded with zeros:
        // 0086 is shown as +86 and 0380 as +380, followed by a space and the remaining number. The
        // spam hint is expected for both e-mail rows and neither phone row.
        QTest::newRow("existing phone")
                << QStringLiteral("+008613800138000") << true << false
                << QStringLiteral("A verification code sent to +86 13800138000") << false;
        QTest::newRow("new phone, three-digit code")
                << QStringLiteral("+0380501234567") << true << true
                << QStringLiteral("+380 501234567 is a new account. A verification code has been sent to this phone "
                                  "address.")
                << false;
        QTest::newRow("new e-mail")
                << QStringLiteral("ann@example.com") << false << true
                << QStringLiteral("ann@example.com is a new account. A verification code has been sent to this email "
                                  "address.")
                << true;
        QTest::newRow("existing e-mail") << QStringLiteral("ann@example.com") << false << false
                                         << QStringLiteral("A verification code sent to ann@example.com") << true;
    }

    void sentToTextFollowsTheAccount()
    {
        QFETCH(QString, account);
        QFETCH(bool, isPhone);
        QFETCH(bool, newAccount);
        QFETCH(QString, text);
        QFETCH(bool, spamHint);
        auto *spam = m_page->findChild<QLabel *>(QStringLiteral("spamLabel"));
        // Start from the other kind, so the hint has to change.
        m_page->on_verityCodeSend(!isPhone);
        // Account and new-account flag are set before the call, because on_verityCodeSend() gets
        // only the kind of account as its argument.
        m_page->m_account = account;
        m_page->m_bNewAccount = newAccount;
        m_page->on_verityCodeSend(isPhone);
        QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("tipLabel"))->text(), text);
        // isVisible() is true only if the parents are shown as well, which init() has seen to.
        QCOMPARE(spam->isVisible(), spamHint);
    }

    void countdownRunsFrom59To0ThenOffersARetry()
    {
        // The label is compared literally: the idle text has a space before the s, the running
        // ones such as 59s have none.
        QCOMPARE(buttonState(m_button), QStringLiteral("60 s enabled"));
        m_page->setTickInterval(15);
        m_page->startCountdown();
        const QStringList states = watchButton(
                m_page, m_button, [this] { return m_button->text() == QStringLiteral("try agin"); }, 20000);
        // Starting does not change the button; the first tick does. The full list has 62 entries:
        // the idle state, 59 down to 0 disabled, and the retry text enabled.
        QStringList expected{QStringLiteral("60 s enabled")};
        for (int n = 59; n >= 0; --n)
            expected << QStringLiteral("%1s disabled").arg(n);
        expected << QStringLiteral("try agin enabled");
        QCOMPARE(states, expected);
        QVERIFY(m_button->styleSheet().contains(QStringLiteral("background: #086DE6")));
        WidgetGrab::grab(m_host.get(), QStringLiteral("expired"));

        // Expired means no more ticks.
        QTest::qWait(100);
        // 100 ms is more than six intervals of 15 ms, enough for a timer left running to show
        // itself.
        QCOMPARE(buttonState(m_button), QStringLiteral("try agin enabled"));
        QSignalSpy retry(m_page, &Stack1Verify::sg_tryAginCode);
        QTest::mouseClick(m_button, Qt::LeftButton);
        QCOMPARE(retry.size(), 1);
        // The click only emits the signal. The page does not restart the countdown on its own, so
        // the label stays.
        QCOMPARE(buttonState(m_button), QStringLiteral("try agin enabled"));
    }

    void secondStartRestartsWithOneTickPerInterval()
    {
        constexpr int interval = 40;
        m_page->setTickInterval(interval);
        m_page->startCountdown();
        // The returned states are not needed here; the compare below catches a timeout. 50s is the
        // tenth tick, after about 400 ms.
        watchButton(m_page, m_button, [this] { return m_button->text() == QStringLiteral("50s"); }, 20000);
        QCOMPARE(m_button->text(), QStringLiteral("50s"));
        QVERIFY(m_button->styleSheet().contains(QStringLiteral("background: #4F9AF6")));
        WidgetGrab::grab(m_host.get(), QStringLiteral("running"));
        // The watch installed later runs before this counter and sends each tick again. The
        // counter sees the nested event but not the outer one, which the watch stops, so each tick
        // counts once.
        TimerEventCounter timers;
        m_page->installEventFilter(&timers);
        m_page->startCountdown();
        // The lower bound below is 10 * 40 * 8 / 10 = 320 ms, which leaves a fifth of slack for
        // ticks that come early.
        QElapsedTimer clock;
        clock.start();
        const QStringList states =
                watchButton(m_page, m_button, [this] { return m_button->text() == QStringLiteral("49s"); }, 20000);
        // Ten ticks of one timer; a second timer left running would wake the page twice as often.
        QVERIFY2(clock.elapsed() >= 10 * interval * 8 / 10, qPrintable(QString::number(clock.elapsed())));
        // Whatever the button showed before the restarted run's first tick is cut off; 59 down to
        // 49 makes 11 states.
        QCOMPARE(states.mid(states.indexOf(QStringLiteral("59s disabled"))).size(), 11);
        QVERIFY2(timers.count <= 11, qPrintable(QString::number(timers.count)));
        m_page->stopCountdown();
        timers.count = 0;
        QTest::qWait(4 * interval);
        QCOMPARE(timers.count, 0);
    }

    void stopCountdownFreezesTheButton()
    {
        // Stopping a countdown that was never started must leave the idle label alone.
        m_page->stopCountdown();
        QCOMPARE(buttonState(m_button), QStringLiteral("60 s enabled"));
        m_page->setTickInterval(10);
        m_page->startCountdown();
        watchButton(m_page, m_button, [this] { return m_button->text() == QStringLiteral("57s"); }, 20000);
        QCOMPARE(m_button->text(), QStringLiteral("57s"));
        m_page->stopCountdown();
        const QString frozen = buttonState(m_button);
        QTest::qWait(100);
        QCOMPARE(buttonState(m_button), frozen);
    }

    void returnOnThePageChangesNothing()
    {
        QSignalSpy retry(m_page, &Stack1Verify::sg_tryAginCode);
        QSignalSpy code(m_page, &Stack1Verify::sg_loging);
        // With a 10 ms tick, a countdown wrongly started by one of the keys would change the
        // button within the 100 ms wait.
        m_page->setTickInterval(10);
        m_page->clearCode();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(m_page, Qt::Key_Enter);
        QTest::qWait(100);
        QCOMPARE(buttonState(m_button), QStringLiteral("60 s enabled"));
        QCOMPARE(retry.size(), 0);
        QCOMPARE(code.size(), 0);
    }

    // A QDialog answers Return by clicking its default button, and push buttons inside a dialog
    // can become that default by themselves. The plain host widget does not do this, so the page
    // is tested in a dialog too.
    void returnInAnOwnerDialogAsksForNoCode()
    {
        QDialog dialog;
        auto *page = new Stack1Verify(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(page);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QSignalSpy retry(page, &Stack1Verify::sg_tryAginCode);
        page->clearCode();
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QCOMPARE(retry.size(), 0);
        // The keys must not close the dialog either.
        QVERIFY(dialog.isVisible());
    }

    void backLabelAsksToGoBack()
    {
        QSignalSpy back(m_page, &Stack1Verify::sg_black);
        // The click goes to the arrow inside the back widget, and the page passes it on as
        // sg_black.
        QTest::mouseClick(m_page->m_backWidget->arrow(), Qt::LeftButton);
        QCOMPARE(back.size(), 1);
        QCOMPARE(m_page->m_titleLabel->text(), QStringLiteral("Enter the verification code"));
    }

private:
    // Owns the whole widget tree; the three members below only point into it.
    std::unique_ptr<VerifyHost> m_host;
    Stack1Verify *m_page = nullptr;
    QList<loginBaseFocusQLineEdit *> m_boxes;
    QPushButton *m_button = nullptr;
};

NERBO_UI_TEST_MAIN(TestVerifyPage)
#include "tst_verifypage.moc"
