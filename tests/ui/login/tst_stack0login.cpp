/*
 * Drives a live Stack0Login page with mouse clicks and key presses, then checks what it shows,
 * keeps in its members and emits, while a TestCloud answers its requests. init() builds a fresh
 * EntryHost window for each test and cleanup() destroys it, so the page accessors hold only
 * between the two. Children are looked up by object name, which makes those names part of what the
 * tests rely on. Opening the page sends nothing; handing it the country lists triggers the IP
 * location request, so a test scripts that answer first.
 */
#include "core/paths/SystemConfig.h"
#include "support/LogCapture.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/FocusQLineEdit.h"
#include "ui/LoginCountryComboxListMenu.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/login/Stack0Login.h"

#include <QDesktopServices>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <memory>

namespace {

// Marker text put into the shared toast before an action; reading it back unchanged means the
// action showed no toast.
const char kEntryNoToast[] = "(no toast)";
const char kEntryIpPath[] = "clientbizservice/user/other/ipLocation";

// A white window holding the page, as the sign-in view would.
class EntryHost : public QWidget
{
public:
    EntryHost()
    {
        setObjectName(QStringLiteral("host"));
        // The #host selector keeps the white background from spreading to the page's own widgets.
        setStyleSheet(QStringLiteral("QWidget#host{background: white;}"));
        // Makes Qt draw the style sheet's background, which it does not promise for a plain
        // QWidget subclass.
        setAttribute(Qt::WA_StyledBackground);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(40, 20, 40, 20);
        page = new Stack0Login(this);
        layout->addWidget(page);
        resize(460, 560);
    }

