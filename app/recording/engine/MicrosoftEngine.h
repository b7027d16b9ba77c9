#pragma once

#include "recording/engine/IBaseEngine.h"

#include <QObject>
#include <QString>
#include <QTimer>

// A live speech engine on the speech plug-in libvorx_microsoft.so, loaded once per
// process from the program's folder. It creates a plug-in instance with its
// subscription key and region, pushes audio into it and turns the plug-in's signals into
// its own. When a session ends without close it reopens by itself: at once after a
// session that ran (it gave a result, or lasted SessionRunMs), else (a refused key, a
// service out of reach, one that starts each session and ends it at once) after a delay
// that doubles from one second up to thirty while the attempts keep failing, and starts
// again at one second once a session ran. The delay runs on the child timer
// "reconnectTimer", the run time on "sessionRunTimer". The launch-issue toast is shown
// once for a run of failed attempts, and again only after a session ran. After close
// nothing reaches the owner any more. Created without parent on the GUI thread and used
// there; the plug-in's signals arrive there queued.
class MicrosoftEngine : public QObject, public IBaseEngine
{
    Q_OBJECT
    Q_INTERFACES(IBaseEngine)
public:
    static constexpr int FirstReconnectDelayMs = 1000;
    static constexpr int MaxReconnectDelayMs = 30000;
    // A session without a result counts as run once it lasted this long. Rejections the
    // service reports after the session start (a used-up quota, a refused key, a limit)
    // come well inside it.
    static constexpr int SessionRunMs = 5000;

    MicrosoftEngine(QString languages, QString region, QString key);
    ~MicrosoftEngine() override;

    // url "1" selects speaker separation; any other text plain recognition.
    void connectUrl(QString url) override;
    void close() override;
    void abort() override;
    void sendTextMsg(const QString &message) override;
    void sendBinaryMsg(const QByteArray &data) override;
    bool isUnconnected() override;
    bool isConnected() override;

    // The reconnection delays; tests shorten them.
    void setReconnectDelays(int firstMs, int maxMs);
    // The delay before the next reconnection after an attempt that fails; a session that
    // ran reconnects at once when it ends.
    int nextReconnectDelayMs() const { return m_reconnectDelayMs; }

signals:
    void recvMsg(QString message) override;
    void recvMsg(QString message, quint64 offset, quint64 duration, bool islast, QString language, QString guest);
    void engineDisconnect() override;
    void engineConnect() override;
    void setSessionId(QString startedId);
    void sg_engineDisconnect();

public slots:
    void slotConnected() override;
    void slotDisconnected() override;
    void slotRecvTextMsg(QString message, bool isLast) override;
    void slotRecvTextMsg(QString message) override;
    void slotRecvBinaryMsg(QByteArray message) override;
    void slotError(QAbstractSocket::SocketError error) override;
    void slotRecognizedData(QString info, quint64 offset, quint64 duration, bool islast, QString language, QString guest);
    void sessionStartedId(QString startedId);
    void slotengineDisconnect();
    // Loads the plug-in and resolves its six exports once per process; false when the
    // file or an export is missing (the library is then unloaded and tried again later).
    bool loadDllFunc();
    void slotengineErrorData(QString errorData);

private:
    void reconnect();
    // The current session gave a result or lasted SessionRunMs.
    void markRan();

    bool m_connected = false;
    bool m_closedByHand = false;
    QString m_url;
    QString m_languages;
    QString m_region;
    QString m_key; // the subscription key; never logged
    void *m_instance = nullptr;
    bool m_sessionRan = false; // the current instance's session ran (see markRan)
    QTimer m_reconnectTimer;
    QTimer m_sessionRunTimer;
    int m_firstReconnectDelayMs = FirstReconnectDelayMs;
    int m_maxReconnectDelayMs = MaxReconnectDelayMs;
    int m_reconnectDelayMs = FirstReconnectDelayMs;
    bool m_errorShown = false; // one launch-issue toast until a session runs again
};
