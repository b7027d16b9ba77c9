/*
 * Runs one session over a websocket, as a state machine on the session's thread. It goes from Idle
 * through Connecting, Open (start message sent) and Running (service answered) to Stopping and
 * Ended, and may jump to Ended from any earlier state. Audio is taken from the stream by drain, on
 * a wake from the stream or a timer tick, and frames from the service become listener events
 * through the link. The ways a session ends by itself or by a stop meet in finish, which reports
 * the session stopped once and quits the thread.
 */
#include "platform/speech/SessionBackend.h"

#include "platform/speech/ServiceMessage.h"
#include "platform/speech/SpeechProtocol.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

#include <algorithm>

namespace nerbo::speech {

namespace p = protocol;

// m_setup is read through m_link because link has been moved from by then, so m_link must be
// declared before it. Both timers are children of this object and so move to the session's thread
// with it.
SessionBackend::SessionBackend(std::shared_ptr<SessionLink> link, const QUrl &endpoint)
    : m_link(std::move(link))
    , m_setup(m_link->setup())
    , m_endpoint(endpoint)
    , m_timer(this)
    , m_sendTimer(this)
{
    // One timer serves three waits in turn: for the connection, the service's answer and the end
    // of a stop. onTimeout tells them apart by the state.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SessionBackend::onTimeout);
    m_sendTimer.setInterval(SendIntervalMs);
    connect(&m_sendTimer, &QTimer::timeout, this, &SessionBackend::drain);
}

SessionBackend::~SessionBackend()
{
    // Also when its thread was ended before the session did (a join out of time).
    m_link->markEnded();
    if (m_socket) {
        // Disconnected first, so that the abort raises no signal into an object being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void SessionBackend::open()
{
    m_state = State::Connecting;
    // Made here and not in the constructor, which runs on the owner's thread: a socket must be
    // created on the thread that uses it.
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    connect(m_socket, &QWebSocket::connected, this, &SessionBackend::onConnected);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &SessionBackend::onText);
    connect(m_socket, &QWebSocket::disconnected, this, &SessionBackend::onSocketLost);
    connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &SessionBackend::onSocketLost);
    m_timer.start(RecognitionSession::ConnectTimeoutMs);
    m_socket->open(m_endpoint);
}

void SessionBackend::onConnected()
{
    if (m_state != State::Connecting)
        return;
    m_state = State::Open;
    // The start message has to precede the audio, and the state must be Open already, or drain
    // would send nothing. Audio kept while connecting follows at once, without waiting for the
    // service's answer.
    sendJson(startMessage());
    m_timer.start(RecognitionSession::AnswerTimeoutMs);
    drain();
    m_sendTimer.start();
}

QJsonObject SessionBackend::startMessage() const
{
    QJsonObject properties;
    // Ids become decimal keys: a property with id 12 is sent under "12".
    for (const auto &property : m_setup.properties)
        properties.insert(QString::number(property.first), QString::fromStdString(property.second));
    QJsonObject message{
        {p::Type, p::Start},
        {p::Key, QString::fromStdString(m_setup.key)},
        {p::Mode, m_setup.transcription ? p::ModeTranscription : p::ModeRecognition},
        {p::Properties, properties},
    };
    const AudioStreamFormat &format = m_setup.stream->format();
    message.insert(p::Format, QJsonObject{{p::SamplesPerSecond, format.samplesPerSecond()},
                                          {p::BitsPerSample, format.bitsPerSample()},
                                          {p::Channels, format.channels()}});
    // Candidates win over the single language; with neither, the message names no language.
    if (!m_setup.candidates.empty()) {
        QJsonArray languages;
        for (const std::string &language : m_setup.candidates)
            languages.append(QString::fromStdString(language));
        message.insert(p::Languages, languages);
    } else if (!m_setup.language.empty()) {
        message.insert(p::Language, QString::fromStdString(m_setup.language));
    }
    return message;
}

void SessionBackend::drain()
{
    if (m_state == State::Idle || m_state == State::Connecting)
        return; // kept in the stream until the session is open
    bool closed = false;
    // Taken before the second state check, so audio that arrives in Stopping or Ended is removed
    // from the stream but not sent.
    const QByteArray bytes = m_setup.stream->take(&closed);
    if (m_state != State::Open && m_state != State::Running)
        return;
    if (!bytes.isEmpty())
        m_socket->sendBinaryMessage(bytes);
    // The end message follows the last bytes. Later drains may find the stream closed again, so
    // m_endSent keeps it to one.
    if (closed && !m_endSent) {
        m_endSent = true;
        sendJson(QJsonObject{{p::Type, p::End}});
    }
}

void SessionBackend::requestStop()
{
    switch (m_state) {
    // The service has not been sent a start message yet, so there is no answer to wait for.
    case State::Idle:
    case State::Connecting:
        finish();
        break;
    case State::Open:
    case State::Running:
        // What was pushed before the stop goes ahead of it.
        drain();
        m_sendTimer.stop();
        m_state = State::Stopping;
        sendJson(QJsonObject{{p::Type, p::Stop}});
        // Restarting the timer also replaces an answer time-out still running from Open.
        m_timer.start(RecognitionSession::stopTimeoutMs());
        break;
    // A repeated stop neither sends a second message nor extends the time-out.
    case State::Stopping:
    case State::Ended:
        break;
    }
}

void SessionBackend::onText(const QString &text)
{
    if (m_state == State::Ended)
        return;
    const ServiceMessage message = ServiceMessage::parse(text, m_setup.transcription);
    switch (message.kind) {
    case ServiceMessage::Kind::SessionStarted:
        m_sessionId = message.session;
        // When a stop overtook this answer the state is Stopping: it must stay so, and the timer,
        // which now bounds the stop, must keep running.
        if (m_state == State::Open) {
            m_state = State::Running;
            m_timer.stop();
        }
        m_link->notify([this](SessionListener &listener) { listener.sessionStarted(SessionEventArgs{m_sessionId}); });
        break;
    case ServiceMessage::Kind::Recognizing:
    case ServiceMessage::Kind::Recognized:
        onResult(message.result, message.kind == ServiceMessage::Kind::Recognized);
        break;
    case ServiceMessage::Kind::Canceled:
        onCanceled(message.cancel);
        break;
    case ServiceMessage::Kind::SessionStopped:
        finish();
        break;
    case ServiceMessage::Kind::Unknown:
        qWarning().noquote() << "speech session: ignored a message of unknown type" << message.type.left(40);
        break;
    }
}

void SessionBackend::onResult(const RecognitionResult &result, bool final)
{
    RecognitionEventArgs args;
    // The id comes from the session-started message; it is empty for a result that arrives before
    // that.
    args.sessionId = m_sessionId;
    args.result = result;
    m_link->notify([&args, final](SessionListener &listener) {
        if (final)
            listener.finalResult(args);
        else
            listener.interimResult(args);
    });
}

void SessionBackend::onCanceled(const CancellationEventArgs &cancel)
{
    // The parsed cancellation has no session id, so it is added to a copy.
    CancellationEventArgs args = cancel;
    args.sessionId = m_sessionId;
    m_link->notify([&args](SessionListener &listener) { listener.canceled(args); });
    // A cancellation ends the session: its end is not waited for, the connection goes now.
    finish();
}

void SessionBackend::onSocketLost()
{
    // Both the socket's disconnected and error signals lead here. The first one ends the session
    // and the other finds it Ended, so a lost connection is reported once.
    if (m_state == State::Ended)
        return;
    if (m_state == State::Connecting) {
        fail(CancellationErrorCode::ConnectionFailure,
             QStringLiteral("cannot reach the speech service at %1: %2").arg(endpointText(), m_socket->errorString()));
    } else if (m_state == State::Stopping) {
        // A connection that closes during a stop counts as its end, not as a failure: no
        // cancellation is raised.
        finish();
    } else {
        fail(CancellationErrorCode::ConnectionFailure,
             QStringLiteral("the connection to the speech service at %1 was lost: %2")
                 .arg(endpointText(), m_socket->errorString()));
    }
}

void SessionBackend::onTimeout()
{
    // Running has no branch because the timer was stopped when the service answered; a running
    // session may stay silent for any length of time.
    if (m_state == State::Stopping) {
        qWarning().noquote() << QStringLiteral("speech session: the service did not answer the stop within %1 ms")
                                    .arg(m_timer.interval());
        finish();
    } else if (m_state == State::Connecting) {
        fail(CancellationErrorCode::ConnectionFailure,
             QStringLiteral("connecting to the speech service at %1 took longer than %2 ms")
                 .arg(endpointText())
                 .arg(RecognitionSession::ConnectTimeoutMs));
    } else if (m_state == State::Open) {
        fail(CancellationErrorCode::ConnectionFailure,
             QStringLiteral("the speech service at %1 did not start a session within %2 ms")
                 .arg(endpointText())
                 .arg(RecognitionSession::AnswerTimeoutMs));
    }
}

void SessionBackend::sendJson(const QJsonObject &message)
{
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

QString SessionBackend::endpointText() const
{
    // This text goes into the error details given to the listener, so user info, query and
    // fragment are left out.
    return m_endpoint.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

void SessionBackend::fail(CancellationErrorCode code, const QString &details)
{
    if (m_state == State::Ended)
        return;
    const CancellationEventArgs args{m_sessionId, CancellationReason::Error, code, details.toStdString()};
    // The cancellation goes out before finish, which raises session stopped; listeners get the two
    // in that order.
    m_link->notify([&args](SessionListener &listener) { listener.canceled(args); });
    finish();
}

void SessionBackend::finish()
{
    if (m_state == State::Ended)
        return;
    // Worked out before the state is overwritten: an established connection gets a closing
    // handshake, one still being made is aborted.
    const bool connected = m_state != State::Idle && m_state != State::Connecting;
    // Set before the socket is closed and the listener called, so that a call coming back into
    // finish, fail or onText returns at once.
    m_state = State::Ended;
    m_timer.stop();
    m_sendTimer.stop();
    if (m_socket) {
        // Without this, the close below could raise disconnected and call onSocketLost.
        m_socket->disconnect(this);
        if (connected) {
            m_socket->close();
            // The thread ends next: what it can of the close goes out now.
            m_socket->flush();
        } else {
            m_socket->abort();
        }
    }
    bool closed = false;
    const QByteArray unsent = m_setup.stream->take(&closed);
    if (!unsent.isEmpty()) {
        // Pushed while the session was connecting, or after its stop.
        const AudioStreamFormat &format = m_setup.stream->format();
        // For 16000 samples per second, 16 bits and one channel: 16000 / 1000 = 16, times 16 / 8
        // gives 32 bytes per ms, so 3200 unsent bytes are 100 ms. A rate below 1000 gives 0 in the
        // integer division; the lower bound of 1 keeps the division by it valid.
        const int bytesPerMs = std::max(1, format.samplesPerSecond() / 1000 * format.bitsPerSample() / 8 * format.channels());
        qDebug().noquote() << QStringLiteral("speech session: %1 bytes (%2 ms) of audio were not sent")
                                  .arg(unsent.size())
                                  .arg(unsent.size() / bytesPerMs);
    }
    m_link->notify([this](SessionListener &listener) { listener.sessionStopped(SessionEventArgs{m_sessionId}); });
    m_link->markEnded();
    // Ends the thread's event loop; the thread's finished signal then has this object deleted, and
    // the destructor marks the link ended once more.
    thread()->quit();
}

} // namespace nerbo::speech
