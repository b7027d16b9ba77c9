/*
 * Turns the sign-in page's signals into cloud requests and passes the answers back to the view.
 * Account checks, code requests and code checks carry serial numbers, so that a late answer can be
 * recognised. Password sign-in and password reset meet in onLoginReply, the polled sign-in ends in
 * onAppleLoginReply, and both store the session before they tell the page. Each callback holds a
 * QPointer to the presenter, because an answer may arrive after the page and its presenter are
 * gone.
 */
#include "ui/login/LoginPresenter.h"

#include "cloud/entity/account/AppleIdLoginUrlEntity.h"
#include "cloud/entity/account/LoginBean.h"
#include "cloud/http/ResponseResult.h"
#include "cloud/web/WebBusinessService.h"
#include "core/log/LogLine.h"
#include "core/session/UserManager.h"
#include "ui/AccountRequests.h"
#include "ui/ConnectByName.h"

#include <QPointer>
#include <QUrl>

namespace {

// The verification-code paths start with "center", signed in or not.
const QString kCodePrefix = QStringLiteral("center");
// Gives the bare true in the request calls a readable name.
constexpr bool kUserHost = true;

} // namespace

// The callback brings the number it was sent with, the counter is read on arrival. With two checks
// sent as 1 and 2, answer 1 meets a counter of 2 and is dropped, whichever order the answers come
// in.
bool LoginPresenter::latest(int serial, int latestSerial, const char *kind)
{
    if (serial == latestSerial)
        return true;
    LOG_LINE(QStringLiteral("%1 answer dropped: a later one is out").arg(QLatin1String(kind)));
    return false;
}

LoginPresenter::LoginPresenter(ILoginView *view) : SimplePresenter(view), m_view(view)
{
    // The view is known only through its interface, so its signals are connected by signature
    // text. The compiler does not compare these texts: a renamed signal or changed parameter type
    // must be updated here by hand.
    QObject *v = viewObject(view);
    connectByName(v, SIGNAL(getCommonlyCountries()), this, SLOT(getCommonlyCountries()));
    connectByName(v, SIGNAL(userCheck(QString,int)), this, SLOT(userCheck(QString,int)));
    connectByName(v, SIGNAL(sendVerifyCode(QString,int,int)), this, SLOT(sendVerifyCode(QString,int,int)));
    connectByName(v, SIGNAL(verifyCodeChecked(QString,int,QString,int)), this,
                  SLOT(verifyCodeChecked(QString,int,QString,int)));
    connectByName(v, SIGNAL(login(QJsonObject)), this, SLOT(login(QJsonObject)));
    connectByName(v, SIGNAL(forgetLogin(QJsonObject)), this, SLOT(forgetLogin(QJsonObject)));
    connectByName(v, SIGNAL(getAppIdLoginUrl()), this, SLOT(getAppIdLoginUrl()));
    connectByName(v, SIGNAL(getAppIdLoginCode(QString)), this, SLOT(getAppIdLoginCode(QString)));
}

LoginPresenter::~LoginPresenter()
{
    LOG_LINE(QStringLiteral("~LoginPresenter"));
}

// Needs no serial: the request carries nothing the page entered, so it does not matter which of
// two answers comes last.
void LoginPresenter::getCommonlyCountries()
{
    const QPointer<LoginPresenter> self(this);
    AccountRequests::countries(kUserHost, [self](QJsonValue countries) {
        if (self)
            self->m_view->onGetCommonlyCountries(countries);
    });
}

void LoginPresenter::userCheck(QString userName, int type)
{
    const QPointer<LoginPresenter> self(this);
    // Raised before the request goes out, so the callback compares with a counter that already
    // includes its own request.
    const int serial = ++m_checkSerial;
    AccountRequests::userCheck(userName, type, kUserHost, [self, serial](bool succ, bool exist, QString desc) {
        // self is tested first because the second operand already reads through it.
        if (self && latest(serial, self->m_checkSerial, "account check"))
            self->m_view->onUserCheckCode(succ, exist, desc);
    });
}

void LoginPresenter::sendVerifyCode(QString userName, int phoneType, int sentType)
{
    const QPointer<LoginPresenter> self(this);
    // A counter of its own, so that asking for a code does not invalidate an account check still
    // under way.
    const int serial = ++m_sendSerial;
    AccountRequests::sendVerifyCode(kCodePrefix, kUserHost, userName, phoneType, sentType,
                                    [self, serial](bool succ, QString desc) {
                                        if (self && latest(serial, self->m_sendSerial, "code request"))
                                            self->m_view->onSendVerifyCode(succ, desc);
                                    });
}

void LoginPresenter::verifyCodeChecked(QString userName, int type, QString code, int sendType)
{
    const QPointer<LoginPresenter> self(this);
    // Sending a second code while the first is being checked makes the first verdict stale; only
    // the second reaches the page.
    const int serial = ++m_verifySerial;
    AccountRequests::verifyCodeChecked(kCodePrefix, kUserHost, userName, type, code, sendType,
                                       [self, serial](bool succ, QString text) {
                                           if (self && latest(serial, self->m_verifySerial, "code check"))
                                               self->m_view->onVerifyCodeChecked(succ, text);
                                       });
}

