#pragma once

#include <QJsonValue>
#include <QString>

#include <functional>

// The account requests that the sign-in and the settings presenters share: the country list,
// the account check and the verification codes. Channel 0 is the phone by SMS (the user name
// sent as "caller"), 5 the e-mail address ("email"); any other channel is refused: logged,
// nothing sent, no callback. No code is written to the log. GUI thread only; the callbacks run
// there, and only for a reply that came.
namespace AccountRequests {

using ResultCallback = std::function<void(bool succ, QString desc)>;

// "caller" for 0, "email" for 5; empty for any other channel.
QString channelKey(int channel);
// prefix + "/sms/code" or "/email/code" (+ "check/" before "code" when check); empty for a
// channel other than 0 and 5.
QString codePath(const QString &prefix, int channel, bool check);

// The country list (`countries` on success, else the JSON string "").
void countries(bool useUserHost, std::function<void(QJsonValue)> callback);
void userCheck(const QString &userName, int type, bool useUserHost,
               std::function<void(bool succ, bool exist, QString desc)> callback);
void sendVerifyCode(const QString &prefix, bool useUserHost, const QString &userName, int channel, int sendType,
                    ResultCallback callback);
// Success brings the certificate, failure the reply's desc.
void verifyCodeChecked(const QString &prefix, bool useUserHost, const QString &userName, int channel,
                       const QString &code, int sendType, ResultCallback callback);
// Parses an envelope-only reply: (success, desc).
void replyResult(const QByteArray &data, const ResultCallback &callback);

} // namespace AccountRequests
