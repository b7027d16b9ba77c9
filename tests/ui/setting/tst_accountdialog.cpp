/*
 * Signs a user in, opens the account dialog inside a host window and clicks through its pop-ups
 * while a test cloud answers the requests. A test registers replies with answer(), refuse() or
 * m_cloud.on() and presses a button; sent() waits for the request and gives its body, and the
 * toast and the visible page show how the reply was taken. Host, view, presenter and log capture
 * are rebuilt for each test, while the one cloud is only reset. After each test cleanup() searches
 * the captured log for passwords, codes and certificates.
 */
#include "account/UserAccount.h"
#include "config/ConfigModel.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/session/UserManager.h"
#include "support/LogCapture.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/BasePopDialog.h"
#include "ui/FocusQLineEdit.h"
#include "ui/HClickLabel.h"
#include "ui/LoginBackButton.h"
#include "ui/Stack1Verify.h"
#include "ui/Stack2ConfirmPassword.h"
#include "ui/Stack4LoginPassword.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/loginBaseFocusQLineEdit.h"
#include "ui/setting/AccountManagementDialog.h"
#include "ui/setting/DeleteAccountDialog.h"
#include "ui/setting/LoginOutDialog.h"
#include "ui/setting/ModifyNameDialog.h"
#include "ui/setting/ModifyPassWordDialog.h"
#include "ui/setting/ModifyPhoneEmailDialog.h"
#include "ui/setting/ModifyStack0Binding.h"
#include "ui/setting/SettingPresenter.h"
#include "ui/setting/SettingView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

// The envelope code that counts as success. The refusals use other codes, such as 100007, and end
// in a red toast.
const QString kAccountOk = QStringLiteral("000000");
// The plain text typed into the entries. Requests carry its getNewMD5data() digest instead, and
// neither form may show up in the log.
const QString kAccountPassword = QStringLiteral("Secret12x");
const QString kAccountNewPassword = QStringLiteral("Brand9New");
// Codes and certificates the test cloud hands out; none may reach the log.
const QStringList kAccountSecrets{QStringLiteral("Secret12x"), QStringLiteral("Brand9New"), QStringLiteral("314159"),
                                  QStringLiteral("271828"),    QStringLiteral("cert-old-77"), QStringLiteral("cert-new-88"),
                                  QStringLiteral("cert-del-99")};

// The area code follows the phone number: a user without a caller gets none, one with a caller
// gets 86, which the requests then carry as +0086.
ConfigModel::UserConfig accountUser(const QString &caller, const QString &email, const QString &loginType)
{
    ConfigModel::UserConfig user;
    user.name = QStringLiteral("Ann");
    user.caller = caller;
    user.email = email;
    user.areaCode = caller.isEmpty() ? QString() : QStringLiteral("86");
    user.loginType = loginType;
    return user;
}

// A window standing in for the main window, holding the settings page.
class AccountHost : public QWidget
{
public:
    AccountHost()
    {
        setObjectName(QStringLiteral("host"));
        setStyleSheet(QStringLiteral("QWidget#host{background: white;}"));
        // Lets a plain QWidget subclass paint the background its stylesheet sets.
        setAttribute(Qt::WA_StyledBackground);
        setGeometry(100, 80, 1000, 700);
    }
};

// Types one digit into each box, the boxes being numbered from 1: of 314159 the 3 goes to codeBox1
// and the 9 to codeBox6. No button follows; the complete code sends the check by itself, so
// callers go straight on to wait for that request.
void typeCode(Stack1Verify *page, const QString &code)
{
    for (int i = 0; i < code.size(); ++i)
        QTest::keyClicks(page->findChild<loginBaseFocusQLineEdit *>(QStringLiteral("codeBox%1").arg(i + 1)),
                         QString(code.at(i)));
}

// Gives the boxes in order. Joined they return the typed code, and an empty text only when all six
// boxes are empty.
QStringList codeBoxes(Stack1Verify *page)
{
    QStringList texts;
    for (int i = 1; i <= 6; ++i)
        texts << page->findChild<loginBaseFocusQLineEdit *>(QStringLiteral("codeBox%1").arg(i))->text();
    return texts;
}

// Fills the password and its repetition with the same text and submits. The entries are typed
// into, not set, so they have to be empty beforehand.
void choosePassword(Stack2ConfirmPassword *page, const QString &password)
{
    QTest::keyClicks(page->findChild<FocusQLineEdit *>(QStringLiteral("onePasswordCodeE")), password);
    QTest::keyClicks(page->findChild<FocusQLineEdit *>(QStringLiteral("twoPasswordCodeE")), password);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("phone-submit")), Qt::LeftButton);
}

// The same number means different pages in different pop-ups: a new address is verified on page 2,
// while the password change and the deletion have their code on page 1.
int currentPage(QWidget *popup)
{
    return popup->findChild<QStackedWidget *>()->currentIndex();
}

// Whether a widget lies wholly inside the page that holds it.
bool wholeInItsPage(QWidget *widget)
{
    return widget->parentWidget()->rect().contains(widget->geometry());
}

// Measures the visible panel and not the pop-up itself, which also covers the surrounding area
// where a press counts as outside.
QSize panelSize(QWidget *popup)
{
    return popup->findChild<QWidget *>(QStringLiteral("root"))->size();
}

const char kAccountNoToast[] = "(no toast)";

// "green text", "red text" or "none" for what the toast shows now.
QString toastNow()
{
    // A toast box that does not exist yet and the placeholder left by forgetToast() both read as
    // none.
    ToastDlg *box = Toast::instance()->dialog();
    if (!box || box->text() == QLatin1String(kAccountNoToast))
        return QStringLiteral("none");
    // Success and failure are told apart only by the colour in the container's stylesheet, matched
    // as text. Another colour, or other spacing between the numbers, makes the result start with
    // plain.
    const QString style = box->findChild<QWidget *>(QStringLiteral("container"))->styleSheet();
    const QString colour = style.contains(QLatin1String("0, 162, 67"))    ? QStringLiteral("green")
                           : style.contains(QLatin1String("223, 59, 59")) ? QStringLiteral("red")
                                                                          : QStringLiteral("plain");
    return colour + QLatin1Char(' ') + box->text();
}

// Puts a known text over the last toast, so a test cannot take an earlier message for its own.
// toastNow() recognises the text and reports none.
void forgetToast()
{
    Toast::instance()->show(0, QString::fromLatin1(kAccountNoToast));
}

} // namespace