// The page hears of both outcomes through onLogin: a reply goes by way of onLoginReply, a failed
// request gives false with an empty text.
void LoginPresenter::login(QJsonObject data)
{
    const QPointer<LoginPresenter> self(this);
    WebBusinessService::userLogin(
        data,
        [self](QByteArray reply) {
            if (self)
                self->onLoginReply(reply);
        },
        kUserHost,
        // the route error showed its toast; the page only learns the request is over
        [self](QString) {
            if (self)
                self->m_view->onLogin(false, QString());
        });
}

// Shares onLoginReply with login, so an accepted password reset also stores the session and signs
// the user in.
void LoginPresenter::forgetLogin(QJsonObject data)
{
    const QPointer<LoginPresenter> self(this);
    WebBusinessService::userForgetPassword(
        data,
        [self](QByteArray reply) {
            if (self)
                self->onLoginReply(reply);
        },
        kUserHost,
        // the route error showed its toast; the page only learns the request is over
        [self](QString) {
            if (self)
                self->m_view->onLogin(false, QString());
        });
}

void LoginPresenter::getAppIdLoginUrl()
{
    LOG_LINE(QStringLiteral("getAppIdLoginUrl"));
    const QPointer<LoginPresenter> self(this);
    WebBusinessService::userAppleJumpLogin(
        QJsonObject(),
        [self](QByteArray data) {
            // The bean lives on this stack frame and parseResponse fills it through result.bean,
            // so neither may be kept past the callback.
            AppleIdLoginUrlEntity bean;
            ResponseResult result;
            result.bean = &bean;
            if (!self || !parseResponse(data, result))
                return;
            // the page goes to the desktop browser: only a secure web address is handed on
            const QUrl url(bean.url, QUrl::StrictMode);
            if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
                // Only the scheme is logged, not the address itself.
                LOG_LINE(QStringLiteral("sign-in page not opened: %1 is no https address").arg(url.scheme()));
                return;
            }
            self->m_view->onGetAppIdLoginUrl(bean.url, bean.apple_login_key);
        },
        kUserHost);
}

void LoginPresenter::getAppIdLoginCode(QString key)
{
    // Polls wait for each other: a slow cloud never has more than one open.
    if (m_applePollOut)
        return;
    // Both callbacks must clear this flag, otherwise a single finished poll would block all later
    // ones.
    m_applePollOut = true;
    const QPointer<LoginPresenter> self(this);
    WebBusinessService::userAppleLoginInfo(
        QJsonObject{{QStringLiteral("key"), key}},
        [self](QByteArray reply) {
            if (!self)
                return;
            self->m_applePollOut = false;
            // Any answered poll ends the outage, even one saying the sign-in is unfinished, so the
            // next failure shows its toast again.
            self->m_applePollsFailing = false;
            self->onAppleLoginReply(reply);
        },
        kUserHost,
        [self](QString error) {
            if (!self)
                return;
            self->m_applePollOut = false;
            // one toast for the outage, not one per poll
            if (self->m_applePollsFailing) {
                LOG_LINE(QStringLiteral("sign-in poll failed again: %1").arg(error));
                return;
            }
            // Three failures in a row give one toast, from the first, and two log lines.
            self->m_applePollsFailing = true;
            WebBusinessService::routeError(error);
        });
}

void LoginPresenter::onLoginReply(const QByteArray &data)
{
    LoginBean bean;
    ResponseResult result;
    result.bean = &bean;
    // Fills bean and result.desc; the description is passed on for refused replies too.
    const bool ok = parseResponse(data, result);
    LOG_LINE(QStringLiteral("m_userid: ") + bean.userid);
    if (ok) {
        LOG_LINE(QStringLiteral("m_userid: succ "));
        // Saved before onLogin is called, so the page finds the session in place when it reacts.
        UserManager::instance()->save(bean);
    }
    m_view->onLogin(ok, result.desc);
}

// Unlike onLoginReply it reports success only. An unfinished sign-in is the normal answer while
// the user is still in the browser, and calling onLogin(false) for it would show the page a
// failure on every poll.
void LoginPresenter::onAppleLoginReply(const QByteArray &data)
{
    LoginBean bean;
    ResponseResult result;
    result.bean = &bean;
    const bool ok = parseResponse(data, result);
    LOG_LINE(QStringLiteral("appid succ=%1 userid=%2").arg(ok).arg(bean.userid));
    // a refused reply means the sign-in is not finished yet, whatever it carries
    if (!ok || bean.empty)
        return;
    // Reached only with an accepted reply whose bean is not marked empty; session first, page
    // second, as in onLoginReply.
    LOG_LINE(QStringLiteral("m_userid: succ "));
    UserManager::instance()->save(bean);
    m_view->onLogin(true, result.desc);
}
