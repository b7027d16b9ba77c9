/*
 * Drives the sign-in screen through sign-up, password sign-in, password reset, Apple and Google,
 * and checks each request body, page change, toast and hand-over. A case usually calls open(),
 * which resets and rescripts the cloud and builds a new screen, then types and clicks through the
 * static helpers and reads what was sent. It ends in expectHandOver() after a sign-in, or in
 * dropScreen() when the screen would otherwise stay. The cloud, the event counters, the caught
 * browser addresses and the log are shared by the whole run, so cases compare with values taken at
 * their start.
 */
#include "account/UserAccount.h"
#include "cloud/http/HttpService.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/GoogleAuthConfig.h"
#include "core/paths/SystemConfig.h"
#include "core/session/LoginEvent.h"
#include "core/settings/SettingKeys.h"
#include "core/session/UserManager.h"
#include "core/settings/VorxSetting.h"
#include "startup/App.h"
#include "startup/PresenterManager.h"
#include "store/db/Dbmanager.h"
#include "support/LogCapture.h"
#include "support/ToastRecorder.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/LayoutCheck.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/IBasePresenter.h"
#include "ui/Stack1Verify.h"
#include "ui/Stack2ConfirmPassword.h"
#include "ui/Stack4LoginPassword.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/login/GoogleAuth.h"
#include "ui/login/LoginStatementDialog.h"
#include "ui/login/LoginView.h"
#include "ui/login/Stack0Login.h"
#include "ui/login/Stack3BirthDay.h"
#include "ui/main/MainView.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QUrlQuery>

namespace {

// The envelope code the scripted cloud gives for success. kRefused stands for a refusal, whose
// description is then expected as the toast's text.
const QString kOk = QStringLiteral("000000");
const QString kRefused = QStringLiteral("100001");
// Put into the toast before a step, so that a text left by an earlier step cannot pass for the new
// one.
const char kNoToast[] = "(no toast)";
// Handed out by the scripted code check. The view has to send it back in place of the typed code:
// as "verifycode" when signing up and as "code" when resetting a password.
const char kCertificate[] = "cert-Zq81x";
const char kPassword[] = "Secret4Me";
const char kCode[] = "493817";
// Holds characters with a meaning of their own in a query, so an address with the key left
// unencoded would read back differently. The second key has none; it serves to tell the polls of a
// second click from those of the first.
const char kAppleKeyOne[] = "ak+1/=&x";
const char kAppleKeyTwo[] = "ak-two-9";
const char kIdToken[] = "eyJhbGciOi.id-token-body.signature";
const char kAuthCode[] = "4/0AbC-d_e";
const char kAuthPath[] = "o/oauth2/auth";
const char kTokenPath[] = "o/oauth2/token";
// Poll interval set on each view made by open(), in place of the default of 2000 ms. Waits and
// timing checks below are multiples of it.
constexpr int kPollMs = 120;
// Long enough for a loaded sanitizer build to send a request or take its answer.
constexpr int kWaitMs = 20000;

// The MD5 digest of kPassword's UTF-8 bytes, worked out apart from the view.
const char kPasswordDigest[] = "9bf46d1ef44750c5d74538cbeb4db1f9";

// The tokens are built from the user id: "u-new" gives "tok-u-new" and "ref-u-new".
// cleanupTestCase searches the log for these two spelled out, so a changed prefix has to be
// changed there as well.
QJsonObject session(const QString &userId)
{
    return QJsonObject{{QStringLiteral("userid"), userId},
                       {QStringLiteral("token"), QStringLiteral("tok-") + userId},
                       {QStringLiteral("refreshtoken"), QStringLiteral("ref-") + userId},
                       {QStringLiteral("token_expire"), 86400}};
}

QString loginValue(const char *key)
{
    return VorxSetting::instance()->getValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(key));
}

void setLoginValue(const char *key, const QString &value)
{
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(key), value);
}

// Counts the sign-in events that reach an object, letting them go on.
class LoginViewEventCounter : public QObject
{
public:
    // Grows over the whole run and is not set back between cases; a case notes the value first and
    // expects one more.
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == LoginEvent::EventType)
            ++count;
        // False lets the event travel on to its receiver. Returning true would swallow the sign-in
        // event and stop the hand-over that is being checked.
        return false;
    }
};

// Takes the addresses handed to the desktop's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this by its name, "open", which is why it has to be a slot taking a
    // QUrl and the class needs Q_OBJECT.
    void open(const QUrl &url) { urls << url; }
};

// Gives the first label whose text matches exactly, or null. Null may be passed straight on to
// rowHolding, which answers it with null.
QWidget *labelWithText(QWidget *page, const QString &text)
{
    for (QLabel *label : page->findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

// The innermost layout under layout that holds widget, or null.
QLayout *rowHolding(QLayout *layout, QWidget *widget)
{
    // A null layout is the normal end of the recursion: the items of widgets and spacers have no
    // layout of their own.
    if (!layout || !widget)
        return nullptr;
    // Depth first: a widget held here directly gives this layout, one in a nested row gives that
    // row. A layout set on a child widget is not entered, because the child's item answers
    // layout() with null.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget)
            return layout;
        if (QLayout *inner = rowHolding(item->layout(), widget))
            return inner;
    }
    return nullptr;
}

QString loginViewTestColour(const QImage &image, const QPoint &at)
{
    return image.pixelColor(at).name();
}

} // namespace

// Lets CloudReply be the type of a data column in theCountryReplyFillsTheList.
Q_DECLARE_METATYPE(CloudReply)

