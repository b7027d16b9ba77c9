/*
 * Runs the page for choosing a password and the page for entering one, typing and clicking as a
 * user would. Test functions that need a page call one of two helpers, which put a new page into a
 * new host window and look up its entries and buttons by object name. The results are read from
 * the page's signals, from the text of the shared toast, and from style sheets or grabbed pixels.
 * A helper call destroys the page shown before it, so the stored pointers of the other page must
 * not be used afterwards.
 */
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/FocusQLineEdit.h"
#include "ui/LoginBackButton.h"
#include "ui/Stack2ConfirmPassword.h"
#include "ui/Stack4LoginPassword.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Stands in the toast while no real message has replaced it. It must differ from the messages the
// pages can show.
const char kPasswordPagesNoToast[] = "(no toast)";

// A white window holding one page.
class PasswordHost : public QWidget
{
public:
    // Takes over the page: after setParent the host deletes it, so callers keep a plain pointer at
    // most.
    explicit PasswordHost(QWidget *page)
    {
        setObjectName(QStringLiteral("host"));
        setStyleSheet(QStringLiteral("QWidget#host{background: white;}"));
        setAttribute(Qt::WA_StyledBackground);
        auto *layout = new QVBoxLayout(this);
        // The margin leaves a strip of bare window around the page, where the pointer can rest
        // without touching a widget.
        layout->setContentsMargins(32, 32, 32, 32);
        page->setParent(this);
        layout->addWidget(page);
        resize(440, 400);
    }
};

// The toast's text after the action, or kPasswordPagesNoToast when it showed none.
QString toastAfter(const std::function<void()> &action)
{
    // The toast is shared and keeps its last text. Writing the marker first makes a message from
    // an earlier test impossible to mistake for a new one.
    Toast::instance()->show(0, QString::fromLatin1(kPasswordPagesNoToast));
    action();
    // Read right after the action, so a message has to be set by the time the action returns.
    return Toast::instance()->dialog()->text();
}

// The clear or eye icon of an entry: the "phone-clear" label of the entry's own frame.
ClickLabel *actionOf(const QLineEdit *entry)
{
    // Several entries of a page have a label with this name. Searching the direct children of the
    // entry's own frame finds the right one; without a match the result is null.
    return entry->parentWidget()->findChild<ClickLabel *>(QStringLiteral("phone-clear"), Qt::FindDirectChildrenOnly);
}

// A point of the icon where its picture is fully transparent, away from the rounded corners,
// so only the label's own background shows there; (-1, -1) when there is none.
QPoint bareSpotOf(const ClickLabel *icon)
{
    // Scaled to the label's size so that a pixel of the picture and a point of the label share
    // coordinates, then converted to a format with an alpha channel.
    const QImage picture = icon->pixmap(Qt::ReturnByValue)
                                   .toImage()
                                   .scaled(icon->size())
                                   .convertToFormat(QImage::Format_ARGB32);
    // Wants the whole 3 by 3 block around the point to be transparent, which keeps
    // half-transparent edges of the drawing away from the measured pixel.
    const auto bare = [&](int x, int y) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (qAlpha(picture.pixel(x + dx, y + dy)) != 0)
                    return false;
        return true;
    };
    // The width serves for both directions, so the label is taken to be square.
    const int side = icon->width();
    // Starting at 2 and stopping before side - 2 keeps the neighbours read by bare() inside the
    // picture. With a side of 24 the points run from 2 to 21 and the neighbours from 1 to 22.
    for (int y = 2; y < side - 2; ++y)
        for (int x = 2; x < side - 2; ++x) {
            // Leaves out the 8 by 8 squares in the corners. With a side of 24, (3, 3) is rejected,
            // while (3, 10) passes because 10 lies between 8 and 15. A side of 16 or less leaves
            // no point at all.
            const bool clearOfCorners = (x >= 8 && x < side - 8) || (y >= 8 && y < side - 8);
            if (clearOfCorners && bare(x, y))
                return {x, y};
        }
    return {-1, -1};
}

} // namespace

