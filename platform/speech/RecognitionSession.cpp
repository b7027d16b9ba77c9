#include "platform/speech/RecognitionSession.h"

#include "platform/speech/SessionBackend.h"
#include "platform/speech/SpeechEndpoint.h"

#include <QDebug>
#include <QRegularExpression>

#include <chrono>

namespace nerbo::speech {

namespace {

constexpr int kWaitMarginMs = 1000;

bool usableLanguage(const std::string &code)
{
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

RecognitionSession::RecognitionSession(SessionSetup setup, SessionListener *listener)
    : m_setup(std::move(setup))
    , m_listener(listener)
{
    m_thread.setObjectName(QStringLiteral("speech-session"));
}

RecognitionSession::~RecognitionSession()
{
    Q_ASSERT(QThread::currentThread() != &m_thread);
    m_muted = true;
    if (m_setup.stream)
        m_setup.stream->setListener(nullptr);
    if (m_thread.isRunning()) {
        m_thread.quit();
        m_thread.wait();
    }
}

Status RecognitionSession::start()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_started)
            return Status::failure(CancellationErrorCode::BadRequest, "the recogniser was already started");
    }
    if (!m_setup.stream)
        return Status::failure(CancellationErrorCode::BadRequest, "the audio input has no stream");
    QString endpointError;
    const QUrl endpoint = speechEndpoint(QString::fromStdString(m_setup.region), &endpointError);
    if (endpoint.isEmpty())
        return Status::failure(CancellationErrorCode::BadRequest, endpointError.toStdString());
    std::vector<std::string> languages = m_setup.candidates;
    if (!m_setup.language.empty())
        languages.push_back(m_setup.language);
    for (const std::string &language : languages) {
        if (!usableLanguage(language))
            return Status::failure(CancellationErrorCode::BadRequest,
                                   "\"" + language.substr(0, 32) + "\" is not a language code");
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_started = true;
    }

    m_backend = new SessionBackend(this, m_setup, endpoint);
    m_backend->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_backend, &QObject::deleteLater);
    m_thread.start();
    SessionBackend *backend = m_backend;
    m_setup.stream->setListener([backend] {
        QMetaObject::invokeMethod(backend, [backend] { backend->drain(); }, Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(backend, [backend] { backend->open(); }, Qt::QueuedConnection);
    return {};
}

void RecognitionSession::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_started || m_ended)
            return;
    }
    SessionBackend *backend = m_backend;
    if (QThread::currentThread() == &m_thread) {
        backend->requestStop();
        return;
    }
    QMetaObject::invokeMethod(backend, [backend] { backend->requestStop(); }, Qt::QueuedConnection);
    if (!waitFor(&RecognitionSession::m_ended, StopTimeoutMs + kWaitMarginMs))
        qWarning().noquote() << "speech session: the session did not stop in time";
}

void RecognitionSession::markEnded()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_ended = true;
    m_changed.notify_all();
}

bool RecognitionSession::waitFor(bool RecognitionSession::*flag, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this, flag] { return this->*flag; });
}

} // namespace nerbo::speech
