/*
 * Scripts a local cloud and speech service for a benchmark run and notes what the program asks of
 * them. start() brings both up, puts an optional relay and TLS fronts before them, and registers
 * the replies last, when the speech address is final. The reply handlers run on other threads and
 * hold their own reference to one Shared object, through which the driver's calls steer them and
 * read the notes: atomics for single values, a mutex for the lists and for values that belong
 * together. start() makes that object, so calls that touch it must come after.
 */
#include "BenchCloud.h"

#include "support/tls/TestCertificates.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QUrl>

#include <atomic>

namespace {

const QString kOk = QStringLiteral("000000");
const QString kSpeechKey = QStringLiteral("bench-speech-subscription");
// The earbuds' reply is an object with this address as its key, so the program finds the model
// only when it looks under the same text.
const QString kEarbudsMacText = QStringLiteral("ffeeddccbbaa");
const QString kUsagePath = QStringLiteral("clientbizservice/user/log/upload");
const QString kCheckPath = QStringLiteral("clientbizservice/transfer/record/sync/info");
const QString kListPath = QStringLiteral("clientbizservice/transfer/list");
// Joined straight to the cloud's root address, which therefore has to end in a slash. The name
// matches the app_record_id of the first listed record, bench-cloud-0.
const QString kAudioPath = QStringLiteral("files/bench-cloud-0.mp3");
const QString kUploadStartPath = QStringLiteral("clientbizservice/cloudspace/permission/apply");
// The served records' create times: a minute apart from this one down.
constexpr qint64 kServedNewestMs = 1765000000000;
// The list handler divides by this step to turn a create time back into an index, so the times
// must stay evenly spaced.
constexpr qint64 kServedStepMs = 60000;
constexpr int kPageSize = 50;
// Two seconds of 16 kHz 16-bit audio per sentence, its final a little before the end.
constexpr qint64 kPhraseBytes = 64000;
// 6,400 bytes are 0.2 s at 32,000 bytes a second: sentence 0 covers bytes 0 to 57,600 and sentence
// 1 starts at 64,000.
constexpr qint64 kPhraseGapBytes = 6400;
// Sentences for an hour of audio: more than a run streams.
constexpr int kPhrases = 1800;

// Builds the sentences back to back from byte 0, each numbered, so that a text seen in the program
// can be traced to its place in the audio: sentence 10 starts at byte 640,000, 20 s in.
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

// Has no phrases, and a cancel threshold of 0 bytes, so the cancellation is due before any audio
// has arrived.
SpeechScript cancelledAtOnceScript()
{
    SpeechScript script;
    script.cancelAtBytes = 0;
    script.cancelReason = static_cast<int>(nerbo::speech::CancellationReason::Error);
    script.cancelCode = static_cast<int>(nerbo::speech::CancellationErrorCode::ServiceError);
    script.cancelDetails = QStringLiteral("quota used up");
    return script;
}

// The records of the titles; the first one's audio at firstUrl when it is given.
CloudReply recordPage(const QStringList &titles, const QString &firstUrl = QString())
{
    QJsonArray list;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Each record is an hour older than the one before, the first an hour old when the reply is
    // built, so the times move along from one request to the next. No titles give an empty
    // data_list, still with the success code.
    for (int i = 0; i < titles.size(); ++i)
        list.append(QJsonObject{{QStringLiteral("app_record_id"), QStringLiteral("bench-cloud-%1").arg(i)},
                                {QStringLiteral("record_id"), QStringLiteral("bench-remote-%1").arg(i)},
                                {QStringLiteral("title"), titles.at(i)},
                                {QStringLiteral("url"), i == 0 && !firstUrl.isEmpty() ? firstUrl : QStringLiteral("bench-url-%1").arg(i)},
                                {QStringLiteral("create_time"), now - 3600 * (i + 1)},
                                {QStringLiteral("update_time"), now - 3600 * (i + 1)},
                                {QStringLiteral("delete_time"), 0},
                                {QStringLiteral("remain_time"), 0}});
    return CloudReply::envelope(kOk, QJsonObject{{QStringLiteral("data_list"), list}});
}

// count of the served records from the index from.
CloudReply servedPage(int from, int count)
{
    // The caller keeps the range inside the served records; a count of 0 gives an empty page. For
    // from 50 and count 50 this lists records 50 to 99, the first created at 1765000000000 - 50 *
    // 60000 = 1764997000000.
    QJsonArray list;
    for (int i = from; i < from + count; ++i) {
        const qint64 created = kServedNewestMs - i * kServedStepMs;
        list.append(QJsonObject{{QStringLiteral("app_record_id"), QStringLiteral("bench-page-%1").arg(i)},
                                {QStringLiteral("record_id"), QStringLiteral("bench-page-remote-%1").arg(i)},
                                {QStringLiteral("title"), BenchCloud::servedTitle(i)},
                                {QStringLiteral("url"), QStringLiteral("bench-page-url-%1").arg(i)},
                                {QStringLiteral("create_time"), created},
                                {QStringLiteral("update_time"), created},
                                {QStringLiteral("delete_time"), 0},
                                {QStringLiteral("remain_time"), 0}});
    }
    return CloudReply::envelope(kOk, QJsonObject{{QStringLiteral("data_list"), list}});
}

} // namespace

