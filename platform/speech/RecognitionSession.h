#pragma once

#include "platform/speech/AudioConfig.h"
#include "platform/speech/SpeechConfig.h"
#include "platform/speech/SpeechTypes.h"

#include <QThread>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nerbo::speech {

class SessionLink;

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
// start and stop are called from the owner's thread and never wait for the service. stop
// and the destructor hand the stop to the session's thread and mute the listener: no event
// reaches it once they returned. The backend then ends the session with the service on its
// own, within its stop time-out, and its thread ends with it; a thread still ending when the
// session object goes is adopted by EndingSessions. The destructor must not run on the
// session's thread.
class RecognitionSession
{
public:
    static constexpr int ConnectTimeoutMs = 5000; // socket and handshake
    static constexpr int AnswerTimeoutMs = 5000;  // start message to session started
    static constexpr int StopTimeoutMs = 3000;    // stop message to session stopped

    // The stop time-out of the stops handed on from now on, so that a test can keep a
    // session from ending by it; 0 or less restores StopTimeoutMs. Any thread.
    static void setStopTimeoutForTesting(int ms);
    // StopTimeoutMs unless a test set another.
    static int stopTimeoutMs();

    RecognitionSession(SessionSetup setup, SessionListener *listener);
    ~RecognitionSession();
    RecognitionSession(const RecognitionSession &) = delete;
    RecognitionSession &operator=(const RecognitionSession &) = delete;

    // Checks the configuration and sets the session up. A failure here raises no event;
    // once it returns ok, the connection is opened on the session's thread and the session
    // ends with one session stopped (after a cancellation when the service cannot be
    // reached within ConnectTimeoutMs, rejects the session or cancels it). Returns without
    // waiting for the connection: audio pushed meanwhile is sent once it is open.
    Status start();
    // Ends the session and returns at once. From the owner's thread the listener is muted
    // first, so no session stopped follows; from the session's own thread (inside an
    // event) the session stopped still arrives.
    void stop();

private:
    // The request to the backend; the listener muted first unless on the session's thread.
    void requestStop(bool mute);

    std::shared_ptr<SessionLink> m_link;
    std::unique_ptr<QThread> m_thread; // made by start
    bool m_started = false;            // owner's thread only
};

} // namespace nerbo::speech
