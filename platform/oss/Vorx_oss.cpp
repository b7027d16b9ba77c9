/*
 * Uploads one file to an object store with a signed PUT and waits for the outcome in a local event
 * loop. The address and credential are checked first, then the file is hashed, the request signed
 * and sent, and two timers watch the transfer: one for silence, one for an abort from another
 * thread. The result is an empty string on success and a reason otherwise. The timeout and the
 * plain-HTTP switch are shared by all objects of the process, hence atomic.
 */
#include "platform/oss/Vorx_oss.h"

#include "platform/oss/OssSigner.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTimer>

#include <atomic>

namespace {

std::atomic<int> g_timeoutMs{Vorx_oss::DefaultTransferTimeoutMs};
std::atomic<bool> g_loopbackPlainHttp{false};

constexpr qint64 kMaxReplyBytes = 64 * 1024;
constexpr int kMaxMessageChars = 300;
constexpr int kAbortCheckMs = 50;

// Even with the switch on, plain HTTP passes for the loopback address alone; http to another host
// is refused.
bool schemeAccepted(const QUrl &url)
{
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && g_loopbackPlainHttp.load()
           && url.host() == QLatin1String("127.0.0.1");
}

QByteArray contentTypeOf(const QString &filePath)
{
    return filePath.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive) ? QByteArrayLiteral("audio/mpeg")
                                                                          : QByteArrayLiteral("application/octet-stream");
}

// The store's own words: the Code and Message of an XML error body, else the body's text.
QString storeMessage(const QByteArray &body)
{
    const QString text = QString::fromUtf8(body);
    const auto element = [&text](const QString &name) {
        // A missing element yields an empty capture, which is how a body that is not XML falls
        // through to the plain-text branch below.
        const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(name));
        return re.match(text).captured(1).trimmed();
    };
    const QString code = element(QStringLiteral("Code"));
    const QString message = element(QStringLiteral("Message"));
    // Code AccessDenied with Message expired reads "AccessDenied expired"; the final trim removes
    // the blank left when one of the two is missing.
    QString said = (code.isEmpty() && message.isEmpty())
                       ? text.simplified()
                       : QStringList({code, message}).join(QLatin1Char(' ')).trimmed();
    if (said.size() > kMaxMessageChars)
        said = said.left(kMaxMessageChars) + QStringLiteral("...");
    return said;
}

} // namespace

void Vorx_oss::init()
{
    // Called for its side effect: the first query makes Qt load its TLS library, which otherwise
    // happens during the first upload.
    QSslSocket::supportsSsl();
}

void Vorx_oss::release() {}

void Vorx_oss::abort()
{
    // Just sets a flag, so it may be called from any thread. UploadFile reads the flag without
    // clearing it, so an abort set before an upload ends that one as well.
    m_aborted.store(true);
}

Vorx_oss::Vorx_oss(const QString &endpoint, const QString &accessKeyId, const QString &accessKeySecret,
                   const QString &securityToken)
    : m_endpoint(endpoint), m_accessKeyId(accessKeyId), m_accessKeySecret(accessKeySecret),
      m_securityToken(securityToken)
{
}

int Vorx_oss::transferTimeoutMs()
{
    return g_timeoutMs.load();
}

void Vorx_oss::setTransferTimeoutMs(int ms)
{
    // Zero or a negative value restores the default; the silence timer would otherwise fire at
    // once.
    g_timeoutMs.store(ms > 0 ? ms : DefaultTransferTimeoutMs);
}

void Vorx_oss::setLoopbackPlainHttpAllowedForTesting(bool allowed)
{
    g_loopbackPlainHttp.store(allowed);
}

// Blanks out the credential wherever it appears in a message, since a store's error body or an
// endpoint may quote it. Empty values are skipped, because replacing an empty string would put
// asterisks between all characters.
QString Vorx_oss::scrubbed(QString text) const
{
    for (const QString &secret : {m_accessKeySecret, m_securityToken, m_accessKeyId}) {
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("***"));
    }
    return text;
}