// What the cloud's and the service's threads share with the driver.
struct BenchCloud::Shared
{
    // Guards uploads, served, pageLateMs, pages and uploadStarts. The atomics are used without it,
    // and audioUrl relies on being set before any request comes.
    mutable QMutex lock;
    QList<Upload> uploads;
    // The record list: 0 as before, 1 the cloud's records listed; the held kind's next request.
    std::atomic<int> listed{0};
    // A hold is a flag, not a count: the request that meets it clears it, so setting it twice
    // before a request comes still holds back one request.
    std::atomic<int> holdCheck{0};
    std::atomic<int> holdList{0};
    std::atomic<int> checkRequests{0};
    std::atomic<int> listRequests{0};
    // The first record's audio, served at audioUrl (set before the program starts).
    QString audioUrl;
    std::atomic<int> audioRequests{0};
    // Served records instead of the three, and how late each page; guarded by lock.
    int served = 0;
    int pageLateMs = 0;
    // Entries are appended and never removed, so an index taken under the lock still names the
    // same entry after the lock was released and taken again.
    QList<PageRequest> pages;
    QList<qint64> uploadStarts;
    // The speech service: 0 until the first session starts, 1 dropping, 2 answering again.
    std::atomic<int> speechPhase{0};
    std::atomic<qint64> dropBytes{0};
};

const QStringList BenchCloud::ListedTitles{QStringLiteral("Bench rec A"), QStringLiteral("Bench rec B"),
                                           QStringLiteral("Bench rec C")};

const QString BenchCloud::Email = QStringLiteral("bench@example.com");
const QString BenchCloud::Password = QStringLiteral("Bench4Tone");

bool BenchCloud::start(QString *error, int handshakeDelayMs, bool tls)
{
    // A fresh object drops the notes and flags of an earlier start. It has to exist before
    // script(), whose handlers copy the pointer.
    m_shared = std::make_shared<Shared>();
    if (!m_cloud.start()) {
        *error = QStringLiteral("the test cloud does not listen");
        return false;
    }
    if (!m_speech.start()) {
        *error = QStringLiteral("the speech service does not listen");
        return false;
    }
    m_speechUrl = m_speech.url();
    // The relay needs the service's port, so it starts after the service. From here on m_speechUrl
    // names the outermost hop, and the next layer is built on that.
    if (handshakeDelayMs > 0) {
        if (!m_handshakeDelay.start(m_speech.port(), handshakeDelayMs)) {
            *error = QStringLiteral("the handshake relay does not listen");
            return false;
        }
        m_speechUrl = QStringLiteral("ws://127.0.0.1:%1/speech").arg(m_handshakeDelay.port());
    }
    if (tls) {
        const QSslConfiguration server = TestCertificates::serverConfiguration(TestCertificates::instance().trustedServer);
        // Read from the current address, not from the service: with a handshake delay this is the
        // relay's port, and the program's path is TLS front, relay, service.
        const quint16 speechPort = QUrl(m_speechUrl).port();
        if (!m_cloudFront.start(quint16(QUrl(m_cloud.rootUrl()).port()), server) || !m_speechFront.start(speechPort, server)) {
            *error = QStringLiteral("a TLS front does not listen");
            return false;
        }
        m_speechUrl = QStringLiteral("wss://127.0.0.1:%1/speech").arg(m_speechFront.port());
    }
    // The same key goes out as the "secret" of the engine configuration in script(); the two must
    // agree.
    m_speech.setKey(kSpeechKey);
    m_speech.setScript(benchScript());
    // Comes last because the engine reply copies m_speechUrl as it stands now; run earlier, it
    // would send the program past the relay or the TLS front.
    script();
    return true;
}

