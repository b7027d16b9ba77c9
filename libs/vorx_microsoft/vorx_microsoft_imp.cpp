/*
 * Runs one recognition session at a time over a stream that the caller fills. start builds the
 * configuration, stream and recogniser and connects the handlers; writeData pushes audio, and the
 * handlers turn the service's events into signals. m_running lets results through, m_pushing lets
 * audio in, and stop clears both. The stream is closed by a job on the global thread pool, which
 * start and the destructor wait for before they drop the recogniser. Key and region must be set
 * before start, which reads them.
 */
#include "vorx_microsoft_imp.h"

#include "platform/speech/AudioConfig.h"
#include "platform/speech/RecognizerBase.h"
#include "platform/speech/SpeechConfig.h"

#include <QDebug>
#include <QThreadPool>

#include <exception>
#include <vector>

namespace speech = nerbo::speech;

namespace {

constexpr int kCloseJobPriority = 0;

QString errorText(int code, const QString &details)
{
    // Code 4 with details "no route" gives "ErrorCode=4, Details=no route". The details go in
    // last, so a %1 inside them is left as it is.
    return QStringLiteral("ErrorCode=%1, Details=%2").arg(code).arg(details);
}

} // namespace

vorx_microsoft_imp::vorx_microsoft_imp()
{
    // The pool would otherwise delete this object after run, though its owner deletes it and later
    // sessions queue it again.
    setAutoDelete(false);
}

vorx_microsoft_imp::~vorx_microsoft_imp()
{
    stop();
    // stop may just have queued this object; the pool must be done with it before its members go.
    waitForCloseJob();
    // No handler runs once the recogniser is gone; the stream goes last.
    m_recognizer.reset();
    m_transcriber.reset();
    m_pushStream.reset();
}

void vorx_microsoft_imp::setKeyAndRegion(const QString &key, const QString &region)
{
    m_key = key.toUtf8();
    m_region = region.toUtf8();
}

QList<QString> vorx_microsoft_imp::splitLanguages(const QString &languages)
{
    // "en-US,,de-DE" gives two codes and an empty text none. Blanks are kept, so codes must be
    // parted by the comma alone.
    return languages.split(QLatin1Char(','), Qt::SkipEmptyParts, Qt::CaseSensitive);
}

void vorx_microsoft_imp::start(const QString &languages, bool transcribe)
{
    if (m_running)
        return;
    // A session that ended before: its close job and recogniser go before the new one.
    waitForCloseJob();
    m_recognizer.reset();
    m_transcriber.reset();

    // Handlers read the mode and the languages without a lock, so both change only after the old
    // recogniser is gone.
    m_transcribing = transcribe;
    m_languages = splitLanguages(languages);
    qDebug() << "my lang is" << m_languages;
    try {
        startRecognizer();
    } catch (const std::exception &error) {
        reportStartFailure(QStringLiteral("Recognition failed to start: %1").arg(QString::fromUtf8(error.what())));
    }
}

bool vorx_microsoft_imp::startRecognizer()
{
    auto config = speech::SpeechConfig::fromSubscription(m_key.toStdString(), m_region.toStdString());
    config->setProperty(speech::PropertyId::SegmentationStrategy, "Semantic");
    m_pushStream = speech::PushAudioInputStream::create(speech::AudioStreamFormat::getDefaultInputFormat());
    auto audio = speech::AudioConfig::fromStreamInput(m_pushStream);

    std::shared_ptr<speech::AutoDetectSourceLanguageConfig> autoDetect;
    // Two or more codes turn on continuous detection among them, one fixes the language, and none
    // leaves the language unset.
    if (m_languages.size() > 1) {
        config->setProperty(speech::PropertyId::LanguageIdMode, "Continuous");
        qDebug() << "LanguageIdMode is set to:"
                 << QString::fromStdString(config->getProperty("SpeechServiceConnection_LanguageIdMode"));
        std::vector<std::string> codes;
        for (const QString &language : qAsConst(m_languages))
            codes.push_back(language.toStdString());
        autoDetect = speech::AutoDetectSourceLanguageConfig::fromLanguages(codes);
    } else if (m_languages.size() == 1) {
        config->setSpeechRecognitionLanguage(m_languages.first().toStdString());
    }

    speech::RecognizerBase *recognizer = nullptr;
    if (m_transcribing) {
        m_transcriber = autoDetect ? speech::ConversationTranscriber::fromConfig(config, autoDetect, audio)
                                   : speech::ConversationTranscriber::fromConfig(config, audio);
        // Handlers hold a bare this, so the recogniser must go before this object does. Only
        // Transcribed asks for the speaker; interim results carry an empty one.
        m_transcriber->Transcribing.connect(
            [this](const speech::RecognitionEventArgs &args) { onResult("Transcribing language:", args, false, false); });
        m_transcriber->Transcribed.connect(
            [this](const speech::RecognitionEventArgs &args) { onResult("Transcribed language:", args, true, true); });
        recognizer = m_transcriber.get();
    } else {
        m_recognizer = autoDetect ? speech::SpeechRecognizer::fromConfig(config, autoDetect, audio)
                                  : speech::SpeechRecognizer::fromConfig(config, audio);
        m_recognizer->Recognizing.connect(
            [this](const speech::RecognitionEventArgs &args) { onResult("Recognizing language:", args, false, false); });
        m_recognizer->Recognized.connect(
            [this](const speech::RecognitionEventArgs &args) { onResult("Recognized language:", args, true, false); });
        recognizer = m_recognizer.get();
    }
    recognizer->Canceled.connect([this](const speech::CancellationEventArgs &args) { onCanceled(args); });
    recognizer->SessionStarted.connect([this](const speech::SessionEventArgs &args) {
        emit sg_sessionStartedId(QString::fromStdString(args.sessionId));
    });
    recognizer->SessionStopped.connect([this](const speech::SessionEventArgs &) { onSessionStopped(); });

    // Running is set while the recogniser exists and its start is under way, so that a
    // rejection the service answers before the start returns is not dropped; a start that
    // fails leaves both flags clear.
    m_pushing = true;
    m_running = true;
    const speech::Status status = m_transcribing ? m_transcriber->startTranscribing()
                                                 : m_recognizer->startContinuousRecognition();
    if (!status.ok()) {
        m_running = false;
        m_pushing = false;
        reportStartFailure(errorText(static_cast<int>(status.code), QString::fromStdString(status.details)));
        return false;
    }
    return true;
}

