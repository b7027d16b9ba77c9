/*
 * Sends the account requests through WebBusinessService and turns each raw reply into a callback.
 * Each function builds a JSON body or a path, then passes a lambda that holds its own copy of the
 * callback and parses the bytes into a ResponseResult when the reply comes. Whatever the callback
 * itself refers to must therefore still exist at that time. The two verification code requests get
 * their path from codePath first and stop there when the channel is unknown.
 */
#include "ui/AccountRequests.h"

#include "cloud/entity/account/CountryEntity.h"
#include "cloud/entity/account/UserCheckCodeEntity.h"
#include "cloud/entity/account/UserCheckEntity.h"
#include "cloud/http/ResponseResult.h"
#include "cloud/web/WebBusinessService.h"
#include "core/log/LogLine.h"

#include <QJsonObject>

namespace AccountRequests {

QString channelKey(int channel)
{
    if (channel == 0)
        return QStringLiteral("caller");
    if (channel == 5)
        return QStringLiteral("email");
    return QString();
}

QString codePath(const QString &prefix, int channel, bool check)
{
    // The path and the body name the same channel differently: channel 0 is "sms" here but
    // "caller" in channelKey. A new channel has to be added in both functions.
    const QString kind = channel == 0 ? QStringLiteral("sms") : channel == 5 ? QStringLiteral("email") : QString();
    if (kind.isEmpty())
        return QString();
    // The slash is added here, so the prefix comes without one at its end: "/x" with channel 0 and
    // check set gives "/x/sms/check/code".
    return prefix + QLatin1Char('/') + kind + (check ? QStringLiteral("/check/code") : QStringLiteral("/code"));
}

void countries(bool useUserHost, std::function<void(QJsonValue)> callback)
{
    WebBusinessService::baseConfigCountry(
        [callback](QByteArray data) {
            CountryEntity bean;
            ResponseResult result;
            result.bean = &bean;
            // No success flag is passed, so the receiver can tell a failure only from the value
            // itself.
            callback(parseResponse(data, result) ? bean.countries : QJsonValue(QString()));
        },
        useUserHost);
}

void userCheck(const QString &userName, int type, bool useUserHost,
               std::function<void(bool, bool, QString)> callback)
{
    LOG_LINE(QStringLiteral("userCheck"));
    const QJsonObject body{{QStringLiteral("content"), userName}, {QStringLiteral("type"), type}};
    WebBusinessService::userCheckRegister(
        body,
        [callback](QByteArray data) {
            UserCheckEntity bean;
            ResponseResult result;
            result.bean = &bean;
            const bool ok = parseResponse(data, result);
            // The exist flag is passed on even when parsing failed, so receivers must test the
            // first argument before they rely on it.
            callback(ok, bean.exist, result.desc);
        },
        useUserHost);
}

void sendVerifyCode(const QString &prefix, bool useUserHost, const QString &userName, int channel, int sendType,
                    ResultCallback callback)
{
    LOG_LINE(QStringLiteral("userName=%1 type=%2 sendType=%3").arg(userName).arg(channel).arg(sendType));
    const QString path = codePath(prefix, channel, false);
    // This check also guards the body below: channelKey knows the same two channels as codePath,
    // so the key there cannot be empty.
    if (path.isEmpty()) {
        LOG_LINE(QStringLiteral("verification code not sent: unknown channel %1").arg(channel));
        return;
    }
    // "type" in the body is the sendType, while "type=" in the log line above is the channel. The
    // server learns the channel from the path and the key.
    const QJsonObject body{{channelKey(channel), userName}, {QStringLiteral("type"), sendType}};
    WebBusinessService::request(
        path, body, [callback](QByteArray data) { replyResult(data, callback); }, useUserHost);
}

void verifyCodeChecked(const QString &prefix, bool useUserHost, const QString &userName, int channel,
                       const QString &code, int sendType, ResultCallback callback)
{
    LOG_LINE(QStringLiteral("userName=%1 type=%2 sendType=%3").arg(userName).arg(channel).arg(sendType));
    const QString path = codePath(prefix, channel, true);
    if (path.isEmpty()) {
        LOG_LINE(QStringLiteral("verification code not checked: unknown channel %1").arg(channel));
        return;
    }
    const QJsonObject body{
        {channelKey(channel), userName}, {QStringLiteral("type"), sendType}, {QStringLiteral("code"), code}};
    WebBusinessService::request(
        path, body,
        [callback](QByteArray data) {
            UserCheckCodeEntity bean;
            ResponseResult result;
            result.bean = &bean;
            // The second callback argument changes its meaning with the first: the certificate
            // after a success, the error text after a failure.
            if (parseResponse(data, result))
                callback(true, bean.certificate);
            else
                callback(false, result.desc);
        },
        useUserHost);
}

void replyResult(const QByteArray &data, const ResultCallback &callback)
{
    // No bean is attached, since only the outcome and the desc are wanted.
    ResponseResult result;
    const bool ok = parseResponse(data, result);
    callback(ok, result.desc);
}

} // namespace AccountRequests
