/*
 * Drives the birthday page with simulated keys and clicks and checks what a submit leads to: a
 * toast, a signal carrying the birthday, or the statement dialog. init() builds a fresh host
 * window for each test and pins the page's clock to 15 June 2024, so the ages don't depend on the
 * day of the run. enter() types a date, a click or Return submits it, and toastAfter(), a signal
 * spy and openDialog() tell the outcomes apart. Further tests open the dialog by itself on the
 * same host, for its register button, size and links. The language and the toast are shared by the
 * whole process and outlive a test, so they are set again before a check relies on them.
 */
#include "config/ConfigModel.h"
#include "core/paths/SystemConfig.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/HClickLabel.h"
#include "ui/LoginBackButton.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/loginBaseFocusQLineEdit.h"
#include "ui/login/LoginStatementDialog.h"
#include "ui/login/Stack3BirthDay.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Put into the toast before an action; finding it there afterwards means the action showed no
// toast. It must stay different from the texts the page itself shows.
const char kBirthDayNoToast[] = "(no toast)";

// A stand-in for the sign-in window holding the page.
class BirthDayHost : public QWidget
{
public:
    // The style sheet selects by object name, so the white background applies to the host and
    // isn't inherited by the widgets inside it.
    BirthDayHost()
    {
        setObjectName(QStringLiteral("host"));
        setStyleSheet(QStringLiteral("QWidget#host{background: white;}"));
        // A plain QWidget subclass doesn't paint a style sheet background without this attribute.
        setAttribute(Qt::WA_StyledBackground);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(32, 32, 32, 32);
        page = new Stack3BirthDay(this);
        layout->addWidget(page);
        layout->addStretch();
        setGeometry(100, 80, 900, 640);
    }

    // Owned by the host as its child, so the pointer is good only while the host lives.
    Stack3BirthDay *page = nullptr;
};

// Records the addresses the desktop would open in a browser.
class BrowserRecorder : public QObject
{
    Q_OBJECT
public:
    // Kept in order of arrival, so one comparison covers the number of links, their targets and
    // their order.
    QList<QUrl> opened;

public slots:
    // Has to be a slot taking one QUrl: QDesktopServices::setUrlHandler() finds it by its name
    // through the meta-object.
    void open(const QUrl &url) { opened << url; }
};

// Writes the marker text into the shared toast, runs the action and reads the text back. The
// action must show its toast before it returns; one shown later from the event loop would be
// missed.
QString toastAfter(const std::function<void()> &action)
{
    Toast::instance()->show(0, QString::fromLatin1(kBirthDayNoToast));
    action();
    return Toast::instance()->dialog()->text();
}

// The first or second statement's check box, by their order in the dialog.
QCheckBox *statementBox(QWidget *dialog, int which)
{
    // The number counts from 1, so 1 reads index 0. value() gives null instead of asserting when
    // the dialog has too few boxes.
    return dialog->findChildren<QCheckBox *>().value(which - 1);
}

// The page's own sign-up button has the same object name, so the search has to start at the
// dialog.
QPushButton *registerButton(QWidget *dialog)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("phone-submit"));
}

} // namespace

// The birthday page's date and age checks and the statement dialog of the 14 to 17 band.
class TestBirthDayPage : public QObject
{
    Q_OBJECT

private:
    // Replaces what the boxes hold: they are cleared first because typed keys add to the text. The
    // keys are sent to the given box whichever one has the focus, so the page moving the focus on
    // by itself doesn't scatter the digits.
    void enter(const QString &year, const QString &month, const QString &day)
    {
        for (auto *box : {m_year, m_month, m_day})
            box->clear();
        QTest::keyClicks(m_year, year);
        QTest::keyClicks(m_month, month);
        QTest::keyClicks(m_day, day);
    }

    void setToday(const QDate &today)
    {
        // The date is captured by value, since the page calls the clock long after this method has
        // returned.
        m_page->setClock([today] { return today; });
    }

    // Null when no dialog is open. A closed dialog is still found here until its deferred deletion
    // has run, which is what gone() takes care of.
    LoginStatementDialog *openDialog() const { return m_page->findChild<LoginStatementDialog *>(); }

