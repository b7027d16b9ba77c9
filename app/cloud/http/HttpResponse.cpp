/*
 * Turns the signals of one network reply into a single call of a matching callback. The
 * constructor resolves each callback's kind and connects object receivers to this object's own
 * signals, then listens to the reply. On finish or failure a handler picks one kind in a fixed
 * order, calls the leading entry if it holds a function, and otherwise emits the signal for the
 * object receivers. Two flags keep an outcome from being served twice, and afterwards the reply is
 * freed, and this object with it, unless the callback's kind hands the reply over.
 */
#include "HttpResponse.h"

#include "cloud/http/EnvelopeCipher.h"
#include "cloud/http/EnvelopeKey.h"
#include "cloud/http/HttpResponseTimeout.h"
#include "cloud/http/LogRedactor.h"
#include "core/log/LogLine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMetaEnum>
#include <QTimer>

namespace {

// How a callback of one kind is recognised and which signal serves an object receiver.
struct KindDescriptor
{
    QStringList types;  // parameter types of a receiving slot, blanks removed
    QString lambda;     // the callback's function type name, blanks removed
    const char *signal; // the response's signal in Qt's signal notation
    // resolveCallbackKinds drops a callback whose row has this set to false.
    bool isAutoInfer;
};

QString withoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

// Removes the blanks from both texts so that spelling differences do not matter:
// "std::function<void (QByteArray)>" becomes "std::function<void(QByteArray)>", and "QNetworkReply
// *" becomes "QNetworkReply*".
KindDescriptor descriptor(QStringList types, const char *lambda, const char *signal)
{
    for (QString &type : types)
        type = withoutBlanks(type);
    return {types, withoutBlanks(QString::fromLatin1(lambda)), signal, true};
}

const QMap<int, KindDescriptor> &callbackKindTable()
{
    // Built on the first call and kept until the program ends, so references to it stay valid. The
    // map iterates by ascending kind, which is the order in which inference tries the rows.
    static const QMap<int, KindDescriptor> table = {
        {HttpResponse::FinishedReply,
         descriptor({QStringLiteral("QNetworkReply *")}, "std::function<void (QNetworkReply *)>",
                    "2finished(QNetworkReply *)")},
        {HttpResponse::FinishedBytes,
         descriptor({QStringLiteral("QByteArray")}, "std::function<void (QByteArray)>", "2finished(QByteArray)")},
        {HttpResponse::FinishedMap,
         descriptor({QStringLiteral("QVariantMap")}, "std::function<void (QVariantMap)>", "2finished(QVariantMap)")},
        {HttpResponse::DownloadProgress,
         descriptor({QStringLiteral("qint64"), QStringLiteral("qint64")}, "std::function<void (qint64, qint64)>",
                    "2downloadProgress(qint64, qint64)")},
        {HttpResponse::ErrorCode,
         descriptor({QStringLiteral("QNetworkReply::NetworkError")},
                    "std::function<void (QNetworkReply::NetworkError)>", "2error(QNetworkReply::NetworkError)")},
        {HttpResponse::ErrorText,
         descriptor({QStringLiteral("QString")}, "std::function<void (QString)>", "2error(QString)")},
        {HttpResponse::ErrorCodeReply,
         descriptor({QStringLiteral("QNetworkReply::NetworkError"), QStringLiteral("QNetworkReply *")},
                    "std::function<void (QNetworkReply::NetworkError, QNetworkReply *)>",
                    "2error(QNetworkReply::NetworkError, QNetworkReply *)")},
        {HttpResponse::ErrorTextReply,
         descriptor({QStringLiteral("QString"), QStringLiteral("QNetworkReply *")},
                    "std::function<void (QString, QNetworkReply *)>", "2error(QString, QNetworkReply *)")},
    };
    return table;
}

// The parameter types of a slot signature such as "1onData(QByteArray)"; empty for any other
// text, function type names included.
QStringList parseSlotSignature(const QString &text)
{
    // Qt's SLOT macro puts a "1" before the signature. The low two bits tell it apart: "1" (0x31)
    // gives 1, the "2" of a signal gives 2, and the "s" of "std::function" (0x73) gives 3.
    if (text.isEmpty() || (text.at(0).toLatin1() & 0x3) != 1)
        return {};
    const QString signature = text.mid(1);
    const int open = signature.indexOf(QLatin1Char('('));
    const int close = signature.indexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return {};
    // "1done(QString, QNetworkReply *)" yields "QString" and "QNetworkReply*". A slot without
    // parameters yields one empty string, which matches no row of the table.
    return withoutBlanks(signature.mid(open + 1, close - open - 1)).split(QLatin1Char(','));
}

bool holdsObject(const QVariant &value)
{
    return (QMetaType::typeFlags(value.userType()) & QMetaType::PointerToQObject) != 0;
}

// Calls the callback when the variant holds a non-empty function of type F.
template <typename F, typename... Args>
bool callIfFunction(const QVariant &value, Args... args)
{
    // The type must match exactly, without conversion. False tells the caller to emit the signal
    // instead, which is how object receivers are reached.
    if (value.userType() != qMetaTypeId<F>())
        return false;
    const F function = value.value<F>();
    // Calling an empty std::function would throw std::bad_function_call.
    if (!function)
        return false;
    function(args...);
    return true;
}

} // namespace

