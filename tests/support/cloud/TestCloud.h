#pragma once

#include "support/cloud/CloudReply.h"
#include "support/cloud/CloudRequest.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// A stand-in for the maker's cloud on 127.0.0.1: real HTTP, the request envelope decrypted
// and checked with the cloud's own code, and scripted replies per endpoint path.
//
// The business API lives under baseUrl(), the user-account API under userBaseUrl(); an
// endpoint path is what follows either base. Envelope routes (the default) check the stamped
// URL items ("v", "aid", "v", "t") and the encrypted envelope {base, param}, and answer
// 400 with the problems when they do not hold; raw routes take any request as it is.
// A path outside both bases is the whole path after rootUrl() (files served by raw routes).
// A reply may add headers, stream its body in pieces or cut it off (CloudReply). Unscripted
// paths answer 404. Handlers run on the server's own threads.
class TestCloud
{
public:
    using Handler = std::function<CloudReply(const CloudRequest &)>;
    enum class Route { Envelope, Raw };

    TestCloud();
    ~TestCloud();
    TestCloud(const TestCloud &) = delete;
    TestCloud &operator=(const TestCloud &) = delete;

    // Starts listening on a free port of 127.0.0.1; false when that fails.
    bool start();
    // start(), then aims the program's built-in cloud addresses at this server.
    bool startAsBuiltIn();
    // Lets held replies go and stops the server; called by the destructor.
    void stop();

    quint16 port() const;
    QString rootUrl() const;     // "http://127.0.0.1:<port>/"
    QString baseUrl() const;     // the business API base, ending in "/"
    QString userBaseUrl() const; // the user-account API base, ending in "/"

    // Scripts an endpoint; a later script of the same path replaces the earlier one.
    void on(const QString &path, Handler handler, Route route = Route::Envelope);
    void reply(const QString &path, const CloudReply &reply, Route route = Route::Envelope);
    // Forgets every script and every recorded request.
    void reset();

    QList<CloudRequest> requests() const;
    QList<CloudRequest> requests(const QString &path) const;
    int requestCount() const;
    // Waits, running the Qt event loop, until at least count requests arrived. A request
    // counts on arrival, before its handler runs: wait on what the handler records to know
    // it ran.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

    // Replies held back by CloudReply::noReply(), heldBackUntilReleased() or a stalled stream
    // (StreamEnd::Stall) that are still waiting.
    int heldCount() const;
    // Lets every held reply go (noReply() ones answered with 503, the others as scripted),
    // also a noReply() or heldBackUntilReleased() reply of a request already counted whose
    // handler has not returned yet. A stream that reaches its stall after this still stalls.
    void releaseHeld();

    // Ends what a test function left under way: lets held replies go (again for any held
    // while waiting) and waits, running the Qt event loop, until no handler runs and every
    // request of the program's cloud client (HttpService) has had its answer handed to its
    // callbacks. For a fixture's cleanup(), so that no reply of one function lands in the
    // next one. False, with the requests still open logged, when that takes longer than
    // timeoutMs.
    bool settle(int timeoutMs = 15000);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
