/*
 * Runs signing up, signing in and resetting a password over a stack of pages. A page's signal
 * becomes a request signal for the presenter, and the presenter's answer, read together with the
 * page now showing, decides the next page. An account check leads either to the password page or
 * to a code, a new password and a birthday. The certificate from a code check and the typed
 * password are held here between pages, until a login or reset body needs them. load() must come
 * first, since it makes the pages.
 */
#include "ui/login/LoginView.h"

#include "core/log/LogLine.h"
#include "core/session/LoginEvent.h"
#include "ui/PanelHeight.h"
#include "ui/Stack1Verify.h"
#include "ui/Stack2ConfirmPassword.h"
#include "ui/Stack4LoginPassword.h"
#include "ui/Toast.h"
#include "ui/login/Stack0Login.h"
#include "ui/login/Stack3BirthDay.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimerEvent>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// The values are indexes into m_stackedWidget, so their order must be the order in which build()
// adds the pages. A page inserted in one place only would shift the later ones: kLoginViewPassword
// is 4 because four pages are added before it.
enum LoginViewPage { kLoginViewAccount, kLoginViewSignUpCode, kLoginViewSignUpPassword, kLoginViewBirthday,
                     kLoginViewPassword, kLoginViewResetCode, kLoginViewResetPassword };

constexpr int kLoginViewEntryHeight = 461;
constexpr int kLoginViewCodeHeight = 332;
constexpr int kLoginViewBirthdayHeight = 232;
constexpr int kLoginViewPasswordHeight = 303;

constexpr int kLoginViewSignUpPurpose = 1;
constexpr int kLoginViewResetPurpose = 6;

const char kLoginViewCountryFile[] = ":/json/Resources/json/CountryCode.json";
// The cloud's fixed birthday of an account made through an external sign-in.
const char kLoginViewExternalBirthday[] = "1997-09-05";

QString loginViewAddress(const void *object)
{
    return QString::number(reinterpret_cast<quintptr>(object), 16);
}

} // namespace

LoginView::LoginView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoginView"));
    LOG_LINE(QStringLiteral("LoginView 0x%1").arg(loginViewAddress(this)));
}

LoginView::~LoginView()
{
    LOG_LINE(QStringLiteral("~LoginView 0x%1").arg(loginViewAddress(this)));
}

void LoginView::load()
{
    if (!m_built) {
        m_built = true;
        build();
        LOG_LINE(QStringLiteral("LoginView built"));
        // A string is not an array, so this call takes the fallback and fills the country lists
        // from the resource at once. The request after it may replace the common ones when its
        // answer comes.
        onGetCommonlyCountries(QJsonValue(QString()));
        emit getCommonlyCountries();
    }
    show();
}

