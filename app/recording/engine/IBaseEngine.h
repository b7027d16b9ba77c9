#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

// What the recording manager opens, feeds, tests and closes alike: a speech engine or
// the live-share websocket. Implementations derive from QObject first and this
// interface second; their slots and signals are declared here and raised through it,
// and a cast of the QObject to "IBaseEngine" yields this part. GUI thread only.
class IBaseEngine
{
public:
    virtual ~IBaseEngine() = default;

    // Opens the engine; what url means is the implementation's.
    virtual void connectUrl(QString url) = 0;
    // The owner ends the engine.
    virtual void close() = 0;
    // Drops the transport at once.
    virtual void abort() = 0;
    virtual void sendTextMsg(const QString &message) = 0;
    virtual void sendBinaryMsg(const QByteArray &data) = 0;
    virtual bool isUnconnected() = 0;
    virtual bool isConnected() = 0;

    // Slots: the transport's events.
    virtual void slotConnected() = 0;
    virtual void slotDisconnected() = 0;
    virtual void slotRecvTextMsg(QString message, bool isLast) = 0;
    virtual void slotRecvTextMsg(QString message) = 0;
    virtual void slotRecvBinaryMsg(QByteArray message) = 0;
    virtual void slotError(QAbstractSocket::SocketError error) = 0;

    // Signals to the owner.
    virtual void recvMsg(QString message) = 0;
    virtual void engineDisconnect() = 0;
    virtual void engineConnect() = 0;
};

#define IBaseEngine_iid "IBaseEngine"
Q_DECLARE_INTERFACE(IBaseEngine, IBaseEngine_iid)