    // Owned by the host through Qt parenting, so the pointer dies with the window.
    Stack0Login *page = nullptr;
};

// Stands in for the system browser. QDesktopServices calls its handler by slot name, hence the
// QObject, the Q_OBJECT macro and a public slot.
class EntryBrowser : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

// Searches the whole subtree for a child matching both type and name. A miss ends the test process
// instead of failing one test, so callers use the result without a null check.
template <typename T>
T *entryChild(QWidget *page, const char *name)
{
    T *child = page->findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

QJsonObject entryCountryFile()
{
    QFile file(QStringLiteral(":/json/Resources/json/CountryCode.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no country list");
    return QJsonDocument::fromJson(file.readAll()).object();
}

// "AB code" of each country.
QStringList entryCodes(const QJsonArray &countries)
{
    QStringList codes;
    for (const QJsonValue &value : countries) {
        const QJsonObject country = value.toObject();
        // The code is read as a JSON number; a value stored as a string would come out as 0.
        // Canada gives "CA 1".
        codes << country.value(QLatin1String("ab")).toString() + QLatin1Char(' ')
                         + QString::number(country.value(QLatin1String("country_code")).toInt());
    }
    return codes;
}

// Brings both sides of a comparison to one size and pixel format, since images of different sizes
// or formats do not compare equal. The aspect ratio is not kept.
QImage entryImage(const QPixmap &pixmap, const QSize &size)
{
    return pixmap.toImage().scaled(size).convertToFormat(QImage::Format_ARGB32);
}

QImage entryFlag(const QString &name, const QSize &size)
{
    return entryImage(QPixmap(QStringLiteral(":/img/Resources/image/flagIcon/%1.png").arg(name)), size);
}

} // namespace

// Lets CloudReply be a column type in the test data tables; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(CloudReply)

class TestStack0Login : public QObject
{
    Q_OBJECT

private:
    TestCloud m_cloud;
    std::unique_ptr<EntryHost> m_host;

    // Needs a live host: after m_host.reset() neither this nor any accessor built on it may be
    // called.
    Stack0Login *page() const { return m_host->page; }
    FocusQLineEdit *phoneEdit() const { return entryChild<FocusQLineEdit>(page(), "phoneEdit"); }
    FocusQLineEdit *emailEdit() const { return entryChild<FocusQLineEdit>(page(), "emailEdit"); }
    QPushButton *next() const { return entryChild<QPushButton>(page(), "phone-submit"); }
    QLabel *codeLabel() const { return entryChild<QLabel>(page(), "codeLabel"); }
    QLabel *flagLabel() const { return entryChild<QLabel>(page(), "flagLabel"); }
    // Searches from the given frame, not the page: the email frame's clear label is also called
    // "phone-clear", so the name alone does not say which entry is meant.
    ClickLabel *clearOf(QWidget *frame) const { return entryChild<ClickLabel>(frame, "phone-clear"); }

    // Meant for email mode, the only one in which the phone link is expected to show; useEmail()
    // is its counterpart.
    void usePhone() { QTest::mouseClick(entryChild<ClickLabel>(page(), "phoneMethod"), Qt::LeftButton); }
    void useEmail() { QTest::mouseClick(entryChild<ClickLabel>(page(), "emailMethod"), Qt::LeftButton); }

    // The toast's text after the action, or kEntryNoToast when it showed none.
    QString toastAfter(const std::function<void()> &action)
    {
        // Overwrites whatever an earlier test left in the shared toast, so old text cannot pass
        // for a new message.
        Toast::instance()->show(0, QString::fromLatin1(kEntryNoToast));
        action();
        // Read straight after the action, so a toast raised later from the event loop would not be
        // noticed.
        return Toast::instance()->dialog()->text();
    }

    void answerIpLocation(const CloudReply &reply)
    {
        // Uses the raw route because the page sends this request without the envelope.
        m_cloud.reply(QString::fromLatin1(kEntryIpPath), reply, TestCloud::Route::Raw);
    }

private slots:
    void initTestCase() { QVERIFY(m_cloud.startAsBuiltIn()); }

    void init()
    {
        // Reset comes before the page is built, so the request count also covers what the
        // constructor might send.
        m_cloud.reset();
        m_host = std::make_unique<EntryHost>();
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    void cleanup()
    {
        // The page goes first, so it can start no more requests while the cloud settles. Resetting
        // is harmless when a test has already destroyed the host itself.
        m_host.reset();
        QVERIFY(m_cloud.settle());
    }

    void opensInEmailModeWithSingapore()
    {
        QVERIFY(!page()->m_bShowPhone);
        QVERIFY(entryChild<QWidget>(page(), "emailCodeW")->isVisible());
        QVERIFY(!entryChild<QWidget>(page(), "inputPhoneWidget")->isVisible());
        QVERIFY(entryChild<ClickLabel>(page(), "phoneMethod")->isVisible());
        QVERIFY(!entryChild<ClickLabel>(page(), "emailMethod")->isVisible());
        QCOMPARE(codeLabel()->text(), QStringLiteral("+65"));
        QCOMPARE(page()->callingCode(), QStringLiteral("65"));
        QCOMPARE(entryImage(flagLabel()->pixmap(Qt::ReturnByValue), QSize(24, 24)),
                 entryFlag(QStringLiteral("Singapore"), QSize(24, 24)));
        QVERIFY(!next()->isEnabled());
        // Stays Unknown until something is submitted; a phone submission then sets 0 and an email
        // one 5.
        QCOMPARE(page()->m_checkType, int(Stack0Login::Unknown));
        QCOMPARE(emailEdit()->placeholderText(), QStringLiteral("Enter an email address"));
        QCOMPARE(phoneEdit()->placeholderText(), QStringLiteral("Enter a phone number"));
        QCOMPARE(entryChild<QLabel>(page(), "titleLabel")->text(), QStringLiteral("Log in/Sign up"));
        QVERIFY(!clearOf(entryChild<QWidget>(page(), "emailCodeW"))->isVisible());
        QCOMPARE(m_cloud.requestCount(), 0);
    }

    // The button depends on the visible entry alone: with "a" typed as email it turns off on
    // switching to the empty phone entry, and one digit there turns it on again.
    void nextFollowsTheEntryShown()
    {
        QWidget *emailFrame = entryChild<QWidget>(page(), "emailCodeW");
        QTest::keyClicks(emailEdit(), QStringLiteral("a"));
        QVERIFY(next()->isEnabled());
        QVERIFY(clearOf(emailFrame)->isVisible());
        const QImage active = WidgetGrab::grab(m_host.get(), QStringLiteral("email-active"));
        // Six pixels in from the left edge at half height, to hit the button's fill and not its
        // caption. The point is mapped to the host because the grab shows the whole host.
        const QPoint spot = next()->mapTo(m_host.get(), QPoint(6, next()->height() / 2));
        QVERIFY(WidgetGrab::near(active, spot, QColor(0x08, 0x6D, 0xE6)));

        usePhone();
        QVERIFY(page()->m_bShowPhone);
        QVERIFY(!emailFrame->isVisible());
        QVERIFY(!next()->isEnabled());
        const QImage inactive = WidgetGrab::grab(m_host.get(), QStringLiteral("phone-inactive"));
        QVERIFY(WidgetGrab::near(inactive, next()->mapTo(m_host.get(), QPoint(6, next()->height() / 2)),
                                 QColor(0x4F, 0x9A, 0xF6)));
        QTest::keyClicks(phoneEdit(), QStringLiteral("5"));
        QVERIFY(next()->isEnabled());

        // Both texts stay; the clear label empties its own entry only.
        useEmail();
        QCOMPARE(emailEdit()->text(), QStringLiteral("a"));
        QCOMPARE(phoneEdit()->text(), QStringLiteral("5"));
        QVERIFY(next()->isEnabled());
        QTest::mouseClick(clearOf(emailFrame), Qt::LeftButton);
        QVERIFY(emailEdit()->text().isEmpty());
        QVERIFY(!clearOf(emailFrame)->isVisible());
        QVERIFY(!next()->isEnabled());
        QCOMPARE(phoneEdit()->text(), QStringLiteral("5"));
        QSignalSpy checks(page(), &Stack0Login::sg_userCheck);
        // The key goes to the page, not to the disabled button, so the page itself has to refuse
        // an empty entry.
        QTest::keyClick(page(), Qt::Key_Return);
        QCOMPARE(checks.count(), 0);
    }

    void framesShowTheFocus()
    {
        QWidget *emailFrame = entryChild<QWidget>(page(), "emailCodeW");
        const QString normal = emailFrame->styleSheet();
        // A widget gets keyboard focus only in an active window, and activation arrives through
        // the event loop, hence the retrying check below.
        m_host->activateWindow();
        emailEdit()->setFocus();
        QTRY_VERIFY(emailFrame->styleSheet().contains(QStringLiteral("2px solid #BBBBBB")));
        next()->setFocus();
        QTRY_COMPARE(emailFrame->styleSheet(), normal);
    }

    // The expected account is "+", the calling code padded with zeros to four digits, then the
    // number: 852 becomes 0852, and with 61234567 gives +085261234567.
    void phoneAccount_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("account");
        QTest::newRow("852") << QStringLiteral("   HK   +852") << QStringLiteral("61234567") << QStringLiteral("+085261234567");
        QTest::newRow("1") << QStringLiteral("   US   +1") << QStringLiteral("2025550123") << QStringLiteral("+00012025550123");
        QTest::newRow("1809") << QStringLiteral("   GD   +1809") << QStringLiteral("4401234") << QStringLiteral("+18094401234");
        // A code that is no number counts as 0 and is padded to 0000, while the label still shows
        // "+abc".
        QTest::newRow("not a number") << QStringLiteral("   XX   +abc") << QStringLiteral("12") << QStringLiteral("+000012");
    }

    void phoneAccount()
    {
        QFETCH(QString, row);
        QFETCH(QString, number);
        QFETCH(QString, account);
        usePhone();
        // The same icon serves every row, as this test checks the code and the account but not the
        // flag.
        page()->on_showCountryListItemSelected(QIcon(QStringLiteral(":/img/Resources/image/flagIcon/Canada.png")), row);
        QCOMPARE(codeLabel()->text(), row.mid(row.lastIndexOf(QLatin1Char('+'))));
        QTest::keyClicks(phoneEdit(), number);
        QSignalSpy checks(page(), &Stack0Login::sg_userCheck);
        QTest::mouseClick(next(), Qt::LeftButton);
        QCOMPARE(checks.count(), 1);
        QCOMPARE(checks.at(0).at(0).toString(), account);
        QCOMPARE(checks.at(0).at(1).toInt(), 0);
        QCOMPARE(page()->m_checkName, account);
        QCOMPARE(page()->m_checkType, 0);
    }

    // Unwanted characters are dropped one by one while the digits around them stay. The entry is
    // cleared in between, or the four digits already there would use up part of the eleven.
    void phoneEntryTakesElevenDigitsOnly()
    {
        usePhone();
        QTest::keyClicks(phoneEdit(), QStringLiteral("12a-3 4"));
        QCOMPARE(phoneEdit()->text(), QStringLiteral("1234"));
        phoneEdit()->clear();
        QTest::keyClicks(phoneEdit(), QStringLiteral("123456789012"));
        QCOMPARE(phoneEdit()->text(), QStringLiteral("12345678901"));
    }

    void emailAccount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("emitted"); // empty: refused
        // An incomplete address can be typed, since every complete one passes through such a
        // state; it is refused only on submission.
        QTest::newRow("no dot after @") << QStringLiteral("name@mail") << QString();
        QTest::newRow("short top level") << QStringLiteral("name@mail.c") << QString();
        QTest::newRow("complete") << QStringLiteral("first.last+tag@mail.example.com")
                                  << QStringLiteral("first.last+tag@mail.example.com");
    }

    void emailAccount()
    {
        QFETCH(QString, typed);
        QFETCH(QString, emitted);
        // A phone submission first, so that a refusal shows it empties the last account.
        usePhone();
        QTest::keyClicks(phoneEdit(), QStringLiteral("555"));
        // Submits with the keypad's Enter, whereas the email below uses Return, so both keys are
        // covered.
        QTest::keyClick(page(), Qt::Key_Enter);
        // The preset code 65 padded to 0065, followed by 555.
        QCOMPARE(page()->m_checkName, QStringLiteral("+0065555"));
        useEmail();
        QTest::keyClicks(emailEdit(), typed);
        QCOMPARE(emailEdit()->text(), typed);
        QSignalSpy checks(page(), &Stack0Login::sg_userCheck);
        const QString toast = toastAfter([&] { QTest::keyClick(page(), Qt::Key_Return); });
        if (emitted.isEmpty()) {
            QCOMPARE(toast, QStringLiteral("Enter a valid email address"));
            QCOMPARE(checks.count(), 0);
            // A refusal empties the name, but the type keeps the 0 left by the phone submission.
            QCOMPARE(page()->m_checkName, QString());
            QCOMPARE(page()->m_checkType, 0);
        } else {
            QCOMPARE(toast, QString::fromLatin1(kEntryNoToast));
            QCOMPARE(checks.count(), 1);
            QCOMPARE(checks.at(0).at(0).toString(), emitted);
            QCOMPARE(checks.at(0).at(1).toInt(), 5);
            QCOMPARE(page()->m_checkType, 5);
        }
    }

    // The space and the second @ are rejected as they are typed, because no further typing could
    // make them valid; the characters after them still go in.
    void emailEntryRefusesWhatCanNeverMatch()
    {
        QTest::keyClicks(emailEdit(), QStringLiteral("a b@@c"));
        QCOMPARE(emailEdit()->text(), QStringLiteral("ab@c"));
    }

    void countryListsAreSortedStably()
    {
        const QJsonObject lists = entryCountryFile();
        // A failing answer keeps the location lookup from changing the page during this test.
        answerIpLocation(CloudReply::httpStatus(500));
        page()->setCountryLists(lists.value(QLatin1String("commonlyArray")).toArray(),
                                lists.value(QLatin1String("allArray")).toArray());
        QCOMPARE(page()->commonlyCountries(), lists.value(QLatin1String("commonlyArray")).toArray());
        const QStringList sorted = entryCodes(page()->allCountries());
        QCOMPARE(sorted.size(), lists.value(QLatin1String("allArray")).toArray().size());
        // The order is numeric: as text, 1809 would come before 20. CA and US share code 1, and GD
        // and TT share 1809, so the order inside those pairs shows whether the sort is stable.
        QCOMPARE(sorted.mid(0, 5), (QStringList{QStringLiteral("CA 1"), QStringLiteral("US 1"), QStringLiteral("RU 7"),
                                                QStringLiteral("EG 20"), QStringLiteral("ZA 27")}));
        QCOMPARE(sorted.mid(sorted.size() - 4), (QStringList{QStringLiteral("GD 1809"), QStringLiteral("TT 1809"),
                                                             QStringLiteral("JM 1876"), QStringLiteral("DO 1890")}));
        // The IP location is asked without the envelope.
        QVERIFY(m_cloud.waitForRequests(1));
        // value(0) gives a default request when none was recorded, so the comparison fails instead
        // of the test crashing.
        const CloudRequest request = m_cloud.requests(QString::fromLatin1(kEntryIpPath)).value(0);
        QCOMPARE(request.method, QStringLiteral("GET"));
        QVERIFY(request.body.isEmpty());
    }

    void ipLocationPresetsTheCode_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("flag"); // the flag's English name, "empty" for none
        // The abbreviation is "X" in each answer, so label and flag have to come from the code
        // alone.
        const auto located = [](int code) {
            return CloudReply::envelope(QStringLiteral("000000"),
                                        QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("abb"), QStringLiteral("X")}});
        };
        // Canada and the US share code 1; the expected flag belongs to the one that comes first in
        // the sorted list.
        QTest::newRow("1 is Canada") << located(1) << QStringLiteral("+1") << QStringLiteral("Canada");
        QTest::newRow("44") << located(44) << QStringLiteral("+44") << QStringLiteral("United Kingdom");
        // A code missing from the lists is still taken over as the label, with the "empty" picture
        // as its flag.
        QTest::newRow("unknown code") << located(999) << QStringLiteral("+999") << QStringLiteral("empty");
        QTest::newRow("code 0") << located(0) << QStringLiteral("+65") << QStringLiteral("Singapore");
        // Carries a usable code 44 under a result code other than success, to show that the result
        // code is checked first.
        QTest::newRow("refused") << CloudReply::envelope(QStringLiteral("100001"), QJsonObject{{QStringLiteral("code"), 44}})
                                 << QStringLiteral("+65") << QStringLiteral("Singapore");
        QTest::newRow("http error") << CloudReply::httpStatus(502) << QStringLiteral("+65") << QStringLiteral("Singapore");
    }

    void ipLocationPresetsTheCode()
    {
        QFETCH(CloudReply, reply);
        QFETCH(QString, label);
        QFETCH(QString, flag);
        const QJsonObject lists = entryCountryFile();
        answerIpLocation(reply);
        // Has to exist before the lists are set, so that no log line is missed.
        LogCapture log;
        QSignalSpy located(page(), &Stack0Login::sg_localCode);
        page()->setCountryLists(lists.value(QLatin1String("commonlyArray")).toArray(),
                                lists.value(QLatin1String("allArray")).toArray());
        // The log is what the test can wait on in every row: a refused or failed answer changes no
        // label and emits no signal.
        QTRY_VERIFY(log.contains(QStringLiteral("succ=")) || log.contains(QStringLiteral("getLocalCode error")));
        QCOMPARE(codeLabel()->text(), label);
        QCOMPARE(page()->callingCode(), label.mid(1));
        QCOMPARE(entryImage(flagLabel()->pixmap(Qt::ReturnByValue), QSize(24, 24)), entryFlag(flag, QSize(24, 24)));
        // The "+65" rows are those where the preset stays as it was, so no signal is expected for
        // them.
        QCOMPARE(located.count(), label == QLatin1String("+65") ? 0 : 1);
        if (!located.isEmpty())
            QCOMPARE(located.at(0).at(1).toString(), QStringLiteral(":/img/Resources/image/flagIcon/%1.png").arg(flag));
    }

    void countryMenuPicksACode()
    {
        const QJsonObject lists = entryCountryFile();
        // Keeps the code at 65, so the later change to 1 can only come from the menu.
        answerIpLocation(CloudReply::httpStatus(500));
        page()->setCountryLists(lists.value(QLatin1String("commonlyArray")).toArray(),
                                lists.value(QLatin1String("allArray")).toArray());
        usePhone();
        auto *button = entryChild<ClickWidget>(page(), "codeButton");
        QTest::mouseClick(button, Qt::LeftButton);
        // A QPointer turns null when the menu is deleted, which the checks below use to see its
        // end.
        QPointer<LoginCountryComboxListMenu> menu = page()->countryMenu();
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu.data()));
        QCOMPARE(menu->objectName(), QStringLiteral("shwo_CountryMenu"));
        QCOMPARE(menu->size(), QSize(259, 332));
        // Directly under the button with a gap of 4 pixels, in screen coordinates because the menu
        // is a window of its own.
        QCOMPARE(menu->pos(), button->mapToGlobal(QPoint(0, button->height() + 4)));
        // Without a parent, Qt will not delete the menu along with the page; the end of this test
        // checks that it goes all the same.
        QVERIFY(!menu->parent());
        WidgetGrab::grab(menu.data(), QStringLiteral("menu"));

        QListWidget *list = menu->listWidget();
        // The US row of the commonly used list.
        QListWidgetItem *us = nullptr;
        for (int i = 0; i < list->count() && !us; ++i) {
            // simplified() trims the row and shrinks its inner runs of spaces, so "   US   +1"
            // matches.
            if (list->item(i)->text().simplified() == QLatin1String("US +1"))
                us = list->item(i);
        }
        QVERIFY(us);
        // An item outside the visible area has its rectangle outside the viewport, and the click
        // would miss it.
        list->scrollToItem(us);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(us).center());
        QCOMPARE(codeLabel()->text(), QStringLiteral("+1"));
        QCOMPARE(page()->callingCode(), QStringLiteral("1"));
        // Waits, since the menu may be deleted only once the event loop runs.
        QTRY_VERIFY(!menu);

        // A second click makes a new menu; closing the page takes an open one with it.
        QTest::mouseClick(button, Qt::LeftButton);
        menu = page()->countryMenu();
        QVERIFY(menu);
        m_host.reset();
        // Checked without waiting: an open menu has to be gone as soon as the page is destroyed.
        QVERIFY(!menu);
    }

    void linksOpenInTheBrowser_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("path");
        QTest::newRow("agreement") << QStringLiteral("serviceLink") << QStringLiteral("h5/privacy/#/desktopservice");
        QTest::newRow("privacy") << QStringLiteral("privacyLink") << QStringLiteral("h5/privacy/#/desktopprivacy");
    }

    void linksOpenInTheBrowser()
    {
        QFETCH(QString, link);
        QFETCH(QString, path);
        EntryBrowser browser;
        // Both schemes are caught, so the test does not depend on which one the base address uses.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
        QTest::mouseClick(entryChild<ClickLabel>(page(), link.toLatin1().constData()), Qt::LeftButton);
        // Unregistered before the comparison, because a failing QCOMPARE returns at once and would
        // leave handlers pointing to the destroyed local browser.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(SystemConfig::webBaseUrl() + path)});
    }

    void appleIconAsksForAppleSignIn()
    {
        QSignalSpy apple(page(), &Stack0Login::sg_appIdLoging);
        QTest::mouseClick(entryChild<ClickLabel>(page(), "appleMethod"), Qt::LeftButton);
        QCOMPARE(apple.count(), 1);
    }
};

// The moc include after it is needed because classes with Q_OBJECT are defined in this source file
// and not in a header.
NERBO_UI_TEST_MAIN(TestStack0Login)
#include "tst_stack0login.moc"
