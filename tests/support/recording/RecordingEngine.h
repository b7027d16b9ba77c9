#pragma once

#include "recording/engine/IBaseEngine.h"

#include <QByteArray>
#include <QObject>

// An engine of the recording manager that keeps what it was sent.
class RecordingEngine : public QObject, public IBaseEngine
{
    Q_OBJECT
    Q_INTERFACES(IBaseEngine)
public:
    void connectUrl(QString) override {}
    void close() override { ++closes; }
    void abort() override {}
    void sendTextMsg(const QString &) override {}
    void sendBinaryMsg(const QByteArray &data) override { bytes += data; }
    bool isUnconnected() override { return false; }
    bool isConnected() override { return true; }

    QByteArray bytes;
    int closes = 0;

signals:
    void recvMsg(QString message) override;
    void engineDisconnect() override;
    void engineConnect() override;
    // A new session, as the speech engine reports it.
    void setSessionId(QString startedId);

public slots:
    void slotConnected() override {}
    void slotDisconnected() override {}
    void slotRecvTextMsg(QString, bool) override {}
    void slotRecvTextMsg(QString) override {}
    void slotRecvBinaryMsg(QByteArray) override {}
    void slotError(QAbstractSocket::SocketError) override {}
};
