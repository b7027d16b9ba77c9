/*
 * Puts one websocket behind the engine interface. The constructor wires the connection events, and
 * slotConnected() adds the message signals once a connection stands. Outgoing messages are logged
 * and dropped unless the socket is connected; binary data is also refused after close(), until
 * connectUrl() or a new connection clears the flag. The same socket object serves every opening.
 */
#include "recording/engine/LivingEngine.h"

#include "cloud/http/LogRedactor.h"
#include "core/log/LogLine.h"

#include <QSslConfiguration>
#include <QWebSocket>

namespace {

QString engineAddress(const void *engine)
{
    return QString::number(reinterpret_cast<quintptr>(engine));
}

} // namespace

LivingEngine::LivingEngine()
{
    // Registered by name so that a queued connection can carry the error type.
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    LOG_LINE(QStringLiteral("start"));
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, nullptr);
    // The server is checked against the trusted certificates and its host name; a
    // failed check ends the opening with an error, it is never ignored.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::SecureProtocols);
    m_socket->setSslConfiguration(tls);
    connect(m_socket, &QWebSocket::connected, this, &LivingEngine::slotConnected);
    connect(m_socket, &QWebSocket::disconnected, this, &LivingEngine::slotDisconnected);
    connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &LivingEngine::slotError);
    LOG_LINE(QStringLiteral("end"));
}

LivingEngine::~LivingEngine()
{
    LOG_LINE(QStringLiteral("start"));
    m_closing = false;
    if (m_socket) {
        // The socket lives on until the event loop deletes it, so its signals are cut off first
        // and cannot reach an engine that is gone. The late deletion also allows the engine to be
        // destroyed from within one of the socket's own signals.
        m_socket->disconnect(this);
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    LOG_LINE(QStringLiteral("end"));
}

void LivingEngine::connectUrl(QString url)
{
    LOG_LINE(QStringLiteral("connect=%1 url=%2").arg(engineAddress(this), url));
    m_closing = false;
    // Drops whatever the socket was doing, so that the engine can be opened again with another
    // address.
    m_socket->abort();
    m_url = QUrl(url, QUrl::TolerantMode);
    m_socket->open(m_url);
}

void LivingEngine::close()
{
    // Only sets a mark: the socket stays open and text can still be sent, for instance a last
    // message, while sendBinaryMsg() refuses data. abort() is what drops the connection.
    m_closing = true;
}

void LivingEngine::abort()
{
    if (m_socket)
        m_socket->abort();
}

void LivingEngine::sendTextMsg(const QString &message)
{
    if (!isConnected()) {
        LOG_LINE(QStringLiteral("failed, no connect"));
        return;
    }
    // A JSON message is logged with its credential values (the session token) replaced.
    LOG_LINE(LogRedactor::redactText(message));
    m_socket->sendTextMessage(message);
}

void LivingEngine::sendBinaryMsg(const QByteArray &data)
{
    // Counted ahead of the checks below, so refused blocks count too; the size is logged at the
    // 500th call and the count starts again.
    if (++m_binarySendCount >= BinarySizeLogEvery) {
        LOG_LINE(QStringLiteral("binary size=%1").arg(data.size()));
        m_binarySendCount = 0;
    }
    if (!isConnected()) {
        LOG_LINE(QStringLiteral("failed, no connect"));
        return;
    }
    if (m_closing) {
        LOG_LINE(QStringLiteral("failed, closing"));
        return;
    }
    const qint64 sent = m_socket->sendBinaryMessage(data);
    LOG_LINE(QStringLiteral("send binary len=%1").arg(sent));
}

bool LivingEngine::isUnconnected()
{
    // While the socket is opening or closing, this and isConnected() are both false, so one is not
    // the opposite of the other.
    return m_socket->state() == QAbstractSocket::UnconnectedState;
}

bool LivingEngine::isConnected()
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void LivingEngine::slotConnected()
{
    LOG_LINE(QStringLiteral("connect successful"));
    m_closing = false;
    emit sg_connectSuccessful();
    // This slot runs for every connection of the same socket. Without the unique connections a
    // second opening would deliver each message twice.
    connect(m_socket, &QWebSocket::textMessageReceived, this,
            QOverload<QString>::of(&LivingEngine::slotRecvTextMsg), Qt::UniqueConnection);
    connect(m_socket, &QWebSocket::textFrameReceived, this,
            QOverload<QString, bool>::of(&LivingEngine::slotRecvTextMsg), Qt::UniqueConnection);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, &LivingEngine::slotRecvBinaryMsg,
            Qt::UniqueConnection);
}

void LivingEngine::slotDisconnected()
{
    LOG_LINE(QStringLiteral("disconnected successful"));
    emit engineDisconnect();
}

void LivingEngine::slotRecvTextMsg(QString message)
{
    LOG_LINE(QStringLiteral("slotRecvTextMsgslotRecvTextMsg"));
    emit recvMsg(message);
}

// Frames are dropped because the socket also delivers the complete message, which the other
// overload forwards; passing them on would hand the owner the text twice.
void LivingEngine::slotRecvTextMsg(QString message, bool isLast)
{
    Q_UNUSED(message)
    Q_UNUSED(isLast)
}

void LivingEngine::slotRecvBinaryMsg(QByteArray message)
{
    qDebug() << message;
}

void LivingEngine::slotError(QAbstractSocket::SocketError error)
{
    LOG_LINE(QStringLiteral("%1 %2").arg(static_cast<int>(error)).arg(m_socket ? m_socket->errorString() : QString()));
}
