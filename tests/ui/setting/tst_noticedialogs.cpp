/*
 * Drives three pop-ups, LoginOutDialog, TechSupportDialog and UpdateTransferGradeDialog, through
 * Qt Test and checks their look, input rules and signals. A new host window is built and exposed
 * before a test row runs, and the pop-up under test is given that host as its parent. Tests reach
 * the inner widgets by object name, send synthetic mouse and key events, then read signals, widget
 * state or grabbed pixels. Slots ending in _data fill the table for the slot of the same name,
 * which runs once per row. QPointer tells whether a heap-allocated pop-up has been deleted, by
 * itself or by the test.
 */
#include "support/LogCapture.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/HClickLabel.h"
#include "ui/HLabel.h"
#include "ui/TechSupportDialog.h"
#include "ui/UpdateTransferGradeDialog.h"
#include "ui/setting/LoginOutDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>

namespace {

// A stand-in for the window the pop-ups cover.
class NoticeHost : public QWidget
{
public:
    NoticeHost()
    {
        setObjectName(QStringLiteral("host"));
        // The #host selector keeps the white background on this window, so child pop-ups don't
        // pick it up from the parent's style sheet.
        setStyleSheet(QStringLiteral("QWidget#host{background: white;}"));
        // A QWidget subclass doesn't paint a style sheet background by itself; without this
        // attribute the white would not be drawn.
        setAttribute(Qt::WA_StyledBackground);
        // A fixed size far larger than the biggest panel checked here, 400 by 368, leaves room
        // around the panel for a press outside it.
        setGeometry(100, 80, 900, 640);
    }
};

// Searches all descendants for the object name and gives null if there is none. Callers use the
// result unchecked, so a pop-up passed here must have a child called root.
QWidget *noticePanel(QWidget *popup)
{
    return popup->findChild<QWidget *>(QStringLiteral("root"));
}

// The ways of leaving a pop-up without its own buttons.
enum class NoticeExit { CloseIcon, Outside, Escape };

// Sends a single event straight to the target widget, so the result doesn't depend on the real
// cursor. Both mouse cases send a press with no release, so the pop-up has to react to the press
// itself.
void leaveNotice(QWidget *popup, NoticeExit how)
{
    switch (how) {
    case NoticeExit::CloseIcon:
        QTest::mousePress(popup->findChild<HClickLabel *>(QStringLiteral("closePop")), Qt::LeftButton);
        break;
    case NoticeExit::Outside:
        // The point lies 30 pixels left of and above the panel's top left corner, converted to
        // pop-up coordinates. The press goes to the pop-up, not the panel, so there must be at
        // least that much margin around the panel.
        QTest::mousePress(popup, Qt::LeftButton, {}, noticePanel(popup)->mapTo(popup, QPoint(-30, -30)));
        break;
    case NoticeExit::Escape:
        QTest::keyClick(popup, Qt::Key_Escape);
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(NoticeExit)

// The sign-out confirmation, the support log dialog and the plan limit notice.
class TestNoticeDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoticeHost> m_host;

private slots:
    void init()
    {
        m_host.reset(new NoticeHost);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }
    // Runs even after a failed check has left a test early, so a pop-up still parented to the host
    // is destroyed along with it.
    void cleanup() { m_host.reset(); }

    void logOutLooksAsAsked()
    {
        QPointer<LoginOutDialog> dialog = new LoginOutDialog(m_host.get());
        dialog->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(noticePanel(dialog)->size(), QSize(400, 172));
        auto *logOut = dialog->findChild<QPushButton *>(QStringLiteral("dialog_login_out"));
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("setting_login_out"));
        QVERIFY(logOut && cancel);
        QCOMPARE(logOut->text(), QStringLiteral("Log out"));
        QVERIFY(logOut->isDefault());
        QVERIFY(!cancel->isDefault());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("message"))->text(),
                 QStringLiteral("After logging out, you cannot use all the features\n in this program."));
        const QImage image = WidgetGrab::grab(dialog, QStringLiteral("logout"));
        // Samples 4 pixels in from the left edge at half height, away from the middle of the
        // button where its text is drawn. The grab covers the whole dialog, so the point must be
        // in dialog coordinates.
        const QPoint inButton = logOut->mapTo(dialog.data(), QPoint(4, logOut->height() / 2));
        QVERIFY(WidgetGrab::near(image, inButton, QColor(0xDF, 0x3B, 0x3B)));
        // Nothing in this test closes the dialog, so it is deleted by hand while its parent still
        // exists.
        delete dialog;
    }

    // Five ways out of the dialog; only the Log out button may give a confirmation, so the other
    // four rows expect a count of 0.
    void logOutConfirmsOnlyOnItsButton_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("confirms");
        QTest::newRow("Log out") << "logout" << 1;
        QTest::newRow("Cancel") << "cancel" << 0;
        QTest::newRow("close icon") << "icon" << 0;
        QTest::newRow("press outside") << "outside" << 0;
        QTest::newRow("Escape") << "escape" << 0;
    }
    void logOutConfirmsOnlyOnItsButton()
    {
        QFETCH(QString, how);
        QFETCH(int, confirms);
        QPointer<LoginOutDialog> dialog = new LoginOutDialog(m_host.get());
        QStringList heard;
        // The lambda holds its own copy of the QPointer, which turns null if the dialog goes away,
        // so the visibility test never touches a deleted object. The recorded text captures the
        // state at the moment of the signal, which a QSignalSpy count could not show.
        connect(dialog, &LoginOutDialog::onConfirm, this, [&heard, dialog] {
            // the pop-up is already closing when the confirmation arrives
            heard << (dialog && dialog->isVisible() ? QStringLiteral("confirm while shown") : QStringLiteral("confirm"));
        });
        dialog->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        if (how == QLatin1String("logout"))
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialog_login_out")), Qt::LeftButton);
        else if (how == QLatin1String("cancel"))
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("setting_login_out")), Qt::LeftButton);
        else
            leaveNotice(dialog, how == QLatin1String("icon") ? NoticeExit::CloseIcon
                                : how == QLatin1String("outside") ? NoticeExit::Outside : NoticeExit::Escape);
        // Runs the event loop until the dialog has deleted itself. Counting only after that also
        // catches a confirmation sent late in the closing.
        QTRY_VERIFY(!dialog);
        QCOMPARE(heard.size(), confirms);
        // The list is empty in the rows that expect no confirmation, so first() may only be called
        // when one is due.
        if (confirms)
            QCOMPARE(heard.first(), QStringLiteral("confirm"));
    }

    void logOutIgnoresReturnAndEnter()
    {
        QPointer<LoginOutDialog> dialog = new LoginOutDialog(m_host.get());
        QSignalSpy confirm(dialog.data(), &LoginOutDialog::onConfirm);
        QSignalSpy base(dialog.data(), &BasePopupDialog::sg_confirmBase);
        dialog->showPop();
        // Waits for activation rather than mere exposure, because keyboard focus is only settled
        // once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // wherever the keyboard focus is, the keys reach the pop-up's own handling
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog.data();
        // Return and keypad Enter are different key codes in Qt, so both are tried.
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(confirm.size(), 0);
        // The two keys give one sg_confirmBase each, which proves they arrived. The zero onConfirm
        // count above therefore means they were ignored, not lost.
        QCOMPARE(base.size(), 2);
        QVERIFY(dialog->isVisible());
        delete dialog;
    }

    void supportSendFollowsBothFields_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both empty") << "" << "" << false;
        QTest::newRow("description only") << "It crashes" << "" << false;
        QTest::newRow("contact only") << "" << "ann@example.com" << false;
        QTest::newRow("both") << "It crashes" << "ann@example.com" << true;
        // Sending depends on the contact not being empty, not on its being a complete address.
        QTest::newRow("unfinished address is enough") << "It crashes" << "ann@" << true;
        // Three spaces enable the button because the description isn't trimmed for this check;
        // trimming shows up only in the text that is sent.
        QTest::newRow("blanks count as a description") << "   " << "a" << true;
    }
    void supportSendFollowsBothFields()
    {
        QFETCH(QString, description);
        QFETCH(QString, contact);
        QFETCH(bool, enabled);
        QPointer<TechSupportDialog> dialog = new TechSupportDialog(m_host.get());
        auto *send = dialog->findChild<ClickLabel *>(QStringLiteral("send"));
        auto *text = dialog->findChild<QTextEdit *>(QStringLiteral("description"));
        auto *line = dialog->findChild<QLineEdit *>(QStringLiteral("contact"));
        QVERIFY(!send->isEnabled());
        // on every change: fill both, then set the case's texts
        text->setPlainText(QStringLiteral("x"));
        // Starting from the enabled state makes the rows with empty texts real changes. From a new
        // dialog, the "both empty" row would pass even if the button never reacted to clearing a
        // field.
        line->setText(QStringLiteral("x@y.zz"));
        QVERIFY(send->isEnabled());
        text->setPlainText(description);
        line->setText(contact);
        QCOMPARE(send->isEnabled(), enabled);
        // Only the start of the style sheet is compared, so rules after the background can change
        // freely. The background must switch together with the enabled state.
        QVERIFY(send->styleSheet().startsWith(enabled ? QStringLiteral("ClickLabel{color: #F4F4F4;background: #086DE6;")
                                                      : QStringLiteral("ClickLabel{color: #F4F4F4;background: #4F9AF6;")));
        delete dialog;
    }

    // Full text is length letters plus the tail, and kept is how much of it survives. The limit is
    // 3000 UTF-16 units, but the cut moves back rather than split a character.
    void supportDescriptionIsCutAt3000_data()
    {
        QTest::addColumn<int>("length"); // letters
        QTest::addColumn<QString>("tail"); // after the letters
        QTest::addColumn<int>("kept");     // UTF-16 units
        QTest::newRow("2999") << 2999 << QString() << 2999;
        QTest::newRow("3000 stays whole") << 3000 << QString() << 3000;
        QTest::newRow("3001") << 3001 << QString() << 3000;
        QTest::newRow("pasted 5000") << 5000 << QString() << 3000;
        // U+1F600 is two UTF-16 units; the 3000th unit is its first half
        QTest::newRow("an emoji across the limit") << 2999 << QStringLiteral("\U0001F600 and more") << 2999;
        // 2998 letters plus the two units of the emoji make exactly 3000, so the emoji stays and
        // only " and more" is dropped.
        QTest::newRow("an emoji just inside") << 2998 << QStringLiteral("\U0001F600 and more") << 3000;
        // The e is unit 3000 and its combining accent unit 3001. Cutting between them would leave
        // a bare e, so the whole accented letter goes and 2999 units remain.
        QTest::newRow("an accent after the 3000th letter") << 2999 << QStringLiteral("e\u0301 and more") << 2999;
    }
    void supportDescriptionIsCutAt3000()
    {
        QFETCH(int, length);
        QFETCH(QString, tail);
        QFETCH(int, kept);
        TechSupportDialog dialog(m_host.get());
        auto *text = dialog.findChild<QTextEdit *>(QStringLiteral("description"));
        QString typed;
        // Cycling through a to z makes neighbouring positions differ, so text cut from the wrong
        // end would not match.
        for (int i = 0; i < length; ++i)
            typed += QChar(QLatin1Char('a' + i % 26));
        typed += tail;
        text->setPlainText(typed);
        // The next check finds half an emoji: a lone surrogate can't be encoded in UTF-8 and would
        // come back as a different character.
        QCOMPARE(text->toPlainText(), typed.left(kept));
        // what stays is whole text: it survives a round trip through UTF-8
        QCOMPARE(QString::fromUtf8(text->toPlainText().toUtf8()), text->toPlainText());
    }

    void supportContactRefusesWhatCannotBecomeAnAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("address") << "ann.lee+x@example.co" << "ann.lee+x@example.co";
        QTest::newRow("blank") << "ann lee" << "annlee";
        QTest::newRow("second at") << "ann@ex@ample.com" << "ann@example.com";
        QTest::newRow("leading at") << "@ann" << "ann";
        // 46 letters plus the 6 characters of "@b.cde" make 52. The last two, d and e, go past the
        // limit of 50 and are dropped.
        QTest::newRow("51st character") << QString(46, QLatin1Char('a')) + "@b.cde"
                                        << QString(46, QLatin1Char('a')) + "@b.c";
    }
    void supportContactRefusesWhatCannotBecomeAnAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        TechSupportDialog dialog(m_host.get());
        dialog.showPop();
        auto *line = dialog.findChild<QLineEdit *>(QStringLiteral("contact"));
        // Typing key by key lets the field accept or refuse characters one at a time, which
        // setting the whole text at once would not exercise.
        QTest::keyClicks(line, typed);
        QCOMPARE(line->text(), kept);
        QVERIFY(line->text().size() <= 50);
    }

    void supportSendEmitsAndCloses_data()
    {
        QTest::addColumn<bool>("uncheck");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("content");
        QTest::newRow("with logs, trimmed") << false << "  The app froze \n" << "The app froze";
        QTest::newRow("without logs") << true << "Sound is gone" << "Sound is gone";
        // Blanks are enough to enable sending, and trimming then leaves an empty description in
        // the signal.
        QTest::newRow("blanks are sent empty") << false << " \n\t " << "";
    }
    void supportSendEmitsAndCloses()
    {
        QFETCH(bool, uncheck);
        QFETCH(QString, description);
        QFETCH(QString, content);
        QPointer<TechSupportDialog> dialog = new TechSupportDialog(m_host.get());
        QSignalSpy sent(dialog.data(), &TechSupportDialog::sg_sendLog);
        dialog->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("sendLog"))->isChecked());
        if (uncheck)
            QTest::mouseClick(dialog->findChild<QCheckBox *>(QStringLiteral("sendLog")), Qt::LeftButton);
        dialog->findChild<QTextEdit *>(QStringLiteral("description"))->setPlainText(description);
        // Both fields must be filled before the press below, since the send label is disabled
        // until then and a disabled widget ignores mouse presses.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("contact")), QStringLiteral("ann@example.com"));
        QTest::mousePress(dialog->findChild<ClickLabel *>(QStringLiteral("send")), Qt::LeftButton);
        QCOMPARE(sent.size(), 1);
        // The signal carries the log choice, the trimmed description and the contact, in that
        // order.
        QCOMPARE(sent.first().at(0).toBool(), !uncheck);
        QCOMPARE(sent.first().at(1).toString(), content);
        QCOMPARE(sent.first().at(2).toString(), QStringLiteral("ann@example.com"));
        QTRY_VERIFY(!dialog);
    }

    void supportLooksAsAsked()
    {
        TechSupportDialog dialog(m_host.get());
        // The dialog lives on the stack, so it must not delete itself if it is closed.
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.showPop();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(noticePanel(&dialog)->size(), QSize(400, 368));
        auto *send = dialog.findChild<ClickLabel *>(QStringLiteral("send"));
        QCOMPARE(send->size(), QSize(50, 32));
        QCOMPARE(dialog.findChild<QTextEdit *>(QStringLiteral("description"))->width(), 269);
        QCOMPARE(dialog.findChild<QTextEdit *>(QStringLiteral("description"))->placeholderText(),
                 QStringLiteral("Please describe the problem you encountered todo"));
        auto *tip = dialog.findChild<HLabel *>(QStringLiteral("logTip"));
        QVERIFY(!tip->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(tip->toolTip().startsWith(QStringLiteral("Sending logs is convenient")));
        // The label is 32 pixels high, so y = 16 is its middle, and x = 3 stays close to the left
        // edge. The same point is sampled before and after the fields are filled, to show the
        // colour change from 4F9AF6 to 086DE6.
        const QPoint inSend = send->mapTo(&dialog, QPoint(3, 16));
        QImage image = WidgetGrab::grab(&dialog, QStringLiteral("send-disabled"));
        QVERIFY(WidgetGrab::near(image, inSend, QColor(0x4F, 0x9A, 0xF6)));
        dialog.findChild<QTextEdit *>(QStringLiteral("description"))->setPlainText(QStringLiteral("It crashes"));
        dialog.findChild<QLineEdit *>(QStringLiteral("contact"))->setText(QStringLiteral("ann@example.com"));
        image = WidgetGrab::grab(&dialog, QStringLiteral("send-enabled"));
        QVERIFY(WidgetGrab::near(image, inSend, QColor(0x08, 0x6D, 0xE6)));
    }

    void noticeReportsTheChoiceAndStaysOpen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("yes");
        QTest::newRow("OK") << "ok" << true;
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("close icon") << "icon" << false;
        QTest::newRow("press outside") << "outside" << false;
        QTest::newRow("Escape") << "escape" << false;
    }
    void noticeReportsTheChoiceAndStaysOpen()
    {
        QFETCH(QString, how);
        QFETCH(bool, yes);
        QPointer<UpdateTransferGradeDialog> notice = new UpdateTransferGradeDialog(m_host.get());
        QSignalSpy upgraded(notice.data(), &UpdateTransferGradeDialog::upgraded);
        notice->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(notice));
        // For these two rows the table value is also the object name of the label to press.
        if (how == QLatin1String("ok") || how == QLatin1String("cancel"))
            QTest::mousePress(notice->findChild<ClickLabel *>(how), Qt::LeftButton);
        else
            leaveNotice(notice, how == QLatin1String("icon") ? NoticeExit::CloseIcon
                                : how == QLatin1String("outside") ? NoticeExit::Outside : NoticeExit::Escape);
        // Leaving in any of the five ways gives exactly one upgraded signal, true for OK and false
        // otherwise, so the opener always gets an answer.
        QCOMPARE(upgraded.size(), 1);
        QCOMPARE(upgraded.first().first().toBool(), yes);
        // the opener closes it
        QTest::qWait(20);
        // The wait above gives a pending deletion or close time to run. If the notice had deleted
        // itself, the QPointer would be null here.
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        delete notice;
    }

    void noticeLooksAsAsked()
    {
        UpdateTransferGradeDialog notice(m_host.get());
        notice.setAttribute(Qt::WA_DeleteOnClose, false);
        notice.showPop();
        notice.showPop(); // a second build would add a second layout
        QVERIFY(QTest::qWaitForWindowExposed(&notice));
        QCOMPARE(noticePanel(&notice)->size(), QSize(400, 192));
        // Counts the message labels after two showPop calls; building the content twice would give
        // 2.
        QCOMPARE(notice.findChildren<QLabel *>(QStringLiteral("message")).size(), 1);
        auto *ok = notice.findChild<ClickLabel *>(QStringLiteral("ok"));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(ok->height(), 32);
        const QImage image = WidgetGrab::grab(&notice, QStringLiteral("notice"));
        QVERIFY(WidgetGrab::near(image, ok->mapTo(&notice, QPoint(4, 16)), QColor(0x08, 0x6D, 0xE6)));
    }
};

// The test class uses Q_OBJECT inside a .cpp file, so the moc output has to be included here,
// after the class definition.
NERBO_UI_TEST_MAIN(TestNoticeDialogs)
#include "tst_noticedialogs.moc"
