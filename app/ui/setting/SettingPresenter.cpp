/*
 * Connects the settings view to the account services: signals of the view arrive in slots here,
 * which send a request and pass the outcome to a callback of ISettingView. Simple
 * success-or-message replies share toView, while the others have their own callbacks. Replies may
 * come after the presenter is gone, so the callbacks hold a QPointer and drop the reply when it is
 * null. Passwords are hashed by getNewMD5data before they enter a request body.
 */
#include "ui/setting/SettingPresenter.h"

#include "cloud/entity/account/UserCheckCodeEntity.h"
#include "cloud/http/ResponseResult.h"
#include "cloud/web/WebBusinessService.h"
#include "core/log/LogLine.h"
#include "ui/AccountRequests.h"
#include "ui/ConnectByName.h"

#include <QCryptographicHash>
#include <QPointer>

namespace {

const QString kBiz = QStringLiteral("clientbizservice");
constexpr bool kSettingUserHost = false;
// Kept as text because it is compared with the reply's error_code as a string; the leading zero
// counts.
const QString kWrongPassword = QStringLiteral("010605");

} // namespace

// The view is known only through its interface, so its signals are connected by name on the object
// behind it. The signatures are strings the compiler does not check: a renamed signal or changed
// parameter must be updated here as well.
SettingPresenter::SettingPresenter(ISettingView *view) : SimplePresenter(view), m_view(view)
{
    QObject *v = viewObject(view);
    connectByName(v, SIGNAL(updateUserName(QString)), this, SLOT(updateUserName(QString)));
    connectByName(v, SIGNAL(getCommonlyCountries()), this, SLOT(getCommonlyCountries()));
    connectByName(v, SIGNAL(deleteaccount(QString,int)), this, SLOT(deleteaccount(QString,int)));
    connectByName(v, SIGNAL(userCheck(QString,int)), this, SLOT(userCheck(QString,int)));
    connectByName(v, SIGNAL(sendVerifyCode(QString,int,int)), this, SLOT(sendVerifyCode(QString,int,int)));
    connectByName(v, SIGNAL(verifyCodeChecked(QString,int,QString,int)), this,
                  SLOT(verifyCodeChecked(QString,int,QString,int)));
    connectByName(v, SIGNAL(updatePassword(QString,int,QString,QString)), this,
                  SLOT(updatePassword(QString,int,QString,QString)));
    connectByName(v, SIGNAL(bindEmail(QString,QString,QString)), this, SLOT(bindEmail(QString,QString,QString)));
    connectByName(v, SIGNAL(bindPhone(QString,QString,QString)), this, SLOT(bindPhone(QString,QString,QString)));
    connectByName(v, SIGNAL(updateMobile(QString,QString,QString)), this,
                  SLOT(updateMobile(QString,QString,QString)));
    connectByName(v, SIGNAL(updateEmail(QString,QString,QString)), this, SLOT(updateEmail(QString,QString,QString)));
    connectByName(v, SIGNAL(deleteChecked(QString)), this, SLOT(deleteChecked(QString)));
}

// Gives 32 lower-case hex digits of the UTF-8 text. Empty input stays empty instead of becoming
// the hash of an empty text, so a missing password remains recognisable in the request.
QString SettingPresenter::getNewMD5data(const QString &text)
{
    LOG_LINE(QStringLiteral("getNewMD5data"));
    if (text.isEmpty())
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Wraps a view method taking (bool, QString) into a reply handler. The method pointer is copied
// into the handler, which outlives this call. The guard covers the presenter only, so the view
// must live at least as long as the presenter.
std::function<void(QByteArray)> SettingPresenter::toView(Result result)
{
    const QPointer<SettingPresenter> self(this);
    return [self, result](QByteArray data) {
        if (!self)
            return;
        // This inner lambda captures by reference, which holds only as long as replyResult calls
        // it before returning.
        AccountRequests::replyResult(data, [&](bool succ, QString desc) { (self->m_view->*result)(succ, desc); });
    };
}

void SettingPresenter::updateUserName(QString newName)
{
    LOG_LINE(QStringLiteral("updateUserName"));
    WebBusinessService::userUpdate(QJsonObject{{QStringLiteral("name"), newName}},
                                   toView(&ISettingView::onUpdateUserName));
}

// The list is handed to the view as the JSON value received, so checking its shape is up to the
// view.
void SettingPresenter::getCommonlyCountries()
{
    const QPointer<SettingPresenter> self(this);
    AccountRequests::countries(kSettingUserHost, [self](QJsonValue countries) {
        if (self)
            self->m_view->onGetCommonlyCountries(countries);
    });
}

void SettingPresenter::deleteaccount(QString code, int type)
{
    LOG_LINE(QStringLiteral("deleteaccount"));
    WebBusinessService::userDelete(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("type"), type}},
                                   toView(&ISettingView::onDeleteAccount));
}

