/*
 * Runs an HTTP server on the loopback interface that answers from scripts keyed by path and logs
 * what it receives. A server thread turns the raw request into a CloudRequest, decrypts the
 * envelope where the route asks for it, logs the request, runs the handler and turns its
 * CloudReply into an HTTP response. Scripts and log share one mutex; held replies wait on a second
 * one until a release or stop. Start has to come before the URLs are used, since the port is
 * chosen there.
 */
#include "support/cloud/TestCloud.h"

#include "support/cloud/CloudCipher.h"

#include "cloud/http/HttpService.h"
#include "core/paths/SystemConfig.h"

#include <QHash>
#include <QJsonDocument>
#include <QMutex>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

const QString kBusinessPrefix = QStringLiteral("biz/");
const QString kUserPrefix = QStringLiteral("user/");

QString decoded(const std::string &text)
{
    QByteArray bytes = QByteArray::fromStdString(text);
    // Plus signs are replaced before percent-decoding, so an encoded plus survives: a+b%2Bc
    // becomes "a b+c".
    bytes.replace('+', ' ');
    return QUrl::fromPercentEncoding(bytes);
}

CloudRequest toCloudRequest(const httplib::Request &req)
{
    CloudRequest request;
    request.method = QString::fromStdString(req.method);
    request.target = QString::fromStdString(req.target);
    request.body = QByteArray::fromStdString(req.body);
    for (const auto &header : req.headers)
        request.headers.insert(QString::fromStdString(header.first).toLower(), QString::fromStdString(header.second));

    // The raw target is parsed here to keep the order and the duplicates of the query items, which
    // the envelope check relies on. Without a question mark, mark is npos and substr takes the
    // whole target.
    const std::string &target = req.target;
    const size_t mark = target.find('?');
    QString path = decoded(target.substr(0, mark));
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.startsWith(kBusinessPrefix)) {
        request.api = CloudRequest::Api::Business;
        path.remove(0, kBusinessPrefix.size());
    } else if (path.startsWith(kUserPrefix)) {
        request.api = CloudRequest::Api::User;
        path.remove(0, kUserPrefix.size());
    }
    // Scripts are looked up by this path alone, so the same endpoint path under biz/ and user/
    // gets the same script.
    request.path = path;

    if (mark != std::string::npos) {
        const QString query = QString::fromStdString(target.substr(mark + 1));
        // Splitting comes before decoding, so an encoded & or = stays inside its value. The query
        // a=1&b&c=x=y gives a with 1, b with an empty value and c with x=y.
        for (const QString &item : query.split(QLatin1Char('&'))) {
            const int equals = item.indexOf(QLatin1Char('='));
            const QString name = equals < 0 ? item : item.left(equals);
            const QString value = equals < 0 ? QString() : item.mid(equals + 1);
            request.queryItems.append({decoded(name.toStdString()), decoded(value.toStdString())});
        }
    }
    return request;
}