// A front port of 0 counts as no TLS. baseUrl() and userBaseUrl() build on this, so the three
// switch to the front together.
QString BenchCloud::rootUrl() const
{
    return m_cloudFront.port() ? QStringLiteral("https://127.0.0.1:%1/").arg(m_cloudFront.port()) : m_cloud.rootUrl();
}

QString BenchCloud::baseUrl() const
{
    // Swaps the root and keeps the path: with a root of 22 characters, mid(22) is what follows it.
    // This holds as long as the cloud's base address begins with its root address.
    return rootUrl() + m_cloud.baseUrl().mid(m_cloud.rootUrl().size());
}

QString BenchCloud::userBaseUrl() const
{
    return rootUrl() + m_cloud.userBaseUrl().mid(m_cloud.rootUrl().size());
}

QByteArray BenchCloud::authorityPem() const
{
    return m_cloudFront.port() ? TestCertificates::instance().authority.toPem() : QByteArray();
}

// Each name needs its branch in useSpeechScript(), which compares against its own literals and not
// against this list.
QStringList BenchCloud::speechScripts()
{
    return {QStringLiteral("normal"), QStringLiteral("ends-at-once"), QStringLiteral("stop-late"), QStringLiteral("cancels-alone")};
}

// stopReplyMs matters to "stop-late" alone. An unknown name returns before setScript(), so the
// script in force stays.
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

// Registers the path again that script() gave H23, so it belongs after start(), which would
// otherwise register H23 last.
void BenchCloud::useHeadsetCode(const QString &code)
{
    replyEarbuds(code);
}

void BenchCloud::replyEarbuds(const QString &code)
{
    const QJsonObject earbuds{{QStringLiteral("headset_type"), code},
                              {QStringLiteral("left_mac"), QStringLiteral("0a0a0a0a0a01")},
                              {QStringLiteral("left_sn"), QStringLiteral("LSN0001")},
                              {QStringLiteral("right_mac"), QStringLiteral("0a0a0a0a0a02")},
                              {QStringLiteral("right_sn"), QStringLiteral("RSN0001")},
                              {QStringLiteral("sn"), QStringLiteral("BOX0001")}};
    m_cloud.reply(QStringLiteral("clientbizservice/headset/mac/to/info"),
                  CloudReply::envelope(kOk, QJsonObject{{kEarbudsMacText, earbuds}}));
}

void BenchCloud::dropSessionsAfter(qint64 dropBytes)
{
    // The byte count is stored before the phase goes back to 0, so a session that finds phase 0
    // also finds the new count.
    m_shared->dropBytes = dropBytes;
    m_shared->speechPhase = 0;
    const std::shared_ptr<Shared> shared = m_shared;
    m_speech.setScriptChooser([shared](const SpeechSession &) {
        SpeechScript script;
        int phase = 0;
        // Succeeds for just one session, the first, which moves the phase from 0 to 1 and gets the
        // script that drops. On failure the call writes the current phase into the local variable,
        // which the next branch tests: 1 closes at once, 2 answers normally. Two sessions starting
        // together cannot both be the first.
        if (shared->speechPhase.compare_exchange_strong(phase, 1)) {
            script = benchScript();
            script.dropAtBytes = shared->dropBytes;
        } else if (phase == 1) {
            script.closeAtOnce = true;
        } else {
            script = benchScript();
        }
        return script;
    });
}

