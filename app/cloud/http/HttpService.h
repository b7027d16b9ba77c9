#pragma once

#include "cloud/http/HttpRequest.h"

#include <QDateTime>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QString>

class BaseParamSource;

// The one network access manager of the cloud API: turns endpoint paths into stamped URLs
// on the business or user-account host and hands out the request builders; builds the
// common "base" parameters and the request time stamp.
class HttpService : public QNetworkAccessManager
{
    Q_OBJECT
public:
    static HttpService *instance();

    HttpService();

    // The manager's own get(QNetworkRequest) stays callable beside get(path).
    using QNetworkAccessManager::get;

    // A POST of base + path [+ query] + "?v=1.0&aid=nerbovorx&v=1.0&t=<time stamp>" (the
    // query, when given, brings its own "?"); a path beginning with "http" is used as it is.
    HttpRequest post(const QString &path, const QString &query = QString(), bool useUserHost = false);
    // A GET of the business base + path, or of the path itself when it begins with "http".
    HttpRequest get(const QString &path);

    // The common parameters sent as the envelope's "base", built afresh on each call.
    static QJsonObject baseParam();
    // The local time as 14 digits, yyyyMMddhhmmss.
    static QString timeStamp();
    static QString timeStamp(const QDateTime &time);

    // The business API base: the account's domain from sign-in when the URL policy accepts
    // it, else the built-in base.
    static QString businessBaseUrl();

    // Where baseParam takes device, language and machine facts from; not owned. Null
    // restores the default source.
    static void setBaseParamSource(BaseParamSource *source);
    // The installed source, or null while the built-in default is used.
    static BaseParamSource *baseParamSource();
};