// Checks the stamped URL and decrypts the envelope as the cloud does.
void readEnvelope(CloudRequest &request)
{
    // A wrong method is noted and the checks go on; the later ones return at the first problem, as
    // the next step needs their result.
    if (request.method != QLatin1String("POST"))
        request.problems << QStringLiteral("method %1 instead of POST").arg(request.method);

    const auto &items = request.queryItems;
    const int n = items.size();
    static const QRegularExpression stamp(QStringLiteral("^[0-9]{14}$"));
    // Only the last four items are fixed; an endpoint's own items may come before them. The size
    // is tested first, so that n - 4 is not negative.
    if (n < 4 || items[n - 4] != qMakePair(QStringLiteral("v"), QStringLiteral("1.0"))
        || items[n - 3] != qMakePair(QStringLiteral("aid"), QStringLiteral("nerbovorx"))
        || items[n - 2] != qMakePair(QStringLiteral("v"), QStringLiteral("1.0")) || items[n - 1].first != QLatin1String("t")
        || !stamp.match(items[n - 1].second).hasMatch()) {
        request.problems << QStringLiteral("query does not end in v=1.0&aid=nerbovorx&v=1.0&t=<14 digits>: %1")
                                .arg(request.target);
        return;
    }
    // For the stamp 12345678901234 the suffix is 78901234.
    request.keySuffix = items[n - 1].second.right(8);

    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
    // QByteArray::fromBase64 skips invalid characters by default, so the strict form is checked
    // before decoding.
    if (request.body.size() % 4 != 0 || !base64.match(QString::fromLatin1(request.body)).hasMatch()) {
        request.problems << QStringLiteral("body is not one line of padded Base64");
        return;
    }
    const std::optional<QByteArray> plain =
        CloudCipher::decrypt(CloudCipher::key(request.keySuffix), QByteArray::fromBase64(request.body));
    if (!plain) {
        request.problems << QStringLiteral("body does not decrypt with the request's key");
        return;
    }
    request.envelopeText = *plain;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*plain, &error);
    const QJsonObject envelope = document.object();
    if (!document.isObject() || envelope.size() != 2 || !envelope.value(QLatin1String("base")).isObject()
        || !envelope.value(QLatin1String("param")).isObject()) {
        request.problems << QStringLiteral("envelope is not {base: {...}, param: {...}}");
        return;
    }
    request.envelope = envelope;
}

} // namespace

struct TestCloud::Private
{
    struct Script
    {
        Handler handler;
        Route route;
    };

    httplib::Server server;
    std::thread thread;
    int port = -1;

    mutable QMutex mutex;
    QHash<QString, Script> scripts;
    QList<CloudRequest> requests;
    std::atomic<int> serving{0}; // handlers running now, held ones included

    // Guards stopping, releaseGeneration and held; it is a std::mutex because
    // std::condition_variable waits on no other kind.
    mutable std::mutex holdMutex;
    std::condition_variable holdCondition;
    bool stopping = false;
    // A counter instead of a flag: a waiter compares it with the value it started from, so a
    // release frees the replies held so far, needs no reset and leaves later ones waiting.
    int releaseGeneration = 0;
    int held = 0;

    void serve(const httplib::Request &req, httplib::Response &res);
    // Waits until releaseHeld() or stop(): hold() for a release after now, hold(generation)
    // for one after the release generation given.
    void hold();
    void hold(int generation);
};

