#pragma once

#include "platform/speech/AudioConfig.h"
#include "platform/speech/SpeechConfig.h"
#include "platform/speech/SpeechTypes.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nerbo::speech {

class SessionBackend;

// Receives the events of a session, on the session's thread.
class SessionListener
{
public:
    virtual void sessionStarted(const SessionEventArgs &args) = 0;
    virtual void interimResult(const RecognitionEventArgs &args) = 0;
    virtual void finalResult(const RecognitionEventArgs &args) = 0;
    virtual void canceled(const CancellationEventArgs &args) = 0;
    virtual void sessionStopped(const SessionEventArgs &args) = 0;

protected:
    ~SessionListener() = default;
};

// What a session is started with, taken from the configurations when the recogniser is made.
struct SessionSetup
{
    std::string key;
    std::string region;
    bool transcription = false;
    std::string language;                // one recognition language, or empty
    std::vector<std::string> candidates; // auto-detect candidates, in order
    std::map<int, std::string> properties;
    std::shared_ptr<PushAudioInputStream> stream;

    static SessionSetup from(const SpeechConfig &config, const AutoDetectSourceLanguageConfig *languages,
                             const AudioConfig &audio, bool transcription);
};

// One recognition session of a recogniser, run by a websocket backend on a thread of its
// own ("speech-session"), from which every event reaches the listener. Started once.
//
// start and stop are called from the owner's thread. start never waits for the service;
// stop blocks for a bounded time, and called from the session's own thread does not wait.
// After the destructor returns, the listener is never called again. The destructor must
// not run on the session's thread.
class RecognitionSession
{
public:
    static constexpr int ConnectTimeoutMs = 5000; // socket and handshake
    static constexpr int AnswerTimeoutMs = 5000;  // start message to session started
    static constexpr int StopTimeoutMs = 3000;    // stop message to session stopped

    RecognitionSession(SessionSetup setup, SessionListener *listener);
    ~RecognitionSession();
    RecognitionSession(const RecognitionSession &) = delete;
    RecognitionSession &operator=(const RecognitionSession &) = delete;

    // Checks the configuration and sets the session up. A failure here raises no event;
    // once it returns ok, the connection is opened on the session's thread and the session
    // ends with one session stopped (after a cancellation when the service cannot be
    // reached within ConnectTimeoutMs or rejects the session). Returns without waiting for
    // the connection: audio pushed meanwhile is sent once it is open.
    Status start();
    // Ends the session; returns after its session stopped, within StopTimeoutMs and a margin.
    void stop();

private:
    friend class SessionBackend;

    // Called by the backend on the session's thread.
    SessionListener *listener() const { return m_muted ? nullptr : m_listener; }
    void markEnded();
    bool waitFor(bool RecognitionSession::*flag, int timeoutMs);

    const SessionSetup m_setup;
    SessionListener *const m_listener; // not owned
    QThread m_thread;
    SessionBackend *m_backend = nullptr; // lives on m_thread, deleted when it finishes
    std::atomic<bool> m_muted{false};

    // m_lock guards the two flags; m_changed announces them.
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_ended = false;
};

} // namespace nerbo::speech
