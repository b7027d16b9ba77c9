#pragma once

#include "support/speech/SpeechScript.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// A scripted speech service on 127.0.0.1: a websocket server on a thread of its own that
// speaks the speech stand-in's messages. It checks the subscription key (a wrong one is
// cancelled with the authentication-failure code), records every session's start message
// and audio byte count, and answers with the script's phrases as the pushed bytes arrive,
// so results follow the audio deterministically. Scripts can also cancel, drop the
// connection, stay silent or delay every answer; the handshakes can be held back.
//
// Every session follows the script set last, or the chooser's script for its start message.
// All functions are called from the test's thread.
class TestSpeechService
{
public:
    using ScriptChooser = std::function<SpeechScript(const SpeechSession &)>;

    TestSpeechService();
    ~TestSpeechService();
    TestSpeechService(const TestSpeechService &) = delete;
    TestSpeechService &operator=(const TestSpeechService &) = delete;

    // Listens on a free port of 127.0.0.1; false when that fails.
    bool start();
    void stop();

    quint16 port() const;
    // "ws://127.0.0.1:<port>/<path>": pass it as the region.
    QString url(const QString &path = QStringLiteral("speech")) const;

    // The subscription key the service accepts; "test-subscription-key" unless set.
    void setKey(const QString &key);
    QString key() const;
    void setScript(const SpeechScript &script);
    // Picks the script of each session from its start message; replaces setScript's.
    void setScriptChooser(ScriptChooser chooser);

    // Leaves the websocket handshake of every connection unanswered until released, or
    // until releaseAfterMs have passed on the service's thread (-1: until released). The
    // system takes the connection meanwhile, so the client waits for the answer.
    void holdHandshakes(int releaseAfterMs = -1);
    void releaseHandshakes();
    bool handshakesHeld() const;

    QList<SpeechSession> sessions() const;
    int connectionCount() const;
    // Wait, running the Qt event loop, until the condition holds; false on time-out.
    bool waitFor(const std::function<bool(const QList<SpeechSession> &)> &condition, int timeoutMs = 5000) const;
    bool waitForSessions(int count, int timeoutMs = 5000) const;

    // The 100 ns ticks of a byte count of 16 kHz 16-bit mono audio.
    static qint64 ticks(qint64 bytes);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