void BenchCloud::answerAgain()
{
    // Phase 2 lasts until the next dropSessionsAfter(). Set before the first session has started,
    // it means that no session is dropped.
    m_shared->speechPhase = 2;
}

QList<BenchCloud::Upload> BenchCloud::usageUploads() const
{
    // The caller gets a copy taken under the lock, so it can go through it while more uploads
    // arrive.
    QMutexLocker locker(&m_shared->lock);
    return m_shared->uploads;
}

QStringList BenchCloud::listHolds()
{
    return {QStringLiteral("check"), QStringLiteral("list")};
}

bool BenchCloud::holdNextListRequest(const QString &kind)
{
    if (!listHolds().contains(kind))
        return false;
    // Stays set after the held request, so later checks report a newer list and later list
    // requests name the three records.
    m_shared->listed = 1;
    (kind == QLatin1String("check") ? m_shared->holdCheck : m_shared->holdList) = 1;
    return true;
}

QString BenchCloud::serveFirstRecordsAudio(const QByteArray &bytes)
{
    m_shared->listed = 1;
    // The list handler reads this string without the lock, which is why it must be in place before
    // the program sends its first request.
    m_shared->audioUrl = m_cloud.rootUrl() + kAudioPath;
    const std::shared_ptr<Shared> shared = m_shared;
    m_cloud.on(kAudioPath, [shared, bytes](const CloudRequest &) {
        ++shared->audioRequests;
        CloudReply file;
        file.body = bytes;
        file.contentType = "audio/mpeg";
        return file;
    }, TestCloud::Route::Raw);
    return ListedTitles.first();
}

int BenchCloud::audioRequests() const
{
    return m_shared->audioRequests.load();
}

int BenchCloud::listRequests(const QString &kind) const
{
    // A kind other than "check" gives the list's count. Held requests are included, as the
    // handlers count before they look at the hold.
    return kind == QLatin1String("check") ? m_shared->checkRequests.load() : m_shared->listRequests.load();
}

void BenchCloud::serveRecords(int count, int lateMs)
{
    Shared &shared = *m_shared;
    shared.listed.store(1);
    // The count and the delay change under one lock, so a page request never sees one new and the
    // other old. A count of 0 or less brings the three titled records back.
    QMutexLocker locker(&shared.lock);
    shared.served = count;
    shared.pageLateMs = lateMs;
}

QList<BenchCloud::PageRequest> BenchCloud::pageRequests() const
{
    QMutexLocker locker(&m_shared->lock);
    return m_shared->pages;
}

QString BenchCloud::servedTitle(int index)
{
    // Padded with zeros to three digits: 7 gives "Bench page rec 007", while an index of four
    // digits is kept whole.
    return QStringLiteral("Bench page rec %1").arg(index, 3, 10, QLatin1Char('0'));
}

QList<qint64> BenchCloud::uploadStarts() const
{
    QMutexLocker locker(&m_shared->lock);
    return m_shared->uploadStarts;
}

