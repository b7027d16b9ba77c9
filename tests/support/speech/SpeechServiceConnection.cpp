/*
 * Plays one client's speech session from a script, over a websocket. The start message creates the
 * session's record and copies its script; after that the count of audio bytes and the client's end
 * or stop messages decide which results, cancellation or ending are due. Answers pass through one
 * outbox that keeps their order and applies the reply delay, with a marker at the end that closes
 * the connection. m_over stops new answers while those already queued still leave. What happened
 * is written under the lock to the shared session record, where the test's thread reads it.
 */
#include "support/speech/SpeechServiceConnection.h"

#include "platform/speech/SpeechProtocol.h"
#include "support/speech/TestSpeechService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

#include <algorithm>

namespace p = nerbo::speech::protocol;
using nerbo::speech::CancellationErrorCode;
using nerbo::speech::CancellationReason;

namespace {

// Where interim k of n of a phrase is sent: evenly spread, on a sample boundary.
qint64 interimByte(const SpeechPhrase &phrase, int k, int n)
{
    // k + 1 stays below n + 1, which keeps the interims of a phrase ahead of its final. Two
    // interims over bytes 0 to 3200 fall on 1066 and 2133, the second lowered to 2132.
    const qint64 at = phrase.fromByte + (phrase.toByte - phrase.fromByte) * (k + 1) / (n + 1);
    return at - at % 2;
}

} // namespace

SpeechServiceConnection::SpeechServiceConnection(QWebSocket *socket, SpeechServiceState *state, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_state(state)
    , m_outboxTimer(this)
{
    m_socket->setParent(this);
    m_clock.start();
    m_outboxTimer.setSingleShot(true);
    connect(&m_outboxTimer, &QTimer::timeout, this, &SpeechServiceConnection::flushOutbox);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &SpeechServiceConnection::onText);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, &SpeechServiceConnection::onBinary);
    // Raised for a close frame of the client, or before the service's own close.
    connect(m_socket, &QWebSocket::aboutToClose, this, [this] {
        // flushOutbox sets m_closing just before its own close, which keeps that close from being
        // counted as the client's.
        if (!m_closing)
            update([](SpeechSession &session) { session.closedByClient = true; });
    });
    connect(m_socket, &QWebSocket::disconnected, this, [this] {
        m_over = true;
        update([](SpeechSession &session) { session.closed = true; });
        deleteLater();
    });
}

void SpeechServiceConnection::onText(const QString &text)
{
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(p::Type).toString();
    // Counted once the start made the session.
    if (type == QLatin1String(p::Start))
        onStart(message);
    update([&type](SpeechSession &session) { session.received.append(type); });
    if (type == QLatin1String(p::End))
        onEndOfStream();
    else if (type == QLatin1String(p::Stop))
        onStop();
}

void SpeechServiceConnection::onStart(const QJsonObject &message)
{
    if (m_index >= 0)
        return;
    SpeechSession session;
    session.url = m_socket->requestUrl();
    session.key = message.value(p::Key).toString();
    session.mode = message.value(p::Mode).toString();
    session.language = message.value(p::Language).toString();
    for (const QJsonValue &language : message.value(p::Languages).toArray())
        session.languages.append(language.toString());
    const QJsonObject properties = message.value(p::Properties).toObject();
    for (auto it = properties.begin(); it != properties.end(); ++it)
        session.properties.insert(it.key(), it.value().toString());
    const QJsonObject format = message.value(p::Format).toObject();
    session.samplesPerSecond = format.value(p::SamplesPerSecond).toInt();
    session.bitsPerSample = format.value(p::BitsPerSample).toInt();
    session.channels = format.value(p::Channels).toInt();

    QString key;
    {
        QMutexLocker lock(&m_state->lock);
        session.id = QStringLiteral("session-%1").arg(m_state->sessions.size() + 1);
        session.openBefore = int(std::count_if(m_state->sessions.begin(), m_state->sessions.end(),
                                               [](const SpeechSession &earlier) { return !earlier.closed; }));
        m_index = m_state->sessions.size();
        m_state->sessions.append(session);
        // The chooser runs on this thread with the lock held, so it must not call anything that
        // takes the same lock, such as TestSpeechService::sessions(). The script is copied, and a
        // later setScript leaves this session alone.
        m_script = m_state->chooser ? m_state->chooser(session) : m_state->script;
        key = m_state->key;
    }
    // A phrase with n interims counts from 0 to n + 1: below n it is the next interim, at n the
    // final is due, and at n + 1 the phrase is done.
    for (int i = 0; i < m_script.phrases.size(); ++i)
        m_played.append(0);
    if (m_script.closeAtOnce) {
        m_over = true;
        m_socket->abort();
        return;
    }
    // Tested before the key, so a silent service does not answer a wrong key either.
    if (m_script.silent)
        return;
    if (session.key != key) {
        cancel(static_cast<int>(CancellationReason::Error), static_cast<int>(CancellationErrorCode::AuthenticationFailure),
               QStringLiteral("the subscription key was not accepted"));
        return;
    }
    send(QJsonObject{{p::Type, p::SessionStarted}, {p::Session, session.id}});
    // A count of 0 is reached at the start: the session ends as soon as it started.
    if (m_script.cancelAtBytes == 0)
        cancel(m_script.cancelReason, m_script.cancelCode, m_script.cancelDetails);
    else if (m_script.stopAtBytes == 0)
        endSession();
    else
        play(false);
}