// Has its own callback because the view needs two answers: whether the request succeeded and
// whether the account exists. exist has to be read together with succ.
void SettingPresenter::userCheck(QString userName, int type)
{
    const QPointer<SettingPresenter> self(this);
    AccountRequests::userCheck(userName, type, kSettingUserHost, [self](bool succ, bool exist, QString desc) {
        if (self)
            self->m_view->onUserCheckCode(succ, exist, desc);
    });
}

void SettingPresenter::sendVerifyCode(QString userName, int phoneType, int sentType)
{
    const QPointer<SettingPresenter> self(this);
    AccountRequests::sendVerifyCode(kBiz, kSettingUserHost, userName, phoneType, sentType, [self](bool succ, QString desc) {
        if (self)
            self->m_view->onSendVerifyCode(succ, desc);
    });
}

// The second value passed to the view is text whose meaning goes with succ, so the view should
// look at succ first.
void SettingPresenter::verifyCodeChecked(QString userName, int type, QString code, int sendType)
{
    const QPointer<SettingPresenter> self(this);
    AccountRequests::verifyCodeChecked(kBiz, kSettingUserHost, userName, type, code, sendType,
                                       [self](bool succ, QString text) {
                                           if (self)
                                               self->m_view->onVerifyCodeChecked(succ, text);
                                       });
}

// The account goes out as "content", with type telling the service how to read it. Only the new
// password is hashed; the code is sent as entered.
void SettingPresenter::updatePassword(QString userName, int type, QString code, QString newPassWord)
{
    const QJsonObject body{{QStringLiteral("content"), userName},
                           {QStringLiteral("type"), type},
                           {QStringLiteral("code"), code},
                           {QStringLiteral("password"), getNewMD5data(newPassWord)}};
    WebBusinessService::userUpdatePassword(body, toView(&ISettingView::onUpdatePassword));
}

// Shares onBind with bindPhone, so the view has to know itself which of the two it asked for.
void SettingPresenter::bindEmail(QString email, QString code, QString passWord)
{
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("certificate"), code},
                           {QStringLiteral("password"), getNewMD5data(passWord)}};
    WebBusinessService::userBindEmail(body, toView(&ISettingView::onBind));
}

// The first parameter holds the phone number in spite of its name; it is sent as "caller".
void SettingPresenter::bindPhone(QString email, QString code, QString passWord)
{
    const QJsonObject body{{QStringLiteral("caller"), email},
                           {QStringLiteral("certificate"), code},
                           {QStringLiteral("password"), getNewMD5data(passWord)}};
    WebBusinessService::userBindPhone(body, toView(&ISettingView::onBind));
}

// Takes two codes, sent as "code" and "pre_code". updateEmail names the same pair "certificate"
// and "pre_certificate", so the two bodies cannot be merged without mapping the keys.
void SettingPresenter::updateMobile(QString phone, QString code, QString oldCode)
{
    const QJsonObject body{
        {QStringLiteral("caller"), phone}, {QStringLiteral("code"), code}, {QStringLiteral("pre_code"), oldCode}};
    WebBusinessService::userUpdateMobile(body, toView(&ISettingView::onUpdateMobile));
}

void SettingPresenter::updateEmail(QString email, QString code, QString oldCode)
{
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("certificate"), code},
                           {QStringLiteral("pre_certificate"), oldCode}};
    WebBusinessService::userUpdateEmail(body, toView(&ISettingView::onUpdateEmail));
}

// Cannot use toView, since success has to deliver the certificate from the reply and one error
// code gets its own message. The second argument of onDeleteChecked is therefore the certificate
// on success and a text for the user on failure.
void SettingPresenter::deleteChecked(QString passWord)
{
    const QPointer<SettingPresenter> self(this);
    WebBusinessService::userDeleteCheck(
        QJsonObject{{QStringLiteral("password"), getNewMD5data(passWord)}}, [self](QByteArray data) {
            if (!self)
                return;
            UserCheckCodeEntity bean;
            ResponseResult result;
            // Has to be set before parseResponse, which fills the bean through it; the certificate
            // is read from there while the bean is still in scope.
            result.bean = &bean;
            if (parseResponse(data, result))
                self->m_view->onDeleteChecked(true, bean.certificate);
            else if (result.error_code == kWrongPassword)
                self->m_view->onDeleteChecked(false, tr("Please enter the correct password"));
            else
                self->m_view->onDeleteChecked(false, result.desc);
        });
}
