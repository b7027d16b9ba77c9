/*
 * Accepts websocket clients on a loopback port, stores what they send and replies to three of
 * their logic ids. Control enters by signals: newConnection leads to accept(), which binds a list
 * index into each socket's handlers, and each text frame then runs through receive() to answer().
 * The query and sending methods read the same m_connections, whose entries are never removed, so
 * an index stays valid after its socket has closed. The test's event loop has to run before a
 * client's action shows up in a query.
 */
#include "support/living/TestLiveShareServer.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonValue>
#include <QWebSocket>

namespace {

// Text that is not JSON, or whose top level is an array, gives an empty object, for which
// logicIdOf() returns -1.
QJsonObject objectOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The numeric "logic_id" of a client message, -1 when it has none.
int logicIdOf(const QJsonObject &message)
{
    const QJsonValue id = message.value(QStringLiteral("logic_id"));
    // A string such as "2" is no double and counts as none, although the server's own replies
    // carry logic_id as a string.
    return id.isDouble() ? id.toInt() : -1;
}

} // namespace

TestLiveShareServer::TestLiveShareServer(const QString &token, const TestCertificates::Identity &identity)
    : m_server(QStringLiteral("live share"), QWebSocketServer::SecureMode)
    , m_token(token)
{
    // Set before listen(), because the TLS handshake of the first client already needs the
    // certificate.
    m_server.setSslConfiguration(TestCertificates::serverConfiguration(identity));
    connect(&m_server, &QWebSocketServer::newConnection, this, &TestLiveShareServer::accept);
    // Port 0 lets the system pick a free port, which url() reads back. A failed listen shows only
    // in isListening().
    m_server.listen(QHostAddress::LocalHost, 0);
}

TestLiveShareServer::~TestLiveShareServer()
{
    // The sockets are children, deleted by the QObject base after m_connections is gone. Cutting
    // their signals here means no handler can touch that list during teardown.
    for (const Connection &connection : qAsConst(m_connections))
        connection.socket->disconnect(this);
    m_server.close();
}

QString TestLiveShareServer::url() const
{
    return QStringLiteral("wss://127.0.0.1:%1/ws").arg(m_server.serverPort());
}

int TestLiveShareServer::openConnectionCount() const
{
    int open = 0;
    // A connection counts as open until its disconnected signal has been delivered.
    for (const Connection &connection : m_connections)
        open += connection.open ? 1 : 0;
    return open;
}

QStringList TestLiveShareServer::frames(int index) const
{
    // An index that no connection has reached yet gives an empty list, so a test may ask before
    // the client has connected.
    return index >= 0 && index < m_connections.size() ? m_connections.at(index).frames : QStringList();
}

QStringList TestLiveShareServer::allFrames() const
{
    QStringList all;
    for (const Connection &connection : m_connections)
        all << connection.frames;
    return all;
}

QList<QJsonObject> TestLiveShareServer::messages(int index, int logicId) const
{
    QList<QJsonObject> found;
    for (const QString &frame : frames(index)) {
        const QJsonObject message = objectOf(frame);
        if (logicIdOf(message) == logicId)
            found << message;
    }
    return found;
}

QList<QJsonObject> TestLiveShareServer::allMessages(int logicId) const
{
    QList<QJsonObject> found;
    for (int i = 0; i < m_connections.size(); ++i)
        found << messages(i, logicId);
    return found;
}

void TestLiveShareServer::setShareLink(const QString &url, const QString &pwd)
{
    m_linkUrl = url;
    m_linkPwd = pwd;
}

bool TestLiveShareServer::send(const QString &text)
{
    QWebSocket *socket = newestOpen();
    if (!socket)
        return false;
    // A true result means a socket was open, not that the client received the text.
    socket->sendTextMessage(text);
    return true;
}

bool TestLiveShareServer::sendReply(const QString &logicId, int code, const QJsonObject &data)
{
    return send(replyText(logicId, code, data));
}

bool TestLiveShareServer::sendTranslation(const QString &recordId, const QString &sentenceId, const QString &translate,
                                          const QString &targetLang, int finalFlag)
{
    const QJsonObject data{{QStringLiteral("translate"), translate},
                           {QStringLiteral("sentence_id"), sentenceId},
                           {QStringLiteral("app_record_id"), recordId},
                           {QStringLiteral("target_lang"), targetLang},
                           {QStringLiteral("final_flag"), finalFlag}};
    // The client's messages do not trigger this one: answer() has no case for 3, so a translation
    // goes out only when the test calls here.
    return sendReply(QStringLiteral("3"), 200, data);
}

bool TestLiveShareServer::sendNoData(const QString &logicId)
{
    return sendReply(logicId, 1030);
}

void TestLiveShareServer::closeNewest()
{
    if (QWebSocket *socket = newestOpen())
        socket->close();
}

QString TestLiveShareServer::replyText(const QString &logicId, int code, const QJsonObject &data)
{
    QJsonObject reply{{QStringLiteral("code"), code}, {QStringLiteral("logic_id"), logicId}};
    if (!data.isEmpty())
        reply.insert(QStringLiteral("data"), data);
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

void TestLiveShareServer::accept()
{
    // The loop takes every connection that is waiting, so none depends on a signal of its own.
    while (QWebSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        // The handlers capture the index because a reference into the list could dangle after a
        // later append.
        const int index = m_connections.size();
        m_connections.append(Connection{socket, {}, true});
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, index](const QString &text) { receive(index, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, index] { m_connections[index].open = false; });
    }
}

void TestLiveShareServer::receive(int index, const QString &text)
{
    Connection &connection = m_connections[index];
    connection.frames << text;
    answer(connection.socket, text);
    // Equality matters: with a count of 2 the second frame triggers the close, while a connection
    // that already holds three frames is left alone. The count is cleared before closing, so later
    // connections stay up.
    if (m_closeAfterFrames > 0 && connection.frames.size() == m_closeAfterFrames) {
        m_closeAfterFrames = 0;
        connection.socket->close();
    }
}

void TestLiveShareServer::answer(QWebSocket *socket, const QString &text)
{
    const QJsonObject message = objectOf(text);
    const QJsonObject param = message.value(QStringLiteral("param")).toObject();
    switch (logicIdOf(message)) {
    case 2: {
        // A missing token reads as an empty string, so the second test makes a server without an
        // expected token answer 101 to everyone.
        const bool known = param.value(QStringLiteral("token")).toString() == m_token && !m_token.isEmpty();
        socket->sendTextMessage(replyText(QStringLiteral("2"), known ? 200 : 101));
        break;
    }
    case 5:
        socket->sendTextMessage(replyText(QStringLiteral("5"), 200,
                                          {{QStringLiteral("url"), m_linkUrl}, {QStringLiteral("pwd"), m_linkPwd}}));
        break;
    case 109:
        socket->sendTextMessage(replyText(QStringLiteral("109"), 200));
        break;
    // Other ids get no reply, but receive() has already stored the frame.
    default:
        break;
    }
}

QWebSocket *TestLiveShareServer::newestOpen() const
{
    // Searches backwards past closed entries: with connection 0 open and 1 closed, the result is
    // 0.
    for (int i = m_connections.size() - 1; i >= 0; --i)
        if (m_connections.at(i).open)
            return m_connections.at(i).socket;
    return nullptr;
}