QString Vorx_oss::UploadFile(const QString &filePath, const QString &bucket, const QString &objectKey)
{
    // The address, scheme and credential are checked before the file is opened, so a bad
    // configuration costs no hashing and sends nothing.
    const QUrl url = OssSigner::objectUrl(m_endpoint, bucket, objectKey);
    if (!url.isValid())
        return scrubbed(QStringLiteral("object store address unusable: endpoint \"%1\", bucket \"%2\", key \"%3\"")
                            .arg(m_endpoint, bucket, objectKey));
    if (!schemeAccepted(url))
        return scrubbed(QStringLiteral("object store address refused: %1 is not https").arg(url.host()));
    if (m_accessKeyId.isEmpty() || m_accessKeySecret.isEmpty())
        return QStringLiteral("object store credential missing");

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open %1: %2").arg(filePath, file.errorString());
    QCryptographicHash md5(QCryptographicHash::Md5);
    // Hashing reads the file to its end. Without the seek back, the PUT would start there and have
    // no content to send.
    if (!md5.addData(&file) || !file.seek(0))
        return QStringLiteral("cannot read %1: %2").arg(filePath, file.errorString());
    const QByteArray contentMd5 = md5.result().toBase64();
    const QByteArray contentType = contentTypeOf(filePath);
    // One value for both the signature and the Date header; asking the clock twice could give two
    // different seconds and a mismatch.
    const QByteArray date = OssSigner::httpDate(QDateTime::currentDateTimeUtc());
    QMap<QByteArray, QByteArray> storeHeaders;
    // The token goes into the map that is both signed and sent, so the two uses cannot differ.
    if (!m_securityToken.isEmpty())
        storeHeaders.insert(OssSigner::TokenHeader, m_securityToken.toUtf8());
    const QByteArray signature = OssSigner::signature(
        m_accessKeySecret.toUtf8(),
        OssSigner::stringToSign("PUT", contentMd5, contentType, date, storeHeaders,
                                OssSigner::canonicalResource(bucket, objectKey)));
    if (signature.isEmpty())
        return QStringLiteral("object store request could not be signed");

    QNetworkRequest request(url);
    // The signature covers this bucket and key, so a redirect is not followed; its 3xx status is
    // reported as a failure below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setHeader(QNetworkRequest::ContentLengthHeader, file.size());
    request.setRawHeader("Content-MD5", contentMd5);
    request.setRawHeader("Date", date);
    for (auto it = storeHeaders.cbegin(); it != storeHeaders.cend(); ++it)
        request.setRawHeader(it.key(), it.value());
    request.setRawHeader("Authorization", OssSigner::authorization(m_accessKeyId, signature));

    // Declared after the file, so the manager is destroyed before the file it reads from.
    QNetworkAccessManager manager;
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(transferTimeoutMs());
    bool timedOut = false;
    QNetworkReply *reply = manager.put(request, &file);
    // Each sign of progress restarts the countdown. The limit is therefore on silence, not on the
    // whole transfer: a slow upload may take many times the timeout as long as bytes keep moving.
    const auto progressed = [&silence] { silence.start(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, &silence, progressed);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &silence, progressed);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Aborting makes the reply emit finished, which quits the loop, so a timeout leaves through
    // the same door as a completed upload. The flag is set first to tell the two apart afterwards.
    QObject::connect(&silence, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    // An abort from another thread is seen within one tick.
    QTimer abortCheck;
    abortCheck.setInterval(kAbortCheckMs);
    bool aborted = false;
    QObject::connect(&abortCheck, &QTimer::timeout, reply, [this, &aborted, reply] {
        if (m_aborted.load()) {
            aborted = true;
            reply->abort();
        }
    });
    abortCheck.start();
    silence.start();
    // Skipped when there is nothing to wait for: finished would not come again, and an abort
    // already requested needs no tick. The loop leaves user input queued, so a click cannot
    // re-enter the caller while it waits.
    if (!reply->isFinished() && !m_aborted.load())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    silence.stop();
    abortCheck.stop();
    // Covers the abort that was set before the loop started, where abortCheck never ran. A reply
    // that had finished by then keeps its real result.
    if (m_aborted.load() && !reply->isFinished())
        aborted = true;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An aborted reply is closed and has no body to read. The limit bounds the memory a large
    // answer can take.
    const QByteArray body = reply->isOpen() ? reply->read(kMaxReplyBytes) : QByteArray();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    // All that is needed has been copied out. Deleted directly, while the file, the timers and the
    // captured flags still exist.
    delete reply;

    // The two flags come before the status, because an abort also shows up as a network error,
    // whose text would hide the actual cause.
    if (aborted)
        return QStringLiteral("object store upload aborted");
    if (timedOut)
        return QStringLiteral("object store silent for %1 ms, upload abandoned").arg(transferTimeoutMs());
    if (status >= 200 && status < 300 && error == QNetworkReply::NoError)
        return QString();
    // Checked ahead of the general error, since Qt reports a 4xx or 5xx as a network error too;
    // this way the store's own message is shown.
    if (status > 0 && (status < 200 || status >= 300)) {
        const QString message = storeMessage(body);
        return scrubbed(QStringLiteral("object store answered HTTP %1%2")
                            .arg(status)
                            .arg(message.isEmpty() ? QString() : QStringLiteral(": ") + message));
    }
    // What remains has no HTTP failure status, such as a refused connection or a failed TLS
    // handshake, so Qt's text is the best description there is.
    return scrubbed(QStringLiteral("object store upload failed: %1").arg(errorText));
}