void LoginView::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *root = new QWidget(this);
    root->setObjectName(QStringLiteral("login-root"));
    root->setAttribute(Qt::WA_StyledBackground);
    root->setStyleSheet(QStringLiteral("QWidget#login-root{background: rgba(204, 204, 204, 1);}"));
    outer->addWidget(root);

    auto *rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);
    m_container = new QWidget(root);
    m_container->setObjectName(QStringLiteral("login-container"));
    m_container->setAttribute(Qt::WA_StyledBackground);
    m_container->setStyleSheet(QStringLiteral(
        "QWidget#login-container{background: #F9F9F9;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 16px;}"));
    rootLayout->addWidget(m_container, 0, Qt::AlignCenter);

    auto *containerLayout = new QVBoxLayout(m_container);
    containerLayout->setSpacing(0);
    containerLayout->setContentsMargins(36, 24, 36, 24);
    m_stackedWidget = new QStackedWidget(m_container);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    containerLayout->addWidget(m_stackedWidget);

    // From here the pages are added in the order of LoginViewPage. Each has this view as its
    // parent first and is moved into the stack by addWidget(), which matters to Stack0Login: its
    // constructor places the Google pop-up on the parent it sees then.
    m_accountPage = new Stack0Login(this);
    m_stackedWidget->addWidget(m_accountPage);
    connect(m_accountPage, &Stack0Login::sg_userCheck, this, &LoginView::requestCheck);
    connect(m_accountPage, &Stack0Login::sg_appIdLoging, this, [this] { emit getAppIdLoginUrl(); });
    connect(m_accountPage, &Stack0Login::sg_loging, this, &LoginView::externalSignIn);

    m_signUpCodePage = new Stack1Verify(this);
    m_stackedWidget->addWidget(m_signUpCodePage);
    connect(m_signUpCodePage, &Stack1Verify::sg_loging, this, &LoginView::on_stack1CodeChecked);
    connect(m_signUpCodePage, &Stack1Verify::sg_tryAginCode, this, &LoginView::on_stack1TryAginCode);
    connect(m_signUpCodePage, &Stack1Verify::sg_black, this,
            [this] { showPage(kLoginViewAccount, kLoginViewEntryHeight); });

    m_signUpPasswordPage = new Stack2ConfirmPassword(this);
    m_stackedWidget->addWidget(m_signUpPasswordPage);
    connect(m_signUpPasswordPage, &Stack2ConfirmPassword::sg_loging, this, &LoginView::on_stack2CodeChecked);
    connect(m_signUpPasswordPage, &Stack2ConfirmPassword::sg_black, this,
            [this] { showPage(kLoginViewAccount, kLoginViewEntryHeight); });

    m_birthdayPage = new Stack3BirthDay(this);
    m_stackedWidget->addWidget(m_birthdayPage);
    connect(m_birthdayPage, &Stack3BirthDay::sg_loging, this, &LoginView::on_stack3CodeChecked);
    connect(m_birthdayPage, &Stack3BirthDay::sg_black, this,
            [this] { showPage(kLoginViewSignUpPassword, kLoginViewCodeHeight); });

    m_passwordPage = new Stack4LoginPassword(this);
    m_stackedWidget->addWidget(m_passwordPage);
    connect(m_passwordPage, &Stack4LoginPassword::sg_loging, this, &LoginView::on_stack4CodeChecked);
    connect(m_passwordPage, &Stack4LoginPassword::sg_forgetPassWord, this, &LoginView::on_stack4ForgetPassWord);
    connect(m_passwordPage, &Stack4LoginPassword::sg_black, this,
            [this] { showPage(kLoginViewAccount, kLoginViewEntryHeight); });

    m_resetCodePage = new Stack1Verify(this);
    m_resetCodePage->m_bNewAccount = false;
    m_stackedWidget->addWidget(m_resetCodePage);
    connect(m_resetCodePage, &Stack1Verify::sg_loging, this, &LoginView::on_stack5CodeChecked);
    connect(m_resetCodePage, &Stack1Verify::sg_tryAginCode, this, &LoginView::on_stack5TryAginCode);
    connect(m_resetCodePage, &Stack1Verify::sg_black, this,
            [this] { showPage(kLoginViewPassword, kLoginViewPasswordHeight); });

    m_resetPasswordPage = new Stack2ConfirmPassword(this);
    m_stackedWidget->addWidget(m_resetPasswordPage);
    connect(m_resetPasswordPage, &Stack2ConfirmPassword::sg_loging, this, &LoginView::on_stack6CodeChecked);
    connect(m_resetPasswordPage, &Stack2ConfirmPassword::sg_black, this, [this] {
        showPage(kLoginViewPassword, kLoginViewPasswordHeight);
        // The certificate was issued for the reset. on_stack4CodeChecked() puts m_certificate into
        // its body, so it has to be emptied before the user signs in with a password.
        m_certificate.clear();
    });

    for (int i = 0; i < m_stackedWidget->count(); ++i)
        m_stackedWidget->widget(i)->installEventFilter(this);
    showPage(kLoginViewAccount, kLoginViewEntryHeight);
}

void LoginView::showPage(int index, int height)
{
    // The index comes first because fitContainer() measures the current page. The height is kept
    // so that a later layout change can be fitted from the same base.
    m_stackedWidget->setCurrentIndex(index);
    m_pageHeight = height;
    fitContainer();
}

void LoginView::fitContainer()
{
    // The page table's height, or more where the page's texts need it.
    m_container->setFixedHeight(
        panelHeightFor(m_stackedWidget->currentWidget(), m_container->layout()->contentsMargins(), m_pageHeight));
}

bool LoginView::eventFilter(QObject *watched, QEvent *event)
{
    // Only the current page may resize the container; a hidden one is measured when showPage()
    // brings it up. The event is passed on, not consumed.
    if (event->type() == QEvent::LayoutRequest && m_stackedWidget && watched == m_stackedWidget->currentWidget())
        fitContainer();
    return QWidget::eventFilter(watched, event);
}

int LoginView::currentIndex() const
{
    return m_stackedWidget ? m_stackedWidget->currentIndex() : -1;
}

void LoginView::setLoginEventReceivers(QObject *application, QObject *manager)
{
    m_appReceiver = application;
    m_managerReceiver = manager;
}