void SpeechServiceConnection::onBinary(const QByteArray &bytes)
{
    if (m_index < 0)
        return;
    m_bytes += bytes.size();
    update([this](SpeechSession &session) {
        session.bytes = m_bytes;
        ++session.audioMessages;
    });
    if (m_over || m_script.silent)
        return;
    // Limits are compared once per message, so a stopAtBytes of 1000 with 640-byte messages acts
    // at 1280. When several are reached together, the drop wins over the cancellation and the
    // cancellation over the stop.
    if (m_script.dropAtBytes >= 0 && m_bytes >= m_script.dropAtBytes) {
        m_over = true;
        m_socket->abort();
        return;
    }
    // Results that fall due with this message are not played before the cancellation, unlike
    // before the stop below.
    if (m_script.cancelAtBytes >= 0 && m_bytes >= m_script.cancelAtBytes) {
        cancel(m_script.cancelReason, m_script.cancelCode, m_script.cancelDetails);
        return;
    }
    if (m_script.stopAtBytes >= 0 && m_bytes >= m_script.stopAtBytes) {
        play(false);
        endSession();
        return;
    }
    play(false);
}

void SpeechServiceConnection::onEndOfStream()
{
    update([](SpeechSession &session) { session.endOfStream = true; });
    if (m_over || m_script.silent || m_index < 0)
        return;
    // Finals of unfinished phrases must be queued or held before the answer, since endSession sets
    // m_over and play does nothing after that.
    play(true);
    answerEndLater();
}

void SpeechServiceConnection::onStop()
{
    update([this](SpeechSession &session) {
        ++session.stopMessages;
        if (session.bytesAtStop < 0)
            session.bytesAtStop = m_bytes;
    });
    if (m_stopped)
        return;
    // From here sendResult no longer holds results back. Nothing is flushed: a phrase still short
    // of toByte gets its final only if more audio or the stream's end comes before the session is
    // over.
    m_stopped = true;
    if (m_over || m_script.silent || m_index < 0)
        return;
    answerEndLater();
}

// The client's stop and its stream's end both ask the session to end: whichever comes first is
// answered, as late as the script says, or never.
void SpeechServiceConnection::answerEndLater()
{
    if (m_endAsked)
        return;
    m_endAsked = true;
    if (m_script.stopReplyDelayMs < 0)
        return;
    if (m_script.stopReplyDelayMs > 0) {
        QTimer::singleShot(m_script.stopReplyDelayMs, this, &SpeechServiceConnection::answerStop);
        return;
    }
    answerStop();
}

void SpeechServiceConnection::answerStop()
{
    // A cancellation, drop or scripted stop may have ended the session during the delay.
    if (m_over)
        return;
    endSession();
}

