#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class QObject;

#include <functional>

// The POST every background service sends: business host, JSON body in the encrypted
// envelope, content type "application/json", an optional time-out. Exactly one of the two
// callbacks runs, on the GUI thread; a request that could not even be started reports
// NotSentError through onError before this returns.
namespace ServiceRequest {

constexpr const char *NotSentError = "request not sent";

void post(const QString &path, const QJsonObject &body, std::function<void(QByteArray)> onReply,
          std::function<void(QString)> onError, int timeoutMs = 0);
// The same, the callbacks dropped once context is gone.
void post(QObject *context, const QString &path, const QJsonObject &body, std::function<void(QByteArray)> onReply,
          std::function<void(QString)> onError, int timeoutMs = 0);

} // namespace ServiceRequest