void vorx_microsoft_imp::reportStartFailure(const QString &message)
{
    m_running = false;
    m_pushing = false;
    qDebug() << "start failed:" << message;
    // Queued, so that slots connected right after start still hear of it.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            // Qt drops the queued call if this object is destroyed first.
            emit sg_engineErrorData(message);
            emit sg_engineDisconnect();
        },
        Qt::QueuedConnection);
}

void vorx_microsoft_imp::stop()
{
    // The exchange lets only one caller pass: the owner's thread and the recogniser's, through
    // onSessionStopped, can both be here. Cleared before the request, the flag makes onResult drop
    // whatever still arrives.
    if (m_running.exchange(false)) {
        qDebug() << "stop recognition";
        if (m_transcribing && m_transcriber)
            m_transcriber->stopTranscribing();
        else if (!m_transcribing && m_recognizer)
            m_recognizer->stopContinuousRecognition();
    }
    // Held from clearing m_pushing until the job is queued, so that waitForCloseJob cannot look in
    // between, find nothing pending and let the stream go.
    QMutexLocker lock(&m_closeLock);
    if (m_pushing.exchange(false)) {
        qDebug() << "stop pushing";
        m_closePending = true;
        QThreadPool::globalInstance()->start(this, kCloseJobPriority);
    }
}

void vorx_microsoft_imp::writeData(const char *data, int len)
{
    // Refusing a length of zero or less matters for the cast as well: -1 would become 4294967295
    // bytes.
    if (!m_pushing || !m_pushStream || !data || len <= 0)
        return;
    m_pushStream->write(reinterpret_cast<const uint8_t *>(data), static_cast<uint32_t>(len));
}

void vorx_microsoft_imp::run()
{
    if (m_pushStream)
        m_pushStream->close();
    // Taken only after the close, so that a stop on another thread need not wait for it.
    QMutexLocker lock(&m_closeLock);
    m_closePending = false;
    m_closeDone.wakeAll();
}

void vorx_microsoft_imp::waitForCloseJob()
{
    QMutexLocker lock(&m_closeLock);
    if (!m_closePending)
        return;
    // Still queued: take it back and close here, rather than wait for a free pool thread.
    if (QThreadPool::globalInstance()->tryTake(this)) {
        // run takes this lock itself and would block on it here.
        lock.unlock();
        run();
        return;
    }
    // tryTake failed while the job is pending, so a pool thread is already running it and will
    // clear the flag.
    while (m_closePending)
        m_closeDone.wait(&m_closeLock);
}

QString vorx_microsoft_imp::languageOf(const std::string &detected) const
{
    // With "en-US,de-DE" and nothing detected, the result is labelled en-US.
    if (!detected.empty())
        return QString::fromStdString(detected);
    return m_languages.isEmpty() ? QString() : m_languages.first();
}

void vorx_microsoft_imp::onResult(const char *what, const speech::RecognitionEventArgs &args, bool final,
                                  bool withSpeaker)
{
    if (!m_running)
        return;
    const speech::RecognitionResult &result = args.result;
    if (final && result.reason != speech::ResultReason::RecognizedSpeech)
        return;
    const QString text = QString::fromStdString(result.text);
    const QString language = languageOf(result.language);
    const QString speaker = withSpeaker ? QString::fromStdString(result.speakerId) : QString();
    if (withSpeaker)
        qDebug() << what << language << text << speaker;
    else
        qDebug() << what << language << text;
    emit sg_recognizedData(text, result.offset, result.duration, final, language, speaker);
}

void vorx_microsoft_imp::onCanceled(const speech::CancellationEventArgs &args)
{
    if (!m_running)
        return;
    const QString message = args.reason == speech::CancellationReason::Error
                                ? errorText(static_cast<int>(args.errorCode), QString::fromStdString(args.errorDetails))
                                : QStringLiteral("Recognition canceled");
    // The flags stay set here: the stream is closed by the owner's stop or when the session's stop
    // event arrives.
    emit sg_engineErrorData(message);
    emit sg_engineDisconnect();
}

void vorx_microsoft_imp::onSessionStopped()
{
    if (m_transcribing)
        qDebug() << "m_Conversationscriber SessionStopped";
    // Cleared first: stop then only closes the stream and never waits for this session.
    m_running = false;
    stop();
    // The recogniser stays alive, since this runs inside its own handler; the next start or the
    // destructor drops it.
    emit sg_engineDisconnect();
}
