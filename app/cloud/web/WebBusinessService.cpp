/*
 * Maps each endpoint function to a path and sends its body as a JSON POST. Most calls run through
 * biz or prefixed into post, which adds routeError as the error callback; the variants with a
 * caller's error callback, and those with a time-out, build on jsonPost directly or through a
 * helper. Nothing is kept between calls except what the callbacks capture. The host flag has to
 * reach both prefixedPath and jsonPost, since one picks the path prefix and the other the host.
 */
#include "cloud/web/WebBusinessService.h"

#include "cloud/http/HttpService.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/toast/ToastSink.h"

#include <QCoreApplication>

namespace WebBusinessService {

namespace {

// Has no leading slash, and HttpService puts base and path together without adding one, so the
// base address has to end with it.
const QString kBiz = QStringLiteral("clientbizservice");

// Prepares the request without sending it. The caller still adds its error callback and any
// time-out, and then calls exec.
HttpRequest jsonPost(const QString &path, const QJsonObject &body, BytesCallback callback, bool useUserHost)
{
    HttpRequest request = HttpService::instance()->post(path, QString(), useUserHost);
    request.body(body)
        .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
        .onResponse(std::move(callback));
    return request;
}

// Fixed to the business host and the "clientbizservice" prefix. The suffix has to begin with a
// slash: "/user/info" gives "clientbizservice/user/info".
void biz(const char *suffix, const QJsonObject &body, BytesCallback callback)
{
    post(kBiz + QLatin1String(suffix), body, std::move(callback), false);
}

// The same with an error callback of the caller's after the shared handling.
void bizWithError(const char *suffix, const QJsonObject &body, BytesCallback callback, ErrorTextCallback error)
{
    // The error callback is captured by value, because it may run after this function has
    // returned. An empty one is skipped, so callers may pass none.
    jsonPost(kBiz + QLatin1String(suffix), body, std::move(callback), false)
        .onError([error](QString text) {
            routeError(text);
            if (error)
                error(text);
        })
        .exec();
}

// Hands the same flag to the path and to the host, so that the two cannot disagree.
void prefixed(const char *suffix, const QJsonObject &body, BytesCallback callback, bool useUserHost)
{
    post(prefixedPath(QLatin1String(suffix), useUserHost), body, std::move(callback), useUserHost);
}

// The same with an error callback of the caller's after the shared handling.
void prefixedWithError(const char *suffix, const QJsonObject &body, BytesCallback callback, bool useUserHost,
                       ErrorTextCallback error)
{
    // Goes to jsonPost and not to post, because post installs an error callback with no place for
    // the caller's.
    jsonPost(prefixedPath(QLatin1String(suffix), useUserHost), body, std::move(callback), useUserHost)
        .onError([error](QString text) {
            routeError(text);
            if (error)
                error(text);
        })
        .exec();
}

} // namespace

// The path is used as given, with no service prefix added, so the caller supplies it in full.
void post(const QString &path, const QJsonObject &body, BytesCallback callback, bool useUserHost)
{
    jsonPost(path, body, std::move(callback), useUserHost).onError([](QString error) { routeError(error); }).exec();
}

void request(const QString &path, const QJsonObject &body, BytesCallback callback, bool useUserHost)
{
    post(path, body, std::move(callback), useUserHost);
}

QString prefixedPath(const QString &suffix, bool useUserHost)
{
    // Both conditions are needed. With the flag on and no stored domain, "/user/login" becomes
    // "center/user/login"; once a domain is stored, or with the flag off, it becomes
    // "clientbizservice/user/login". The domain is read on each call, so the prefix can change
    // between two calls.
    const bool center = useUserHost && SystemConfig::userDomain().isEmpty();
    return (center ? QStringLiteral("center") : kBiz) + suffix;
}

// Runs for failures of the request itself. A reply that arrives with an error code goes to the
// reply callback, which has to deal with it.
void routeError(const QString &error)
{
    LOG_LINE(QStringLiteral("http route err=%1").arg(error));
    // Translated at the time of the error, so the text follows the translator installed then. The
    // context name has to match the one in the translation files.
    ToastSink::show(2, QCoreApplication::translate("WebBusinessService", "Network error, please check your connection"));
}

void userBindEmail(const QJsonObject &body, BytesCallback callback)
{
    biz("/user/bind/email", body, std::move(callback));
}

void userBindPhone(const QJsonObject &body, BytesCallback callback)
{
    biz("/user/bind/phone", body, std::move(callback));
}

// Sends an empty object as the body; the flag is the caller's only choice.
void baseConfigCountry(BytesCallback callback, bool useUserHost)
{
    prefixed("/base/config/country", QJsonObject(), std::move(callback), useUserHost);
}

void baseConfigLinkUrl(BytesCallback callback)
{
    biz("/base/config/link/url", QJsonObject(), std::move(callback));
}

void userDeleteCheck(const QJsonObject &body, BytesCallback callback)
{
    biz("/user/delete/check", body, std::move(callback));
}

void baseConfigPullEngine(const QJsonObject &body, BytesCallback callback)
{
    biz("/base/config/pull/engine", body, std::move(callback));
}

void userFeedbackV2(const QJsonObject &body, BytesCallback callback)
{
    biz("/user/feedback/v2", body, std::move(callback));
}

void userFeedbackV2(const QJsonObject &body, BytesCallback callback, ErrorTextCallback error)
{
    bizWithError("/user/feedback/v2", body, std::move(callback), std::move(error));
}

void userForgetPassword(const QJsonObject &body, BytesCallback callback, bool useUserHost)
{
    prefixed("/user/forget/password", body, std::move(callback), useUserHost);
}

// The caller's callback runs after the toast has been requested, so it needs to show no network
// message of its own.
void userForgetPassword(const QJsonObject &body, BytesCallback callback, bool useUserHost, ErrorTextCallback error)
{
    prefixedWithError("/user/forget/password", body, std::move(callback), useUserHost, std::move(error));
}

void userAppleLoginInfo(const QJsonObject &body, BytesCallback callback, bool useUserHost)
{
    prefixed("/user/apple/login/info", body, std::move(callback), useUserHost);
}

void userAppleLoginInfo(const QJsonObject &body, BytesCallback callback, bool useUserHost, ErrorTextCallback error)
{
    // Built by hand because prefixedWithError sets no time-out and calls routeError every time.
    // Here routeError is only the fallback for an empty callback, so a poll that fails repeatedly
    // does not raise a toast on each round unless its caller wants one.
    jsonPost(prefixedPath(QStringLiteral("/user/apple/login/info"), useUserHost), body, std::move(callback), useUserHost)
        .timeout(ApplePollTimeoutMs)
        .onError([error](QString text) {
            if (error)
                error(text);
            else
                routeError(text);
        })
        .exec();
}

// Has no poll variant: errors take the shared handling and no time-out is set here.
void userAppleJumpLogin(const QJsonObject &body, BytesCallback callback, bool useUserHost)
{
    prefixed("/user/apple/jump/login", body, std::move(callback), useUserHost);
}

void transLiteralTranslation(const QJsonObject &body, BytesCallback callback)
{
    biz("/trans/literalTranslation", body, std::move(callback));
}

void transLiteralTranslation(const QJsonObject &body, BytesCallback callback, ErrorTextCallback error)
{
    bizWithError("/trans/literalTranslation", body, std::move(callback), std::move(error));
}

void userLogin(const QJsonObject &body, BytesCallback callback, bool useUserHost)
{
    prefixed("/user/login", body, std::move(callback), useUserHost);
}

void userLogin(const QJsonObject &body, BytesCallback callback, bool useUserHost, ErrorTextCallback error)
{
    prefixedWithError("/user/login", body, std::move(callback), useUserHost, std::move(error));
}

void transferRecordOfflineComplete(const QJsonObject &body, BytesCallback callback)
{
    biz("/transfer/record/offline/complete", body, std::move(callback));
}

void transferRecordOfflineComplete(const QJsonObject &body, BytesCallback callback, ErrorTextCallback error)
{
    bizWithError("/transfer/record/offline/complete", body, std::move(callback), std::move(error));
}

// Passes an empty error callback, which the other overload tests for before calling, so just the
// shared handling runs.
void voicePromptList(BytesCallback callback)
{
    voicePromptList(std::move(callback), ErrorTextCallback());
}

void voicePromptList(BytesCallback callback, ErrorTextCallback error)
{
    jsonPost(kBiz + QStringLiteral("/voice/prompt/list"), QJsonObject(), std::move(callback), false)
        .onError([error](QString text) {
            routeError(text);
            if (error)
                error(text);
        })
        .exec();
}

void userLoginRenewal(const QJsonObject &body, BytesCallback callback)
{
    biz("/user/login/renewal", body, std::move(callback));
}

void transferGroup(BytesCallback callback, ErrorTextCallback error)
{
    // Built on jsonPost because bizWithError has no place for a time-out, which must be set before
    // exec sends the request.
    jsonPost(kBiz + QStringLiteral("/transfer/group"), QJsonObject(), std::move(callback), false)
        .timeout(TransferGroupTimeoutMs)
        .onError([error](QString text) {
            routeError(text);
            if (error)
                error(text);
        })
        .exec();
}

// Takes no host flag, unlike userLogin or userCheckRegister: biz passes false, so the request goes
// to the business host whether or not a domain is stored.
void userUpdateEmail(const QJsonObject &body, BytesCallback callback)
{
    biz("/user/update/email", body, std::move(callback));
}

void userUpdateMobile(const QJsonObject &body, BytesCallback callback)
{
    biz("/user/update/mobile", body, std::move(callback));
}

void userUpdatePassword(const QJsonObject &body, BytesCallback callback)
{
    biz("/user/update/password", body, std::move(callback));
}

void userUpdate(const QJsonObject &body, BytesCallback callback)
{
    biz("/user/update", body, std::move(callback));
}

void transferTimeUpload(const QJsonObject &body, BytesCallback callback)
{
    biz("/transfer/time/upload", body, std::move(callback));
}

// With the flag on and no stored domain this posts to "center/user/check/register" on the
// user-account host.
void userCheckRegister(const QJsonObject &body, BytesCallback callback, bool useUserHost)
{
    prefixed("/user/check/register", body, std::move(callback), useUserHost);
}

// Differs from userDeleteCheck in the path alone; nothing here makes the check run first, so that
// order is up to the caller.
void userDelete(const QJsonObject &body, BytesCallback callback)
{
    biz("/user/delete", body, std::move(callback));
}

void userInfo(const QJsonObject &body, BytesCallback callback)
{
    biz("/user/info", body, std::move(callback));
}

} // namespace WebBusinessService
