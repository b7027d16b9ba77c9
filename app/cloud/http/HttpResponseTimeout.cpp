#include "HttpResponseTimeout.h"

#include <QNetworkReply>

HttpResponseTimeout::HttpResponseTimeout(QObject *reply) : QObject(reply) {}

void HttpResponseTimeout::onTimeout()
{
    auto *reply = qobject_cast<QNetworkReply *>(parent());
    if (!reply || !reply->isRunning())
        return;
    // Aborting reports the cancellation to the error callback, then finishes the reply.
    reply->abort();
    reply->deleteLater();
}