    // Waits for a closed dialog to be deleted.
    static bool gone(const QPointer<LoginStatementDialog> &dialog)
    {
        // Runs the events already queued. Deferred deletions aren't handled by plain event
        // processing at this loop level, so the next line sends them explicitly; after that the
        // guarded pointer is null if the dialog was really deleted.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }

private slots:
    void init()
    {
        // Set for each test because statementPanelSizeFollowsTheLanguage() changes the shared
        // setting, and the toast checks compare English texts. It comes before the host so that
        // the page is already built in English.
        ConfigModel::instance()->appConfig().language = QStringLiteral("EN");
        m_host.reset(new BirthDayHost);
        m_host->show();
        m_host->activateWindow();
        // An exposed window isn't enough here: QApplication::focusWidget() is null while no window
        // of the application is active, and the focus tests read it.
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        m_page = m_host->page;
        m_year = m_page->findChild<loginBaseFocusQLineEdit *>(QStringLiteral("yearEdit"));
        m_month = m_page->findChild<loginBaseFocusQLineEdit *>(QStringLiteral("monthEdit"));
        m_day = m_page->findChild<loginBaseFocusQLineEdit *>(QStringLiteral("dayEdit"));
        // Looked up while no statement dialog exists. The dialog is a child of the page and has a
        // button of the same name, so a later search could meet the wrong one.
        m_signUp = m_page->findChild<QPushButton *>(QStringLiteral("phone-submit"));
        // A failure here skips the test function, which uses these pointers without checking them.
        QVERIFY(m_year && m_month && m_day && m_signUp);
        setToday(QDate(2024, 6, 15));
    }

    // Also runs after a failed check, so a dialog left open goes with its page and host. Sending
    // the deferred deletions keeps them from running in the middle of the next test.
    void cleanup()
    {
        m_host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void boxesAreSizedAndSignUpWaitsForAllThree()
    {
        QCOMPARE(m_year->size(), QSize(120, 48));
        QCOMPARE(m_month->size(), QSize(86, 48));
        QCOMPARE(m_day->size(), QSize(86, 48));
        QCOMPARE(m_year->placeholderText(), QStringLiteral("YYYY"));
        WidgetGrab::grab(m_host.get(), QStringLiteral("empty"));
        QVERIFY(!m_signUp->isEnabled());
        QTest::keyClicks(m_year, QStringLiteral("1990"));
        QTest::keyClicks(m_month, QStringLiteral("5"));
        QVERIFY(!m_signUp->isEnabled());
        QTest::keyClicks(m_day, QStringLiteral("7"));
        QVERIFY(m_signUp->isEnabled());
        // The colour belongs to the enabled state; the dialog's register button is checked for the
        // same blue, 08 6D E6, by pixel.
        QVERIFY(m_signUp->styleSheet().contains(QStringLiteral("background: #086DE6")));
        WidgetGrab::grab(m_host.get(), QStringLiteral("filled"));
        // Emptying one box again must disable the button, so its state follows the current texts
        // and doesn't just latch once all three were filled.
        m_month->clear();
        QVERIFY(!m_signUp->isEnabled());
        QTest::keyClicks(m_year, QStringLiteral("abc"));
        QCOMPARE(m_year->text(), QStringLiteral("1990"));
    }

    void backLabelAsksToGoBack()
    {
        // The spy has to exist before the click, because it records only what is emitted after it
        // was connected.
        QSignalSpy back(m_page, &Stack3BirthDay::sg_black);
        QTest::mouseClick(m_page->m_backWidget->arrow(), Qt::LeftButton);
        QCOMPARE(back.size(), 1);
    }

    void focusMovesOnWhenAFieldIsComplete_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("focus");
        QTest::newRow("three year digits stay") << "yearEdit" << "199" << "yearEdit";
        QTest::newRow("the fourth year digit moves on") << "yearEdit" << "1990" << "monthEdit";
        // No month of two digits begins with 5, so the entry is complete. A 1 could still become
        // 10, 11 or 12, and a 0 could become 01 to 09, so the next two rows wait.
        QTest::newRow("month 5 moves on") << "monthEdit" << "5" << "dayEdit";
        QTest::newRow("month 1 stays") << "monthEdit" << "1" << "monthEdit";
        QTest::newRow("month 0 stays") << "monthEdit" << "0" << "monthEdit";
        // Two digits alone don't move the focus: 01 stays while 12 moves on. A change to a plain
        // length check would break this row.
        QTest::newRow("month 01 stays") << "monthEdit" << "01" << "monthEdit";
        QTest::newRow("month 12 moves on") << "monthEdit" << "12" << "dayEdit";
        // The day is the last box, so there is nowhere to move on to.
        QTest::newRow("day stays") << "dayEdit" << "31" << "dayEdit";
    }

    void focusMovesOnWhenAFieldIsComplete()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, focus);
        auto *edit = m_page->findChild<loginBaseFocusQLineEdit *>(box);
        edit->setFocus();
        // The focus must have arrived before typing starts, or the final comparison could read a
        // focus change left over from setFocus().
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QTest::keyClicks(edit, typed);
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    }

    // A row either has the marker as its toast and a birthday, or an error toast and no birthday.
    // The birthday is the exact text the signal has to carry.
    void birthdayIsCheckedAndPadded_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("birthday");
        const QString none = QString::fromLatin1(kBirthDayNoToast);
        const QString badYear = QStringLiteral("Please enter Correct year");
        const QString badMonth = QStringLiteral("Please enter Correct month");
        const QString badDay = QStringLiteral("Please enter Correct day");
        QTest::newRow("single digits padded") << "1990" << "5" << "7" << none << "1990-05-07";
        QTest::newRow("two-digit month and day") << "1990" << "12" << "31" << none << "1990-12-31";
        QTest::newRow("padded as typed") << "1990" << "05" << "07" << none << "1990-05-07";
        // The years are tested on both sides of their range: 1900 is the first one accepted and
        // 1899 is refused, while 2025 is refused because the pinned clock stands in 2024.
        QTest::newRow("first year") << "1900" << "1" << "1" << none << "1900-01-01";
        QTest::newRow("year 1899") << "1899" << "5" << "7" << badYear << QString();
        QTest::newRow("year 2025") << "2025" << "5" << "7" << badYear << QString();
        QTest::newRow("month 0") << "1990" << "0" << "7" << badMonth << QString();
        QTest::newRow("month 13") << "1990" << "13" << "7" << badMonth << QString();
        QTest::newRow("day 0") << "1990" << "5" << "0" << badDay << QString();
        QTest::newRow("day 32") << "1990" << "5" << "32" << badDay << QString();
        // Days up to 31 pass a plain range check, so these rows need the real length of the month:
        // 29 days at most for February, 30 for April.
        QTest::newRow("31 February") << "2013" << "2" << "31" << badDay << QString();
        QTest::newRow("31 April") << "2023" << "4" << "31" << badDay << QString();
        QTest::newRow("29 February of a common year") << "1990" << "2" << "29" << badDay << QString();
        // 1988 divides by 4 and 1990 doesn't, so the same day and month are accepted here and
        // refused in the row before.
        QTest::newRow("29 February of a leap year") << "1988" << "2" << "29" << none << "1988-02-29";
    }

    void birthdayIsCheckedAndPadded()
    {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(QString, toast);
        QFETCH(QString, birthday);
        enter(year, month, day);
        QSignalSpy signedUp(m_page, &Stack3BirthDay::sg_loging);
        QCOMPARE(toastAfter([&] { QTest::mouseClick(m_signUp, Qt::LeftButton); }), toast);
        // A refused date must emit nothing, and an accepted one exactly one signal, so a double
        // submit fails too.
        QCOMPARE(signedUp.size(), birthday.isEmpty() ? 0 : 1);
        if (!birthday.isEmpty())
            QCOMPARE(signedUp.at(0).at(0).toString(), birthday);
        // The accepted rows lie between 1900 and 1990, well past 18 on the pinned date, so the
        // dialog must not appear for them either.
        QVERIFY(!openDialog());
        // The page keeps the entries for a correction.
        QCOMPARE(m_year->text(), year);
        QVERIFY(m_signUp->isEnabled());
    }

    void ageDecidesTheWay_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QString>("outcome");
        const QDate june15(2024, 6, 15);
        // These rows sit on the two limits. Born on 15 June 2010, the user turns 14 on the pinned
        // day and gets the dialog; born a day later, they are still 13 and get the toast. In the
        // same way 15 June 2006 gives 18 and the signal, and 16 June 2006 gives 17 and the dialog.
        QTest::newRow("14 today") << june15 << QDate(2010, 6, 15) << "dialog";
        QTest::newRow("14 tomorrow") << june15 << QDate(2010, 6, 16) << "toast";
        QTest::newRow("14 yesterday") << june15 << QDate(2010, 6, 14) << "dialog";
        QTest::newRow("18 today") << june15 << QDate(2006, 6, 15) << "signal";
        QTest::newRow("18 tomorrow") << june15 << QDate(2006, 6, 16) << "dialog";
        // 2024 - 2010 is 14, but the birthday in July is still to come. Subtracting the years
        // alone would let this user through.
        QTest::newRow("13 in a later month") << june15 << QDate(2010, 7, 1) << "toast";
        QTest::newRow("well past 18") << june15 << QDate(1990, 5, 7) << "signal";
        // Moved into a common year, 29 February falls on 28 February.
        QTest::newRow("29 February, on 27 February") << QDate(2022, 2, 27) << QDate(2008, 2, 29) << "toast";
        QTest::newRow("29 February, on 28 February") << QDate(2022, 2, 28) << QDate(2008, 2, 29) << "dialog";
        QTest::newRow("29 February, on 1 March") << QDate(2022, 3, 1) << QDate(2008, 2, 29) << "dialog";
    }

    void ageDecidesTheWay()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, birth);
        QFETCH(QString, outcome);
        // Replaces the date set by init(); the leap-day rows need a day in 2022.
        setToday(today);
        // Month and day are typed without a leading zero, so 6 has to come back as 06 in the
        // signal.
        enter(QString::number(birth.year()), QString::number(birth.month()), QString::number(birth.day()));
        QSignalSpy signedUp(m_page, &Stack3BirthDay::sg_loging);
        const QString shown = toastAfter([&] { QTest::mouseClick(m_signUp, Qt::LeftButton); });
        // Each outcome is checked in each row, so a row fails as well when a second outcome
        // appears beside the expected one.
        QCOMPARE(shown, outcome == QLatin1String("toast") ? QStringLiteral("14+ can register for nerbo accounts")
                                                          : QString::fromLatin1(kBirthDayNoToast));
        QCOMPARE(signedUp.size(), outcome == QLatin1String("signal") ? 1 : 0);
        if (outcome == QLatin1String("signal"))
            QCOMPARE(signedUp.at(0).at(0).toString(), birth.toString(QStringLiteral("yyyy-MM-dd")));
        LoginStatementDialog *dialog = openDialog();
        QCOMPARE(dialog != nullptr, outcome == QLatin1String("dialog"));
        if (dialog) {
            QVERIFY(dialog->isVisible());
            dialog->closePop();
        }
    }

    // QLineEdit passes Return on after reporting it, and a QDialog answers Return by clicking its
    // default button. With the page inside a dialog, one key press could therefore submit twice:
    // once from the day box and once through the button.
    void returnInAnOwnerDialogSignsUpOnce()
    {
        QDialog dialog;
        // This page isn't the one from init() and its clock isn't pinned. The birth year 1990
        // keeps the user past 18 on the day of the run, so the signal comes without the statement
        // dialog.
        auto *page = new Stack3BirthDay(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(page);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *day = page->findChild<loginBaseFocusQLineEdit *>(QStringLiteral("dayEdit"));
        QTest::keyClicks(page->findChild<loginBaseFocusQLineEdit *>(QStringLiteral("yearEdit")), QStringLiteral("1990"));
        QTest::keyClicks(page->findChild<loginBaseFocusQLineEdit *>(QStringLiteral("monthEdit")), QStringLiteral("5"));
        QTest::keyClicks(day, QStringLiteral("7"));
        QSignalSpy signedUp(page, &Stack3BirthDay::sg_loging);
        QTest::keyClick(day, Qt::Key_Return);
        QCOMPARE(signedUp.size(), 1);
    }

    void confirmedStatementsSignUp()
    {
        // On the pinned date this user is 15, which lies in the band that has to confirm the
        // statements.
        enter(QStringLiteral("2009"), QStringLiteral("1"), QStringLiteral("2"));
        QSignalSpy signedUp(m_page, &Stack3BirthDay::sg_loging);
        QTest::keyClick(m_day, Qt::Key_Return);
        // The dialog deletes itself after closing, so the pointer is a guarded one that turns null
        // and can be tested by gone().
        QPointer<LoginStatementDialog> dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::mouseClick(statementBox(dialog, 1), Qt::LeftButton);
        QTest::mouseClick(statementBox(dialog, 2), Qt::LeftButton);
        QTest::mouseClick(registerButton(dialog), Qt::LeftButton);
        QCOMPARE(signedUp.size(), 1);
        QCOMPARE(signedUp.at(0).at(0).toString(), QStringLiteral("2009-01-02"));
        QVERIFY(gone(dialog));
    }

    void registerNeedsBothStatements()
    {
        // Lives on the stack with the host as parent. It is destroyed at the end of the test,
        // before cleanup() deletes the host, so the host never deletes it as a child.
        LoginStatementDialog dialog(m_host.get());
        QSignalSpy sure(&dialog, &LoginStatementDialog::sg_sureClicked);
        dialog.showPop();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QPushButton *button = registerButton(&dialog);
        QVERIFY(!button->isEnabled());
        QTest::mouseClick(statementBox(&dialog, 1), Qt::LeftButton);
        QVERIFY(!button->isEnabled());
        QTest::mouseClick(statementBox(&dialog, 2), Qt::LeftButton);
        QVERIFY(button->isEnabled());
        // Unchecking either statement has to take the permission back.
        QTest::mouseClick(statementBox(&dialog, 1), Qt::LeftButton);
        QVERIFY(!button->isEnabled());
        // Return while register is disabled confirms nothing, not even the base's Enter.
        QSignalSpy baseEnter(&dialog, &BasePopupDialog::sg_confirmBase);
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(sure.size(), 0);
        QCOMPARE(baseEnter.size(), 0);
        QVERIFY(dialog.isVisible());
        // The second box is still checked, so this makes both complete again. Return now confirms
        // through sg_sureClicked, while the base's signal stays silent: the dialog handles the key
        // itself.
        QTest::mouseClick(statementBox(&dialog, 1), Qt::LeftButton);
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(sure.size(), 1);
        QCOMPARE(baseEnter.size(), 0);
        QVERIFY(!dialog.isVisible());
    }

    void statementDialogClosesSilently_data()
    {
        QTest::addColumn<bool>("byCloseIcon");
        QTest::newRow("close icon") << true;
        QTest::newRow("press outside") << false;
    }

    void statementDialogClosesSilently()
    {
        QFETCH(bool, byCloseIcon);
        enter(QStringLiteral("2009"), QStringLiteral("1"), QStringLiteral("2"));
        QSignalSpy signedUp(m_page, &Stack3BirthDay::sg_loging);
        QTest::mouseClick(m_signUp, Qt::LeftButton);
        QPointer<LoginStatementDialog> dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // With both statements checked, register would be allowed, so the zero signals further
        // down show that closing by itself confirms nothing.
        QTest::mouseClick(statementBox(dialog, 1), Qt::LeftButton);
        QTest::mouseClick(statementBox(dialog, 2), Qt::LeftButton);
        // The press at (10, 10) hits the dialog's own surface near its corner, away from the
        // panel. No release follows: the press is enough to close it.
        if (byCloseIcon)
            QTest::mouseClick(dialog->findChild<HClickLabel *>(QStringLiteral("closePop")), Qt::LeftButton);
        else
            QTest::mousePress(dialog, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(gone(dialog));
        QCOMPARE(signedUp.size(), 0);
        QCOMPARE(m_year->text(), QStringLiteral("2009"));
        // A new Sign up opens a new dialog, with nothing checked.
        QTest::mouseClick(m_signUp, Qt::LeftButton);
        // Looked up only after gone() has seen the first dialog deleted; otherwise the search
        // could return the old one with its boxes still checked.
        QPointer<LoginStatementDialog> again = openDialog();
        QVERIFY(again);
        QVERIFY(!statementBox(again, 1)->isChecked());
        QVERIFY(!registerButton(again)->isEnabled());
        again->closePop();
    }

    void statementPanelSizeFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("EN") << "EN" << QSize(480, 496);
        QTest::newRow("CN") << "CN" << QSize(480, 400);
        QTest::newRow("JA") << "JA" << QSize(480, 496);
    }

    void statementPanelSizeFollowsTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        // Must be set before the dialog is built. The change stays in the shared configuration
        // until the next init() puts English back.
        ConfigModel::instance()->appConfig().language = language;
        LoginStatementDialog dialog(m_host.get());
        dialog.showPop();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget *panel = dialog.findChild<QWidget *>(QStringLiteral("root"));
        // The language's size, taller where the texts need it (the English texts in the CN size).
        QCOMPARE(panel->width(), size.width());
        // The height is a lower limit, while the width has to match exactly.
        QVERIFY2(panel->height() >= size.height(), qPrintable(QString::number(panel->height())));
        // two statement boxes, both under the settings page's check-box name
        QCOMPARE(dialog.findChildren<QCheckBox *>().size(), 2);
        for (int which : {1, 2})
            QCOMPARE(statementBox(&dialog, which)->objectName(), QStringLiteral("setting_music_record_sub_model"));
        // The button colours are checked for the EN and CN rows; this row ends with the size and
        // the boxes.
        if (language == QLatin1String("JA"))
            return;
        QPushButton *button = registerButton(&dialog);
        // Six pixels in from the left edge at half height, to read the button's background and not
        // its text. It is mapped to the dialog because the grabbed image covers the whole dialog.
        const QPoint spot = button->mapTo(&dialog, QPoint(6, button->height() / 2));
        const QImage idle = WidgetGrab::grab(&dialog, QStringLiteral("inactive"));
        QVERIFY(WidgetGrab::near(idle, spot, QColor(0x4F, 0x9A, 0xF6)));
        QTest::mouseClick(statementBox(&dialog, 1), Qt::LeftButton);
        QTest::mouseClick(statementBox(&dialog, 2), Qt::LeftButton);
        const QImage ready = WidgetGrab::grab(&dialog, QStringLiteral("active"));
        QVERIFY(WidgetGrab::near(ready, spot, QColor(0x08, 0x6D, 0xE6)));
    }

    void statementLinksOpenInTheBrowser()
    {
        BrowserRecorder browser;
        // Both schemes are caught, because the base address comes from the configuration and may
        // use either.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
        LoginStatementDialog dialog(m_host.get());
        auto *intro = dialog.findChild<QLabel *>(QStringLiteral("introLabel"));
        // With this off, the label emits linkActivated and leaves the opening to the dialog.
        // Otherwise the signal sent below would not stand for a click.
        QVERIFY(!intro->openExternalLinks());
        // Group 1 is the address and group 2 the visible words, so each match gives both the link
        // to activate and the text to compare.
        const QRegularExpression anchor(QStringLiteral("<a [^>]*href=\"([^\"]+)\"[^>]*>([^<]*)</a>"));
        QStringList words;
        for (auto it = anchor.globalMatch(intro->text()); it.hasNext();) {
            const QRegularExpressionMatch link = it.next();
            words << link.captured(2);
            emit intro->linkActivated(link.captured(1));
        }
        // Removed before the comparisons: a failing check returns from the function at once and
        // would leave the handlers pointing at a destroyed recorder.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(words, (QStringList{QStringLiteral("\"User Service Agreement\""), QStringLiteral("\"Privacy Policy.\"")}));
        const QString base = SystemConfig::webBaseUrl();
        // The paths are appended without a slash of their own, so the base has to bring exactly
        // one; the last check looks for a doubled one.
        QVERIFY(base.endsWith(QLatin1Char('/')));
        QCOMPARE(browser.opened, (QList<QUrl>{QUrl(base + QStringLiteral("h5/privacy/#/desktopservice")),
                                              QUrl(base + QStringLiteral("h5/privacy/#/desktopprivacy"))}));
        QVERIFY(!browser.opened.at(0).toString().contains(QStringLiteral("//h5")));
    }

private:
    std::unique_ptr<BirthDayHost> m_host;
    // This and the pointers below refer to widgets inside m_host. They dangle from cleanup() until
    // the next init() looks them up again.
    Stack3BirthDay *m_page = nullptr;
    loginBaseFocusQLineEdit *m_year = nullptr;
    loginBaseFocusQLineEdit *m_month = nullptr;
    loginBaseFocusQLineEdit *m_day = nullptr;
    QPushButton *m_signUp = nullptr;
};

NERBO_UI_TEST_MAIN(TestBirthDayPage)
#include "tst_birthdaypage.moc"