void BenchCloud::script()
{
    // The token lives 30 days and the refresh token 60, given in seconds: 2,592,000 and 5,184,000.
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
    replyEarbuds(QStringLiteral("H23"));
    // The speech engine's configuration names the scripted service and its key.
    const QJsonObject engine{
        {QStringLiteral("record_time"), 14400},
        {QStringLiteral("transfer_time"), 36000},
        {QStringLiteral("transfer_engine"),
         QJsonObject{{QStringLiteral("config"),
                      QJsonObject{{QStringLiteral("key"), m_speechUrl}, {QStringLiteral("secret"), kSpeechKey}}}}}};
    // In this configuration "key" carries the service's address and "secret" carries the actual
    // key.
    m_cloud.reply(QStringLiteral("clientbizservice/base/config/pull/engine"), CloudReply::envelope(kOk, engine));
    m_cloud.reply(QStringLiteral("clientbizservice/transfer/time/upload"), CloudReply::envelope(kOk));
    // What the record list asks after a recording ended, answered, so that no "network error"
    // toast follows every recording: the transcription time unlimited, nothing to sync.
    m_cloud.reply(QStringLiteral("clientbizservice/transfer/group"),
                  CloudReply::envelope(kOk, {{QStringLiteral("current_group"), QJsonObject{{QStringLiteral("transfer_time_total"), -1}}}}));
    const std::shared_ptr<Shared> shared = m_shared;
    m_cloud.on(kCheckPath, [shared](const CloudRequest &) {
        ++shared->checkRequests;
        // Reads and clears the hold in one step, so of two requests at the same moment only one
        // goes unanswered.
        if (shared->holdCheck.exchange(0) == 1)
            return CloudReply::noReply();
        return CloudReply::envelope(kOk, {{QStringLiteral("sync_time"), shared->listed.load() ? 1 : 0}});
    });
    m_cloud.on(kListPath, [shared](const CloudRequest &request) {
        ++shared->listRequests;
        if (shared->holdList.exchange(0) == 1)
            return CloudReply::noReply();
        int served = 0;
        int lateMs = 0;
        int index = 0;
        // The page after the cursor, the create time of the last record the program has.
        const QJsonValue cursor = request.param().value(QLatin1String("timestamp"));
        // Turns the cursor back into an index and steps past it. Record 49 was created at
        // 1764997060000, so (1765000000000 - 1764997060000) / 60000 + 1 = 50, the start of the
        // second page. Without a numeric timestamp the page starts at the newest record.
        const int from = cursor.isDouble() ? int((kServedNewestMs - qint64(cursor.toDouble())) / kServedStepMs) + 1 : 0;
        {
            // Held just long enough to read the settings and note the request; the sleep comes
            // after it, so pageRequests() can see the entry waiting with -1.
            QMutexLocker locker(&shared->lock);
            served = shared->served;
            lateMs = shared->pageLateMs;
            if (served > 0) {
                index = shared->pages.size();
                shared->pages.append(PageRequest{QDateTime::currentMSecsSinceEpoch(), from, -1});
            }
        }
        if (served <= 0)
            return recordPage(shared->listed.load() ? ListedTitles : QStringList(), shared->audioUrl);
        QThread::msleep(ulong(lateMs));
        // Cuts the last page short and never goes below 0. With 120 records, from 0 and 50 give 50
        // each, 100 gives 20, and 120 gives an empty page.
        const CloudReply reply = servedPage(from, qBound(0, served - from, kPageSize));
        QMutexLocker locker(&shared->lock);
        // Changes the entry in the shared list only; a list already returned by pageRequests()
        // keeps its -1.
        shared->pages[index].answeredMs = QDateTime::currentMSecsSinceEpoch();
        return reply;
    });
    // An upload's first request, noted and refused.
    m_cloud.on(kUploadStartPath, [shared](const CloudRequest &) {
        QMutexLocker locker(&shared->lock);
        shared->uploadStarts.append(QDateTime::currentMSecsSinceEpoch());
        return CloudReply::envelope(QStringLiteral("100001"), QJsonObject(), QStringLiteral("bench: no cloud space"));
    });
    // Usage uploads taken, each noted.
    m_cloud.on(kUsagePath, [shared](const CloudRequest &request) {
        // A request without a log_data array counts as 0 events, since toArray() then returns an
        // empty array. The time is taken before waiting for the lock, so it is the arrival that is
        // noted.
        const Upload upload{QDateTime::currentMSecsSinceEpoch(), request.param().value(QLatin1String("log_data")).toArray().size()};
        QMutexLocker locker(&shared->lock);
        shared->uploads.append(upload);
        return CloudReply::envelope(kOk);
    });
}
