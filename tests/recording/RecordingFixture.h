#pragma once

#include "device/controller/ControllerFixture.h"
#include "recording/RecordManager.h"
#include "recording/engine/IBaseEngine.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <memory>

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

public slots:
    void slotConnected() override {}
    void slotDisconnected() override {}
    void slotRecvTextMsg(QString, bool) override {}
    void slotRecvTextMsg(QString) override {}
    void slotRecvBinaryMsg(QByteArray) override {}
    void slotError(QAbstractSocket::SocketError) override {}
};

// A recording manager on a controller of the fake HID bus, audio reports fed through
// the dongle model's parser as the device link feeds them, and what it records.
class RecordingFixture
{
public:
    RecordingFixture();
    ~RecordingFixture();

    RecordManager &manager() { return *m_manager; }
    VorxModel &model() { return m_controller.model(); }

    // Frames of a tone encoded with the codec, 40 bytes each, as the dongle sends them.
    static QList<QByteArray> toneFrames(int frames, double hz, int amplitude);
    // The 640-byte PCM blocks a fresh decoder makes of the frames.
    static QByteArray decoded(const QList<QByteArray> &frames);
    // One audio report per frame through VorxModel::paraResult.
    void feed(bool mic, const QList<QByteArray> &frames);
    static QByteArray fileBytes(const QString &name);

    RecordingEngine micEngine;
    RecordingEngine speakerEngine;

private:
    ControllerFixture m_controller;
    std::unique_ptr<RecordManager> m_manager;
};
