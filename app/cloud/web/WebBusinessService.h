#pragma once

#include "cloud/http/HttpCallbackTypes.h"

#include <QJsonObject>
#include <QString>

// The endpoint functions: each fixes its endpoint path, sends the caller's body through the
// HTTP layer and adds the shared handling of network errors (a log line and the network-error
// toast, the reply callback not called). Stateless; GUI thread only, and the callbacks arrive
// there. Functions taking a host flag post under "center" while no account domain is stored
// and the flag is on, else under "clientbizservice"; the flag also picks the user-account host.
namespace WebBusinessService {

// POSTs body to path as JSON; the reply callback gets every reply that arrives, whatever its
// reply code. Only transferGroup sets a time-out.
void post(const QString &path, const QJsonObject &body, BytesCallback callback, bool useUserHost = false);
// The same with a path that the caller builds (the verification-code endpoints).
void request(const QString &path, const QJsonObject &body, BytesCallback callback, bool useUserHost = false);

// "center" or "clientbizservice" followed by suffix, by the stored domain read now.
QString prefixedPath(const QString &suffix, bool useUserHost);
// The error callback of every function: logs the error and shows the network-error toast.
void routeError(const QString &error);

void userBindEmail(const QJsonObject &body, BytesCallback callback);
void userBindPhone(const QJsonObject &body, BytesCallback callback);
void baseConfigCountry(BytesCallback callback, bool useUserHost);
void baseConfigLinkUrl(BytesCallback callback);
void userDeleteCheck(const QJsonObject &body, BytesCallback callback);
void baseConfigPullEngine(const QJsonObject &body, BytesCallback callback);
void userFeedbackV2(const QJsonObject &body, BytesCallback callback);
// The same; error is called after the shared handling of a network error.
void userFeedbackV2(const QJsonObject &body, BytesCallback callback, ErrorTextCallback error);
void userForgetPassword(const QJsonObject &body, BytesCallback callback, bool useUserHost);
// The same; error is called after the shared handling of a network error.
void userForgetPassword(const QJsonObject &body, BytesCallback callback, bool useUserHost, ErrorTextCallback error);
void userAppleLoginInfo(const QJsonObject &body, BytesCallback callback, bool useUserHost);
// The same for a poll: ends after ApplePollTimeoutMs without a reply, and a network error goes
// to error instead of the shared handling, so that the caller decides how often the toast shows.
void userAppleLoginInfo(const QJsonObject &body, BytesCallback callback, bool useUserHost, ErrorTextCallback error);
void userAppleJumpLogin(const QJsonObject &body, BytesCallback callback, bool useUserHost);
void transLiteralTranslation(const QJsonObject &body, BytesCallback callback);
// The same; error is called after the shared handling of a network error.
void transLiteralTranslation(const QJsonObject &body, BytesCallback callback, ErrorTextCallback error);
void userLogin(const QJsonObject &body, BytesCallback callback, bool useUserHost);
// The same; error is called after the shared handling of a network error.
void userLogin(const QJsonObject &body, BytesCallback callback, bool useUserHost, ErrorTextCallback error);
void transferRecordOfflineComplete(const QJsonObject &body, BytesCallback callback);
// The same; error is called after the shared handling of a network error.
void transferRecordOfflineComplete(const QJsonObject &body, BytesCallback callback, ErrorTextCallback error);
void voicePromptList(BytesCallback callback);
// The same; a failure runs the route error, then error with the same text.
void voicePromptList(BytesCallback callback, ErrorTextCallback error);
void userLoginRenewal(const QJsonObject &body, BytesCallback callback);
// Ends after 5000 ms without a reply; a failure runs the route error, then error (when given)
// with the same text.
void transferGroup(BytesCallback callback, ErrorTextCallback error);
void userUpdateEmail(const QJsonObject &body, BytesCallback callback);
void userUpdateMobile(const QJsonObject &body, BytesCallback callback);
void userUpdatePassword(const QJsonObject &body, BytesCallback callback);
void userUpdate(const QJsonObject &body, BytesCallback callback);
void transferTimeUpload(const QJsonObject &body, BytesCallback callback);
void userCheckRegister(const QJsonObject &body, BytesCallback callback, bool useUserHost);
void userDelete(const QJsonObject &body, BytesCallback callback);
void userInfo(const QJsonObject &body, BytesCallback callback);

// The time-out of transferGroup in milliseconds.
constexpr int TransferGroupTimeoutMs = 5000;
// The time-out of a sign-in poll in milliseconds.
constexpr int ApplePollTimeoutMs = 10000;

} // namespace WebBusinessService
