/*
 * Checks a session's configuration, then sets up its thread and backend and carries requests from
 * the owner to them. Once the thread runs, the owner reaches the backend through SessionLink, by
 * posting callables such as open, drain and requestStop. Pushed audio takes the same way: the
 * stream's listener posts a drain. Stopping mutes the listener first when it comes from another
 * thread, and the destructor leaves a thread that was started to EndingSessions instead of waiting
 * for the session.
 */
#include "platform/speech/RecognitionSession.h"

#include "platform/speech/EndingSessions.h"
#include "platform/speech/SessionBackend.h"
#include "platform/speech/SessionLink.h"
#include "platform/speech/SpeechEndpoint.h"

#include <QDebug>
#include <QRegularExpression>

#include <atomic>

namespace nerbo::speech {

namespace {

// Atomic because a test may set it on one thread while a backend reads it on its session's thread.
std::atomic<int> g_stopTimeoutMs{RecognitionSession::StopTimeoutMs};

bool usableLanguage(const std::string &code)
{
    // "en-US" and "zh-Hans-CN" match; "e", "en_US" and an empty string do not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$"));
    return pattern.match(QString::fromStdString(code)).hasMatch();
}

} // namespace

SessionSetup SessionSetup::from(const SpeechConfig &config, const AutoDetectSourceLanguageConfig *languages,
                                const AudioConfig &audio, bool transcription)
{
    SessionSetup setup;
    setup.key = config.subscriptionKey();
    setup.region = config.region();
    setup.transcription = transcription;
    setup.language = config.speechRecognitionLanguage();
    if (languages)
        setup.candidates = languages->languages();
    setup.properties = config.properties().all();
    setup.stream = audio.stream();
    return setup;
}

void RecognitionSession::setStopTimeoutForTesting(int ms)
{
    g_stopTimeoutMs = ms > 0 ? ms : StopTimeoutMs;
}

int RecognitionSession::stopTimeoutMs()
{
    return g_stopTimeoutMs;
}

RecognitionSession::RecognitionSession(SessionSetup setup, SessionListener *listener)
    : m_link(std::make_shared<SessionLink>(std::move(setup), listener))
{
}

RecognitionSession::~RecognitionSession()
{
    Q_ASSERT(!m_thread || QThread::currentThread() != m_thread.get());
    // Muted before anything else goes, as the listener may be the very object being destroyed.
    requestStop(true);
    if (m_thread)
        EndingSessions::adopt(std::move(m_thread));
}

Status RecognitionSession::start()
{
    // m_started is set only after the checks below pass, so a refused start leaves no thread
    // behind and a later stop has nothing to end.
    if (m_started)
        return Status::failure(CancellationErrorCode::BadRequest, "the recogniser was already started");
    const SessionSetup &setup = m_link->setup();
    if (!setup.stream)
        return Status::failure(CancellationErrorCode::BadRequest, "the audio input has no stream");
    QString endpointError;
    const QUrl endpoint = speechEndpoint(QString::fromStdString(setup.region), &endpointError);
    if (endpoint.isEmpty())
        return Status::failure(CancellationErrorCode::BadRequest, endpointError.toStdString());
    std::vector<std::string> languages = setup.candidates;
    if (!setup.language.empty())
        languages.push_back(setup.language);
    // The single language is checked even when there are candidates, though the start message then
    // carries only the candidates.
    for (const std::string &language : languages) {
        if (!usableLanguage(language))
            return Status::failure(CancellationErrorCode::BadRequest,
                                   "\"" + language.substr(0, 32) + "\" is not a language code");
    }
    m_started = true;

    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("speech-session"));
    // Made without a parent, since Qt moves no object that has one to another thread. It is moved
    // before the thread starts, and deleted when that thread finishes.
    auto *backend = new SessionBackend(m_link, endpoint);
    backend->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, backend, &QObject::deleteLater);
    m_link->attach(backend);
    m_thread->start();
    // Weak: the stream outlives the session, and must not keep its link (which holds it).
    const std::weak_ptr<SessionLink> weak = m_link;
    setup.stream->setListener([weak] {
        if (const std::shared_ptr<SessionLink> link = weak.lock())
            link->post([](SessionBackend &b) { b.drain(); });
    });
    // Audio pushed before this is not lost: a drain that runs ahead of open finds the backend idle
    // and leaves the bytes in the stream.
    m_link->post([](SessionBackend &b) { b.open(); });
    return {};
}

void RecognitionSession::stop()
{
    // Before a successful start there is no thread, so this passes false and requestStop returns
    // without muting or posting.
    requestStop(m_thread && QThread::currentThread() != m_thread.get());
}

void RecognitionSession::requestStop(bool mute)
{
    if (mute)
        m_link->mute();
    if (!m_started)
        return;
    // What is pushed from now on is not sent: the stream no longer wakes the backend.
    if (mute)
        m_link->setup().stream->setListener(nullptr);
    // After a stop from inside an event the stream still wakes the backend, but its drain no
    // longer sends what it takes.
    m_link->post([](SessionBackend &b) { b.requestStop(); });
}

} // namespace nerbo::speech