void TestCloud::Private::serve(const httplib::Request &req, httplib::Response &res)
{
    ++serving;
    // A shared_ptr calls its deleter even for a null pointer, so the count drops on each way out
    // of serve, exceptions included.
    const std::shared_ptr<void> served(nullptr, [this](void *) { --serving; });
    CloudRequest request = toCloudRequest(req);
    Script script;
    bool scripted = false;
    {
        // The script is copied so that the handler runs without the lock; it may then change
        // scripts or block while the test reads the log.
        QMutexLocker lock(&mutex);
        const auto it = scripts.constFind(request.path);
        if (it != scripts.cend()) {
            script = *it;
            scripted = true;
        }
    }
    if (scripted && script.route == Route::Envelope)
        readEnvelope(request);
    // A releaseHeld() after the request was seen lets its reply go even when the handler
    // has not returned yet, so a test may release what it has seen arrive.
    int seenAt = 0;
    {
        std::lock_guard<std::mutex> lock(holdMutex);
        seenAt = releaseGeneration;
    }
    {
        QMutexLocker lock(&mutex);
        // Logged only after seenAt is read: with seenAt 3, a test that sees the request and
        // releases makes the generation 4, and hold(3) returns at once. In the other order that
        // release could be missed and the reply would wait on. Requests without a script or with
        // problems are logged too.
        requests.append(request);
    }

    if (!scripted) {
        res.status = 404;
        res.set_content("not scripted: " + request.path.toStdString(), "text/plain");
        return;
    }
    if (!request.problems.isEmpty()) {
        res.status = 400;
        res.set_content(request.problems.join(QLatin1Char('\n')).toStdString(), "text/plain");
        return;
    }

    const CloudReply reply = script.handler ? script.handler(request) : CloudReply::httpStatus(500);
    if (reply.never) {
        hold(seenAt);
        res.status = 503;
        return;
    }
    if (reply.heldBack)
        hold(seenAt);
    QByteArray body = reply.body;
    if (reply.encryption != CloudReply::Encryption::None) {
        const QString suffix =
            reply.encryption == CloudReply::Encryption::RequestKey ? request.keySuffix : reply.keySuffix;
        body = CloudCipher::encrypt(CloudCipher::key(suffix), body).toBase64();
    }
    res.status = reply.status;
    for (const auto &header : reply.headers)
        res.set_header(header.first.toStdString(), header.second.toStdString());
    const std::string contentType = reply.contentType.toStdString();
    if (!reply.chunks.isEmpty()) {
        // httplib calls the provider after serve has returned, so it owns copies of the reply's
        // data; the position is shared because the provider itself gets copied.
        auto next = std::make_shared<int>(0);
        const QList<QByteArray> chunks = reply.chunks;
        const int pauseMs = reply.chunkPauseMs;
        const CloudReply::StreamEnd end = reply.streamEnd;
        auto provider = [this, next, chunks, pauseMs, end](size_t, httplib::DataSink &sink) {
            if (*next >= chunks.size()) {
                // Waits for a release made from now on, so one made while pieces were still going
                // out does not end the stall.
                if (end == CloudReply::StreamEnd::Stall)
                    hold();
                if (end != CloudReply::StreamEnd::Complete)
                    return false; // drops the connection without the body's end
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            const QByteArray &chunk = chunks.at((*next)++);
            return chunk.isEmpty() || sink.write(chunk.constData(), size_t(chunk.size()));
        };
        if (reply.chunkedEncoding)
            res.set_chunked_content_provider(contentType, provider);
        else
            res.set_content_provider(contentType, provider);
        return;
    }
    if (reply.cutAfter >= 0) {
        // With a body of 500 bytes and cutAfter 40, the first call writes 40 bytes; the next
        // starts at offset 40 and fails, although 500 were announced.
        const std::string sent = body.left(int(reply.cutAfter)).toStdString();
        res.set_content_provider(size_t(body.size()), contentType,
                                 [sent](size_t offset, size_t, httplib::DataSink &sink) {
                                     // Past the sent part the provider fails, which drops the connection.
                                     return offset < sent.size() && sink.write(sent.data() + offset, sent.size() - offset);
                                 });
        return;
    }
    res.set_content(body.toStdString(), contentType);
}

void TestCloud::Private::hold()
{
    int generation = 0;
    {
        std::lock_guard<std::mutex> lock(holdMutex);
        generation = releaseGeneration;
    }
    hold(generation);
}

void TestCloud::Private::hold(int generation)
{
    std::unique_lock<std::mutex> lock(holdMutex);
    // A release made since the given generation lets the reply go at once, and it never counts as
    // held.
    if (stopping || releaseGeneration != generation)
        return;
    ++held;
    holdCondition.wait(lock, [&] { return stopping || releaseGeneration != generation; });
    --held;
}

TestCloud::TestCloud() : d(new Private) {}

TestCloud::~TestCloud()
{
    // The server thread uses d, and destroying a std::thread that is still joinable would
    // terminate the program.
    stop();
}

bool TestCloud::start()
{
    if (d->thread.joinable())
        return true;
    {
        // a server started again after stop() holds back replies again
        std::lock_guard<std::mutex> lock(d->holdMutex);
        d->stopping = false;
    }
    // One request per connection, so that stopping never waits for an idle keep-alive.
    d->server.set_keep_alive_max_count(1);
    auto handler = [this](const httplib::Request &req, httplib::Response &res) { d->serve(req, res); };
    d->server.Get(".*", handler);
    d->server.Post(".*", handler);
    d->server.Put(".*", handler);
    d->server.Delete(".*", handler);
    d->server.Patch(".*", handler);
    d->port = d->server.bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        return false;
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    for (int i = 0; i < 2000 && !d->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return d->server.is_running();
}

void TestCloud::stop()
{
    if (!d->thread.joinable())
        return;
    {
        // Held handlers are woken before the server is stopped; otherwise join would wait for
        // handlers that nothing releases.
        std::lock_guard<std::mutex> lock(d->holdMutex);
        d->stopping = true;
    }
    d->holdCondition.notify_all();
    d->server.stop();
    d->thread.join();
}

quint16 TestCloud::port() const
{
    return quint16(d->port);
}

QString TestCloud::rootUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(d->port);
}

QString TestCloud::baseUrl() const
{
    return rootUrl() + kBusinessPrefix;
}

QString TestCloud::userBaseUrl() const
{
    return rootUrl() + kUserPrefix;
}

void TestCloud::on(const QString &path, Handler handler, Route route)
{
    QMutexLocker lock(&d->mutex);
    // Replaces an earlier script for the path; a request already past its lookup keeps the old
    // one.
    d->scripts.insert(path, {std::move(handler), route});
}

void TestCloud::reply(const QString &path, const CloudReply &reply, Route route)
{
    on(path, [reply](const CloudRequest &) { return reply; }, route);
}

void TestCloud::reset()
{
    QMutexLocker lock(&d->mutex);
    d->scripts.clear();
    d->requests.clear();
}

QList<CloudRequest> TestCloud::requests() const
{
    QMutexLocker lock(&d->mutex);
    return d->requests;
}

QList<CloudRequest> TestCloud::requests(const QString &path) const
{
    QList<CloudRequest> matching;
    for (const CloudRequest &request : requests())
        if (request.path == path)
            matching.append(request);
    return matching;
}

int TestCloud::requestCount() const
{
    QMutexLocker lock(&d->mutex);
    return d->requests.size();
}

bool TestCloud::waitForRequests(int count, int timeoutMs) const
{
    // qWaitFor runs the event loop, so a client in this thread can go on sending while the test
    // waits.
    return QTest::qWaitFor([&] { return requestCount() >= count; }, timeoutMs);
}

int TestCloud::heldCount() const
{
    std::lock_guard<std::mutex> lock(d->holdMutex);
    return d->held;
}

void TestCloud::releaseHeld()
{
    {
        std::lock_guard<std::mutex> lock(d->holdMutex);
        // Changed under the lock, so that a handler between its test and its wait cannot miss the
        // wake-up.
        ++d->releaseGeneration;
    }
    d->holdCondition.notify_all();
}

bool TestCloud::settle(int timeoutMs)
{
    const auto open = [this] {
        QStringList urls;
        const auto replies = HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly);
        for (const QNetworkReply *reply : replies)
            if (!reply->isFinished())
                urls << reply->url().path();
        return urls;
    };
    const bool settled = QTest::qWaitFor(
        [&] {
            // Repeated at each poll, because a handler can begin to hold after an earlier release.
            if (heldCount() > 0)
                releaseHeld();
            // Both sides have to be idle: a handler can be done while the client is still reading
            // its reply.
            return d->serving == 0 && open().isEmpty();
        },
        timeoutMs);
    if (!settled)
        qWarning("test cloud: %d handler(s) running and request(s) still open after %d ms: %s", d->serving.load(),
                 timeoutMs, qPrintable(open().join(QStringLiteral(", "))));
    return settled;
}

bool TestCloud::startAsBuiltIn()
{
    if (!start())
        return false;
    // The server is started first, because these URLs contain its port.
    SystemConfig::setBuiltInUrlsForTests({baseUrl(), userBaseUrl(), rootUrl(), QStringLiteral("ws://127.0.0.1/ws")});
    return true;
}
