#include "BenchCloud.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString kOk = QStringLiteral("000000");
const QString kSpeechKey = QStringLiteral("bench-speech-subscription");
const QString kEarbudsMacText = QStringLiteral("ffeeddccbbaa");
// Two seconds of 16 kHz 16-bit audio per sentence, its final a little before the end.
constexpr qint64 kPhraseBytes = 64000;
constexpr qint64 kPhraseGapBytes = 6400;
// Sentences for an hour of audio: more than a run streams.
constexpr int kPhrases = 1800;

SpeechScript benchScript()
{
    SpeechScript script;
    for (int n = 0; n < kPhrases; ++n) {
        SpeechPhrase phrase;
        phrase.fromByte = n * kPhraseBytes;
        phrase.toByte = (n + 1) * kPhraseBytes - kPhraseGapBytes;
        phrase.interims << QStringLiteral("Sentence %1").arg(n) << QStringLiteral("Sentence %1 of the").arg(n)
                        << QStringLiteral("Sentence %1 of the benchmark's").arg(n);
        phrase.text = QStringLiteral("Sentence %1 of the benchmark's live transcript, as a speaker says it.").arg(n);
        phrase.language = QStringLiteral("en-US");
        script.phrases << phrase;
    }
    return script;
}

SpeechScript cancelledAtOnceScript()
{
    SpeechScript script;
    script.cancelAtBytes = 0;
    script.cancelReason = static_cast<int>(nerbo::speech::CancellationReason::Error);
    script.cancelCode = static_cast<int>(nerbo::speech::CancellationErrorCode::ServiceError);
    script.cancelDetails = QStringLiteral("quota used up");
    return script;
}

} // namespace

const QString BenchCloud::Email = QStringLiteral("bench@example.com");
const QString BenchCloud::Password = QStringLiteral("Bench4Tone");

bool BenchCloud::start(QString *error, int handshakeDelayMs)
{
    if (!m_cloud.start()) {
        *error = QStringLiteral("the test cloud does not listen");
        return false;
    }
    if (!m_speech.start()) {
        *error = QStringLiteral("the speech service does not listen");
        return false;
    }
    m_speechUrl = m_speech.url();
    if (handshakeDelayMs > 0) {
        if (!m_handshakeDelay.start(m_speech.port(), handshakeDelayMs)) {
            *error = QStringLiteral("the handshake relay does not listen");
            return false;
        }
        m_speechUrl = QStringLiteral("ws://127.0.0.1:%1/speech").arg(m_handshakeDelay.port());
    }
    m_speech.setKey(kSpeechKey);
    m_speech.setScript(benchScript());
    script();
    return true;
}

QStringList BenchCloud::speechScripts()
{
    return {QStringLiteral("normal"), QStringLiteral("ends-at-once"), QStringLiteral("stop-late"), QStringLiteral("cancels-alone")};
}

bool BenchCloud::useSpeechScript(const QString &name, int stopReplyMs)
{
    SpeechScript script;
    if (name == QLatin1String("normal")) {
        script = benchScript();
    } else if (name == QLatin1String("ends-at-once")) {
        script = cancelledAtOnceScript();
    } else if (name == QLatin1String("stop-late")) {
        script = benchScript();
        script.stopReplyDelayMs = stopReplyMs;
    } else if (name == QLatin1String("cancels-alone")) {
        script = cancelledAtOnceScript();
        script.cancelAlone = true;
    } else {
        return false;
    }
    m_speech.setScript(script);
    return true;
}

void BenchCloud::script()
{
    const QJsonObject session{{QStringLiteral("userid"), QStringLiteral("bench-user")},
                              {QStringLiteral("token"), QStringLiteral("tok-bench")},
                              {QStringLiteral("refreshtoken"), QStringLiteral("ref-bench")},
                              {QStringLiteral("token_expire"), 30 * 86400},
                              {QStringLiteral("refreshtoken_expire"), 60 * 86400}};
    m_cloud.reply(QStringLiteral("center/user/login"), CloudReply::envelope(kOk, session));
    m_cloud.reply(QStringLiteral("center/user/check/register"), CloudReply::envelope(kOk, {{QStringLiteral("exist"), true}}));
    m_cloud.reply(QStringLiteral("center/base/config/country"),
                  CloudReply::envelope(kOk, {{QStringLiteral("countries"), QJsonArray()}}));
    // The earbuds: links are taken, and "ffeeddccbbaa" is an H23 model.
    m_cloud.reply(QStringLiteral("clientbizservice/headset/connect"), CloudReply::envelope(kOk));
    const QJsonObject earbuds{{QStringLiteral("headset_type"), QStringLiteral("H23")},
                              {QStringLiteral("left_mac"), QStringLiteral("0a0a0a0a0a01")},
                              {QStringLiteral("left_sn"), QStringLiteral("LSN0001")},
                              {QStringLiteral("right_mac"), QStringLiteral("0a0a0a0a0a02")},
                              {QStringLiteral("right_sn"), QStringLiteral("RSN0001")},
                              {QStringLiteral("sn"), QStringLiteral("BOX0001")}};
    m_cloud.reply(QStringLiteral("clientbizservice/headset/mac/to/info"),
                  CloudReply::envelope(kOk, QJsonObject{{kEarbudsMacText, earbuds}}));
    // The speech engine's configuration names the scripted service and its key.
    const QJsonObject engine{
        {QStringLiteral("record_time"), 14400},
        {QStringLiteral("transfer_time"), 36000},
        {QStringLiteral("transfer_engine"),
         QJsonObject{{QStringLiteral("config"),
                      QJsonObject{{QStringLiteral("key"), m_speechUrl}, {QStringLiteral("secret"), kSpeechKey}}}}}};
    m_cloud.reply(QStringLiteral("clientbizservice/base/config/pull/engine"), CloudReply::envelope(kOk, engine));
    m_cloud.reply(QStringLiteral("clientbizservice/transfer/time/upload"), CloudReply::envelope(kOk));
    // What the record list asks after a recording ended, answered, so that no "network error"
    // toast follows every recording: the transcription time unlimited, nothing to sync.
    m_cloud.reply(QStringLiteral("clientbizservice/transfer/group"),
                  CloudReply::envelope(kOk, {{QStringLiteral("current_group"), QJsonObject{{QStringLiteral("transfer_time_total"), -1}}}}));
    m_cloud.reply(QStringLiteral("clientbizservice/transfer/record/sync/info"),
                  CloudReply::envelope(kOk, {{QStringLiteral("sync_time"), 0}}));
}