// The two password pages: the character set, the rule, the repeat, Done and Next, the eye.
class TestPasswordPages : public QObject
{
    Q_OBJECT

private:
    // Stands outside the private slots so that Qt Test doesn't run it as a test. A failing check
    // in here ends this helper, not the test that called it.
    void showConfirmPage()
    {
        auto *page = new Stack2ConfirmPassword;
        // Replaces the previous host, which deletes its page along with it.
        m_host.reset(new PasswordHost(page));
        m_host->show();
        m_host->activateWindow();
        // Typing and focus checks depend on the window being active, not just visible.
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        m_confirm = page;
        // The lookups go by object name and give null after a rename, which the last check of this
        // helper reports.
        m_first = page->findChild<FocusQLineEdit *>(QStringLiteral("onePasswordCodeE"));
        m_second = page->findChild<FocusQLineEdit *>(QStringLiteral("twoPasswordCodeE"));
        m_done = page->findChild<QPushButton *>(QStringLiteral("phone-submit"));
        QVERIFY(m_first && m_second && m_done);
    }

    // Works like showConfirmPage for the other page, with one entry and its eye icon.
    void showLoginPage()
    {
        auto *page = new Stack4LoginPassword;
        m_host.reset(new PasswordHost(page));
        m_host->show();
        m_host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        m_login = page;
        m_entry = page->findChild<FocusQLineEdit *>(QStringLiteral("passwordEdit"));
        m_eye = actionOf(m_entry);
        QVERIFY(m_entry && m_eye);
    }

private slots:
    // The page goes with its host. The plain pointers keep their old values and are set again by
    // the next helper call.
    void cleanup() { m_host.reset(); }