HttpResponse::HttpResponse(QNetworkReply *reply, const HttpCallbackMap &callbacks, int timeoutMs,
                           const QString &keySuffix)
    : QObject(reply), m_callbacks(callbacks), m_reply(reply), m_keySuffix(keySuffix)
{
    // Must come before any dispatch: the handlers look callbacks up by their resolved kind, and
    // receivers have to be connected before a signal is emitted.
    bindCallbacks();

    auto *timeout = new HttpResponseTimeout(reply);
    // The request's default of -1 starts no timer. With the time-out object as receiver, Qt drops
    // the shot if that object is destroyed first.
    if (timeoutMs > 0)
        QTimer::singleShot(timeoutMs, timeout, SLOT(onTimeout()));

    connect(reply, &QNetworkReply::finished, this, &HttpResponse::onFinished);
    connect(reply, &QNetworkReply::errorOccurred, this, &HttpResponse::onError);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpResponse::onDownloadProgress);
}

int HttpResponse::inferCallbackKind(const QString &text)
{
    const QStringList parameters = parseSlotSignature(text);
    const QMap<int, KindDescriptor> &table = callbackKindTable();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        // A slot is matched by its parameter list and a function by its whole type name, so
        // "1onData(QByteArray)" and "std::function<void(QByteArray)>" both give FinishedBytes (3).
        // The type name is compared as it comes and must already be free of blanks.
        if ((!parameters.isEmpty() && parameters == it->types) || text == it->lambda)
            return it.key();
    }
    return 0;
}

void HttpResponse::resolveCallbackKinds()
{
    const QMap<int, KindDescriptor> &table = callbackKindTable();
    // The keys change, so the result is collected in a second map instead of altering the one
    // being iterated.
    HttpCallbackMap resolved;
    for (auto it = m_callbacks.cbegin(); it != m_callbacks.cend(); ++it) {
        // An entry stored under an explicit kind keeps it. Inference returns 0 when nothing fits,
        // and as the table has no row 0, such a callback is logged and dropped below.
        const int kind = it.key() == AutoInfer ? inferCallbackKind(it->first) : it.key();
        const auto row = table.constFind(kind);
        if (row == table.cend()) {
            LOG_LINE(QStringLiteral("Not find support Method!") + it->first);
            continue;
        }
        if (!row->isAutoInfer) {
            LOG_LINE(QStringLiteral("This type[") + row->types.join(QLatin1Char(','))
                     + QStringLiteral("] does not support automatic derivation"));
            continue;
        }
        // Equal kinds come newest first; inserting reverses them, so the first registered leads.
        resolved.insert(kind, *it);
    }
    m_callbacks = resolved;
}

void HttpResponse::bindCallbacks()
{
    resolveCallbackKinds();
    const QMap<int, KindDescriptor> &table = callbackKindTable();
    for (auto it = m_callbacks.cbegin(); it != m_callbacks.cend(); ++it) {
        // Functions need no connection; callIfFunction calls them directly at dispatch.
        if (!holdsObject(it->second))
            continue;
        QObject *receiver = it->second.value<QObject *>();
        if (!receiver)
            continue;
        // A queued connection stores copies of the arguments in an event, so Qt must know this
        // enum as a registered meta type.
        qRegisterMetaType<QNetworkReply::NetworkError>();
        // Both ends are given as text, the signal with its leading "2" and the slot with its "1".
        // Being queued, the slot runs from the event loop after the emitting handler has returned.
        connect(this, table.value(it.key()).signal, receiver, it->first.toLatin1().constData(),
                Qt::QueuedConnection);
    }
}

QByteArray HttpResponse::replyData()
{
    const QByteArray body = m_reply->readAll();
    // A body that parses as JSON is taken as unencrypted and returned unchanged; anything else is
    // treated as Base64 cipher text.
    if (!QJsonDocument::fromJson(body).isNull())
        return body;
    const std::optional<QByteArray> plain = EnvelopeCipher::decryptBase64(EnvelopeKey::forSuffix(m_keySuffix), body);
    if (!plain) {
        LOG_LINE(m_keySuffix + QStringLiteral(": reply of %1 bytes is neither JSON nor whole cipher blocks")
                                   .arg(body.size()));
        // The success callback still runs and receives these empty bytes, so a receiver must be
        // prepared for them.
        return QByteArray();
    }
    return *plain;
}

