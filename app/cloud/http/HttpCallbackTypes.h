#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QMultiMap>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

// The function types a request's callbacks may have, one per callback kind of HttpResponse.
using ReplyCallback = std::function<void(QNetworkReply *)>;
using BytesCallback = std::function<void(QByteArray)>;
using MapCallback = std::function<void(QVariantMap)>;
using ProgressCallback = std::function<void(qint64, qint64)>;
using ErrorCodeCallback = std::function<void(QNetworkReply::NetworkError)>;
using ErrorTextCallback = std::function<void(QString)>;
using ErrorCodeReplyCallback = std::function<void(QNetworkReply::NetworkError, QNetworkReply *)>;
using ErrorTextReplyCallback = std::function<void(QString, QNetworkReply *)>;

// A request's callbacks: kind -> (type name, callback held in a QVariant). Equal kinds keep
// the newest entry first.
using HttpCallbackMap = QMultiMap<int, QPair<QString, QVariant>>;

// Registers a callback function type with the meta-type system under its spelled-out name
// (normalized by Qt), so that a QVariant holding one reports e.g.
// "std::function<void(qint64,qint64)>". Q_DECLARE_METATYPE cannot take a type with a comma.
#define NERBO_DECLARE_CALLBACK_METATYPE(...)                                                       \
    QT_BEGIN_NAMESPACE                                                                             \
    template <>                                                                                    \
    struct QMetaTypeId<__VA_ARGS__>                                                                \
    {                                                                                              \
        enum { Defined = 1 };                                                                      \
        static int qt_metatype_id()                                                                \
        {                                                                                          \
            /* a non-null dummy registers the name itself instead of asking this id again */       \
            static const int id =                                                                  \
                qRegisterMetaType<__VA_ARGS__>(#__VA_ARGS__, reinterpret_cast<__VA_ARGS__ *>(quintptr(-1))); \
            return id;                                                                             \
        }                                                                                          \
    };                                                                                             \
    QT_END_NAMESPACE

NERBO_DECLARE_CALLBACK_METATYPE(std::function<void(QNetworkReply *)>)
NERBO_DECLARE_CALLBACK_METATYPE(std::function<void(QByteArray)>)
NERBO_DECLARE_CALLBACK_METATYPE(std::function<void(QVariantMap)>)
NERBO_DECLARE_CALLBACK_METATYPE(std::function<void(qint64, qint64)>)
NERBO_DECLARE_CALLBACK_METATYPE(std::function<void(QNetworkReply::NetworkError)>)
NERBO_DECLARE_CALLBACK_METATYPE(std::function<void(QString)>)
NERBO_DECLARE_CALLBACK_METATYPE(std::function<void(QNetworkReply::NetworkError, QNetworkReply *)>)
NERBO_DECLARE_CALLBACK_METATYPE(std::function<void(QString, QNetworkReply *)>)
