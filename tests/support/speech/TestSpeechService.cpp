/*
 * Runs a websocket speech service on a thread of its own and lets the test's thread control it.
 * start() moves the core object to that thread and has it listen; each accepted client then
 * becomes a SpeechServiceConnection owned by the core. Settings and session records pass between
 * the threads through one SpeechServiceState under its lock, while calls that touch the server are
 * queued to its thread and waited for. stop() ends the thread and with it the core and its
 * connections.
 */
#include "support/speech/TestSpeechService.h"

#include "support/speech/SpeechServiceConnection.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

namespace {

// The server side; lives on the service's thread.
class SpeechServiceCore : public QObject
{
public:
    explicit SpeechServiceCore(SpeechServiceState *state)
        : m_state(state)
    {
        m_release.setSingleShot(true);
        connect(&m_release, &QTimer::timeout, this, &SpeechServiceCore::releaseHandshakes);
    }

    quint16 listen()
    {
        // Created here and not in the constructor, which runs on the test's thread before the
        // move; the server must belong to the thread that serves it.
        m_server = new QWebSocketServer(QStringLiteral("nerbo test speech"), QWebSocketServer::NonSecureMode, this);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(m_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *socket = m_server->nextPendingConnection()) {
                new SpeechServiceConnection(socket, m_state, this);
                QMutexLocker lock(&m_state->lock);
                ++m_state->connections;
            }
        });
        return m_server->serverPort();
    }

    void holdHandshakes(int releaseAfterMs)
    {
        m_server->pauseAccepting();
        setHeld(true);
        if (releaseAfterMs >= 0)
            m_release.start(releaseAfterMs);
    }

    void releaseHandshakes()
    {
        // An early release also stops the timer, which could otherwise end a later hold.
        m_release.stop();
        m_server->resumeAccepting();
        setHeld(false);
    }

private:
    void setHeld(bool held)
    {
        QMutexLocker lock(&m_state->lock);
        m_state->handshakesHeld = held;
    }

    SpeechServiceState *m_state; // not owned
    QWebSocketServer *m_server = nullptr;
    // A child of the core, so moveToThread takes it along and it can be started from the service's
    // thread.
    QTimer m_release{this};
};

} // namespace

struct TestSpeechService::Private
{
    SpeechServiceState state;
    QThread thread;
    SpeechServiceCore *core = nullptr; // on thread; deleted when it finishes
    quint16 port = 0;
};

TestSpeechService::TestSpeechService()
    : d(std::make_unique<Private>())
{
    d->state.key = QStringLiteral("test-subscription-key");
    d->thread.setObjectName(QStringLiteral("test-speech"));
}

TestSpeechService::~TestSpeechService()
{
    stop();
}

bool TestSpeechService::start()
{
    if (d->core)
        return d->port != 0;
    d->core = new SpeechServiceCore(&d->state);
    d->core->moveToThread(&d->thread);
    QObject::connect(&d->thread, &QThread::finished, d->core, &QObject::deleteLater);
    d->thread.start();
    SpeechServiceCore *core = d->core;
    quint16 port = 0;
    // Blocking keeps the reference to the local port valid and has the result ready on return.
    // Calling this from the service's thread would deadlock.
    QMetaObject::invokeMethod(core, [core, &port] { port = core->listen(); }, Qt::BlockingQueuedConnection);
    d->port = port;
    return port != 0;
}

void TestSpeechService::stop()
{
    if (!d->thread.isRunning())
        return;
    d->thread.quit();
    // Once the wait is over no connection uses d->state any more, which lets the destructor free
    // it.
    d->thread.wait();
    d->core = nullptr;
}

quint16 TestSpeechService::port() const
{
    return d->port;
}

QString TestSpeechService::url(const QString &path) const
{
    return QStringLiteral("ws://127.0.0.1:%1/%2").arg(d->port).arg(path);
}

void TestSpeechService::setKey(const QString &key)
{
    QMutexLocker lock(&d->state.lock);
    d->state.key = key;
}

QString TestSpeechService::key() const
{
    QMutexLocker lock(&d->state.lock);
    return d->state.key;
}

void TestSpeechService::setScript(const SpeechScript &script)
{
    QMutexLocker lock(&d->state.lock);
    d->state.script = script;
    // onStart prefers a chooser, so it has to go for the script to take effect.
    d->state.chooser = nullptr;
}

void TestSpeechService::setScriptChooser(ScriptChooser chooser)
{
    QMutexLocker lock(&d->state.lock);
    d->state.chooser = std::move(chooser);
}

// Needs a started service, as core is null before start().
void TestSpeechService::holdHandshakes(int releaseAfterMs)
{
    SpeechServiceCore *core = d->core;
    QMetaObject::invokeMethod(core, [core, releaseAfterMs] { core->holdHandshakes(releaseAfterMs); },
                              Qt::BlockingQueuedConnection);
}

void TestSpeechService::releaseHandshakes()
{
    SpeechServiceCore *core = d->core;
    QMetaObject::invokeMethod(core, [core] { core->releaseHandshakes(); }, Qt::BlockingQueuedConnection);
}

bool TestSpeechService::handshakesHeld() const
{
    QMutexLocker lock(&d->state.lock);
    return d->state.handshakesHeld;
}

QList<SpeechSession> TestSpeechService::sessions() const
{
    QMutexLocker lock(&d->state.lock);
    return d->state.sessions;
}

int TestSpeechService::connectionCount() const
{
    QMutexLocker lock(&d->state.lock);
    return d->state.connections;
}

bool TestSpeechService::waitFor(const std::function<bool(const QList<SpeechSession> &)> &condition,
                                int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // The condition gets a copy and runs without the lock, so it may call the other getters. It is
    // tested before the deadline, so a time-out of 0 still gets one look.
    while (!condition(sessions())) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

bool TestSpeechService::waitForSessions(int count, int timeoutMs) const
{
    return waitFor([count](const QList<SpeechSession> &sessions) { return sessions.size() >= count; }, timeoutMs);
}

qint64 TestSpeechService::ticks(qint64 bytes)
{
    // Two bytes make a sample and an odd last byte is dropped: 32000 bytes are 16000 samples, one
    // second, or 10,000,000 ticks.
    return bytes / 2 * static_cast<qint64>(nerbo::speech::TicksPerSample);
}
