#pragma once

#include "recording/engine/IBaseEngine.h"

#include <QObject>
#include <QUrl>

class QWebSocket;

// The live-share transport: one client websocket that verifies the server's TLS
// certificate against the process's trusted certificates and host name. It passes
// text messages both ways and announces openings and disconnections; it does not
// interpret, queue or reconnect. Created without parent on the GUI thread and used there.
class LivingEngine : public QObject, public IBaseEngine
{
    Q_OBJECT
    Q_INTERFACES(IBaseEngine)
public:
    static constexpr int BinarySizeLogEvery = 500;

    LivingEngine();
    ~LivingEngine() override;

    void connectUrl(QString url) override;
    void close() override;
    void abort() override;
    void sendTextMsg(const QString &message) override;
    void sendBinaryMsg(const QByteArray &data) override;
    bool isUnconnected() override;
    bool isConnected() override;

signals:
    void recvMsg(QString message) override;
    void engineDisconnect() override;
    void engineConnect() override;
    void sg_connectSuccessful();

public slots:
    void slotConnected() override;
    void slotDisconnected() override;
    void slotRecvTextMsg(QString message) override;
    void slotRecvTextMsg(QString message, bool isLast) override;
    void slotRecvBinaryMsg(QByteArray message) override;
    void slotError(QAbstractSocket::SocketError error) override;

private:
    QWebSocket *m_socket = nullptr; // owned; released with deleteLater
    QUrl m_url;
    bool m_closing = false;
    qint64 m_binarySendCount = 0;
};
