#pragma once

#include "platform/speech/RecognitionSession.h"
#include "platform/speech/SessionLink.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <memory>

class QWebSocket;

namespace nerbo::speech {

// The websocket side of one recognition session; lives on the session's thread and is
// only called there. It may outlive the session object: what both need is in the link. Speaks the messages of SpeechProtocol.h, forwards the pushed audio
// as binary frames (what gathered, every SendIntervalMs while the session is open, and
// all of it before a stop or the end of the stream) and turns the service's answers into
// the session's events. Every way out (session stopped, stop, a lost or refused
// connection, a silent service) ends in one session stopped, after a cancellation when
// the session failed, and then quits its thread.
class SessionBackend : public QObject
{
    Q_OBJECT
public:
    static constexpr int SendIntervalMs = 100;

    SessionBackend(std::shared_ptr<SessionLink> link, const QUrl &endpoint);
    ~SessionBackend() override;

    void open();
    void requestStop();
    // Sends what was pushed since the last call, and the end of the stream once closed.
    void drain();

private:
    enum class State { Idle, Connecting, Open, Running, Stopping, Ended };

    void onConnected();
    void onText(const QString &text);
    void onSocketLost();
    void onTimeout();
    void onResult(const RecognitionResult &result, bool final);
    void onCanceled(const CancellationEventArgs &cancel);
    void sendJson(const QJsonObject &message);
    QJsonObject startMessage() const;
    QString endpointText() const;
    void fail(CancellationErrorCode code, const QString &details);
    void finish();

    const std::shared_ptr<SessionLink> m_link;
    const SessionSetup &m_setup; // the link's
    const QUrl m_endpoint;
    QWebSocket *m_socket = nullptr;
    QTimer m_timer;     // the deadline of the current state
    QTimer m_sendTimer; // sends the pushed audio while open
    State m_state = State::Idle;
    std::string m_sessionId;
    bool m_endSent = false;
};

} // namespace nerbo::speech