void SpeechServiceConnection::play(bool flush)
{
    if (m_over)
        return;
    // One large message can make several steps due, and all go out in this pass, phrase by phrase.
    for (int i = 0; i < m_script.phrases.size(); ++i) {
        const SpeechPhrase &phrase = m_script.phrases.at(i);
        const int interims = phrase.interims.size();
        while (m_played[i] < interims && interimByte(phrase, m_played[i], interims) <= m_bytes) {
            const qint64 at = interimByte(phrase, m_played[i], interims);
            sendResult(phrase, phrase.interims.at(m_played[i]), at, false);
            ++m_played[i];
        }
        if (m_played[i] == interims && phrase.toByte <= m_bytes) {
            sendResult(phrase, phrase.text, phrase.toByte, true);
            ++m_played[i];
        } else if (m_played[i] <= interims && flush && phrase.fromByte < m_bytes) {
            // The stream ended inside the phrase: its final is cut at the bytes received and
            // interims not yet sent are skipped. With two interims, ending at 2000 of 3200 bytes
            // gives one interim, then a final lasting 2000 bytes. Phrases that start at or beyond
            // the end are left out.
            sendResult(phrase, phrase.text, m_bytes, true);
            m_played[i] = interims + 1;
        }
    }
}

void SpeechServiceConnection::sendResult(const SpeechPhrase &phrase, const QString &text, qint64 toByte, bool final)
{
    QJsonObject message{
        {p::Type, final ? p::Recognized : p::Recognizing},
        {p::Text, text},
        {p::Offset, TestSpeechService::ticks(phrase.fromByte)},
        {p::Duration, TestSpeechService::ticks(toByte - phrase.fromByte)},
    };
    if (!phrase.language.isEmpty())
        message.insert(p::Language, phrase.language);
    if (!phrase.speaker.isEmpty())
        message.insert(p::Speaker, phrase.speaker);
    if (final && phrase.noMatch)
        message.insert(p::NoMatch, true);
    if (m_script.resultsAfterStop && !m_stopped)
        m_heldResults.append(message);
    else
        send(message);
}

void SpeechServiceConnection::cancel(int reason, int code, const QString &details)
{
    send(QJsonObject{{p::Type, p::Canceled}, {p::Reason, reason}, {p::Code, code}, {p::Details, details}});
    // The connection stays open here; m_over alone keeps later audio and stop messages unanswered.
    if (m_script.cancelAlone) {
        m_over = true;
        return;
    }
    endSession();
}

void SpeechServiceConnection::endSession()
{
    // After a cancellation the held results follow the canceled message, since cancel sends that
    // first.
    for (const QJsonObject &result : qAsConst(m_heldResults))
        send(result);
    m_heldResults.clear();
    send(QJsonObject{{p::Type, p::SessionStopped}});
    closeLater();
    m_over = true;
}

void SpeechServiceConnection::send(const QJsonObject &message)
{
    // Every entry gets the same delay, so due times never go down and the first entry is the
    // earliest.
    m_outbox.append({m_clock.elapsed() + m_script.replyDelayMs, message});
    flushOutbox();
}

void SpeechServiceConnection::closeLater()
{
    m_outbox.append({m_clock.elapsed() + m_script.replyDelayMs, QJsonObject()});
    flushOutbox();
}

void SpeechServiceConnection::flushOutbox()
{
    while (!m_outbox.isEmpty() && m_outbox.first().dueMs <= m_clock.elapsed()) {
        const Outgoing next = m_outbox.takeFirst();
        if (next.message.isEmpty()) {
            // The client closes on the session's end. Closing here at once, with its last
            // audio still unread, would reset the connection and could lose the messages just
            // sent; so the service closes only a client that stays.
            QTimer::singleShot(CloseGraceMs, this, [this] {
                m_closing = true;
                m_socket->close();
            });
            m_outbox.clear();
            return;
        }
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(next.message).toJson(QJsonDocument::Compact)));
        const QString type = next.message.value(p::Type).toString();
        update([&type](SpeechSession &session) { session.sent.append(type); });
    }
    if (!m_outbox.isEmpty())
        m_outboxTimer.start(int(qMax<qint64>(0, m_outbox.first().dueMs - m_clock.elapsed())));
}

// Before the start message there is no record and the change is dropped. change runs with the lock
// held, so it must not call update itself.
void SpeechServiceConnection::update(const std::function<void(SpeechSession &)> &change)
{
    if (m_index < 0)
        return;
    QMutexLocker lock(&m_state->lock);
    change(m_state->sessions[m_index]);
}