void HttpResponse::onFinished()
{
    if (m_finishServed)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        // The failure is served by onError; make sure it was.
        if (!m_errorServed)
            onError(m_reply->error());
        return;
    }
    m_finishServed = true;
    // Has to run before anything reads the reply, because it compares the bytes still waiting with
    // the announced length.
    if (isCutShort()) {
        serveError(QNetworkReply::RemoteHostClosedError,
                   QStringLiteral("Connection closed after %1 of %2 bytes")
                       .arg(m_reply->bytesAvailable())
                       .arg(m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()));
        return;
    }

    if (m_callbacks.contains(FinishedReply)) {
        const QVariant &callback = m_callbacks.find(FinishedReply)->second;
        // Set before the callback runs: from here on the receiver must free the reply. This branch
        // also leaves the body unread, so the receiver can read it in full.
        m_receiverOwnsReply = true;
        if (!callIfFunction<ReplyCallback>(callback, m_reply))
            emit finished(m_reply);
        return;
    }
    // Reading drains the reply, so only one kind can be given the body; bytes win over a map when
    // both are registered.
    if (m_callbacks.contains(FinishedBytes)) {
        const QVariant callback = m_callbacks.find(FinishedBytes)->second;
        const QByteArray data = replyData();
        LOG_LINE(m_keySuffix + QStringLiteral(": ") + LogRedactor::redactJson(data) + QStringLiteral(": ")
                 + QString::number(data.size()));
        if (!callIfFunction<BytesCallback>(callback, data))
            emit finished(data);
    } else if (m_callbacks.contains(FinishedMap)) {
        const QVariant callback = m_callbacks.find(FinishedMap)->second;
        // Parsed from the body as received; one that is no JSON object gives an empty map.
        const QVariantMap map = QJsonDocument::fromJson(m_reply->readAll()).object().toVariantMap();
        if (!callIfFunction<MapCallback>(callback, map))
            emit finished(map);
    }
    release();
}

bool HttpResponse::isCutShort() const
{
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // Qt drops the length of a body it decompresses; a HEAD reply announces a body it never sends.
    if (!announced.isValid() || m_reply->operation() == QNetworkAccessManager::HeadOperation
        || !m_reply->rawHeader("Content-Encoding").isEmpty())
        return false;
    // With 1000 bytes announced and 400 waiting the reply counts as cut short; a full 1000 passes.
    return m_reply->bytesAvailable() < announced.toLongLong();
}

void HttpResponse::onError(QNetworkReply::NetworkError code)
{
    // Without a text from Qt the enum key is used, such as "ConnectionRefusedError".
    QString text = m_reply->errorString();
    if (text.isEmpty())
        text = QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code));
    serveError(code, text);
}

void HttpResponse::serveError(QNetworkReply::NetworkError code, const QString &text)
{
    // A failure can arrive through errorOccurred, through finished or from the length check; only
    // the first is served.
    if (m_errorServed)
        return;
    m_errorServed = true;
    LOG_LINE(m_keySuffix + QStringLiteral(": ") + text + QStringLiteral("errorType :") + QString::number(code));

    // Exactly one kind is served, and the kinds that take the reply come before those that do not.
    // For the former the flag makes release() leave the reply alone, so a queued receiver still
    // finds it alive.
    if (m_callbacks.contains(ErrorTextReply)) {
        m_receiverOwnsReply = true;
        const QVariant callback = m_callbacks.find(ErrorTextReply)->second;
        if (!callIfFunction<ErrorTextReplyCallback>(callback, text, m_reply))
            emit error(text, m_reply);
    } else if (m_callbacks.contains(ErrorCodeReply)) {
        m_receiverOwnsReply = true;
        const QVariant callback = m_callbacks.find(ErrorCodeReply)->second;
        if (!callIfFunction<ErrorCodeReplyCallback>(callback, code, m_reply))
            emit error(code, m_reply);
    } else if (m_callbacks.contains(ErrorText)) {
        const QVariant callback = m_callbacks.find(ErrorText)->second;
        if (!callIfFunction<ErrorTextCallback>(callback, text))
            emit error(text);
    } else if (m_callbacks.contains(ErrorCode)) {
        const QVariant callback = m_callbacks.find(ErrorCode)->second;
        if (!callIfFunction<ErrorCodeCallback>(callback, code))
            emit error(code);
    }
    release();
}

void HttpResponse::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // Runs repeatedly during a transfer and frees nothing. Qt reports bytesTotal as -1 while the
    // size is unknown.
    if (!m_callbacks.contains(DownloadProgress))
        return;
    const QVariant callback = m_callbacks.find(DownloadProgress)->second;
    if (!callIfFunction<ProgressCallback>(callback, bytesReceived, bytesTotal))
        emit downloadProgress(bytesReceived, bytesTotal);
}

void HttpResponse::release()
{
    // deleteLater, since this runs inside a signal of the reply and deleting at once would destroy
    // the sender in mid-emission. This object is the reply's child and goes with it.
    if (!m_receiverOwnsReply)
        m_reply->deleteLater();
}
