#pragma once

#include "recording/engine/EngineBackOff.h"
#include "recording/engine/IBaseEngine.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

// A live speech engine on the speech plug-in libvorx_microsoft.so, loaded once per
// process from the program's folder. It creates a plug-in instance with its
// subscription key and region, pushes audio into it and turns the plug-in's signals into
// its own. When a session ends without close it reopens by itself: at once after a
// session that ran (it gave a result with text, or lasted SessionRunMs), else (a refused
// key, a service out of reach, one that starts each session and ends it at once) after a
// delay that doubles from one second up to thirty while the attempts keep failing, and
// starts again at one second once a session ran. The delay runs on the child timer
// "reconnectTimer", the run time on "sessionRunTimer". The launch-issue toast is shown
// once for a run of failed attempts, and again only after a session ran. The delays and
// the toast live in a back-off the owner may share between the engines of one side, so
// that a new engine waits out an attempt its predecessor planned; when the owner starts
// that back-off again (the network is back), the delays and the toast start again too,
// and an engine waiting for an attempt tries at once. Audio that arrives while no
// session takes it is dropped, and counted in the log per attempt. After close nothing
// reaches the owner any more. Created without parent on the GUI thread and used there;
// the plug-in's signals arrive there queued.
class MicrosoftEngine : public QObject, public IBaseEngine
{
    Q_OBJECT
    Q_INTERFACES(IBaseEngine)
public:
    static constexpr int FirstReconnectDelayMs = EngineBackOff::FirstDelayMs;
    static constexpr int MaxReconnectDelayMs = EngineBackOff::MaxDelayMs;
    // A session without a result counts as run once it lasted this long. Rejections the
    // service reports after the session start (a used-up quota, a refused key, a limit)
    // come well inside it.
    static constexpr int SessionRunMs = 5000;

    // How long the shut-down waits for sessions still ending: the plug-in's end within
    // three seconds of their stop.
    static constexpr int EndingSessionsJoinMs = 4000;

    MicrosoftEngine(QString languages, QString region, QString key);
    ~MicrosoftEngine() override;

    // A close or a destruction never waits for the service: the plug-in's session ends with
    // it in the background. Waits at most timeoutMs for those still ending; the program's
    // shut-down calls it once its engines are gone. Returns how many could not be ended.
    static int joinEndingSessions(int timeoutMs = EndingSessionsJoinMs);

    // url "1" selects speaker separation; any other text plain recognition. Waits first for
    // what is left of an attempt the back-off planned.
    void connectUrl(QString url) override;
    void close() override;
    void abort() override;
    void sendTextMsg(const QString &message) override;
    void sendBinaryMsg(const QByteArray &data) override;
    bool isUnconnected() override;
    bool isConnected() override;

    // The back-off of the engine's side, shared with the side's other engines; before the
    // first connectUrl. Without it the engine has one of its own.
    void setBackOff(std::shared_ptr<EngineBackOff> backOff);
    // The reconnection delays; tests shorten them.
    void setReconnectDelays(int firstMs, int maxMs);
    // The delay before the next reconnection after an attempt that fails; a session that
    // ran reconnects at once when it ends.
    int nextReconnectDelayMs() const { return m_backOff->nextDelayMs(); }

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
    // Its seventh, which joins the sessions still ending, is optional.
    bool loadDllFunc();
    void slotengineErrorData(QString errorData);

private:
    void reconnect();
    // Listens to m_backOff's restarted.
    void followBackOff();
    // The back-off started again: an attempt that waits for it starts now.
    void tryNow();
    // Creates the plug-in instance and starts it.
    void open();
    // The current session gave a result or lasted SessionRunMs.
    void markRan();
    // Logs and clears what was dropped since the last attempt.
    void logDroppedAudio(const char *when);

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
    std::shared_ptr<EngineBackOff> m_backOff;
    qint64 m_droppedBytes = 0; // audio no session took since the last attempt
};
