/*
 * Acts as a client first and becomes the server only when nobody answers the probe. m_server
 * carries the state between the methods: isRunning creates it, newLocalConnection takes contacts
 * from it, and releaseServer deletes it, at the latest from the destructor.
 */
#include "startup/QSingleApplication.h"

#include "core/log/LogLine.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

constexpr char kServerName[] = "nerbo";

} // namespace

QSingleApplication::QSingleApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

QSingleApplication::~QSingleApplication()
{
    LOG_LINE(QStringLiteral("~single application"));
    releaseServer();
    XLogImp::instance()->close();
}

QString QSingleApplication::serverName()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty() || !QFileInfo(runtime).isDir())
        return QLatin1String(kServerName);
    return runtime + QLatin1Char('/') + QLatin1String(kServerName);
}

bool QSingleApplication::isRunning()
{
    const QString name = serverName();
    DEBUG_LINE(QStringLiteral("ServerName: ") + name);
    QLocalSocket socket;
    // No data is exchanged: the connection itself is the message that makes the first copy emit
    // sg_show.
    socket.connectToServer(name, QIODevice::ReadOnly);
    if (socket.waitForConnected(ProbeTimeoutMs)) {
        DEBUG_LINE(QStringLiteral("Have already connected to server."));
        m_isRunning = true;
        socket.disconnectFromServer();
        socket.close();
        return m_isRunning;
    }

    DEBUG_LINE(QStringLiteral("creater server."));
    m_server = new QLocalServer(this);
    // Socket options take effect only when set before listen.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &QSingleApplication::newLocalConnection);
    if (!m_server->listen(name) && m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // Nobody answered, so the socket is a crashed copy's: remove it as a socket.
        QLocalServer::removeServer(name);
        if (!m_server->listen(name))
            LOG_LINE(QStringLiteral("single-instance server %1 cannot listen: %2").arg(name, m_server->errorString()));
    }
    // Still false here, even if listening failed: the program then starts without a server, and
    // isListening tells the difference.
    return m_isRunning;
}

void QSingleApplication::releaseServer()
{
    if (!m_server)
        return;
    // Read before close, which clears the server's name.
    const QString name = m_server->serverName();
    m_server->close();
    if (!name.isEmpty())
        QLocalServer::removeServer(name);
    delete m_server;
    // The null makes a second call harmless, as when a restart releases the server and the
    // destructor follows.
    m_server = nullptr;
}

bool QSingleApplication::isListening() const
{
    return m_server && m_server->isListening();
}

void QSingleApplication::newLocalConnection()
{
    QLocalSocket *socket = m_server ? m_server->nextPendingConnection() : nullptr;
    if (!socket)
        return;
    LOG_LINE(QStringLiteral("new connection coming"));
    // Nothing is read from the socket, so it can go before the signal.
    delete socket;
    emit sg_show();
}
