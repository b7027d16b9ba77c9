#pragma once

#include "support/tls/TestCertificates.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWebSocketServer>

class QWebSocket;

// The transcription service's live-share websocket on 127.0.0.1, in secure mode with a
// test identity (the trusted one unless told otherwise). It answers the client's messages
// as the service does: authentication checked against the expected token (code 200, else
// 101), the share link request with {"url", "pwd"}, the share start with 109; everything
// else it sends only when the test says so (translations, the no-data notice, any frame).
// Every text frame that arrives is kept per connection, in order. It never prints a frame:
// the authentication frame holds the session token. Test thread only.
class TestLiveShareServer : public QObject
{
public:
    explicit TestLiveShareServer(const QString &token,
                                 const TestCertificates::Identity &identity = TestCertificates::instance().trustedServer);
    ~TestLiveShareServer() override;

    // "wss://127.0.0.1:<port>/ws".
    QString url() const;
    bool isListening() const { return m_server.isListening(); }

    int connectionCount() const { return m_connections.size(); }
    // Connections the server still holds open.
    int openConnectionCount() const;
    // The text frames received on connection index (0 the first), in arrival order.
    QStringList frames(int index) const;
    // Every frame of every connection, in connection order.
    QStringList allFrames() const;
    // The frames of connection index whose "logic_id" is the number logicId, parsed.
    QList<QJsonObject> messages(int index, int logicId) const;
    // The same over every connection.
    QList<QJsonObject> allMessages(int logicId) const;

    void setShareLink(const QString &url, const QString &pwd);
    // The next connection that has received count frames (after answering the last one)
    // is closed by the server; once.
    void closeAfterFrames(int count) { m_closeAfterFrames = count; }

    // Sends a text frame on the newest connection; false when none is open.
    bool send(const QString &text);
    bool sendReply(const QString &logicId, int code, const QJsonObject &data = QJsonObject());
    bool sendTranslation(const QString &recordId, const QString &sentenceId, const QString &translate,
                         const QString &targetLang, int finalFlag);
    bool sendNoData(const QString &logicId = QStringLiteral("109"));
    // Closes the newest connection from the server side.
    void closeNewest();

    // {"code": code, "logic_id": logicId, "data": data} (data left out when empty).
    static QString replyText(const QString &logicId, int code, const QJsonObject &data = QJsonObject());

private:
    struct Connection
    {
        QWebSocket *socket = nullptr; // child
        QStringList frames;
        bool open = true;
    };

    void accept();
    void receive(int index, const QString &text);
    void answer(QWebSocket *socket, const QString &text);
    QWebSocket *newestOpen() const;

    QWebSocketServer m_server;
    QString m_token;
    QString m_linkUrl = QStringLiteral("https://share.nerbo.invalid/s/abc123");
    QString m_linkPwd = QStringLiteral("8642");
    int m_closeAfterFrames = 0;
    QList<Connection> m_connections;
};