// The sign-in screen inside the real main window, with its real presenter and the test cloud
// as the user-account host (no stored domain, so "center"), through to the hand-over.
class TestLoginView : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    PresenterManager *m = PresenterManager::instance();
    UrlCatcher m_browser;
    // Two counters, as a completed sign-in has to reach both App and the presenter manager, once
    // each. expectHandOver compares both with one starting number, so they have to stay in step
    // from case to case.
    LoginViewEventCounter m_appEvents;
    LoginViewEventCounter m_managerEvents;
    // Made first in initTestCase and released last in cleanupTestCase, so the search for secrets
    // covers the lines of all cases.
    std::unique_ptr<LogCapture> m_log;

    MainView *mainView() const { return qobject_cast<MainView *>(m->view(QStringLiteral("MAIN"))); }

    // The sign-in screen as the presenter manager makes it, on page 0 once the country list came.
    LoginView *open()
    {
        // a case that failed may have left its screen
        if (auto *left = qobject_cast<LoginView *>(m->view(QStringLiteral("LOGIN"))))
            dropScreen(left);
        // The order matters: the old requests are dropped and the replies set before switchView,
        // since building the screen already asks for the country list. After the reset the request
        // counts start from zero, so a case can wait for the "first" request.
        m_cloud.reset();
        script();
        // With no stored domain the account paths begin with "center", which is what the scripted
        // replies and the checks use.
        setLoginValue(SettingKeys::UserDomain, QString());
        m->switchView(QStringLiteral("LOGIN"), QStringLiteral("MAIN"));
        auto *view = qobject_cast<LoginView *>(m->view(QStringLiteral("LOGIN")));
        if (!view) {
            qWarning("no sign-in view");
            return nullptr;
        }
        // The country request shows that the page was built and is talking to the cloud. If it
        // does not come within kWaitMs, the paths that did arrive are logged and the case gets
        // null.
        if (!QTest::qWaitFor([&] { return !m_cloud.requests(QStringLiteral("center/base/config/country")).isEmpty(); },
                             kWaitMs)) {
            for (const CloudRequest &request : m_cloud.requests())
                qWarning("sent %s", qPrintable(request.path));
            return nullptr;
        }
        // Set after the view is built and before a case clicks the Apple method, so that polling
        // starts at the short interval.
        view->setApplePollInterval(kPollMs);
        return view;
    }

    // Default answers for a flow in which all goes well; a case overrides single paths afterwards,
    // and the later reply holds. The account check is left out on purpose of the case: whoever
    // enters an account calls answerCheck() or scripts that path first.
    void script()
    {
        m_cloud.reply(QStringLiteral("clientbizservice/user/other/ipLocation"), CloudReply::httpStatus(500),
                      TestCloud::Route::Raw);
        // An empty country list leaves the built-in one in place, so the flows do not depend on
        // what the cloud sends.
        m_cloud.reply(QStringLiteral("center/base/config/country"), CloudReply::envelope(kOk, {{"countries", QJsonArray()}}));
        m_cloud.reply(QStringLiteral("center/email/code"), CloudReply::envelope(kOk));
        m_cloud.reply(QStringLiteral("center/sms/code"), CloudReply::envelope(kOk));
        m_cloud.reply(QStringLiteral("center/email/check/code"),
                      CloudReply::envelope(kOk, {{"certificate", QString::fromLatin1(kCertificate)}}));
        m_cloud.reply(QStringLiteral("center/user/login"), CloudReply::envelope(kOk, session("u-new"), "welcome"));
        m_cloud.reply(QStringLiteral("center/user/forget/password"), CloudReply::envelope(kOk, session("u-reset"), "reset"));
    }

    // Decides the branch after page 0: false leads to the sign-up code on page 1, true to the
    // password on page 4.
    void answerCheck(bool exist)
    {
        m_cloud.reply(QStringLiteral("center/user/check/register"), CloudReply::envelope(kOk, {{"exist", exist}}));
    }

    QList<CloudRequest> sent(const QString &path) const { return m_cloud.requests(path); }
    // Satisfied by count requests or more. A case that has to rule out a further request waits a
    // little and then compares sent().size() itself.
    bool waitSent(const QString &path, int count)
    {
        return QTest::qWaitFor([&] { return sent(path).size() >= count; }, kWaitMs);
    }

    // A QVERIFY or QCOMPARE that fails in here marks the case as failed but returns from this
    // helper only, so the calling case runs on. The same holds for the other helpers that check.
    static void grabPage(LoginView *view, const QString &name)
    {
        const QImage image = WidgetGrab::grab(view, name);
        QVERIFY(!image.isNull());
        // the root's grey in a corner, the container's white a little inside its border
        QCOMPARE(loginViewTestColour(image, QPoint(2, 2)), QStringLiteral("#cccccc"));
        // A point 20 px inside the left edge at half height, turned into the view's coordinates
        // because the grabbed image shows the whole view. For a container 461 px high that is y =
        // 230 within it.
        const QPoint inner = view->container()->mapTo(view, QPoint(20, view->container()->height() / 2));
        QCOMPARE(loginViewTestColour(image, inner), QStringLiteral("#f9f9f9"));
    }

    // "success", "error" or "neutral": the colour of the toast's box.
    static QString toastKind()
    {
        // The kind is read from the box's style sheet: "0, 162, 67" means success, "223, 59, 59"
        // an error, and a sheet with neither counts as neutral.
        const QString style = Toast::instance()->dialog()->findChild<QWidget *>(QStringLiteral("container"))->styleSheet();
        if (style.contains(QLatin1String("0, 162, 67")))
            return QStringLiteral("success");
        return style.contains(QLatin1String("223, 59, 59")) ? QStringLiteral("error") : QStringLiteral("neutral");
    }

    // The name is shared by the submit buttons of several pages, by the statement dialog's button
    // and by the resend button of the code pages. The search therefore has to start from the page
    // in question and not from the whole view.
    static QPushButton *submitOf(QWidget *page) { return page->findChild<QPushButton *>(QStringLiteral("phone-submit")); }

    static void enterEmail(LoginView *view, const QString &address)
    {
        Stack0Login *page = view->accountPage();
        auto *edit = page->findChild<QLineEdit *>(QStringLiteral("emailEdit"));
        // Asks about visibility relative to the page, so the answer holds even if the window
        // itself is not shown. The method link is clicked only when the field is hidden, as the
        // page may be in phone mode.
        if (!edit->isVisibleTo(page))
            QTest::mouseClick(page->findChild<ClickLabel *>(QStringLiteral("emailMethod")), Qt::LeftButton);
        // A case may enter a second address on the same screen; without this the new one would be
        // typed after the old.
        edit->clear();
        QTest::keyClicks(edit, address);
        QTest::mouseClick(submitOf(page), Qt::LeftButton);
    }

    // A phone account of China's calling code entered and checked on page 0.
    static void enterPhone(LoginView *view, const QString &number)
    {
        Stack0Login *page = view->accountPage();
        auto *edit = page->findChild<QLineEdit *>(QStringLiteral("phoneEdit"));
        if (!edit->isVisibleTo(page))
            QTest::mouseClick(page->findChild<ClickLabel *>(QStringLiteral("phoneMethod")), Qt::LeftButton);
        // Calls the slot that takes a chosen country, with no list being opened. The calling code
        // goes into the request with two zeros after the plus: "+86" and 13800138000 are sent as
        // +008613800138000.
        page->on_showCountryListItemSelected(QIcon(), QStringLiteral("China +86"));
        edit->clear();
        QTest::keyClicks(edit, number);
        QTest::mouseClick(submitOf(page), Qt::LeftButton);
    }

    static QString tipOf(Stack1Verify *page) { return page->findChild<QLabel *>(QStringLiteral("tipLabel"))->text(); }

    static void typeCode(Stack1Verify *page, const QString &code)
    {
        // One digit per box, with the boxes numbered from 1: of "493817" the 4 goes to codeBox1
        // and the 7 to codeBox6. No button is pressed afterwards; the cases expect the check to be
        // sent once the sixth box is filled.
        for (int i = 0; i < code.size(); ++i)
            QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("codeBox%1").arg(i + 1)), code.mid(i, 1));
    }

    static QString codeBoxes(Stack1Verify *page)
    {
        QString all;
        for (int i = 1; i <= 6; ++i)
            all += page->findChild<QLineEdit *>(QStringLiteral("codeBox%1").arg(i))->text();
        // Empty when all six boxes are empty, as they have to be after a rejected code.
        return all;
    }

    static void choosePasswords(Stack2ConfirmPassword *page, const QString &one, const QString &two)
    {
        auto *first = page->findChild<QLineEdit *>(QStringLiteral("onePasswordCodeE"));
        auto *second = page->findChild<QLineEdit *>(QStringLiteral("twoPasswordCodeE"));
        // Both fields are emptied before either is filled, because the page keeps what was typed
        // when the user comes back to it.
        first->clear();
        second->clear();
        QTest::keyClicks(first, one);
        QTest::keyClicks(second, two);
        QTest::mouseClick(submitOf(page), Qt::LeftButton);
    }

    static void enterBirthday(Stack3BirthDay *page, const QString &year, const QString &month, const QString &day)
    {
        // Fixes today as 1 June 2026, so ages do not shift with the real date: 2012-01-02 makes
        // the user 14 and 1990-04-17 makes them 36. It has to be set before the submit that works
        // out the age.
        page->setClock([] { return QDate(2026, 6, 1); });
        for (const auto &[name, text] : {std::pair<const char *, QString>{"yearEdit", year}, {"monthEdit", month}, {"dayEdit", day}}) {
            auto *edit = page->findChild<QLineEdit *>(QString::fromLatin1(name));
            edit->clear();
            QTest::keyClicks(edit, text);
        }
        QTest::mouseClick(submitOf(page), Qt::LeftButton);
    }

    static void enterPassword(Stack4LoginPassword *page, const QString &password)
    {
        auto *edit = page->findChild<QLineEdit *>(QStringLiteral("passwordEdit"));
        // Typed without emptying the field first. A case that enters a password again after a
        // failed try and compares its digest therefore also relies on the page having emptied the
        // field.
        QTest::keyClicks(edit, password);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Waits for the hand-over of a completed sign-in and checks what it leaves.
    void expectHandOver(const QPointer<LoginView> &view, const QPointer<IBasePresenter> &presenter, int eventsBefore,
                        const QSignalSpy &relayed)
    {
        // Expects a view that has just completed a sign-in, with eventsBefore and the relay spy
        // taken before the flow began. Events at App and at the manager come first, then the
        // presenter goes, and the screen leaves the live pages and the main window's stack.
        QTRY_COMPARE(m_appEvents.count, eventsBefore + 1);
        QTRY_COMPARE(m_managerEvents.count, eventsBefore + 1);
        QTRY_VERIFY(!presenter);
        // The view may already be deleted, which its QPointer shows as null, or still wait for
        // deletion; in that case it has to be hidden.
        QVERIFY(!view || view->isHidden());
        QVERIFY(!m->isLive(QStringLiteral("LOGIN")));
        QTRY_VERIFY(!mainView()->outerIndexes().contains(QStringLiteral("LOGIN")));
        QVERIFY(relayed.contains(QVariantList{QStringLiteral("loginview"), QStringLiteral("updatePanel")}));
        // Gives a second event time to arrive, then compares again: the first comparison would
        // also pass just before a duplicate.
        QTest::qWait(50);
        QCOMPARE(m_appEvents.count, eventsBefore + 1);
        QCOMPARE(m_managerEvents.count, eventsBefore + 1);
    }

    // Leaves the screen of a flow that did not sign in, so the next case makes a new one.
    void dropScreen(LoginView *view)
    {
        // The close signal goes out only while the screen is live, but the sub-view is removed in
        // either case. open() calls this too, for a screen left behind by a case that stopped
        // early.
        if (m->isLive(QStringLiteral("LOGIN")))
            emit view->onClose(QStringLiteral("LOGIN"));
        mainView()->removeSubView(QStringLiteral("LOGIN"));
    }

private slots:
    void initTestCase()
    {
        // First of all steps, so that lines logged during the set-up are searched as well.
        m_log = std::make_unique<LogCapture>();
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({}, true);
        SystemConfig::setAppDirPathForTests(TestEnvironment::freshFolder(QStringLiteral("program")));
        UserAccount::install();
        QVERIFY(Dbmanager::instance()->init());
        setLoginValue(SettingKeys::UserDomain, QString());
        // Both schemes are caught. An http page opened against the rule would show up in
        // m_browser.urls instead of starting a real browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        App::instance()->installEventFilter(&m_appEvents);
        m->installEventFilter(&m_managerEvents);
    }
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        // None of the secrets of the flows reached the log.
        const QString all = m_log->messages().join(QLatin1Char('\n'));
        // The plain forms of the secrets. The first Apple key is looked for once more below in its
        // percent-encoded form, since that is how it stands in an address; the second reads the
        // same either way.
        for (const char *secret : {kCertificate, kPassword, kCode, kAppleKeyOne, kAppleKeyTwo, kIdToken, kPasswordDigest,
                                   "tok-u-new", "ref-u-new"}) {
            QVERIFY2(!all.contains(QLatin1String(secret)), secret);
        }
        QVERIFY(!all.contains(QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(kAppleKeyOne)))));
        // The sign-in page's address shows only in the HTTP layer's reply lines, its key masked there.
        for (const QString &line : m_log->messages().filter(QStringLiteral("id.example")))
            QVERIFY2(line.contains(QStringLiteral("onFinished")) && line.contains(QStringLiteral("apple_login_key")) && line.contains(QStringLiteral("***")),
                     qPrintable(line));
        // The log has been searched by now. The pages and the Google sign-in are let go first, so
        // that they start nothing new while the replies are waited for; App is torn down after the
        // last one.
        m->teardown();
        GoogleAuth::release();
        // The flows' cloud requests answer before the process ends, or their replies leak.
        QTRY_VERIFY_WITH_TIMEOUT(
            HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 10000);
        App::instance()->teardown();
        CloudUrlPolicy::resetForTesting();
        // before the test logger goes, so no later line reaches it
        m_log.reset();
    }

    void theDigestIsMd5InLowerCaseHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        // The digest of an empty text is also what an external sign-in sends as its password;
        // googleSignsInWithItsToken expects this same value.
        QTest::newRow("empty") << "" << "d47674ac2c7e54972b55dccb0338e717";
        QTest::newRow("ascii") << "password" << "5f933566e6a228758725650790720349";
        // Fixes the encoding: the umlauts are two bytes each in UTF-8, so hashing Latin-1 bytes
        // would give another digest.
        QTest::newRow("utf-8") << QStringLiteral("pässwörd") << "12841e4ba5e37d2fbfc78458c6714ade";
        // Ties kPasswordDigest to kPassword; the sign-in and reset bodies further down are
        // compared with that constant.
        QTest::newRow("test password") << QString::fromLatin1(kPassword) << QString::fromLatin1(kPasswordDigest);
    }
    void theDigestIsMd5InLowerCaseHex()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(LoginView::getNewMD5data(text), digest);
    }

    void nothingIsBuiltBeforeLoad()
    {
        // Constructed directly and not loaded, so there are no child widgets and no current page,
        // which reads as -1.
        LoginView view;
        QVERIFY(view.findChildren<QWidget *>().isEmpty());
        QCOMPARE(view.currentIndex(), -1);
        // The constructor logs the object's address in lower-case hex. aNewEmailAccountSignsUp
        // looks for the matching line of the destructor.
        QVERIFY(m_log->contains(QStringLiteral("LoginView 0x%1").arg(QString::number(reinterpret_cast<quintptr>(&view), 16))));
    }

    // A new e-mail account from "next" to the hand-over.
    void aNewEmailAccountSignsUp()
    {
        // A QPointer, as the hand-over deletes the view and the end of the case waits for exactly
        // that.
        QPointer<LoginView> view = open();
        QVERIFY(view);
        // Taken now because the pointer is null by the time the destructor's log line is looked
        // for.
        const QString address16 = QString::number(reinterpret_cast<quintptr>(view.data()), 16);
        QCOMPARE(view->currentIndex(), 0);
        QCOMPARE(view->container()->height(), 461);
        grabPage(view, QStringLiteral("login-entry"));
        // Presenter, event count and spy are taken before the first click; expectHandOver measures
        // against them.
        const QPointer<IBasePresenter> presenter = m->presenter(QStringLiteral("LOGIN"));
        const int events = m_appEvents.count;
        QSignalSpy relayed(m, &PresenterManager::deliverData);

        answerCheck(false);
        const QString address = QStringLiteral("new.user@example.com");
        Toast::instance()->show(0, QString::fromLatin1(kNoToast));
        enterEmail(view, address);
        QVERIFY(waitSent(QStringLiteral("center/user/check/register"), 1));
        QCOMPARE(sent(QStringLiteral("center/user/check/register")).first().param(),
                 (QJsonObject{{"content", address}, {"type", 5}}));
        QVERIFY(waitSent(QStringLiteral("center/email/code"), 1));
        QCOMPARE(sent(QStringLiteral("center/email/code")).first().param(), (QJsonObject{{"email", address}, {"type", 1}}));
        QTRY_COMPARE(view->currentIndex(), 1);
        QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("Verification code sent"));
        QCOMPARE(toastKind(), QStringLiteral("success"));
        QCOMPARE(view->container()->height(), 332);
        QVERIFY(view->signUpCodePage()->findChild<QLabel *>(QStringLiteral("tipLabel"))->text().startsWith(
            address + QStringLiteral(" is a new account.")));
        grabPage(view, QStringLiteral("login-signup-code"));

        typeCode(view->signUpCodePage(), QString::fromLatin1(kCode));
        QVERIFY(waitSent(QStringLiteral("center/email/check/code"), 1));
        // The check repeats the purpose under which the code was requested, 1 for a sign-up. A
        // reset uses 6 in both requests.
        QCOMPARE(sent(QStringLiteral("center/email/check/code")).first().param(),
                 (QJsonObject{{"email", address}, {"type", 1}, {"code", kCode}}));
        QTRY_COMPARE(view->currentIndex(), 2);
        QCOMPARE(view->container()->height(), 332);
        grabPage(view, QStringLiteral("login-signup-password"));

        choosePasswords(view->signUpPasswordPage(), QString::fromLatin1(kPassword), QString::fromLatin1(kPassword));
        // Compared at once, with no wait: two matching passwords lead on to the birthday page
        // without a request to the cloud.
        QCOMPARE(view->currentIndex(), 3);
        QCOMPARE(view->container()->height(), 232);
        grabPage(view, QStringLiteral("login-birthday"));

        enterBirthday(view->birthdayPage(), QStringLiteral("1990"), QStringLiteral("4"), QStringLiteral("17"));
        QVERIFY(waitSent(QStringLiteral("center/user/login"), 1));
        const QJsonObject body = sent(QStringLiteral("center/user/login")).first().param();
        // The complete body, so an extra field fails too. The certificate stands in for the typed
        // code, the password goes out as its digest only, and the month typed as "4" is padded to
        // give 1990-04-17.
        QCOMPARE(body, (QJsonObject{{"email", address},
                                    {"verifycode", kCertificate},
                                    {"password", kPasswordDigest},
                                    {"logintype", "5"},
                                    {"birthday", "1990-04-17"},
                                    {"confirm", 1}}));
        // The flag has to travel as a JSON number, not as the text "1".
        QVERIFY(body.value(QStringLiteral("confirm")).isDouble());

        expectHandOver(view, presenter, events, relayed);
        QCOMPARE(loginValue(SettingKeys::UserUserId), QStringLiteral("u-new"));
        QCOMPARE(UserManager::instance()->token(), QStringLiteral("tok-u-new"));
        const QImage window = WidgetGrab::grab(mainView(), QStringLiteral("login-handed-over"));
        QVERIFY(!window.isNull());
        // expectHandOver is content with a hidden view; here the deletion itself is awaited, as
        // the destructor's log line is checked next.
        QTRY_VERIFY(!view);
        QVERIFY(m_log->contains(QStringLiteral("~LoginView 0x") + address16));
    }

    void aNewPhoneAccountAsksForASignUpCode()
    {
        LoginView *view = open();
        QVERIFY(view);
        answerCheck(false);
        Stack0Login *page = view->accountPage();
        auto *edit = page->findChild<QLineEdit *>(QStringLiteral("phoneEdit"));
        if (!edit->isVisibleTo(page))
            QTest::mouseClick(page->findChild<ClickLabel *>(QStringLiteral("phoneMethod")), Qt::LeftButton);
        page->on_showCountryListItemSelected(QIcon(), QStringLiteral("China +86"));
        QTest::keyClicks(edit, QStringLiteral("13800138000"));
        QTest::mouseClick(submitOf(page), Qt::LeftButton);
        QVERIFY(waitSent(QStringLiteral("center/sms/code"), 1));
        // The whole number in one field: the calling code as +0086, then the number without a gap.
        QCOMPARE(sent(QStringLiteral("center/sms/code")).first().param(),
                 (QJsonObject{{"caller", "+008613800138000"}, {"type", 1}}));
        QTRY_COMPARE(view->currentIndex(), 1);
        QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("Verification code sent"));
        QCOMPARE(toastKind(), QStringLiteral("success"));
        QVERIFY(view->signUpCodePage()->findChild<QLabel *>(QStringLiteral("tipLabel"))->text().contains(
            QStringLiteral("is a new account")));

        // A resend asks for a new code only once the countdown has ended.
        Stack1Verify *codePage = view->signUpCodePage();
        // The button turns disabled with the countdown's first tick, hence the wait.
        QTRY_VERIFY(!codePage->m_resendButton->isEnabled());
        // The signal is emitted directly because a disabled button takes no click. The view itself
        // has to hold the request back.
        emit codePage->sg_tryAginCode();
        QTest::qWait(100);
        QCOMPARE(sent(QStringLiteral("center/sms/code")).size(), 1);
        // The countdown starts at 60, so at 2 ms a tick it is over after about 120 ms instead of a
        // minute. It is started again so that it runs at the new interval.
        codePage->setTickInterval(2);
        codePage->startCountdown();
        QTRY_VERIFY(codePage->m_resendButton->isEnabled());
        emit codePage->sg_tryAginCode();
        QVERIFY(waitSent(QStringLiteral("center/sms/code"), 2));
        QCOMPARE(sent(QStringLiteral("center/sms/code")).at(1).param(),
                 (QJsonObject{{"caller", "+008613800138000"}, {"type", 1}}));
        // The second code starts a new countdown, which locks the button again, while the page
        // stays the same.
        QTRY_VERIFY(!codePage->m_resendButton->isEnabled());
        QCOMPARE(view->currentIndex(), 1);
        dropScreen(view);
    }

    // Back on each page leads to the page before it, at that page's height.
    void backLeadsToThePageBefore_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("height");
        // Heights belong to the page arrived at: 461 for the entry page, 332 for the sign-up
        // password and 303 for the password page. The sign-up password goes back to page 0 and not
        // to the code page, whose code has been used.
        QTest::newRow("sign-up code") << 1 << 0 << 461;
        QTest::newRow("sign-up password") << 2 << 0 << 461;
        QTest::newRow("birthday") << 3 << 2 << 332;
        QTest::newRow("password") << 4 << 0 << 461;
        QTest::newRow("reset code") << 5 << 4 << 303;
        QTest::newRow("new password") << 6 << 4 << 303;
    }
    void backLeadsToThePageBefore()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, height);
        LoginView *view = open();
        QVERIFY(view);
        auto *stack = view->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        // Jumps to the page without its flow, so a back step has to work without an account or a
        // certificate.
        stack->setCurrentIndex(from);
        // The pages are of different classes, so their common signal is called by name.
        // invokeMethod returns false for a page that lacks it, which fails the case.
        QVERIFY(QMetaObject::invokeMethod(stack->currentWidget(), "sg_black"));
        QCOMPARE(view->currentIndex(), to);
        QCOMPARE(view->container()->height(), height);
        dropScreen(view);
    }

    // The widths each page is laid out at: every page 376 px, as the entry page's items; the
    // row of the other sign-in methods within them; the resend button as wide as the six code
    // boxes above it.
    void pagesKeepTheirWidths_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("part"); // empty: the page; a button's name, or a row's label text
        QTest::addColumn<int>("width");
        // Left empty on purpose of the table: it marks the rows that measure the page itself.
        const QString page;
        const QString otherMethods = QStringLiteral("Other login methods");
        const QString resend = QStringLiteral("phone-submit");
        QTest::newRow("entry page") << 0 << page << 376;
        QTest::newRow("other login methods row") << 0 << otherMethods << 376;
        QTest::newRow("sign-up code page") << 1 << page << 376;
        QTest::newRow("sign-up resend button") << 1 << resend << 368;
        QTest::newRow("sign-up password page") << 2 << page << 376;
        QTest::newRow("birthday page") << 3 << page << 376;
        QTest::newRow("password page") << 4 << page << 376;
        QTest::newRow("reset code page") << 5 << page << 376;
        QTest::newRow("reset resend button") << 5 << resend << 368;
        QTest::newRow("new password page") << 6 << page << 376;
    }
    void pagesKeepTheirWidths()
    {
        QFETCH(int, page);
        QFETCH(QString, part);
        QFETCH(int, width);
        LoginView *view = open();
        QVERIFY(view);
        auto *stack = view->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        stack->setCurrentIndex(page);
        // The width is right only after the layout has worked through the page change.
        LayoutCheck::settle();
        QWidget *shown = stack->currentWidget();
        int measured = shown->width();
        if (!part.isEmpty()) {
            // The part is tried as a button's object name first. If no button has it, it is taken
            // as a label's text and the row holding that label is measured; an unknown text gives
            // no row and stops the case with the part's name.
            if (auto *button = shown->findChild<QPushButton *>(part)) {
                measured = button->width();
            } else {
                QLayout *row = rowHolding(shown->layout(), labelWithText(shown, part));
                QVERIFY2(row, qPrintable(part));
                // the width the row is given, or the more it needs
                measured = qMax(row->geometry().width(), row->minimumSize().width());
            }
        }
        QCOMPARE(measured, width);
        dropScreen(view);
    }

    // A refused check or code request shows the cloud's text and leaves page 0.
    void refusalsOnTheEntryPageStay_data()
    {
        QTest::addColumn<bool>("checkRefused");
        QTest::addColumn<QString>("desc");
        QTest::newRow("account check refused") << true << QStringLiteral("Account locked");
        QTest::newRow("code not sent") << false << QStringLiteral("Too many codes today");
    }
    void refusalsOnTheEntryPageStay()
    {
        QFETCH(bool, checkRefused);
        QFETCH(QString, desc);
        LoginView *view = open();
        QVERIFY(view);
        if (checkRefused)
            m_cloud.reply(QStringLiteral("center/user/check/register"), CloudReply::envelope(kRefused, {}, desc));
        else
            answerCheck(false);
        // Refused in both rows. With the account check refused it must not be asked for at all, so
        // 0 requests are expected there and 1 in the other row.
        m_cloud.reply(QStringLiteral("center/email/code"), CloudReply::envelope(kRefused, {}, desc));
        Toast::instance()->show(0, QString::fromLatin1(kNoToast));
        enterEmail(view, QStringLiteral("someone@example.com"));
        // The toast is the last step of the refusal, so once it shows, the request count and the
        // page can be compared without a further wait.
        QTRY_COMPARE(Toast::instance()->dialog()->text(), desc);
        QCOMPARE(toastKind(), QStringLiteral("error"));
        QCOMPARE(sent(QStringLiteral("center/email/code")).size(), checkRefused ? 0 : 1);
        QCOMPARE(view->currentIndex(), 0);
        QCOMPARE(view->container()->height(), 461);
        dropScreen(view);
    }

    // The cloud's commonly used countries replace the built-in ones unless it sends none.
    void theCountryReplyFillsTheList_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QJsonArray>("expected"); // empty: the resource's list
        const QJsonArray two{QJsonObject{{"country_code", 49}, {"country_name", "Germany"}},
                             QJsonObject{{"country_code", 33}, {"country_name", "France"}}};
        QTest::newRow("a list") << CloudReply::envelope(kOk, {{"countries", two}}) << two;
        QTest::newRow("an empty list") << CloudReply::envelope(kOk, {{"countries", QJsonArray()}}) << QJsonArray();
        // The field is there but holds a text instead of an array, and has to be treated like an
        // empty list.
        QTest::newRow("no list") << CloudReply::envelope(kOk, {{"countries", "none"}}) << QJsonArray();
        QTest::newRow("refused") << CloudReply::envelope(kRefused, {}, "no") << QJsonArray();
    }
    void theCountryReplyFillsTheList()
    {
        QFETCH(CloudReply, reply);
        QFETCH(QJsonArray, expected);
        QFile file(QStringLiteral(":/json/Resources/json/CountryCode.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject resource = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonArray builtIn = resource.value(QStringLiteral("commonlyArray")).toArray();
        QCOMPARE(builtIn.size(), 8);

        // Does by hand what open() does, because open() waits until the country request is out.
        // This case has to look at the list right after the screen is built, while the built-in
        // countries are still in it.
        m_cloud.reset();
        script();
        m_cloud.reply(QStringLiteral("center/base/config/country"), reply);
        setLoginValue(SettingKeys::UserDomain, QString());
        // A capture of its own, so the lines counted below come from this screen alone and not
        // from earlier ones.
        LogCapture log;
        m->switchView(QStringLiteral("LOGIN"), QStringLiteral("MAIN"));
        auto *view = qobject_cast<LoginView *>(m->view(QStringLiteral("LOGIN")));
        QVERIFY(view);
        // the built-in lists first, then the answer
        QCOMPARE(view->accountPage()->commonlyCountries(), builtIn);
        QCOMPARE(view->accountPage()->allCountries().size(), resource.value(QStringLiteral("allArray")).toArray().size());
        // One line for the built-in list and one for the answer. Waiting for the second matters in
        // the rows where the list stays as it was: there the comparison below would pass even
        // before the answer was handled.
        QTRY_COMPARE(log.messages().filter(QStringLiteral("commonly countries")).size(), 2);
        QCOMPARE(view->accountPage()->commonlyCountries(), expected.isEmpty() ? builtIn : expected);
        dropScreen(view);
    }

    // A registered account: page 4, Enter twice, a refusal, a lost request, then the sign-in.
    void aRegisteredAccountSignsInWithItsPassword()
    {
        QPointer<LoginView> view = open();
        QVERIFY(view);
        const QPointer<IBasePresenter> presenter = m->presenter(QStringLiteral("LOGIN"));
        const int events = m_appEvents.count;
        QSignalSpy relayed(m, &PresenterManager::deliverData);
        answerCheck(true);
        const QString address = QStringLiteral("known@example.com");
        enterEmail(view, address);
        QTRY_COMPARE(view->currentIndex(), 4);
        QCOMPARE(view->container()->height(), 303);
        QCOMPARE(view->passwordPage()->m_tipLabel->text(), QStringLiteral("Your login email is ") + address);
        // A registered account goes to its password, so no code may have been requested on the
        // way.
        QCOMPARE(sent(QStringLiteral("center/email/code")).size(), 0);
        grabPage(view, QStringLiteral("login-password"));

        // A refusal shows its text and stays; Enter twice meanwhile sent one request.
        m_cloud.reply(QStringLiteral("center/user/login"),
                      CloudReply::heldBackUntilReleased(CloudReply::envelope(kRefused, {}, "Wrong password")));
        // The reply is held back, so the first sign-in is still out when the second Enter comes.
        // The pause below gives a second request time to arrive before the count is compared.
        enterPassword(view->passwordPage(), QStringLiteral("Wrong1pass"));
        enterPassword(view->passwordPage(), QStringLiteral("Wrong1pass"));
        QVERIFY(waitSent(QStringLiteral("center/user/login"), 1));
        QTest::qWait(100);
        QCOMPARE(sent(QStringLiteral("center/user/login")).size(), 1);
        // Written after both tries and before the answer is released, so the text that follows can
        // only come from the refusal.
        Toast::instance()->show(0, QString::fromLatin1(kNoToast));
        m_cloud.releaseHeld();
        QTRY_COMPARE(Toast::instance()->dialog()->text(), QStringLiteral("Wrong password"));
        QCOMPARE(toastKind(), QStringLiteral("error"));
        QCOMPARE(view->currentIndex(), 4);
        QVERIFY(m->isLive(QStringLiteral("LOGIN")));

        // With the cloud gone the route's toast shows once; the next try sends again.
        {
            ToastRecorder toasts;
            // The connection itself now fails, so there is no answer with a text to show. The
            // network toast turns up in the recorder's lines once, while the dialog keeps the
            // placeholder.
            m_cloud.stop();
            Toast::instance()->show(0, QString::fromLatin1(kNoToast));
            enterPassword(view->passwordPage(), QString::fromLatin1(kPassword));
            QTRY_COMPARE(toasts.lines(), QStringList{QStringLiteral("2 Network error, please check your connection")});
            QTest::qWait(100);
            QCOMPARE(toasts.lines().size(), 1);
            QCOMPARE(Toast::instance()->dialog()->text(), QString::fromLatin1(kNoToast));
            QVERIFY(m_cloud.startAsBuiltIn());
            // Emptied after each start of the cloud, as in initTestCase, so that the requests go
            // to "center" again.
            setLoginValue(SettingKeys::UserDomain, QString());
        }
        // Drops the earlier tries from the record, so that first() below is the new sign-in. The
        // replies are gone with them and have to be scripted again.
        m_cloud.reset();
        script();
        enterPassword(view->passwordPage(), QString::fromLatin1(kPassword));
        QVERIFY(waitSent(QStringLiteral("center/user/login"), 1));
        // A password sign-in sends the same fields as a sign-up, but with the certificate and the
        // birthday as empty texts.
        QCOMPARE(sent(QStringLiteral("center/user/login")).first().param(),
                 (QJsonObject{{"email", address},
                              {"verifycode", ""},
                              {"password", kPasswordDigest},
                              {"logintype", "5"},
                              {"birthday", ""},
                              {"confirm", 1}}));
        expectHandOver(view, presenter, events, relayed);
    }

    // Forgot password: purpose 6, the reset pages, back from page 6 and a rejected code.
    void aForgottenPasswordIsReset()
    {
        QPointer<LoginView> view = open();
        QVERIFY(view);
        const QPointer<IBasePresenter> presenter = m->presenter(QStringLiteral("LOGIN"));
        const int events = m_appEvents.count;
        QSignalSpy relayed(m, &PresenterManager::deliverData);
        answerCheck(true);
        const QString address = QStringLiteral("forgot@example.com");
        enterEmail(view, address);
        QTRY_COMPARE(view->currentIndex(), 4);

        QTest::mouseClick(view->passwordPage()->m_forgetButton, Qt::LeftButton);
        QVERIFY(waitSent(QStringLiteral("center/email/code"), 1));
        // Purpose 6 marks the code as one for a reset; the code check further down has to repeat
        // it.
        QCOMPARE(sent(QStringLiteral("center/email/code")).first().param(), (QJsonObject{{"email", address}, {"type", 6}}));
        QTRY_COMPARE(view->currentIndex(), 5);
        QCOMPARE(view->container()->height(), 332);
        QCOMPARE(view->resetCodePage()->m_titleLabel->text(), QStringLiteral("Forgot password"));
        QCOMPARE(view->resetCodePage()->findChild<QLabel *>(QStringLiteral("tipLabel"))->text(),
                 QStringLiteral("A verification code sent to ") + address);
        grabPage(view, QStringLiteral("login-reset-code"));

        // A rejected code shows its text and empties the boxes.
        m_cloud.reply(QStringLiteral("center/email/check/code"), CloudReply::envelope(kRefused, {}, "Code expired"));
        typeCode(view->resetCodePage(), QStringLiteral("111111"));
        QTRY_COMPARE(Toast::instance()->dialog()->text(), QStringLiteral("Code expired"));
        QCOMPARE(toastKind(), QStringLiteral("error"));
        QCOMPARE(codeBoxes(view->resetCodePage()), QString());
        QCOMPARE(view->currentIndex(), 5);

        // The rejecting reply is replaced before the code is typed again. The retry is the second
        // request on this path, hence at(1) below.
        m_cloud.reply(QStringLiteral("center/email/check/code"),
                      CloudReply::envelope(kOk, {{"certificate", QString::fromLatin1(kCertificate)}}));
        typeCode(view->resetCodePage(), QString::fromLatin1(kCode));
        QVERIFY(waitSent(QStringLiteral("center/email/check/code"), 2));
        QCOMPARE(sent(QStringLiteral("center/email/check/code")).at(1).param(),
                 (QJsonObject{{"email", address}, {"type", 6}, {"code", kCode}}));
        QTRY_COMPARE(view->currentIndex(), 6);
        QCOMPARE(view->container()->height(), 332);
        grabPage(view, QStringLiteral("login-reset-password"));

        // Back on page 6 forgets the certificate: the password sign-in sends none.
        emit view->resetPasswordPage()->sg_black();
        QCOMPARE(view->currentIndex(), 4);
        QCOMPARE(view->container()->height(), 303);
        m_cloud.reply(QStringLiteral("center/user/login"), CloudReply::envelope(kRefused, {}, "Wrong password"));
        enterPassword(view->passwordPage(), QStringLiteral("Other1pass"));
        QVERIFY(waitSent(QStringLiteral("center/user/login"), 1));
        // Compared with an empty text, not with a missing value: the field has to be in the body,
        // and it must not hold the certificate from the code just accepted.
        QCOMPARE(sent(QStringLiteral("center/user/login")).first().param().value(QStringLiteral("verifycode")),
                 QJsonValue(QString()));
        QTRY_COMPARE(Toast::instance()->dialog()->text(), QStringLiteral("Wrong password"));

        // Again through the reset, this time to its end.
        QTest::mouseClick(view->passwordPage()->m_forgetButton, Qt::LeftButton);
        QTRY_COMPARE(view->currentIndex(), 5);
        typeCode(view->resetCodePage(), QString::fromLatin1(kCode));
        QTRY_COMPARE(view->currentIndex(), 6);
        choosePasswords(view->resetPasswordPage(), QString::fromLatin1(kPassword), QString::fromLatin1(kPassword));
        QVERIFY(waitSent(QStringLiteral("center/user/forget/password"), 1));
        // The reset names its fields differently from the sign-in: "code" carries the certificate
        // and "content" the address, and the type is the text "5", where the account check sends a
        // number.
        QCOMPARE(sent(QStringLiteral("center/user/forget/password")).first().param(),
                 (QJsonObject{{"code", kCertificate}, {"password", kPasswordDigest}, {"type", "5"}, {"content", address}}));
        expectHandOver(view, presenter, events, relayed);
        // The id from the reset's own reply, so the session was taken from that answer and no
        // separate sign-in was needed.
        QCOMPARE(loginValue(SettingKeys::UserUserId), QStringLiteral("u-reset"));
    }

    // Back from the birthday keeps the passwords; a 14-year-old confirms the statements first.
    void aMinorConfirmsTheStatementsBeforeSigningUp()
    {
        QPointer<LoginView> view = open();
        QVERIFY(view);
        const QPointer<IBasePresenter> presenter = m->presenter(QStringLiteral("LOGIN"));
        const int events = m_appEvents.count;
        QSignalSpy relayed(m, &PresenterManager::deliverData);
        answerCheck(false);
        enterEmail(view, QStringLiteral("young@example.com"));
        QTRY_COMPARE(view->currentIndex(), 1);
        typeCode(view->signUpCodePage(), QString::fromLatin1(kCode));
        QTRY_COMPARE(view->currentIndex(), 2);
        choosePasswords(view->signUpPasswordPage(), QString::fromLatin1(kPassword), QString::fromLatin1(kPassword));
        QCOMPARE(view->currentIndex(), 3);

        // The back signal is emitted directly. The passwords have to survive this step, unlike a
        // new account check, which empties them.
        emit view->birthdayPage()->sg_black();
        QCOMPARE(view->currentIndex(), 2);
        QCOMPARE(view->container()->height(), 332);
        QCOMPARE(view->signUpPasswordPage()->findChild<QLineEdit *>(QStringLiteral("onePasswordCodeE"))->text(),
                 QString::fromLatin1(kPassword));
        QCOMPARE(view->signUpPasswordPage()->findChild<QLineEdit *>(QStringLiteral("twoPasswordCodeE"))->text(),
                 QString::fromLatin1(kPassword));
        // Submitted again without typing, so the kept passwords have to be good enough to go on.
        QTest::mouseClick(submitOf(view->signUpPasswordPage()), Qt::LeftButton);
        QCOMPARE(view->currentIndex(), 3);

        // One digit each for month and day; the body has to hold them padded, as 2012-01-02.
        enterBirthday(view->birthdayPage(), QStringLiteral("2012"), QStringLiteral("1"), QStringLiteral("2"));
        LoginStatementDialog *dialog = nullptr;
        // The assignment inside the condition is repeated on each try, so the pointer is set as
        // soon as the dialog appears under the birthday page.
        QTRY_VERIFY((dialog = view->birthdayPage()->findChild<LoginStatementDialog *>()) != nullptr);
        // The dialog holds the sign-in back: nothing may be sent until the statements are ticked
        // and submitted.
        QCOMPARE(sent(QStringLiteral("center/user/login")).size(), 0);
        // the two statement boxes, in their order
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseClick(submitOf(dialog), Qt::LeftButton);
        QVERIFY(waitSent(QStringLiteral("center/user/login"), 1));
        const QJsonObject body = sent(QStringLiteral("center/user/login")).first().param();
        QCOMPARE(body.value(QStringLiteral("birthday")).toString(), QStringLiteral("2012-01-02"));
        QCOMPARE(body.value(QStringLiteral("email")).toString(), QStringLiteral("young@example.com"));
        expectHandOver(view, presenter, events, relayed);
    }

    // Apple: the page with the encoded key, polls at the interval, a second click, then the sign-in.
    void appleSignsInThroughTheBrowser()
    {
        QPointer<LoginView> view = open();
        QVERIFY(view);
        const QPointer<IBasePresenter> presenter = m->presenter(QStringLiteral("LOGIN"));
        const int events = m_appEvents.count;
        QSignalSpy relayed(m, &PresenterManager::deliverData);
        // Counts the timer's ticks, not the requests. The two differ while a poll is still
        // unanswered.
        QSignalSpy polls(view.data(), &LoginView::getAppIdLoginCode);
        auto *apple = view->accountPage()->findChild<ClickLabel *>(QStringLiteral("appleMethod"));
        // The catcher is shared by all cases, so addresses from an earlier one are dropped.
        m_browser.urls.clear();

        // An http page opens nothing and starts no polling.
        m_cloud.reply(QStringLiteral("center/user/apple/jump/login"),
                      CloudReply::envelope(kOk, {{"url", "http://id.example/auth"}, {"apple_login_key", "k-http"}}));
        QTest::mouseClick(apple, Qt::LeftButton);
        QVERIFY(waitSent(QStringLiteral("center/user/apple/jump/login"), 1));
        // Three intervals, 360 ms: enough for a poll to show if polling had started.
        QTest::qWait(3 * kPollMs);
        QVERIFY(m_browser.urls.isEmpty());
        QCOMPARE(polls.size(), 0);
        // The same address given straight to the view, to show that the view refuses it by itself,
        // whatever came before it in the flow.
        view->onGetAppIdLoginUrl(QStringLiteral("http://id.example/auth"), QStringLiteral("k-http"));
        QTest::qWait(2 * kPollMs);
        QVERIFY(m_browser.urls.isEmpty());
        QCOMPARE(polls.size(), 0);

        // A success without session data, which stands for a user who has not finished in the
        // browser yet.
        m_cloud.reply(QStringLiteral("center/user/apple/login/info"), CloudReply::envelope(kOk, {}, "waiting"));
        m_cloud.reply(QStringLiteral("center/user/apple/jump/login"),
                      CloudReply::envelope(kOk, {{"url", "https://id.example/auth?lang=en"},
                                                 {"apple_login_key", QString::fromLatin1(kAppleKeyOne)}}));
        QTest::mouseClick(apple, Qt::LeftButton);
        QTRY_COMPARE(m_browser.urls.size(), 1);
        const QUrl page = m_browser.urls.first();
        QCOMPARE(page.host(), QStringLiteral("id.example"));
        QCOMPARE(QUrlQuery(page).queryItemValue(QStringLiteral("lang")), QStringLiteral("en"));
        // Reads the key back in full. The address already has a query, so the key is appended with
        // "&" and its own characters are encoded: + as %2B, / as %2F, = as %3D and & as %26.
        QCOMPARE(QUrlQuery(page).queryItemValue(QStringLiteral("vorxvalue"), QUrl::FullyDecoded),
                 QString::fromLatin1(kAppleKeyOne));
        QVERIFY(page.toString(QUrl::FullyEncoded).endsWith(QStringLiteral("?lang=en&vorxvalue=ak%2B1%2F%3D%26x")));

        // Two empty results change nothing.
        QVERIFY(waitSent(QStringLiteral("center/user/apple/login/info"), 2));
        QCOMPARE(view->currentIndex(), 0);
        QVERIFY(m->isLive(QStringLiteral("LOGIN")));
        for (const CloudRequest &poll : sent(QStringLiteral("center/user/apple/login/info")))
            QCOMPARE(poll.param(), (QJsonObject{{"key", kAppleKeyOne}}));

        // A second click polls with the new key only.
        m_cloud.reply(QStringLiteral("center/user/apple/jump/login"),
                      CloudReply::envelope(kOk, {{"url", "https://id.example/auth"},
                                                 {"apple_login_key", QString::fromLatin1(kAppleKeyTwo)}}));
        QTest::mouseClick(apple, Qt::LeftButton);
        QTRY_COMPARE(m_browser.urls.size(), 2);
        QElapsedTimer clock;
        clock.start();
        // Ticks before this point may still carry the first key; only those after it are compared
        // with the second.
        const int pollsBefore = polls.size();
        QTRY_VERIFY(polls.size() >= pollsBefore + 3);
        // ticks at the interval: three cannot come in much less than two intervals
        QVERIFY(clock.elapsed() >= 2 * kPollMs - 20);
        for (int i = pollsBefore; i < polls.size(); ++i)
            QCOMPARE(polls.at(i).at(0).toString(), QString::fromLatin1(kAppleKeyTwo));

        // The polling goes on, so the next poll fetches this session and completes the sign-in
        // without a further click.
        m_cloud.reply(QStringLiteral("center/user/apple/login/info"), CloudReply::envelope(kOk, session("u-apple"), "ok"));
        expectHandOver(view, presenter, events, relayed);
        QCOMPARE(loginValue(SettingKeys::UserUserId), QStringLiteral("u-apple"));
    }

    void theTimingsAreTheDefaults()
    {
        // Objects made directly, as open() shortens the poll interval and other cases the tick.
        LoginView view;
        QCOMPARE(view.applePollInterval(), 2000);
        Stack1Verify page;
        QCOMPARE(page.tickInterval(), 1000);
    }

    // Both code pages word a phone account as one: the sign-up page with the new-account
    // sentence, the reset page with the plain one; no spam hint for a phone.
    void codePagesWordAPhoneAccount_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("tip");
        QTest::newRow("sign-up code page") << false
                                           << "+86 13800138000 is a new account. A verification code has been sent to "
                                              "this phone address.";
        QTest::newRow("reset code page") << true << "A verification code sent to +86 13800138000";
    }
    void codePagesWordAPhoneAccount()
    {
        QFETCH(bool, registered);
        QFETCH(QString, tip);
        LoginView *view = open();
        QVERIFY(view);
        answerCheck(registered);
        enterPhone(view, QStringLiteral("13800138000"));
        // The pages exist from the start, so the pointer can be taken before the flow reaches the
        // page.
        Stack1Verify *page = registered ? view->resetCodePage() : view->signUpCodePage();
        if (registered) {
            QTRY_COMPARE(view->currentIndex(), 4);
            QTest::mouseClick(view->passwordPage()->m_forgetButton, Qt::LeftButton);
            QTRY_COMPARE(view->currentIndex(), 5);
            QCOMPARE(sent(QStringLiteral("center/sms/code")).first().param(),
                     (QJsonObject{{"caller", "+008613800138000"}, {"type", 6}}));
        } else {
            QTRY_COMPARE(view->currentIndex(), 1);
        }
        QCOMPARE(tipOf(page), tip);
        // Asked relative to the page, so a label hidden for this account is told apart from a page
        // that is not on screen.
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("spamLabel"))->isVisibleTo(page));
        dropScreen(view);
    }

    // "Resend" right after a code went out still shows "60 s" on an enabled button until the
    // first tick; the view asks for no second code before the countdown has run out.
    void aResendWhileTheCountdownRunsAsksForNoCode_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("sign-up code page") << false;
        QTest::newRow("reset code page") << true;
    }
    void aResendWhileTheCountdownRunsAsksForNoCode()
    {
        QFETCH(bool, reset);
        LoginView *view = open();
        QVERIFY(view);
        Stack1Verify *page = reset ? view->resetCodePage() : view->signUpCodePage();
        // no tick in this test's time: the button keeps its first look
        page->setTickInterval(600000);
        answerCheck(reset);
        enterEmail(view, QStringLiteral("again@example.com"));
        if (reset) {
            QTRY_COMPARE(view->currentIndex(), 4);
            QTest::mouseClick(view->passwordPage()->m_forgetButton, Qt::LeftButton);
        }
        QTRY_COMPARE(view->currentIndex(), reset ? 5 : 1);
        QCOMPARE(sent(QStringLiteral("center/email/code")).size(), 1);
        // The state the case is about: the countdown runs but has not ticked, so the button is
        // still enabled and takes a real click.
        QVERIFY(page->m_resendButton->isEnabled());
        QCOMPARE(page->m_resendButton->text(), QStringLiteral("60 s"));
        QTest::mouseClick(page->m_resendButton, Qt::LeftButton);
        QTest::qWait(200);
        QCOMPARE(sent(QStringLiteral("center/email/code")).size(), 1);

        // once the countdown ran out the resend asks again, with the page's purpose
        page->setTickInterval(2);
        // Sixty ticks of 2 ms, about 120 ms, after which a click on the same button has to send a
        // request.
        page->startCountdown();
        QTRY_VERIFY(!page->isCountingDown());
        QTest::mouseClick(page->m_resendButton, Qt::LeftButton);
        QVERIFY(waitSent(QStringLiteral("center/email/code"), 2));
        // The resend keeps the purpose of its page: 6 for a reset, 1 for a sign-up.
        QCOMPARE(sent(QStringLiteral("center/email/code")).at(1).param(),
                 (QJsonObject{{"email", "again@example.com"}, {"type", reset ? 6 : 1}}));
        QCOMPARE(view->currentIndex(), reset ? 5 : 1);
        dropScreen(view);
    }

    // An answer is about the account it was asked for: a switch to phone mode meanwhile does
    // not change its wording, and the answer to a check that a later one replaced is dropped.
    void aCheckIsAnsweredForTheAccountItWasSentFor()
    {
        LoginView *view = open();
        QVERIFY(view);
        m_cloud.reply(QStringLiteral("center/user/check/register"),
                      CloudReply::heldBackUntilReleased(CloudReply::envelope(kOk, {{"exist", false}})));
        const QString address = QStringLiteral("ann@example.com");
        enterEmail(view, address);
        // Makes sure that the check has reached the cloud before the mode is switched; otherwise
        // the switch could come before the request.
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        QTest::mouseClick(view->accountPage()->findChild<ClickLabel *>(QStringLiteral("phoneMethod")), Qt::LeftButton);
        QVERIFY(view->accountPage()->m_bShowPhone);
        m_cloud.releaseHeld();
        QVERIFY(waitSent(QStringLiteral("center/email/code"), 1));
        // The code goes to the e-mail address the check was sent for, although the page now shows
        // the phone field.
        QCOMPARE(sent(QStringLiteral("center/email/code")).first().param(), (QJsonObject{{"email", address}, {"type", 1}}));
        QTRY_COMPARE(view->currentIndex(), 1);
        QCOMPARE(tipOf(view->signUpCodePage()),
                 address + QStringLiteral(" is a new account. A verification code has been sent to this email address."));
        QVERIFY(view->signUpCodePage()->findChild<QLabel *>(QStringLiteral("spamLabel"))->isVisibleTo(view->signUpCodePage()));
        dropScreen(view);
    }
    void aReplacedCheckIsDropped()
    {
        LoginView *view = open();
        QVERIFY(view);
        // the first address is registered, the second is new; both answers come late
        m_cloud.on(QStringLiteral("center/user/check/register"), [](const CloudRequest &request) {
            const bool first = request.param().value(QLatin1String("content")).toString() == QLatin1String("first@example.com");
            return CloudReply::heldBackUntilReleased(CloudReply::envelope(kOk, {{"exist", first}}));
        });
        enterEmail(view, QStringLiteral("first@example.com"));
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        enterEmail(view, QStringLiteral("second@example.com"));
        // Both checks are held at the same time, so their answers come out together and the
        // dropped one really arrives.
        QTRY_COMPARE(m_cloud.heldCount(), 2);
        m_cloud.releaseHeld();
        QVERIFY(waitSent(QStringLiteral("center/email/code"), 1));
        QTRY_COMPARE(view->currentIndex(), 1);
        // Time for the replaced check's answer to do harm: a second code request or a change of
        // page would show below.
        QTest::qWait(300);
        QCOMPARE(sent(QStringLiteral("center/email/code")).size(), 1);
        QCOMPARE(sent(QStringLiteral("center/email/code")).first().param(),
                 (QJsonObject{{"email", "second@example.com"}, {"type", 1}}));
        QCOMPARE(view->currentIndex(), 1);
        QVERIFY(tipOf(view->signUpCodePage()).startsWith(QStringLiteral("second@example.com ")));
        dropScreen(view);
    }

    // A second sign-in, from the birthday page or an external account, while the first is
    // out sends nothing; after its result the next one goes out.
    void aSecondSignInWhileOneIsOutSendsNothing_data()
    {
        QTest::addColumn<bool>("external");
        QTest::newRow("birthday page") << false;
        QTest::newRow("external sign-in") << true;
    }
    void aSecondSignInWhileOneIsOutSendsNothing()
    {
        QFETCH(bool, external);
        LoginView *view = open();
        QVERIFY(view);
        m_cloud.reply(QStringLiteral("center/user/login"),
                      CloudReply::heldBackUntilReleased(CloudReply::envelope(kRefused, {}, "Not now")));
        // One step run three times: as the first sign-in, as the one that must be held back, and
        // as the one after the result.
        std::function<void()> signIn;
        if (external) {
            // Stands for an external account without its browser part; the signal carries the
            // token and the type "7" that the Google case also expects in the body.
            signIn = [view] { emit view->accountPage()->sg_loging(QString::fromLatin1(kIdToken), QStringLiteral("7")); };
        } else {
            answerCheck(false);
            enterEmail(view, QStringLiteral("twice@example.com"));
            QTRY_COMPARE(view->currentIndex(), 1);
            typeCode(view->signUpCodePage(), QString::fromLatin1(kCode));
            QTRY_COMPARE(view->currentIndex(), 2);
            choosePasswords(view->signUpPasswordPage(), QString::fromLatin1(kPassword), QString::fromLatin1(kPassword));
            QCOMPARE(view->currentIndex(), 3);
            signIn = [view] {
                enterBirthday(view->birthdayPage(), QStringLiteral("1990"), QStringLiteral("4"), QStringLiteral("17"));
            };
        }
        signIn();
        QVERIFY(waitSent(QStringLiteral("center/user/login"), 1));
        signIn();
        QTest::qWait(200);
        QCOMPARE(sent(QStringLiteral("center/user/login")).size(), 1);
        Toast::instance()->show(0, QString::fromLatin1(kNoToast));
        m_cloud.releaseHeld();
        QTRY_COMPARE(Toast::instance()->dialog()->text(), QStringLiteral("Not now"));
        // The refusal ended the first sign-in, so this one may go out. The same held reply is
        // still scripted for it and is released below.
        signIn();
        QVERIFY(waitSent(QStringLiteral("center/user/login"), 2));
        m_cloud.releaseHeld();
        // Waits until the cloud holds nothing back before the screen is dropped.
        QTRY_VERIFY(m_cloud.heldCount() == 0);
        dropScreen(view);
    }

    // Checking again starts afresh: the passwords typed before are gone when page 2 opens
    // again, and a registered account signs in without the certificate of the earlier code.
    void aSecondCheckStartsAfresh()
    {
        LoginView *view = open();
        QVERIFY(view);
        answerCheck(false);
        enterEmail(view, QStringLiteral("fresh@example.com"));
        QTRY_COMPARE(view->currentIndex(), 1);
        typeCode(view->signUpCodePage(), QString::fromLatin1(kCode));
        QTRY_COMPARE(view->currentIndex(), 2);
        auto *first = view->signUpPasswordPage()->findChild<QLineEdit *>(QStringLiteral("onePasswordCodeE"));
        auto *second = view->signUpPasswordPage()->findChild<QLineEdit *>(QStringLiteral("twoPasswordCodeE"));
        // Typed but not submitted, and the two differ: even an unfinished entry has to be gone
        // after the next check.
        QTest::keyClicks(first, QString::fromLatin1(kPassword));
        QTest::keyClicks(second, QStringLiteral("Half"));
        emit view->signUpPasswordPage()->sg_black();
        QCOMPARE(view->currentIndex(), 0);

        enterEmail(view, QStringLiteral("fresh@example.com"));
        QTRY_COMPARE(view->currentIndex(), 1);
        typeCode(view->signUpCodePage(), QString::fromLatin1(kCode));
        QTRY_COMPARE(view->currentIndex(), 2);
        // The pointers taken before the second check still serve, as the page is emptied and not
        // built anew.
        QCOMPARE(first->text(), QString());
        QCOMPARE(second->text(), QString());
        emit view->signUpPasswordPage()->sg_black();

        // The second part of the case: the code accepted a moment ago left a certificate, and a
        // registered account must not send it along.
        answerCheck(true);
        m_cloud.reply(QStringLiteral("center/user/login"), CloudReply::envelope(kRefused, {}, "Wrong password"));
        enterEmail(view, QStringLiteral("known@example.com"));
        QTRY_COMPARE(view->currentIndex(), 4);
        enterPassword(view->passwordPage(), QString::fromLatin1(kPassword));
        QVERIFY(waitSent(QStringLiteral("center/user/login"), 1));
        QCOMPARE(sent(QStringLiteral("center/user/login")).first().param().value(QStringLiteral("verifycode")),
                 QJsonValue(QString()));
        QTRY_COMPARE(Toast::instance()->dialog()->text(), QStringLiteral("Wrong password"));
        dropScreen(view);
    }

    // However many results say the sign-in succeeded, the view hands over once.
    void aSecondSuccessHandsOverOnce()
    {
        QPointer<LoginView> view = open();
        QVERIFY(view);
        const QPointer<IBasePresenter> presenter = m->presenter(QStringLiteral("LOGIN"));
        const int events = m_appEvents.count;
        QSignalSpy relayed(m, &PresenterManager::deliverData);
        // The result slot is called twice in a row with no request behind it, so the second
        // success arrives before the hand-over of the first has finished.
        view->onLogin(true, QStringLiteral("welcome"));
        view->onLogin(true, QStringLiteral("welcome again"));
        expectHandOver(view, presenter, events, relayed);
        // expectHandOver checks only that the delivery is among the relayed ones; here it has to
        // be there exactly once.
        QCOMPARE(relayed.count(QVariantList{QStringLiteral("loginview"), QStringLiteral("updatePanel")}), 1);
    }

    // Polls wait for each other, and a cloud that is gone shows its toast once per outage.
    void applePollsWaitForEachOtherAndAnOutageToastsOnce()
    {
        QPointer<LoginView> view = open();
        QVERIFY(view);
        QSignalSpy ticks(view.data(), &LoginView::getAppIdLoginCode);
        const QString poll = QStringLiteral("center/user/apple/login/info");
        m_cloud.reply(poll, CloudReply::heldBackUntilReleased(CloudReply::envelope(kOk, {}, "waiting")));
        m_cloud.reply(QStringLiteral("center/user/apple/jump/login"),
                      CloudReply::envelope(kOk, {{"url", "https://id.example/auth"},
                                                 {"apple_login_key", QString::fromLatin1(kAppleKeyTwo)}}));
        QTest::mouseClick(view->accountPage()->findChild<ClickLabel *>(QStringLiteral("appleMethod")), Qt::LeftButton);
        QVERIFY(waitSent(poll, 1));
        // The timer keeps ticking while the first poll is held, so five ticks have to match a
        // single request.
        QTRY_VERIFY(ticks.size() >= 5);
        QCOMPARE(sent(poll).size(), 1);
        // Replaced before the release, so that the polls after the held one are answered at once.
        m_cloud.reply(poll, CloudReply::envelope(kOk, {}, "waiting"));
        m_cloud.releaseHeld();
        // The held poll and two more: polling picks up again by itself.
        QVERIFY(waitSent(poll, 3));

        ToastRecorder toasts;
        m_cloud.stop();
        const int ticksBefore = ticks.size();
        // Six ticks are about 720 ms with the cloud gone, time for more than one failed poll, yet
        // one toast is expected.
        QTRY_VERIFY(ticks.size() >= ticksBefore + 6);
        QTRY_COMPARE_WITH_TIMEOUT(toasts.lines(), QStringList{QStringLiteral("2 Network error, please check your connection")},
                                  kWaitMs);
        QTest::qWait(2 * kPollMs);
        QCOMPARE(toasts.lines().size(), 1);

        // back, answered, gone again: a new outage, a new toast
        QVERIFY(m_cloud.startAsBuiltIn());
        setLoginValue(SettingKeys::UserDomain, QString());
        m_cloud.reset();
        script();
        m_cloud.reply(poll, CloudReply::envelope(kOk, {}, "waiting"));
        // The reset emptied the record, so these two polls reached the restarted cloud. The second
        // goes out only after the first was answered, and that answer ends the outage.
        QVERIFY(waitSent(poll, 2));
        QCOMPARE(toasts.lines().size(), 1);
        m_cloud.stop();
        QTRY_COMPARE(toasts.lines().size(), 2);
        QTest::qWait(6 * kPollMs);
        QCOMPARE(toasts.lines().size(), 2);
        // Started again because the following cases and cleanup() use the same cloud.
        QVERIFY(m_cloud.startAsBuiltIn());
        setLoginValue(SettingKeys::UserDomain, QString());
        m_cloud.reset();
        script();
        QVERIFY(view->isVisible());
        dropScreen(view);
    }

    // Google through the pop-up against the local provider: the external sign-in body.
    void googleSignsInWithItsToken()
    {
        QPointer<LoginView> view = open();
        QVERIFY(view);
        const QPointer<IBasePresenter> presenter = m->presenter(QStringLiteral("LOGIN"));
        const int events = m_appEvents.count;
        QSignalSpy relayed(m, &PresenterManager::deliverData);
        // Both provider addresses point at the test cloud, so the pop-up loads its pages from
        // there.
        GoogleAuthConfig::setForTests({QStringLiteral("client-1.apps.example"), QStringLiteral("GOCSPX-client-secret"),
                                       m_cloud.rootUrl() + QString::fromLatin1(kAuthPath),
                                       m_cloud.rootUrl() + QString::fromLatin1(kTokenPath)});
        // Copied into the handler by value, as the handler runs later, when the pop-up asks for
        // the page.
        const QString root = m_cloud.rootUrl();
        m_cloud.on(QString::fromLatin1(kAuthPath),
                   [root](const CloudRequest &request) {
                       // Plays the user's consent: it sends the browser on at once, with the state
                       // given back as received. The code is encoded because of its slash:
                       // 4/0AbC-d_e travels as 4%2F0AbC-d_e.
                       const QByteArray location = (root + QStringLiteral("cloud/login")).toUtf8() + "?state="
                                                   + QUrl::toPercentEncoding(request.queryValue(QStringLiteral("state")))
                                                   + "&code=" + QUrl::toPercentEncoding(QString::fromLatin1(kAuthCode));
                       return CloudReply::redirect(location);
                   },
                   TestCloud::Route::Raw);
        CloudReply landing = CloudReply::json(QByteArray("<!DOCTYPE html><html><body>ok</body></html>"));
        // The json() helper is used for its raw body; the type is changed so that the pop-up gets
        // a web page.
        landing.contentType = "text/html";
        m_cloud.reply(QStringLiteral("cloud/login"), landing, TestCloud::Route::Raw);
        m_cloud.reply(QString::fromLatin1(kTokenPath),
                      CloudReply::json(QJsonObject{{"access_token", "ya29.access"}, {"id_token", kIdToken}, {"expires_in", 3599}}),
                      TestCloud::Route::Raw);

        QTest::mouseClick(view->accountPage()->findChild<ClickLabel *>(QStringLiteral("googleMethod")), Qt::LeftButton);
        // Longer than kWaitMs, as the pop-up, the redirect and the token exchange all come before
        // this request.
        const bool signedIn = QTest::qWaitFor([&] { return !sent(QStringLiteral("center/user/login")).isEmpty(); }, 30000);
        QVERIFY(signedIn);
        // The token takes the place of an address and the type is "7". The password is the digest
        // of an empty text, and the birthday is a fixed date, as the user was not asked for
        // either.
        QCOMPARE(sent(QStringLiteral("center/user/login")).first().param(),
                 (QJsonObject{{"identity_token", kIdToken},
                              {"verifycode", ""},
                              {"password", "d47674ac2c7e54972b55dccb0338e717"},
                              {"logintype", "7"},
                              {"birthday", "1997-09-05"},
                              {"confirm", 1}}));
        expectHandOver(view, presenter, events, relayed);
    }
};

NERBO_UI_TEST_MAIN(TestLoginView)
#include "tst_loginview.moc"