QString LoginView::getNewMD5data(const QString &text)
{
    // For "abc" this gives 900150983cd24fb0d6963f7d28e17f72; the result has 32 characters for a
    // text of any length.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString LoginView::account() const
{
    return m_account.name;
}

int LoginView::accountType() const
{
    return m_account.type;
}

void LoginView::putAccount(QJsonObject &body) const
{
    if (accountType() == Stack0Login::Phone)
        body.insert(QStringLiteral("caller"), account());
    else if (accountType() == Stack0Login::Email)
        body.insert(QStringLiteral("email"), account());
}

void LoginView::onGetCommonlyCountries(QJsonValue data)
{
    // Anything but an array counts as no list, and an empty list is treated the same: the
    // resource's own common countries step in. The full list comes from the resource in either
    // case. If the resource cannot be opened, its object stays empty and so do its lists.
    QJsonArray commonly = data.isArray() ? data.toArray() : QJsonArray();
    LOG_LINE(QStringLiteral("commonly countries %1").arg(commonly.size()));
    QFile file(QString::fromLatin1(kLoginViewCountryFile));
    QJsonObject resource;
    if (file.open(QIODevice::ReadOnly))
        resource = QJsonDocument::fromJson(file.readAll()).object();
    if (commonly.isEmpty())
        commonly = resource.value(QStringLiteral("commonlyArray")).toArray();
    if (m_accountPage)
        m_accountPage->setCountryLists(commonly, resource.value(QStringLiteral("allArray")).toArray());
}

void LoginView::onUserCheckCode(bool succ, bool exist, QString desc)
{
    LOG_LINE(QStringLiteral("succ=%1 exist=%2 desc=%3").arg(succ).arg(exist).arg(desc));
    if (!m_built)
        return;
    if (!succ) {
        Toast::instance()->show(2, desc);
        return;
    }
    // the answer is about the account that was checked, not what the entry page shows now
    m_account = m_checkRequest;
    m_bPhoneAccount = m_account.phone;
    // A known account goes on to its password. The certificate is emptied because the login body
    // of that page includes it, and one from an earlier code check must not travel along.
    if (exist) {
        m_passwordPage->initData(account(), accountType());
        m_certificate.clear();
        showPage(kLoginViewPassword, kLoginViewPasswordHeight);
    } else {
        // For a new account the entry page stays up until onSendVerifyCode() reports the code as
        // sent; that call opens the code page.
        requestCode(kLoginViewSignUpPurpose);
    }
}

void LoginView::requestCheck(const QString &name, int type)
{
    // Stored before the signal, since a directly connected receiver can answer inside the emit and
    // onUserCheckCode() reads this copy.
    m_checkRequest = {name, type, m_accountPage->m_bShowPhone};
    emit userCheck(name, type);
}

void LoginView::requestCode(int purpose)
{
    // Copied before the emit for the same reason: onSendVerifyCode() takes the name and the phone
    // mode from here.
    m_codeRequest = m_account;
    emit sendVerifyCode(m_codeRequest.name, m_codeRequest.type, purpose);
}

bool LoginView::mayResend(Stack1Verify *page, const char *step) const
{
    // The page shows "60 s" and an enabled button until its first tick: the countdown
    // itself says whether a code went out less than a minute ago.
    if (!page->m_resendButton->isEnabled() || page->isCountingDown()) {
        LOG_LINE(QStringLiteral("%1: a code was sent less than a minute ago, none asked for").arg(QLatin1String(step)));
        return false;
    }
    return true;
}

void LoginView::onSendVerifyCode(bool succ, QString desc)
{
    LOG_LINE(QStringLiteral("onSendVerifyCode succ=%1").arg(succ));
    if (!m_built)
        return;
    if (!succ) {
        Toast::instance()->show(2, desc);
        return;
    }
    Toast::instance()->show(1, tr("Verification code sent"));
    // One answer serves both purposes, so the page tells them apart: 0 and 1 mean sign-up, 4 and 5
    // mean reset, and on other pages there is only the toast. The index is read once, because
    // showPage() changes it and the tests below need the page on which the answer arrived.
    const int index = currentIndex();
    if (index == kLoginViewAccount || index == kLoginViewSignUpCode) {
        if (index == kLoginViewAccount)
            showPage(kLoginViewSignUpCode, kLoginViewCodeHeight);
        m_signUpCodePage->m_account = m_codeRequest.name;
        m_signUpCodePage->startCountdown();
        m_signUpCodePage->clearCode();
        m_signUpCodePage->on_verityCodeSend(m_codeRequest.phone);
    } else if (index == kLoginViewPassword || index == kLoginViewResetCode) {
        m_resetCodePage->m_account = m_codeRequest.name;
        m_resetCodePage->m_titleLabel->setText(tr("Forgot password"));
        m_resetCodePage->startCountdown();
        m_resetCodePage->on_verityCodeSend(m_codeRequest.phone);
        if (index == kLoginViewPassword) {
            showPage(kLoginViewResetCode, kLoginViewCodeHeight);
            m_resetCodePage->clearCode();
        }
    }
}

void LoginView::on_stack1TryAginCode()
{
    LOG_LINE(QStringLiteral("on_stack1TryAginCode"));
    if (mayResend(m_signUpCodePage, "on_stack1TryAginCode"))
        requestCode(kLoginViewSignUpPurpose);
}

void LoginView::on_stack4ForgetPassWord()
{
    LOG_LINE(QStringLiteral("on_stack4ForgetPassWord"));
    requestCode(kLoginViewResetPurpose);
}

void LoginView::on_stack5TryAginCode()
{
    LOG_LINE(QStringLiteral("on_stack5TryAginCode"));
    if (mayResend(m_resetCodePage, "on_stack5TryAginCode"))
        requestCode(kLoginViewResetPurpose);
}

void LoginView::on_stack1CodeChecked(QString code)
{
    LOG_LINE(QStringLiteral("on_stack1CodeChecked"));
    emit verifyCodeChecked(account(), accountType(), code, kLoginViewSignUpPurpose);
}

void LoginView::on_stack5CodeChecked(QString code)
{
    LOG_LINE(QStringLiteral("on_stack5CodeChecked"));
    emit verifyCodeChecked(account(), accountType(), code, kLoginViewResetPurpose);
}

void LoginView::onVerifyCodeChecked(bool succ, QString text)
{
    LOG_LINE(QStringLiteral("onVerifyCodeChecked succ=%1").arg(succ));
    if (!m_built)
        return;
    // The text is the certificate on success and the message for the user on failure. The current
    // page decides what follows, as the answer does not say which purpose it belongs to; away from
    // the two code pages the certificate is stored and the view stays put.
    const int index = currentIndex();
    if (succ) {
        m_certificate = text;
        if (index == kLoginViewSignUpCode) {
            m_signUpPasswordPage->clearInput();
            showPage(kLoginViewSignUpPassword, kLoginViewCodeHeight);
        } else if (index == kLoginViewResetCode) {
            showPage(kLoginViewResetPassword, kLoginViewCodeHeight);
        }
        return;
    }
    Toast::instance()->show(2, text);
    if (index == kLoginViewSignUpCode)
        m_signUpCodePage->clearCode();
    else if (index == kLoginViewResetCode)
        m_resetCodePage->clearCode();
}

void LoginView::on_stack2CodeChecked(QString code)
{
    LOG_LINE(QStringLiteral("on_stack2CodeChecked"));
    m_newPassword = code;
    showPage(kLoginViewBirthday, kLoginViewBirthdayHeight);
}

void LoginView::on_stack3CodeChecked(QString code)
{
    LOG_LINE(QStringLiteral("on_stack3CodeChecked"));
    // Only one login request may be open. A second press is dropped until onLogin() clears the
    // flag, which it does for a failure too.
    if (m_bLoginBusy)
        return;
    m_bLoginBusy = true;
    m_signUpBirthday = code;
    QJsonObject body;
    putAccount(body);
    body.insert(QStringLiteral("verifycode"), m_certificate);
    body.insert(QStringLiteral("password"), getNewMD5data(m_newPassword));
    body.insert(QStringLiteral("logintype"), QString::number(accountType()));
    body.insert(QStringLiteral("birthday"), m_signUpBirthday);
    body.insert(QStringLiteral("confirm"), 1);
    emit login(body);
}

void LoginView::on_stack4CodeChecked(QString code)
{
    LOG_LINE(QStringLiteral("on_stack4CodeChecked"));
    if (m_bLoginBusy)
        return;
    m_bLoginBusy = true;
    QJsonObject body;
    putAccount(body);
    // Same keys as the sign-up body, here for an existing account: the certificate was emptied
    // when onUserCheckCode() opened the page, and the birthday is the last one given on the
    // birthday page, or empty if there was none.
    body.insert(QStringLiteral("verifycode"), m_certificate);
    body.insert(QStringLiteral("password"), getNewMD5data(code));
    body.insert(QStringLiteral("logintype"), QString::number(accountType()));
    body.insert(QStringLiteral("birthday"), m_signUpBirthday);
    body.insert(QStringLiteral("confirm"), 1);
    emit login(body);
}

void LoginView::on_stack6CodeChecked(QString code)
{
    LOG_LINE(QStringLiteral("on_stack6CodeChecked"));
    m_newPassword = code;
    // The reset body has its own keys: the account goes under "content" for phone and email alike,
    // with "type" to tell them apart. The busy flag covers login requests only and is not used
    // here.
    QJsonObject body;
    body.insert(QStringLiteral("code"), m_certificate);
    body.insert(QStringLiteral("password"), getNewMD5data(m_newPassword));
    body.insert(QStringLiteral("type"), QString::number(accountType()));
    body.insert(QStringLiteral("content"), account());
    emit forgetLogin(body);
}

void LoginView::externalSignIn(const QString &accessToken, const QString &typeStr)
{
    LOG_LINE(QStringLiteral("external sign-in type=%1").arg(typeStr));
    if (m_bLoginBusy)
        return;
    m_bLoginBusy = true;
    QJsonObject body;
    putAccount(body);
    body.insert(QStringLiteral("identity_token"), accessToken);
    body.insert(QStringLiteral("verifycode"), m_certificate);
    // The body keeps the keys of the other logins, so a digest is sent even when no password was
    // typed. The login type is the text passed in, "7" from the Google pop-up, not the kind of the
    // checked account.
    body.insert(QStringLiteral("password"), getNewMD5data(m_newPassword));
    body.insert(QStringLiteral("logintype"), typeStr);
    body.insert(QStringLiteral("birthday"), QString::fromLatin1(kLoginViewExternalBirthday));
    body.insert(QStringLiteral("confirm"), 1);
    emit login(body);
}

void LoginView::onGetAppIdLoginUrl(QString url, QString key)
{
    LOG_LINE(QStringLiteral("onGetAppIdLoginUrl"));
    // the address comes from the cloud: only a secure web page goes to the browser
    QUrl page(url, QUrl::StrictMode);
    if (!page.isValid() || page.scheme() != QLatin1String("https") || page.host().isEmpty()) {
        LOG_LINE(QStringLiteral("Apple sign-in page refused: no https address"));
        return;
    }
    m_appleLoginKey = key;
    QUrlQuery query(page);
    // Qt leaves a plus sign in a query as it is, and form decoding reads it as a space, so the key
    // is escaped first: a+b becomes a%2Bb.
    query.addQueryItem(QStringLiteral("vorxvalue"), QString::fromLatin1(QUrl::toPercentEncoding(key)));
    page.setQuery(query);
    QDesktopServices::openUrl(page);
    // A second request replaces the first: without this the old timer would keep firing under an
    // id that is no longer stored. The interval is read at this start, so a later
    // setApplePollInterval() waits for the next one.
    if (m_appleTimerId)
        killTimer(m_appleTimerId);
    m_appleTimerId = startTimer(m_applePollMs, Qt::CoarseTimer);
}

void LoginView::timerEvent(QTimerEvent *event)
{
    // One question per tick, every 2000 ms by default, until a sign-in succeeds; a failed
    // onLogin() leaves the timer running. The second test keeps the value 0, which means no timer,
    // from matching.
    if (event->timerId() == m_appleTimerId && m_appleTimerId) {
        emit getAppIdLoginCode(m_appleLoginKey);
        return;
    }
    QWidget::timerEvent(event);
}

void LoginView::onLogin(bool result, QString desc)
{
    LOG_LINE(QStringLiteral("result=%1 desc=%2").arg(result).arg(desc));
    if (m_handedOver) {
        LOG_LINE(QStringLiteral("sign-in already handed over: result ignored"));
        return;
    }
    m_bLoginBusy = false;
    if (!result) {
        // an empty text: the request ended in transport, whose toast is already shown
        if (!desc.isEmpty())
            Toast::instance()->show(2, desc);
        return;
    }
    // Set before the signals, so that a result arriving while they are handled is already ignored.
    m_handedOver = true;
    // Both signals must go out before the disconnect() below, which cuts the outgoing connections
    // of this view.
    emit sg_deliverDataToRecord(QStringLiteral("loginview"), QStringLiteral("updatePanel"));
    emit onClose(QStringLiteral("LOGIN"));
    if (m_appleTimerId) {
        killTimer(m_appleTimerId);
        m_appleTimerId = 0;
    }
    disconnect(this, nullptr, nullptr, nullptr);
    // postEvent() takes ownership and deletes the event after delivery, so each receiver needs one
    // of its own. They are delivered once control is back in the event loop, after hide().
    if (m_appReceiver)
        QCoreApplication::postEvent(m_appReceiver, new LoginEvent);
    if (m_managerReceiver)
        QCoreApplication::postEvent(m_managerReceiver, new LoginEvent);
    hide();
}