// The account dialog and its pop-ups, signed in against the test cloud through the
// settings page's relays and the real settings presenter.
class TestAccountDialog : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Owns the view and, through the widget tree, the pop-ups that child() finds.
    std::unique_ptr<AccountHost> m_host;
    SettingView *m_view = nullptr;
    // Works on m_view, which is why cleanup() deletes it before the host goes.
    SettingPresenter *m_presenter = nullptr;
    std::unique_ptr<LogCapture> m_log;

    AccountManagementDialog *dialog() const { return m_view->accountDialog(); }
    // Searches the whole tree under the host. Without a name the first widget of the type is
    // taken, which is good enough only where the type occurs once; the two address pop-ups need
    // their names.
    template<typename T>
    T *child(const char *name = nullptr) const
    {
        return name ? m_host->findChild<T *>(QLatin1String(name)) : m_host->findChild<T *>();
    }
    // The phone and the e-mail pop-up share one class, so only the object name tells them apart.
    ModifyPhoneEmailDialog *addressDialog(bool phone) const
    {
        return child<ModifyPhoneEmailDialog>(phone ? "ModifyPhoneDialog" : "ModifyEmailDialog");
    }
    // Looks inside the account dialog alone, since the pop-ups under the same host have buttons
    // and labels of their own.
    QPushButton *button(const char *name) const { return dialog()->findChild<QPushButton *>(QLatin1String(name)); }
    QString value(const char *name) const { return dialog()->findChild<QLabel *>(QLatin1String(name))->text(); }

    // The user is stored before the dialog opens, because the form shows the stored one. A second
    // call within a test shows the same dialog for another user.
    void signIn(const ConfigModel::UserConfig &user)
    {
        ConfigModel::instance()->setUserConfig(user);
        m_view->showAccountManagement();
        QVERIFY(QTest::qWaitForWindowExposed(dialog()));
    }
    // Waits until count requests of the path arrived; the newest one's body.
    QJsonObject sent(const QString &path, int count = 1)
    {
        // count runs from the start of the test, not from the last call: after one code request,
        // the next is awaited with 2.
        const bool arrived = QTest::qWaitFor([&] { return m_cloud.requests(path).size() >= count; });
        // After a timeout the path itself comes back as the body. The caller's comparison then
        // fails with a readable difference, and the list is not read past its end.
        if (!arrived)
            return QJsonObject{{QStringLiteral("missing"), path}};
        // count starts at 1 and the list at 0. If more requests than count have arrived, this is
        // still the count-th and not the latest.
        return m_cloud.requests(path).at(count - 1).param();
    }
    // A later reply for the same path takes the place of the earlier one, which
    // deletionByPassword() relies on. Several success toasts show desc as their text; the nickname
    // change has a text of its own.
    void answer(const QString &path, const QJsonObject &result = {}, const QString &desc = QStringLiteral("done"))
    {
        m_cloud.reply(path, CloudReply::envelope(kAccountOk, result, desc));
    }
    // desc normally becomes the text of the red toast. A deletion check refused with 010605 is the
    // exception: there the client shows its own words.
    void refuse(const QString &path, const QString &code, const QString &desc)
    {
        m_cloud.reply(path, CloudReply::envelope(code, {}, desc));
    }