    // Lists typed keys and what the entry must keep. A refused character is skipped and typing
    // goes on after it, so "ab cd" becomes "abcd".
    void entriesTakeOnlyThePasswordCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        const QString sixteen = QStringLiteral("aB3!aB3!aB3!aB3!");
        QTest::newRow("sixteen characters") << sixteen << sixteen;
        // Sixteen is the upper limit; the extra character is dropped and does not push out an
        // earlier one.
        QTest::newRow("a seventeenth is refused") << sixteen + QLatin1Char('x') << sixteen;
        QTest::newRow("a blank is refused") << QStringLiteral("ab cd") << QStringLiteral("abcd");
        QTest::newRow("a backslash is refused") << QStringLiteral("ab\\cd") << QStringLiteral("abcd");
        QTest::newRow("bar, tilde and backquote are refused") << QStringLiteral("a|b~c`d") << QStringLiteral("abcd");
        // These are exactly sixteen characters, the most an entry takes, so the remaining twelve
        // punctuation marks need a row of their own.
        QTest::newRow("the listed punctuation") << QStringLiteral("!@#$%^&*()_+=-[]")
                                                << QStringLiteral("!@#$%^&*()_+=-[]");
        QTest::newRow("more listed punctuation") << QStringLiteral("{};:'\"<>,./?") << QStringLiteral("{};:'\"<>,./?");
    }

    // Both pages must accept the same characters, so the same row is typed into each of them in
    // turn.
    void entriesTakeOnlyThePasswordCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        showConfirmPage();
        QTest::keyClicks(m_first, typed);
        QCOMPARE(m_first->text(), text);
        // Password mode changes what is drawn. text() still returns the real characters, which is
        // why the comparison above works.
        QCOMPARE(m_first->echoMode(), QLineEdit::Password);
        // From here on m_first belongs to a deleted page.
        showLoginPage();
        QTest::keyClicks(m_entry, typed);
        QCOMPARE(m_entry->text(), text);
    }

    // An empty password column means that no signal may be sent. Together the rows ask for at
    // least eight characters with a lower-case letter, an upper-case letter and a digit;
    // "abcDefg1" has just that.
    void confirmChecksTheRuleThenTheRepeat_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("byReturn");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("password");
        const QString none = QString::fromLatin1(kPasswordPagesNoToast);
        const QString rules = QStringLiteral("Password doesn't match rules");
        const QString differ = QStringLiteral("The two entered passwords don't match.");
        QTest::newRow("lower-case letters and a digit") << "abcdefg1" << "abcdefg1" << false << rules << QString();
        QTest::newRow("one letter upper-case") << "abcDefg1" << "abcDefg1" << false << none << "abcDefg1";
        QTest::newRow("upper-case letters and a digit") << "ABCDEFG1" << "ABCDEFG1" << false << rules << QString();
        QTest::newRow("no digit") << "abcDefgh" << "abcDefgh" << false << rules << QString();
        // Seven characters fail although all kinds are present, so the length is a condition of
        // its own.
        QTest::newRow("seven characters of all kinds") << "aB3!xyz" << "aB3!xyz" << false << rules << QString();
        QTest::newRow("sixteen characters") << "aB3!aB3!aB3!aB3!" << "aB3!aB3!aB3!aB3!" << false << none
                                            << "aB3!aB3!aB3!aB3!";
        QTest::newRow("repeat differs in one character") << "abcDefg1" << "abcDefg2" << false << differ << QString();
        // Both checks would fail for this pair. The expected text shows that the rule is tested
        // first.
        QTest::newRow("rule first, then the repeat") << "abcdefg1" << "xyz" << false << rules << QString();
        // With empty entries Done is disabled, but Return still starts the check and brings up the
        // rule message.
        QTest::newRow("Return with both empty") << "" << "" << true << rules << QString();
        QTest::newRow("Return with a good pair") << "abcDefg1" << "abcDefg1" << true << none << "abcDefg1";
        QTest::newRow("Return with only the first") << "abcDefg1" << "" << true << differ << QString();
    }

    void confirmChecksTheRuleThenTheRepeat()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, byReturn);
        QFETCH(QString, toast);
        QFETCH(QString, password);
        showConfirmPage();
        QTest::keyClicks(m_first, first);
        QTest::keyClicks(m_second, second);
        // Attached after the typing, so it records what the Return key or the click causes.
        QSignalSpy accepted(m_confirm, &Stack2ConfirmPassword::sg_loging);
        // Runs the action between setting the marker and reading the toast. Return is sent from
        // the first entry, so it must work without moving to the second.
        const QString shown = toastAfter([&] {
            if (byReturn)
                QTest::keyClick(m_first, Qt::Key_Return);
            else
                QTest::mouseClick(m_done, Qt::LeftButton);
        });
        QCOMPARE(shown, toast);
        // A refused pair sends nothing and an accepted one sends exactly one signal.
        QCOMPARE(accepted.size(), password.isEmpty() ? 0 : 1);
        // The guard is needed because the spy has no first entry when nothing was sent.
        if (!password.isEmpty())
            QCOMPARE(accepted.at(0).at(0).toString(), password);
        // Nothing is emptied by the check.
        QCOMPARE(m_first->text(), first);
        QCOMPARE(m_second->text(), second);
    }

    // A QDialog can turn Return into a click on its default button. Together with the page's own
    // handling that could check the pair twice, so one signal is expected here.
    void returnInAnOwnerDialogChecksOnce()
    {
        QDialog dialog;
        // Uses a real dialog instead of the usual host, since a plain QWidget has no default
        // button handling.
        auto *page = new Stack2ConfirmPassword(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(page);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *first = page->findChild<FocusQLineEdit *>(QStringLiteral("onePasswordCodeE"));
        auto *second = page->findChild<FocusQLineEdit *>(QStringLiteral("twoPasswordCodeE"));
        QTest::keyClicks(first, QStringLiteral("abcDefg1"));
        QTest::keyClicks(second, QStringLiteral("abcDefg1"));
        QSignalSpy accepted(page, &Stack2ConfirmPassword::sg_loging);
        QTest::keyClick(second, Qt::Key_Return);
        QCOMPARE(accepted.size(), 1);
    }

    // Follows the button through typing, deleting, the clear icon, setText and clearInput. It
    // depends on both entries having text and not on the password rule.
    void doneFollowsBothEntries()
    {
        showConfirmPage();
        WidgetGrab::grab(m_host.get(), QStringLiteral("empty"));
        QVERIFY(!m_done->isEnabled());
        QTest::keyClicks(m_first, QStringLiteral("abcDefg1"));
        QVERIFY(!m_done->isEnabled());
        // The text colour tells a filled entry from an empty one, which goes back to #CCCCCC
        // further down.
        QVERIFY(m_first->styleSheet().contains(QStringLiteral("#111111")));
        auto *clearOne = actionOf(m_first);
        QVERIFY(clearOne && !clearOne->isHidden());
        QTest::keyClicks(m_second, QStringLiteral("a"));
        // One letter in the repeat is enough. The pair would still be refused, but that is decided
        // when Done is pressed.
        QVERIFY(m_done->isEnabled());
        QVERIFY(m_done->styleSheet().contains(QStringLiteral("background: #086DE6")));
        const QImage filled = WidgetGrab::grab(m_host.get(), QStringLiteral("filled"));
        // The point is given inside the button and mapped to the host, because the picture shows
        // the whole host.
        QVERIFY(WidgetGrab::near(filled, m_done->mapTo(m_host.get(), QPoint(6, 20)), QColor(0x08, 0x6D, 0xE6)));
        // Removes the single letter, so the repeat is empty again and the button has to follow.
        QTest::keyClick(m_second, Qt::Key_Backspace);
        QVERIFY(!m_done->isEnabled());
        QTest::keyClicks(m_second, QStringLiteral("b"));
        QVERIFY(m_done->isEnabled());
        // The icon empties its entry and then hides itself, as there is nothing left to clear.
        QTest::mouseClick(clearOne, Qt::LeftButton);
        QCOMPARE(m_first->text(), QString());
        QVERIFY(clearOne->isHidden());
        QVERIFY(!m_done->isEnabled());
        QVERIFY(m_first->styleSheet().contains(QStringLiteral("#CCCCCC")));
        // Text set by code must enable the button as well. QLineEdit reports it through
        // textChanged but not through textEdited.
        m_first->setText(QStringLiteral("x"));
        QVERIFY(m_done->isEnabled());
        m_confirm->clearInput();
        QCOMPARE(m_first->text(), QString());
        QCOMPARE(m_second->text(), QString());
        QVERIFY(!m_done->isEnabled());
    }

    // Names the page and the entry; the icon is then found through the entry's frame.
    void iconsLightUpUnderThePointer_data()
    {
        QTest::addColumn<bool>("confirmPage");
        QTest::addColumn<QString>("entry");
        QTest::newRow("clear of the first entry") << true << QStringLiteral("onePasswordCodeE");
        QTest::newRow("clear of the repeat entry") << true << QStringLiteral("twoPasswordCodeE");
        QTest::newRow("eye of the sign-in entry") << false << QStringLiteral("passwordEdit");
    }

    void iconsLightUpUnderThePointer()
    {
        QFETCH(bool, confirmPage);
        QFETCH(QString, entry);
        if (confirmPage)
            showConfirmPage();
        else
            showLoginPage();
        // A failed check inside the helper returned to this place only, so the test has to stop
        // here itself before it uses the page.
        if (QTest::currentTestFailed())
            return;
        auto *edit = m_host->findChild<FocusQLineEdit *>(entry);
        QVERIFY(edit);
        // The icons are hidden while their entry is empty, so some text has to be there first.
        QTest::keyClicks(edit, QStringLiteral("abcDefg1"));
        ClickLabel *icon = actionOf(edit);
        QVERIFY(icon && icon->isVisible());
        // A drawn part of the icon would hide the background, so the colour is measured where the
        // picture is transparent.
        const QPoint spot = bareSpotOf(icon);
        QVERIFY(spot.x() >= 0);
        const QPoint at = icon->mapTo(m_host.get(), spot);
        // The frame's #EEEEEE through the transparent label; black at 0.08 over it under the pointer.
        const QColor frame(0xEE, 0xEE, 0xEE);
        // 238 times 0.92 is 218.96, rounded to 219.
        const QColor lit(219, 219, 219);
        // Inside the host's 32-pixel margin, so no part of the page is under the pointer.
        const QPoint away(4, 4);

        QTest::mouseMove(m_host.get(), away);
        // The move reaches the widgets through the event loop, so the check is repeated until the
        // label has noticed it.
        QTRY_VERIFY(!icon->underMouse());
        QColor seen = WidgetGrab::pixel(WidgetGrab::grab(m_host.get()), at);
        // The plain and the lit colour lie 19 apart in each channel, so a tolerance of 3 allows
        // for rounding without mixing them up.
        QVERIFY2(WidgetGrab::distance(seen, frame) <= 3, qPrintable(seen.name()));

        QTest::mouseMove(icon, QPoint(icon->width() / 2, icon->height() / 2));
        QTRY_VERIFY(icon->underMouse());
        seen = WidgetGrab::pixel(WidgetGrab::grab(m_host.get(), QStringLiteral("hovered")), at);
        QVERIFY2(WidgetGrab::distance(seen, lit) <= 3, qPrintable(seen.name()));

        // Moves away once more to show that the highlight goes when the pointer does.
        QTest::mouseMove(m_host.get(), away);
        QTRY_VERIFY(!icon->underMouse());
        seen = WidgetGrab::pixel(WidgetGrab::grab(m_host.get()), at);
        QVERIFY2(WidgetGrab::distance(seen, frame) <= 3, qPrintable(seen.name()));
    }

    // The border belongs to the frame around the entry, so its style sheet is the one to look at.
    // Moving the focus must thin one frame and thicken the other.
    void entryFrameShowsTheFocus()
    {
        showConfirmPage();
        QWidget *firstFrame = m_first->parentWidget();
        QCOMPARE(firstFrame->objectName(), QStringLiteral("phone-code"));
        m_first->setFocus();
        QTRY_VERIFY(firstFrame->styleSheet().contains(QStringLiteral("2px solid #BBBBBB")));
        m_second->setFocus();
        QTRY_VERIFY(firstFrame->styleSheet().contains(QStringLiteral("0.5px solid")));
        QVERIFY(m_second->parentWidget()->styleSheet().contains(QStringLiteral("2px solid #BBBBBB")));
    }

    // The last row pins that Return sends even an empty password, while Next can't be clicked in
    // that state.
    void nextSendsThePasswordAndEmptiesTheEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byReturn");
        QTest::newRow("Next") << QStringLiteral("Secret12") << false;
        QTest::newRow("Return") << QStringLiteral("Secret12") << true;
        QTest::newRow("Return with an empty entry") << QString() << true;
    }

    void nextSendsThePasswordAndEmptiesTheEntry()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byReturn);
        showLoginPage();
        QTest::keyClicks(m_entry, typed);
        // The button is enabled exactly when the entry has text.
        QCOMPARE(m_login->m_nextButton->isEnabled(), !typed.isEmpty());
        if (!typed.isEmpty())
            WidgetGrab::grab(m_host.get(), QStringLiteral("filled"));
        QSignalSpy sent(m_login, &Stack4LoginPassword::sg_loging);
        if (byReturn)
            QTest::keyClick(m_entry, Qt::Key_Return);
        else
            QTest::mouseClick(m_login->m_nextButton, Qt::LeftButton);
        QCOMPARE(sent.size(), 1);
        // The spy keeps the value the signal carried, so the password can still be compared after
        // the entry has been emptied.
        QCOMPARE(sent.at(0).at(0).toString(), typed);
        QCOMPARE(m_entry->text(), QString());
        // Emptying the entry has to bring back the starting state, with the button disabled and
        // the eye hidden.
        QVERIFY(!m_login->m_nextButton->isEnabled());
        QVERIFY(m_eye->isHidden());
    }

    // Clearing the entry hides the eye but must not reset whether the password is shown in plain
    // text.
    void eyeKeepsItsChoiceAcrossClears()
    {
        showLoginPage();
        WidgetGrab::grab(m_host.get(), QStringLiteral("empty"));
        QVERIFY(m_eye->isHidden());
        QTest::keyClicks(m_entry, QStringLiteral("Secret12"));
        QVERIFY(!m_eye->isHidden());
        // Kept as the reference for the hidden state. The click must change the picture, and the
        // second click must bring exactly this one back.
        const QImage closed = m_eye->pixmap(Qt::ReturnByValue).toImage();
        QTest::mouseClick(m_eye, Qt::LeftButton);
        QCOMPARE(m_entry->echoMode(), QLineEdit::Normal);
        QVERIFY(m_eye->pixmap(Qt::ReturnByValue).toImage() != closed);
        m_login->clearPassword();
        QCOMPARE(m_entry->text(), QString());
        QTest::keyClicks(m_entry, QStringLiteral("x"));
        // Still in plain text after the clear, without another click on the eye.
        QCOMPARE(m_entry->echoMode(), QLineEdit::Normal);
        QTest::mouseClick(m_eye, Qt::LeftButton);
        QCOMPARE(m_entry->echoMode(), QLineEdit::Password);
        QCOMPARE(m_eye->pixmap(Qt::ReturnByValue).toImage(), closed);
    }

    // Asking for a new password must not count as a sign-in attempt, so the sign-in signal is
    // watched along with the other one.
    void forgotPasswordAsksAndEmpties()
    {
        showLoginPage();
        QTest::keyClicks(m_entry, QStringLiteral("Secret12"));
        QSignalSpy forgot(m_login, &Stack4LoginPassword::sg_forgetPassWord);
        QSignalSpy sent(m_login, &Stack4LoginPassword::sg_loging);
        QTest::mouseClick(m_login->m_forgetButton, Qt::LeftButton);
        QCOMPARE(forgot.size(), 1);
        QCOMPARE(sent.size(), 0);
        QCOMPARE(m_entry->text(), QString());
    }

    void backLabelsAskToGoBack()
    {
        showConfirmPage();
        QSignalSpy confirmBack(m_confirm, &Stack2ConfirmPassword::sg_black);
        QTest::mouseClick(m_confirm->m_backWidget->arrow(), Qt::LeftButton);
        QCOMPARE(confirmBack.size(), 1);
        // Deletes the confirm page. Its spy has done its work by now and is not read again.
        showLoginPage();
        QSignalSpy loginBack(m_login, &Stack4LoginPassword::sg_black);
        QTest::mouseClick(m_login->m_backWidget->arrow(), Qt::LeftButton);
        QCOMPARE(loginBack.size(), 1);
    }

    // The type picks the wording: 0 gives the phone sentence, 5 the e-mail sentence. A phone
    // account loses the zeros that fill its code, while an e-mail address is shown unchanged.
    void accountLineFollowsItsKind_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("phone") << QStringLiteral("+008613800138000") << 0
                               << QStringLiteral("Your login phone is +86 13800138000");
        QTest::newRow("phone, three-digit code") << QStringLiteral("+0380501234567") << 0
                                                 << QStringLiteral("Your login phone is +380 501234567");
        QTest::newRow("e-mail") << QStringLiteral("ann@example.com") << 5
                                << QStringLiteral("Your login email is ann@example.com");
    }

    void accountLineFollowsItsKind()
    {
        QFETCH(QString, account);
        QFETCH(int, type);
        QFETCH(QString, text);
        showLoginPage();
        m_login->initData(account, type);
        QCOMPARE(m_login->m_tipLabel->text(), text);
    }

private:
    // The one owner among these members. The pointers below lead into its page and are valid only
    // until the host is replaced or reset.
    std::unique_ptr<PasswordHost> m_host;
    Stack2ConfirmPassword *m_confirm = nullptr;
    FocusQLineEdit *m_first = nullptr;
    FocusQLineEdit *m_second = nullptr;
    QPushButton *m_done = nullptr;
    Stack4LoginPassword *m_login = nullptr;
    FocusQLineEdit *m_entry = nullptr;
    ClickLabel *m_eye = nullptr;
};

NERBO_UI_TEST_MAIN(TestPasswordPages)
#include "tst_passwordpages.moc"
