#pragma once

#include "support/speech/SpeechScript.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QTimer>

#include <functional>

class QWebSocket;

// What the test speech service's connections share with the test's thread.
struct SpeechServiceState
{
    using ScriptChooser = std::function<SpeechScript(const SpeechSession &)>;

    mutable QMutex lock; // guards every member
    QString key;
    SpeechScript script;
    ScriptChooser chooser;
    QList<SpeechSession> sessions;
    int connections = 0;
    bool handshakesHeld = false;
};

// One client connection of the test speech service; lives on the service's thread.
class SpeechServiceConnection : public QObject
{
    Q_OBJECT
public:
    SpeechServiceConnection(QWebSocket *socket, SpeechServiceState *state, QObject *parent);

private:
    // How long a client may stay connected after the session's end before the service closes.
    static constexpr int CloseGraceMs = 500;

    void onText(const QString &text);
    void onBinary(const QByteArray &bytes);
    void onStart(const QJsonObject &message);
    void onEndOfStream();
    void onStop();
    void answerEndLater();
    void answerStop();
    void play(bool flush);
    void sendResult(const SpeechPhrase &phrase, const QString &text, qint64 toByte, bool final);
    void cancel(int reason, int code, const QString &details);
    void endSession();
    void send(const QJsonObject &message);
    void closeLater();
    void flushOutbox();
    void update(const std::function<void(SpeechSession &)> &change);

    struct Outgoing
    {
        qint64 dueMs;
        QJsonObject message; // empty: close the connection
    };

    QWebSocket *m_socket; // owned
    SpeechServiceState *m_state; // not owned
    int m_index = -1;            // of the session in m_state->sessions
    SpeechScript m_script;
    qint64 m_bytes = 0;
    QList<int> m_played; // steps played per phrase
    bool m_over = false;
    bool m_stopped = false;          // the client's stop message arrived
    bool m_endAsked = false;         // its stop or its stream's end asked the session to end (answered once)
    bool m_closing = false;          // the service closes the connection itself
    QList<QJsonObject> m_heldResults; // with resultsAfterStop, until the session ends
    QList<Outgoing> m_outbox;
    QElapsedTimer m_clock;
    QTimer m_outboxTimer;
};