private slots:
    // Runs once: the cloud stays up for the whole class, and init() merely clears what it has
    // recorded and been told to answer.
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({}, true);
        UserAccount::install();
    }
    void init()
    {
        m_cloud.reset();
        // Capturing starts before the windows exist, so whatever their construction logs is
        // searched too.
        m_log.reset(new LogCapture);
        m_host.reset(new AccountHost);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        // Ties the toast to the new host, as the host of the test before has been deleted.
        // forgetToast() below already shows through it.
        Toast::instance(m_host.get());
        m_view = new SettingView(m_host.get());
        m_view->setGeometry(m_host->rect());
        m_presenter = new SettingPresenter(m_view);
        forgetToast();
    }
    void cleanup()
    {
        // no password, code or certificate reached the log on the way
        for (const QString &secret : kAccountSecrets)
            QVERIFY2(!m_log->contains(secret), qPrintable(secret));
        // The server takes the digest in place of the password, so logging it would give away as
        // much as the password itself.
        QVERIFY(!m_log->contains(SettingPresenter::getNewMD5data(kAccountPassword)));
        QVERIFY(!m_log->contains(SettingPresenter::getNewMD5data(kAccountNewPassword)));
        m_log.reset();
        // The presenter was given the view, and the view goes with the host, so the presenter has
        // to be deleted first.
        delete m_presenter;
        m_host.reset();
        // Lets requests still under way finish, so that none of them is counted in the next test.
        QVERIFY(m_cloud.settle());
    }

    // The number is padded with zeros to four digits behind a single plus: 86 becomes +0086, and
    // +49 loses its plus before it turns into +0049. A code that already has four digits only
    // gains the plus.
    void callingCodeIsFilledToFourDigits_data()
    {
        QTest::addColumn<QString>("areaCode");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("86") << "86" << "+0086";
        QTest::newRow("one digit") << "1" << "+0001";
        QTest::newRow("already filled") << "0086" << "+0086";
        QTest::newRow("with its plus") << "+49" << "+0049";
        QTest::newRow("four digits") << "1264" << "+1264";
    }
    void callingCodeIsFilledToFourDigits()
    {
        QFETCH(QString, areaCode);
        QFETCH(QString, prefix);
        QCOMPARE(AccountManagementDialog::areaCodePrefix(areaCode), prefix);
    }

    // Each button follows its own address, while one address of either kind is enough for the
    // password row. That row makes the panel 58 pixels higher, 372 instead of 314. The login type
    // is 7 throughout, so it cannot be what decides.
    void formFollowsTheAddresses_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("emailButton");
        QTest::addColumn<QString>("phoneButton");
        QTest::addColumn<bool>("passwordRow");
        QTest::addColumn<QSize>("size");
        QTest::newRow("external account") << "" << "" << "Add" << "Add" << false << QSize(400, 314);
        QTest::newRow("e-mail only") << "" << "ann@example.com" << "Modify" << "Add" << true << QSize(400, 372);
        QTest::newRow("phone only") << "13800000000" << "" << "Add" << "Modify" << true << QSize(400, 372);
        QTest::newRow("both") << "13800000000" << "ann@example.com" << "Modify" << "Modify" << true << QSize(400, 372);
    }
    void formFollowsTheAddresses()
    {
        QFETCH(QString, caller);
        QFETCH(QString, email);
        QFETCH(QString, emailButton);
        QFETCH(QString, phoneButton);
        QFETCH(bool, passwordRow);
        QFETCH(QSize, size);
        signIn(accountUser(caller, email, QStringLiteral("7")));
        QCOMPARE(button("emailButton")->text(), emailButton);
        QCOMPARE(button("phoneButton")->text(), phoneButton);
        QCOMPARE(dialog()->findChild<QWidget *>(QStringLiteral("passwordRow"))->isVisible(), passwordRow);
        if (passwordRow)
            QCOMPARE(value("passwordValue"), QStringLiteral("**********"));
        QCOMPARE(panelSize(dialog()), size);
        QCOMPARE(value("nameValue"), QStringLiteral("Ann"));
        QCOMPARE(value("emailValue"), email);
        QCOMPARE(value("phoneValue"), caller);
        QCOMPARE(UserManager::instance()->userName(), QStringLiteral("Ann"));
        // the account button asks for fresh user information
        QVERIFY(!sent(QStringLiteral("clientbizservice/user/info")).contains(QLatin1String("missing")));
        WidgetGrab::grab(dialog(), QStringLiteral("account"));
        // Every row's value ends the same distance before its button, the password's too.
        const QWidget *panel = dialog()->findChild<QWidget *>(QStringLiteral("root"));
        // From the right edge of the value to the left edge of its button. Both points are mapped
        // to the panel, so widgets with different parents can be compared: a label ending at 300
        // and a button starting at 312 give 12.
        const auto gap = [&](const char *valueName, const char *buttonName) {
            const QWidget *shown = dialog()->findChild<QLabel *>(QLatin1String(valueName));
            const QWidget *modify = dialog()->findChild<QPushButton *>(QLatin1String(buttonName));
            return modify->mapTo(panel, QPoint(0, 0)).x() - shown->mapTo(panel, QPoint(shown->width(), 0)).x();
        };
        QCOMPARE(gap("emailValue", "emailButton"), gap("nameValue", "nameButton"));
        QCOMPARE(gap("phoneValue", "phoneButton"), gap("nameValue", "nameButton"));
        // A hidden row takes no part in the layout, so its positions are compared only when it
        // shows.
        if (passwordRow)
            QCOMPARE(gap("passwordValue", "passwordButton"), gap("nameValue", "nameButton"));
    }

    void closingTheDialogOnlyHidesIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close icon") << "icon";
        QTest::newRow("press outside") << "outside";
        QTest::newRow("Escape") << "escape";
    }
    void closingTheDialogOnlyHidesIt()
    {
        QFETCH(QString, how);
        signIn(accountUser(QStringLiteral("13800000000"), QString(), QStringLiteral("0")));
        // Turns null if the dialog is deleted, which a plain pointer would not reveal.
        QPointer<AccountManagementDialog> shown = dialog();
        // The two mouse cases send a press without a release, so the dialog has to hide on the
        // press itself. The outside point lies 30 pixels up and left of the panel's corner, given
        // in the dialog's coordinates.
        if (how == QLatin1String("icon"))
            QTest::mousePress(shown->findChild<HClickLabel *>(QStringLiteral("closePop")), Qt::LeftButton);
        else if (how == QLatin1String("outside"))
            QTest::mousePress(shown, Qt::LeftButton, {},
                              shown->findChild<QWidget *>(QStringLiteral("root"))->mapTo(shown.data(), QPoint(-30, -30)));
        else
            QTest::keyClick(shown, Qt::Key_Escape);
        QVERIFY(!shown->isVisible());
        // Lets a deferred deletion run. Checked at once, the pointer would still be set even if
        // closing had scheduled one.
        QTest::qWait(20);
        QVERIFY(shown); // lives as long as the settings page
        m_view->showAccountManagement();
        QVERIFY(shown->isVisible());
        QCOMPARE(value("phoneValue"), QStringLiteral("13800000000"));
    }

    void userInformationRefreshesTheDialog()
    {
        // Starts without any address, so the arriving e-mail has to change the value, the button's
        // text and the height, from 314 to 372.
        signIn(accountUser(QString(), QString(), QStringLiteral("7")));
        m_cloud.reply(QStringLiteral("clientbizservice/user/info"),
                      CloudReply::envelope(kAccountOk, {{"logintype", "5"},
                                                        {"userinfo", QJsonObject{{"name", "Bea"},
                                                                                 {"email", "bea@example.com"}}}}));
        // The test only triggers the request. The dialog has to pick up the new user from the
        // answer by itself, without being reopened.
        UserManager::instance()->httpUserInfo();
        QTRY_COMPARE(value("nameValue"), QStringLiteral("Bea"));
        QCOMPARE(value("emailValue"), QStringLiteral("bea@example.com"));
        QCOMPARE(button("emailButton")->text(), QStringLiteral("Modify"));
        QCOMPARE(panelSize(dialog()), QSize(400, 372));
    }

    void nicknameChange_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }
    void nicknameChange()
    {
        QFETCH(bool, accepted);
        signIn(accountUser(QString(), QStringLiteral("ann@example.com"), QStringLiteral("5")));
        // The sign-in's own user-info requests are in before the count, so the refresh is the next.
        QVERIFY(m_cloud.settle());
        // The base for the refresh check: an accepted name must bring at least one more user-info
        // request than this.
        const int infoAsked = m_cloud.requests(QStringLiteral("clientbizservice/user/info")).size();
        const QString path = QStringLiteral("clientbizservice/user/update");
        if (accepted)
            answer(path);
        else
            refuse(path, QStringLiteral("100002"), QStringLiteral("Name not allowed"));
        QTest::mouseClick(button("nameButton"), Qt::LeftButton);
        auto *names = child<ModifyNameDialog>();
        QVERIFY(names->isVisible());
        // Opening a pop-up hides the account dialog, and closing or completing the pop-up has to
        // bring it back. The tests check both halves, as a missed return would leave the user with
        // no dialog at all.
        QVERIFY(!dialog()->isVisible());
        auto *edit = names->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        QCOMPARE(edit->text(), QStringLiteral("Ann"));
        edit->setText(QStringLiteral("Annie"));
        WidgetGrab::grab(names, QStringLiteral("name"));
        QTest::mouseClick(names->findChild<QPushButton *>(QStringLiteral("phone-submit")), Qt::LeftButton);
        QCOMPARE(sent(path), (QJsonObject{{"name", "Annie"}}));
        if (accepted) {
            // The answer's description was done, yet the toast speaks of the nickname: this
            // success text comes from the client.
            QTRY_COMPARE(toastNow(), QStringLiteral("green Nickname has been updated"));
            QVERIFY(dialog()->isVisible());
            QVERIFY(!names->isVisible());
            QVERIFY(!sent(QStringLiteral("clientbizservice/user/info"), infoAsked + 1).contains("missing"));
        } else {
            // After a refusal the pop-up stays open with the server's reason, so another name can
            // be tried.
            QTRY_COMPARE(toastNow(), QStringLiteral("red Name not allowed"));
            QVERIFY(names->isVisible());
            QVERIFY(!dialog()->isVisible());
        }
    }

    // An empty name disables the submit button, but Return in the entry does not go through the
    // button. The entry therefore needs a check of its own, which shows the red toast and sends
    // nothing.
    void nameEntryReturnNeedsAName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("requests");
        QTest::newRow("empty") << "" << "red The name cannot be empty." << 0;
        QTest::newRow("a name") << "Bo" << "none" << 1;
    }
    void nameEntryReturnNeedsAName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, toast);
        QFETCH(int, requests);
        signIn(accountUser(QString(), QStringLiteral("ann@example.com"), QStringLiteral("5")));
        answer(QStringLiteral("clientbizservice/user/update"));
        QTest::mouseClick(button("nameButton"), Qt::LeftButton);
        auto *names = child<ModifyNameDialog>();
        auto *edit = names->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        edit->setText(typed);
        QCOMPARE(names->findChild<QPushButton *>(QStringLiteral("phone-submit"))->isEnabled(), !typed.isEmpty());
        QTest::keyClick(edit, Qt::Key_Return);
        // Read straight after the key, before an answer can be handled. The empty name is turned
        // down on the spot, while for Bo nothing has been shown yet.
        QCOMPARE(toastNow(), toast);
        if (requests)
            QCOMPARE(sent(QStringLiteral("clientbizservice/user/update")), (QJsonObject{{"name", typed}}));
        // Gives a request that should not have gone out the time to arrive; without the pause a
        // count of 0 would prove little.
        QTest::qWait(50);
        QCOMPARE(m_cloud.requests(QStringLiteral("clientbizservice/user/update")).size(), requests);
        // an accepted name closes the pop-up; an empty one keeps it
        QTRY_COMPARE(names->isVisible(), requests == 0);
    }

    // Walks through the whole change: code to the old address, its check, the new address, the
    // register check, code to the new address, its check, and the update. The two checks yield one
    // certificate each, and the update needs both.
    void emailChangeChecksTheCurrentAddressFirst()
    {
        signIn(accountUser(QString(), QStringLiteral("old@example.com"), QStringLiteral("5")));
        const QString code = QStringLiteral("clientbizservice/email/code");
        const QString check = QStringLiteral("clientbizservice/email/check/code");
        answer(code);
        // The certificate depends on the address being checked, so a mix-up of the two in the
        // final request would be noticed.
        m_cloud.on(check, [](const CloudRequest &request) {
            const bool current = request.param().value(QLatin1String("email")).toString() == "old@example.com";
            return CloudReply::envelope(kAccountOk, {{"certificate", current ? "cert-old-77" : "cert-new-88"}});
        });
        // Only one address counts as registered, which lets a single run meet both outcomes.
        m_cloud.on(QStringLiteral("clientbizservice/user/check/register"), [](const CloudRequest &request) {
            const bool taken = request.param().value(QLatin1String("content")).toString() == "taken@example.com";
            return CloudReply::envelope(kAccountOk, {{"exist", taken}});
        });
        answer(QStringLiteral("clientbizservice/user/update/email"), {}, QStringLiteral("Email changed"));

        QTest::mouseClick(button("emailButton"), Qt::LeftButton);
        // Requests about the current address carry type 3, those about its replacement type 4, for
        // sending the code as well as for checking it.
        QCOMPARE(sent(code), (QJsonObject{{"email", "old@example.com"}, {"type", 3}}));
        ModifyPhoneEmailDialog *d = addressDialog(false);
        // The pop-up opens only after the code request has been accepted, hence the wait.
        // failedFirstCodeKeepsTheDialog() covers the refusal.
        QTRY_VERIFY(d->isVisible());
        QVERIFY(!dialog()->isVisible());
        QCOMPARE(currentPage(d), 0);
        WidgetGrab::grab(d, QStringLiteral("current-address"));
        typeCode(d->m_stack1VerifyOld, QStringLiteral("314159"));
        QCOMPARE(sent(check), (QJsonObject{{"email", "old@example.com"}, {"type", 3}, {"code", "314159"}}));
        QTRY_COMPARE(currentPage(d), 1);

        auto *address = d->m_stack0Binding->findChild<QLineEdit *>(QStringLiteral("emailEdit"));
        QTest::keyClicks(address, QStringLiteral("taken@example.com"));
        QTest::keyClick(address, Qt::Key_Return);
        QTRY_COMPARE(toastNow(), QStringLiteral("red This account has already been registered."));
        // Still only the request for the old address: a registered address is stopped before a
        // code goes out to it.
        QCOMPARE(m_cloud.requests(code).size(), 1);
        QCOMPARE(currentPage(d), 1);

        // setText() replaces whatever the entry holds, where key clicks would add to it.
        address->setText(QStringLiteral("new@example.com"));
        QTest::keyClick(address, Qt::Key_Return);
        QCOMPARE(sent(code, 2), (QJsonObject{{"email", "new@example.com"}, {"type", 4}}));
        QTRY_COMPARE(currentPage(d), 2);
        // Page 2 has a verification widget of its own, m_stack1Verify, separate from
        // m_stack1VerifyOld on page 0. Digits typed into the wrong one would not reach the check
        // for this address.
        QVERIFY(d->m_stack1Verify->findChild<QLabel *>(QStringLiteral("tipLabel"))->text().contains("new@example.com"));
        typeCode(d->m_stack1Verify, QStringLiteral("271828"));
        QCOMPARE(sent(check, 2), (QJsonObject{{"email", "new@example.com"}, {"type", 4}, {"code", "271828"}}));
        // Goes out without another click as soon as the second check is accepted. certificate
        // holds the one for the new address, pre_certificate the one for the old.
        QCOMPARE(sent(QStringLiteral("clientbizservice/user/update/email")),
                 (QJsonObject{{"email", "new@example.com"}, {"certificate", "cert-new-88"},
                              {"pre_certificate", "cert-old-77"}}));
        QTRY_COMPARE(toastNow(), QStringLiteral("green Email changed"));
        QVERIFY(!d->isVisible());
        QVERIFY(dialog()->isVisible());
    }

    // Where this kind of address is missing there is nothing to verify first, so the pop-up opens
    // on page 1. An account without any address must also choose a password on page 3, which
    // matches the password row missing from its form; an account with the other address skips that
    // page.
    void firstAddressBinding_data()
    {
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QString>("otherCaller");
        QTest::addColumn<QString>("otherEmail");
        QTest::addColumn<bool>("asksPassword");
        QTest::newRow("e-mail without any address") << false << "" << "" << true;
        QTest::newRow("e-mail beside a phone") << false << "13800000000" << "" << false;
        QTest::newRow("phone beside an e-mail") << true << "" << "ann@example.com" << false;
    }
    void firstAddressBinding()
    {
        QFETCH(bool, phone);
        QFETCH(QString, otherCaller);
        QFETCH(QString, otherEmail);
        QFETCH(bool, asksPassword);
        signIn(accountUser(otherCaller, otherEmail, QStringLiteral("7")));
        const QString kind = phone ? QStringLiteral("sms") : QStringLiteral("email");
        const QString key = phone ? QStringLiteral("caller") : QStringLiteral("email");
        // The form the server gets: 49 filled up to 0049 behind a plus, then the number. An e-mail
        // goes out as typed.
        const QString account = phone ? QStringLiteral("+004915112345678") : QStringLiteral("new@example.com");
        answer(QStringLiteral("clientbizservice/%1/code").arg(kind));
        answer(QStringLiteral("clientbizservice/%1/check/code").arg(kind), {{"certificate", "cert-new-88"}});
        answer(QStringLiteral("clientbizservice/user/check/register"), {{"exist", false}});
        const QString bindPath = QStringLiteral("clientbizservice/user/bind/%1").arg(phone ? "phone" : "email");
        answer(bindPath, {}, QStringLiteral("Bound"));

        QTest::mouseClick(button(phone ? "phoneButton" : "emailButton"), Qt::LeftButton);
        ModifyPhoneEmailDialog *d = addressDialog(phone);
        // Visible at once, unlike in a change: no code has to be accepted before the first page
        // can show.
        QVERIFY(d->isVisible());
        QCOMPARE(currentPage(d), 1);
        // besides the user information only the new-phone page's IP-location lookup went out
        QCOMPARE(m_cloud.requestCount(), m_cloud.requests(QStringLiteral("clientbizservice/user/info")).size()
                                                 + m_cloud.requests(QStringLiteral("clientbizservice/user/other/ipLocation")).size());
        if (phone) {
            // Chooses the calling code as if from the country list, so the test does not depend on
            // the IP location.
            d->m_stack0Binding->on_showCountryListItemSelected(QIcon(), QStringLiteral("DE +49"));
            QTest::keyClicks(d->m_stack0Binding->findChild<QLineEdit *>(QStringLiteral("phoneEdit")),
                             QStringLiteral("15112345678"));
        } else {
            QTest::keyClicks(d->m_stack0Binding->findChild<QLineEdit *>(QStringLiteral("emailEdit")),
                             QStringLiteral("new@example.com"));
        }
        QCOMPARE(panelSize(d), QSize(448, 224));
        WidgetGrab::grab(d, QStringLiteral("new-address"));
        QTest::mouseClick(d->m_stack0Binding->findChild<QPushButton *>(QStringLiteral("phone-submit")), Qt::LeftButton);
        // The register check names the kind of account by number, 0 for a phone and 5 for an
        // e-mail. The password update uses the same pair.
        QCOMPARE(sent(QStringLiteral("clientbizservice/user/check/register")),
                 (QJsonObject{{"content", account}, {"type", phone ? 0 : 5}}));
        // A first binding asks with type 3 although the address is new; type 4 belongs to the
        // replacement of an existing one.
        QCOMPARE(sent(QStringLiteral("clientbizservice/%1/code").arg(kind)), (QJsonObject{{key, account}, {"type", 3}}));
        QTRY_COMPARE(currentPage(d), 2);
        typeCode(d->m_stack1Verify, QStringLiteral("271828"));
        QCOMPARE(sent(QStringLiteral("clientbizservice/%1/check/code").arg(kind)),
                 (QJsonObject{{key, account}, {"type", 3}, {"code", "271828"}}));
        // Stays empty when no password page appears. The bind request carries the password field
        // either way.
        QString digest;
        if (asksPassword) {
            QTRY_COMPARE(currentPage(d), 3);
            QCOMPARE(panelSize(d), QSize(448, 338));
            WidgetGrab::grab(d, QStringLiteral("password-page"));
            choosePassword(d->m_stack2ConfirmPassword, kAccountPassword);
            // The account dialog is back on the submit itself, not only after the bind request has
            // been answered.
            QVERIFY(dialog()->isVisible());
            digest = SettingPresenter::getNewMD5data(kAccountPassword);
        }
        QCOMPARE(sent(bindPath), (QJsonObject{{key, account}, {"certificate", "cert-new-88"}, {"password", digest}}));
        QTRY_VERIFY(!d->isVisible());
        QTRY_VERIFY(dialog()->isVisible());
        // The dialog shows the address just as it was sent, so a bound phone is listed with its
        // +0049.
        QTRY_COMPARE(value(phone ? "phoneValue" : "emailValue"), account);
        if (phone) {
            // the bound text already carries its area code: a later code request names it once
            QTest::mouseClick(button("passwordButton"), Qt::LeftButton);
            // The second request to this path, as the binding itself asked for the first code.
            QCOMPARE(sent(QStringLiteral("clientbizservice/sms/code"), 2), (QJsonObject{{"caller", account}, {"type", 2}}));
            QCOMPARE(value("phoneValue"), account);
        }
    }

    // Replaces one phone number by another. The requests and the tip format the same number
    // differently: +008613800000000 goes to the server, while the page shows +86 13800000000.
    void mobileChangeUsesTheFilledCallingCode()
    {
        signIn(accountUser(QStringLiteral("13800000000"), QString(), QStringLiteral("0")));
        answer(QStringLiteral("clientbizservice/sms/code"));
        // Compares with the filled form, so a current number sent with a bare +86 would get the
        // other certificate and show up in the final request.
        m_cloud.on(QStringLiteral("clientbizservice/sms/check/code"), [](const CloudRequest &request) {
            const bool current = request.param().value(QLatin1String("caller")).toString() == "+008613800000000";
            return CloudReply::envelope(kAccountOk, {{"certificate", current ? "cert-old-77" : "cert-new-88"}});
        });
        answer(QStringLiteral("clientbizservice/user/check/register"), {{"exist", false}});
        answer(QStringLiteral("clientbizservice/user/update/mobile"), {}, QStringLiteral("Phone changed"));
        // the new-phone page takes its calling code from the IP location
        m_cloud.reply(QStringLiteral("clientbizservice/user/other/ipLocation"),
                      CloudReply::json(QJsonObject{{"error_code", kAccountOk}, {"result", QJsonObject{{"code", 86}}}}),
                      TestCloud::Route::Raw);

        QTest::mouseClick(button("phoneButton"), Qt::LeftButton);
        QCOMPARE(sent(QStringLiteral("clientbizservice/sms/code")), (QJsonObject{{"caller", "+008613800000000"}, {"type", 3}}));
        ModifyPhoneEmailDialog *d = addressDialog(true);
        QTRY_VERIFY(d->isVisible());
        QVERIFY(d->m_stack1VerifyOld->findChild<QLabel *>(QStringLiteral("tipLabel"))->text().contains("+86 13800000000"));
        typeCode(d->m_stack1VerifyOld, QStringLiteral("314159"));
        QTRY_COMPARE(currentPage(d), 1);
        // The lookup's answer may arrive after the page has turned, and a number submitted earlier
        // would go out without this calling code. The answer holds 86 as a number, the page keeps
        // it as text.
        QTRY_COMPARE(d->m_stack0Binding->m_localCode, QStringLiteral("86"));
        QTest::keyClicks(d->m_stack0Binding->findChild<QLineEdit *>(QStringLiteral("phoneEdit")),
                         QStringLiteral("13900000000"));
        QTest::mouseClick(d->m_stack0Binding->findChild<QPushButton *>(QStringLiteral("phone-submit")), Qt::LeftButton);
        QCOMPARE(sent(QStringLiteral("clientbizservice/sms/code"), 2),
                 (QJsonObject{{"caller", "+008613900000000"}, {"type", 4}}));
        QTRY_COMPARE(currentPage(d), 2);
        typeCode(d->m_stack1Verify, QStringLiteral("271828"));
        // The same pair of certificates as in the e-mail change but under other names: code is the
        // one for the new number, pre_code the one for the old.
        QCOMPARE(sent(QStringLiteral("clientbizservice/user/update/mobile")),
                 (QJsonObject{{"caller", "+008613900000000"}, {"code", "cert-new-88"}, {"pre_code", "cert-old-77"}}));
        QTRY_COMPARE(toastNow(), QStringLiteral("green Phone changed"));
        QVERIFY(dialog()->isVisible());
    }

    // The first user has both addresses and the code goes to the phone; the e-mail serves only
    // when there is no phone. The type column belongs to the final update, 0 or 5, while the code
    // requests carry 2 in both rows.
    void passwordChange_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("type");
        QTest::newRow("to the phone") << "13800000000" << "sms" << "caller" << "+008613800000000" << 0;
        QTest::newRow("to the e-mail without a phone") << "" << "email" << "email" << "ann@example.com" << 5;
    }
    void passwordChange()
    {
        QFETCH(QString, caller);
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, account);
        QFETCH(int, type);
        signIn(accountUser(caller, QStringLiteral("ann@example.com"), QStringLiteral("0")));
        const QString codePath = QStringLiteral("clientbizservice/%1/code").arg(kind);
        answer(codePath);
        answer(QStringLiteral("clientbizservice/%1/check/code").arg(kind), {{"certificate", "cert-new-88"}});
        answer(QStringLiteral("clientbizservice/user/update/password"), {}, QStringLiteral("Password changed"));
        auto *passwords = child<ModifyPassWordDialog>();
        Stack1Verify *page = passwords->m_stack1Verify;
        // A short tick lets several steps of the countdown pass within the waits below.
        page->setTickInterval(200);

        // a first attempt, left while its countdown runs
        QTest::mouseClick(button("passwordButton"), Qt::LeftButton);
        QCOMPARE(sent(codePath), (QJsonObject{{key, account}, {"type", 2}}));
        QTRY_VERIFY(passwords->isVisible());
        // Waits until the countdown has visibly run. The button's text is read as a number once
        // its s is removed, so 57s gives 57.
        QTRY_VERIFY(page->m_resendButton->text().remove('s').toInt() <= 57);
        passwords->closePop();
        QVERIFY(dialog()->isVisible());
        // Read after closePop(), when the countdown should have halted, as the value to compare
        // with after reopening.
        const QString frozen = page->m_resendButton->text();

        QTest::mouseClick(button("passwordButton"), Qt::LeftButton);
        // stopped at once, restarted from the top when the code is sent
        QTest::qWait(450);
        // 450 ms are more than two ticks, so a countdown still running would have changed the
        // text. Once the second code request is in, its answer may already have restarted the
        // count, and the comparison no longer applies.
        if (m_cloud.requests(codePath).size() < 2)
            QCOMPARE(page->m_resendButton->text(), frozen);
        QCOMPARE(sent(codePath, 2), (QJsonObject{{key, account}, {"type", 2}}));
        // No more than 57 was left before, so 58 or above can only come from a restart.
        QTRY_VERIFY(page->m_resendButton->text().remove('s').toInt() >= 58);
        QCOMPARE(currentPage(passwords), 1);
        QCOMPARE(panelSize(passwords), QSize(448, 311));
        WidgetGrab::grab(passwords, QStringLiteral("code-page"));
        typeCode(page, QStringLiteral("314159"));
        QCOMPARE(sent(QStringLiteral("clientbizservice/%1/check/code").arg(kind)),
                 (QJsonObject{{key, account}, {"type", 2}, {"code", "314159"}}));
        QTRY_COMPARE(currentPage(passwords), 2);
        choosePassword(passwords->m_stack2ConfirmPassword, kAccountNewPassword);
        // content names the account the code went to. code carries the certificate from the check,
        // not the six digits, and the password goes out as its digest.
        QCOMPARE(sent(QStringLiteral("clientbizservice/user/update/password")),
                 (QJsonObject{{"content", account},
                              {"type", type},
                              {"code", "cert-new-88"},
                              {"password", SettingPresenter::getNewMD5data(kAccountNewPassword)}}));
        QTRY_COMPARE(toastNow(), QStringLiteral("green Password changed"));
        QVERIFY(!passwords->isVisible());
        QVERIFY(dialog()->isVisible());
    }

    // Three routes to a verification page, all met by the same refusal. The digits must vanish
    // from the page in use, whichever pop-up it belongs to, and the page must stay open for
    // another try.
    void failedCodeCheckEmptiesThePageInUse_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("current e-mail") << "email-current";
        QTest::newRow("new e-mail of a first binding") << "email-new";
        QTest::newRow("password") << "password";
    }
    void failedCodeCheckEmptiesThePageInUse()
    {
        QFETCH(QString, action);
        const bool first = action == QLatin1String("email-new");
        // The first binding needs an account that has a phone but no e-mail. The other two routes
        // need the e-mail to exist already, and no phone, so that the password code goes to the
        // e-mail too.
        signIn(first ? accountUser(QStringLiteral("13800000000"), QString(), QStringLiteral("0"))
                     : accountUser(QString(), QStringLiteral("ann@example.com"), QStringLiteral("5")));
        answer(QStringLiteral("clientbizservice/email/code"));
        answer(QStringLiteral("clientbizservice/sms/code"));
        answer(QStringLiteral("clientbizservice/user/check/register"), {{"exist", false}});
        refuse(QStringLiteral("clientbizservice/email/check/code"), QStringLiteral("100007"), QStringLiteral("Wrong code"));
        Stack1Verify *page = nullptr;
        if (action == QLatin1String("password")) {
            QTest::mouseClick(button("passwordButton"), Qt::LeftButton);
            page = child<ModifyPassWordDialog>()->m_stack1Verify;
        } else if (first) {
            QTest::mouseClick(button("emailButton"), Qt::LeftButton);
            ModifyPhoneEmailDialog *d = addressDialog(false);
            QTest::keyClicks(d->m_stack0Binding->findChild<QLineEdit *>(QStringLiteral("emailEdit")),
                             QStringLiteral("new@example.com"));
            QTest::mouseClick(d->m_stack0Binding->findChild<QPushButton *>(QStringLiteral("phone-submit")),
                              Qt::LeftButton);
            page = d->m_stack1Verify;
            QTRY_COMPARE(currentPage(d), 2);
        } else {
            QTest::mouseClick(button("emailButton"), Qt::LeftButton);
            page = addressDialog(false)->m_stack1VerifyOld;
        }
        // The page appears only after its code request was accepted, and keys typed before that
        // would come too early.
        QTRY_VERIFY(page->isVisible());
        typeCode(page, QStringLiteral("314159"));
        // The boxes are still full before the refusal is handled, so finding them empty afterwards
        // is its effect.
        QCOMPARE(codeBoxes(page).join(QString()), QStringLiteral("314159"));
        QTRY_COMPARE(toastNow(), QStringLiteral("red Wrong code"));
        QCOMPARE(codeBoxes(page).join(QString()), QString());
        QVERIFY(page->isVisible());
    }

    // Without a code there is no pop-up: the refusal leaves the account dialog in place instead of
    // a page that waits for a code nobody received.
    void failedFirstCodeKeepsTheDialog()
    {
        signIn(accountUser(QString(), QStringLiteral("ann@example.com"), QStringLiteral("5")));
        refuse(QStringLiteral("clientbizservice/email/code"), QStringLiteral("100008"), QStringLiteral("Too many codes"));
        QTest::mouseClick(button("emailButton"), Qt::LeftButton);
        QTRY_COMPARE(toastNow(), QStringLiteral("red Too many codes"));
        QVERIFY(dialog()->isVisible());
        QVERIFY(!addressDialog(false)->isVisible());
    }

    void closingAChildBringsTheDialogBack_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("current address") << 0;
        QTest::newRow("new address") << 1;
        QTest::newRow("code of the new address") << 2;
    }
    void closingAChildBringsTheDialogBack()
    {
        QFETCH(int, page);
        signIn(accountUser(QStringLiteral("13800000000"), QStringLiteral("ann@example.com"), QStringLiteral("5")));
        answer(QStringLiteral("clientbizservice/email/code"));
        answer(QStringLiteral("clientbizservice/email/check/code"), {{"certificate", "cert-old-77"}});
        answer(QStringLiteral("clientbizservice/user/check/register"), {{"exist", false}});
        QTest::mouseClick(button("emailButton"), Qt::LeftButton);
        ModifyPhoneEmailDialog *d = addressDialog(false);
        QTRY_VERIFY(d->isVisible());
        // The stages build on each other: 0 closes the pop-up at once, 1 first verifies the
        // current address, and 2 runs both blocks.
        if (page >= 1) {
            typeCode(d->m_stack1VerifyOld, QStringLiteral("314159"));
            QTRY_COMPARE(currentPage(d), 1);
        }
        if (page >= 2) {
            QTest::keyClicks(d->m_stack0Binding->findChild<QLineEdit *>(QStringLiteral("emailEdit")),
                             QStringLiteral("new@example.com"));
            QTest::mouseClick(d->m_stack0Binding->findChild<QPushButton *>(QStringLiteral("phone-submit")),
                              Qt::LeftButton);
            QTRY_COMPARE(currentPage(d), 2);
        }
        QTest::mousePress(d->findChild<HClickLabel *>(QStringLiteral("closePop")), Qt::LeftButton);
        QVERIFY(!d->isVisible());
        QVERIFY(dialog()->isVisible());
        // The change was not completed, so even a new address already typed and sent a code must
        // leave no trace here.
        QCOMPARE(value("emailValue"), QStringLiteral("ann@example.com"));
        QCOMPARE(value("phoneValue"), QStringLiteral("13800000000"));
        QCOMPARE(panelSize(dialog()), QSize(400, 372));
    }

    // Tries a wrong password, then the right one, confirms, and follows the deletion to the
    // sign-out. The check yields a certificate, and only the confirmation's submit sends the
    // deletion itself.
    void deletionByPassword()
    {
        signIn(accountUser(QStringLiteral("13800000000"), QString(), QStringLiteral("0")));
        const QString check = QStringLiteral("clientbizservice/user/delete/check");
        auto *deletion = child<DeleteAccountDialog>();
        auto *confirm = child<BasePopDialog>("DeleteConfirmDialog");
        QTest::mouseClick(button("deleteAccount"), Qt::LeftButton);
        QVERIFY(deletion->isVisible());
        QVERIFY(!dialog()->isVisible());
        QCOMPARE(currentPage(deletion), 0);
        // 448 wide and at least the page's 258 high, more where "Logout via verification code" needs it.
        QCOMPARE(panelSize(deletion).width(), 448);
        QVERIFY(panelSize(deletion).height() >= 258);
        QVERIFY(wholeInItsPage(deletion->m_stack4LoginPassword->m_forgetButton));
        QCOMPARE(deletion->m_stack4LoginPassword->m_forgetButton->text(), QStringLiteral("Logout via verification code"));
        WidgetGrab::grab(deletion, QStringLiteral("password"));

        // For this code the client shows its own text, so the words server text must not reach the
        // toast.
        refuse(check, QStringLiteral("010605"), QStringLiteral("server text"));
        auto *entry = deletion->m_stack4LoginPassword->findChild<FocusQLineEdit *>(QStringLiteral("passwordEdit"));
        QTest::keyClicks(entry, QStringLiteral("Wrong1234"));
        QTest::mouseClick(deletion->m_stack4LoginPassword->m_nextButton, Qt::LeftButton);
        QCOMPARE(sent(check), (QJsonObject{{"password", SettingPresenter::getNewMD5data("Wrong1234")}}));
        QTRY_COMPARE(toastNow(), QStringLiteral("red Please enter the correct password"));
        QCOMPARE(currentPage(deletion), 0);
        QVERIFY(deletion->isVisible());

        answer(check, {{"certificate", "cert-del-99"}});
        answer(QStringLiteral("clientbizservice/user/delete"));
        answer(QStringLiteral("clientbizservice/user/logout"));
        // Typed without clearing the entry first. The next request must hold the digest of this
        // password alone, so the refusal has to have emptied the entry; otherwise the digest would
        // be that of both texts joined.
        QTest::keyClicks(entry, kAccountPassword);
        QTest::mouseClick(deletion->m_stack4LoginPassword->m_nextButton, Qt::LeftButton);
        QCOMPARE(sent(check, 2), (QJsonObject{{"password", SettingPresenter::getNewMD5data(kAccountPassword)}}));
        // The accepted check swaps the password pop-up for the confirmation. The account dialog
        // stays hidden behind both.
        QTRY_VERIFY(confirm->isVisible());
        QVERIFY(!deletion->isVisible());
        QCOMPARE(panelSize(confirm), QSize(400, 192));
        WidgetGrab::grab(confirm, QStringLiteral("confirmation"));
        // Set up before the click, so that no signal is missed.
        QSignalSpy switched(m_view, &SettingView::onSwitch);
        QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("submit")), Qt::LeftButton);
        QVERIFY(!confirm->isVisible());
        QVERIFY(!dialog()->isVisible());
        // The certificate from the password check goes out as code. The type is 0 here and 7 for
        // the accounts without an address.
        QCOMPARE(sent(QStringLiteral("clientbizservice/user/delete")), (QJsonObject{{"code", "cert-del-99"}, {"type", 0}}));
        // the accepted deletion signs out
        QTRY_COMPARE(switched.size(), 1);
        QCOMPARE(switched.first().at(0).toString(), QStringLiteral("LOGIN"));
        QCOMPARE(UserManager::instance()->userName(), QString());
        QCOMPARE(sent(QStringLiteral("clientbizservice/user/logout")), (QJsonObject{{"web", "0"}}));
    }

    void refusedDeletionToastsAndStaysSignedIn()
    {
        // An account without an address gets the confirmation straight away, so the deletion
        // request is a single click from there.
        signIn(accountUser(QString(), QString(), QStringLiteral("7")));
        refuse(QStringLiteral("clientbizservice/user/delete"), QStringLiteral("100009"), QStringLiteral("Not now"));
        QSignalSpy switched(m_view, &SettingView::onSwitch);
        QTest::mouseClick(button("deleteAccount"), Qt::LeftButton);
        auto *confirm = child<BasePopDialog>("DeleteConfirmDialog");
        QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("submit")), Qt::LeftButton);
        QTRY_COMPARE(toastNow(), QStringLiteral("red Not now"));
        // The toast shows that the answer has been handled, so a sign-out caused by it would
        // already have been counted.
        QCOMPARE(switched.size(), 0);
    }

    // The other way to the confirmation, by code instead of password. The account in the first row
    // has both addresses and the code goes to its phone. Requests for this purpose carry type 7,
    // for sending and for checking alike.
    void deletionByCode_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("shown");
        QTest::newRow("phone") << "13800000000" << "sms" << "caller" << "+008613800000000"
                               << "A verification code sent to +86 13800000000";
        QTest::newRow("e-mail only") << "" << "email" << "email" << "ann@example.com"
                                     << "A verification code sent to ann@example.com";
    }
    void deletionByCode()
    {
        QFETCH(QString, caller);
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, account);
        QFETCH(QString, shown);
        signIn(accountUser(caller, QStringLiteral("ann@example.com"), QStringLiteral("5")));
        answer(QStringLiteral("clientbizservice/%1/code").arg(kind));
        answer(QStringLiteral("clientbizservice/%1/check/code").arg(kind), {{"certificate", "cert-del-99"}});
        auto *deletion = child<DeleteAccountDialog>();
        auto *confirm = child<BasePopDialog>("DeleteConfirmDialog");
        QTest::mouseClick(button("deleteAccount"), Qt::LeftButton);
        // The forget button requests the code, and the page turns only after that, hence the wait
        // further down.
        QTest::mouseClick(deletion->m_stack4LoginPassword->m_forgetButton, Qt::LeftButton);
        QCOMPARE(sent(QStringLiteral("clientbizservice/%1/code").arg(kind)), (QJsonObject{{key, account}, {"type", 7}}));
        QTRY_COMPARE(currentPage(deletion), 1);
        QCOMPARE(panelSize(deletion), QSize(448, 311));
        QCOMPARE(deletion->m_stack1Verify->findChild<QLabel *>(QStringLiteral("tipLabel"))->text(), shown);
        WidgetGrab::grab(deletion, QStringLiteral("code"));

        // back to the password and on again
        QTest::mousePress(deletion->m_stack1Verify->m_backWidget->findChild<QWidget *>(QStringLiteral("backLabel")),
                          Qt::LeftButton);
        QCOMPARE(currentPage(deletion), 0);
        // The two pages differ in height, so going back has to refit the panel from 311 to what
        // the password page needs. The button at its foot must not be cut off.
        QCOMPARE(panelSize(deletion).width(), 448);
        QVERIFY(panelSize(deletion).height() >= 258);
        QVERIFY(wholeInItsPage(deletion->m_stack4LoginPassword->m_forgetButton));
        QTest::mouseClick(deletion->m_stack4LoginPassword->m_forgetButton, Qt::LeftButton);
        QTRY_COMPARE(currentPage(deletion), 1);

        typeCode(deletion->m_stack1Verify, QStringLiteral("314159"));
        QCOMPARE(sent(QStringLiteral("clientbizservice/%1/check/code").arg(kind)),
                 (QJsonObject{{key, account}, {"type", 7}, {"code", "314159"}}));
        QTRY_VERIFY(confirm->isVisible());
        // The confirmation is shared with the password route and takes the place of the deletion
        // pop-up here as well.
        QVERIFY(!deletion->isVisible());

        // Cancel brings the account dialog back; a new try starts empty on the password page
        QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        QVERIFY(!confirm->isVisible());
        QVERIFY(dialog()->isVisible());
        QTest::mouseClick(button("deleteAccount"), Qt::LeftButton);
        QVERIFY(deletion->isVisible());
        QCOMPARE(currentPage(deletion), 0);
        QCOMPARE(deletion->m_stack4LoginPassword->findChild<FocusQLineEdit *>(QStringLiteral("passwordEdit"))->text(),
                 QString());
        // The digits typed in the first try must be gone as well, although this page is not the
        // one showing.
        QCOMPARE(codeBoxes(deletion->m_stack1Verify).join(QString()), QString());
        // A certificate was already at hand when Cancel was pressed, and still no deletion may
        // have gone out.
        QCOMPARE(m_cloud.requests(QStringLiteral("clientbizservice/user/delete")).size(), 0);
    }

    // The opposite of failedCodeCheckEmptiesThePageInUse(): the deletion pop-up leaves the refused
    // digits standing, so a single wrong one can be corrected.
    void wrongDeletionCodeKeepsTheDigits()
    {
        signIn(accountUser(QString(), QStringLiteral("ann@example.com"), QStringLiteral("5")));
        answer(QStringLiteral("clientbizservice/email/code"));
        refuse(QStringLiteral("clientbizservice/email/check/code"), QStringLiteral("100007"), QStringLiteral("Wrong code"));
        auto *deletion = child<DeleteAccountDialog>();
        QTest::mouseClick(button("deleteAccount"), Qt::LeftButton);
        QTest::mouseClick(deletion->m_stack4LoginPassword->m_forgetButton, Qt::LeftButton);
        QTRY_COMPARE(currentPage(deletion), 1);
        typeCode(deletion->m_stack1Verify, QStringLiteral("314159"));
        QTRY_COMPARE(toastNow(), QStringLiteral("red Wrong code"));
        QCOMPARE(currentPage(deletion), 1);
        QCOMPARE(codeBoxes(deletion->m_stack1Verify).join(QString()), QStringLiteral("314159"));
    }

    // A deletion certificate left from a check while the account had an address is not sent
    // once the account has none: the confirmation then goes out with an empty one.
    void aDeletionWithoutAnAddressSendsNoEarlierCertificate()
    {
        // The login type is 7 in both sign-ins of this test. Only the address changes, so nothing
        // else can account for the missing certificate.
        signIn(accountUser(QString(), QStringLiteral("ann@example.com"), QStringLiteral("7")));
        answer(QStringLiteral("clientbizservice/user/delete/check"), {{"certificate", "cert-del-99"}});
        answer(QStringLiteral("clientbizservice/user/delete"));
        answer(QStringLiteral("clientbizservice/user/logout"));
        auto *deletion = child<DeleteAccountDialog>();
        auto *confirm = child<BasePopDialog>("DeleteConfirmDialog");
        QTest::mouseClick(button("deleteAccount"), Qt::LeftButton);
        QTest::keyClicks(deletion->m_stack4LoginPassword->findChild<FocusQLineEdit *>(QStringLiteral("passwordEdit")),
                         kAccountPassword);
        QTest::mouseClick(deletion->m_stack4LoginPassword->m_nextButton, Qt::LeftButton);
        QTRY_VERIFY(confirm->isVisible());
        // Cancelled after the accepted check: a certificate has been handed out by now but not
        // used.
        QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        QVERIFY(dialog()->isVisible());

        // the user information now names no address
        dialog()->hide();
        // Same dialog and pop-ups as before, with a user who has no address. The delete button now
        // leads straight to the confirmation, so no new check replaces the earlier certificate.
        signIn(accountUser(QString(), QString(), QStringLiteral("7")));
        QTest::mouseClick(button("deleteAccount"), Qt::LeftButton);
        QVERIFY(confirm->isVisible());
        QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("submit")), Qt::LeftButton);
        QCOMPARE(sent(QStringLiteral("clientbizservice/user/delete")), (QJsonObject{{"code", ""}, {"type", 7}}));
    }

    // Without an address there is neither a password to ask for nor a place to send a code to, so
    // the confirmation is the only step before the deletion.
    void externalAccountGoesStraightToTheConfirmation()
    {
        signIn(accountUser(QString(), QString(), QStringLiteral("7")));
        answer(QStringLiteral("clientbizservice/user/delete"));
        answer(QStringLiteral("clientbizservice/user/logout"));
        auto *confirm = child<BasePopDialog>("DeleteConfirmDialog");
        QTest::mouseClick(button("deleteAccount"), Qt::LeftButton);
        QVERIFY(confirm->isVisible());
        QVERIFY(!child<DeleteAccountDialog>()->isVisible());
        QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("submit")), Qt::LeftButton);
        QCOMPARE(sent(QStringLiteral("clientbizservice/user/delete")), (QJsonObject{{"code", ""}, {"type", 7}}));
        // Confirming does not bring the account dialog back, as cancelling would, since an
        // accepted deletion ends in a sign-out.
        QVERIFY(!dialog()->isVisible());
    }

    void exitAccountAsksToConfirm_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Log out") << true;
        QTest::newRow("Cancel") << false;
    }
    // Both answers close the question, but only one of them signs out. The switch signal, the
    // stored user name and the logout request have to agree on which.
    void exitAccountAsksToConfirm()
    {
        QFETCH(bool, confirm);
        signIn(accountUser(QString(), QStringLiteral("ann@example.com"), QStringLiteral("5")));
        answer(QStringLiteral("clientbizservice/user/logout"));
        QSignalSpy switched(m_view, &SettingView::onSwitch);
        QTest::mouseClick(button("exitAccount"), Qt::LeftButton);
        QVERIFY(!dialog()->isVisible());
        // This pop-up is deleted once answered, where the others are merely hidden; the guarded
        // pointer turning null is the proof.
        QPointer<LoginOutDialog> question = child<LoginOutDialog>();
        QVERIFY(question);
        QVERIFY(question->isVisible());
        // The object names are easy to mix up: dialog_login_out confirms, setting_login_out
        // cancels.
        QTest::mouseClick(question->findChild<QPushButton *>(confirm ? "dialog_login_out" : "setting_login_out"),
                          Qt::LeftButton);
        QTRY_VERIFY(!question);
        if (confirm) {
            QTRY_COMPARE(switched.size(), 1);
            QCOMPARE(switched.first(), (QVariantList{"LOGIN", "MAIN"}));
            QCOMPARE(UserManager::instance()->userName(), QString());
            QCOMPARE(sent(QStringLiteral("clientbizservice/user/logout")), (QJsonObject{{"web", "0"}}));
        } else {
            // Leaves time for a sign-out that should not happen, so that the zero counts mean
            // something.
            QTest::qWait(100);
            QCOMPARE(switched.size(), 0);
            QCOMPARE(m_cloud.requests(QStringLiteral("clientbizservice/user/logout")).size(), 0);
            QCOMPARE(UserManager::instance()->userName(), QStringLiteral("Ann"));
        }
    }
};

// The include below brings in the meta-object code that a Q_OBJECT class defined in a .cpp file
// needs.
NERBO_UI_TEST_MAIN(TestAccountDialog)
#include "tst_accountdialog.moc"
