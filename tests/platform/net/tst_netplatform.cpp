/*
 * Checks three network probes: the verdict drawn from a list of interfaces, ICMP echo and TCP
 * handshakes. The verdict and the checksum are fed made-up input from tables, while the echo and
 * handshake tests use real sockets on loopback, so their outcome depends on what the system grants
 * this user. Each function ending in _data fills the rows for the test of the same name, which
 * fetches them by column name and type. The tests near the end lower a limit that holds for the
 * whole process, so that limit lives in a small inner scope and results are compared after it is
 * lifted.
 */
#include "platform/net/HandshakeProbe.h"
#include "platform/net/IcmpEcho.h"
#include "platform/net/NetworkStatus.h"

#include "support/TestMain.h"
#include "support/net/LoopbackPorts.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtConcurrent>

#include <cstring>

#include <net/if.h>
#include <sys/resource.h>
#include <sys/socket.h>

// The test tables store their cells as QVariant, which needs these types known to the meta-type
// system. InterfaceEntry is never a cell itself, but the QList column of it depends on its
// declaration.
Q_DECLARE_METATYPE(IcmpEcho::Kind)
Q_DECLARE_METATYPE(NetworkStatus::InterfaceEntry)
Q_DECLARE_METATYPE(HandshakeProbe::Status)

namespace {

// Addresses are numbers with the first octet in the highest byte, so 127 is 0x7f at the top
// whatever the machine's byte order. The same value is sent to and compared with the address in a
// reply.
constexpr quint32 kLoopback = 0x7f000001; // 127.0.0.1
constexpr int kTimeoutMs = 1000;

using Entry = NetworkStatus::InterfaceEntry;

Entry entry(const char *name, unsigned flags, int family)
{
    Entry e;
    e.name = QString::fromLatin1(name);
    e.flags = flags;
    e.family = family;
    return e;
}

// The two flags are independent, and the verdict needs both; the rows that set just one of them
// expect no connection.
constexpr unsigned kUpRunning = IFF_UP | IFF_RUNNING;
constexpr quint32 kMulticast = 0xe0000001; // 224.0.0.1

// Opens some kind of echo socket. Where the system refuses this user both kinds, as the
// network monitor then handshakes instead, the test is skipped with the reason; any other
// failure fails it.
#define OPEN_ECHO_OR_SKIP(echo)                                                                                      \
    do {                                                                                                             \
        int openError = 0;                                                                                           \
        if (!(echo).open(&openError)) {                                                                              \
            if (IcmpEcho::isRefusal(openError))                                                                      \
                QSKIP(qPrintable(QStringLiteral("the system refuses this user an echo socket (%1): a datagram one "  \
                                                "needs net.ipv4.ping_group_range to hold its group, a raw one "      \
                                                "CAP_NET_RAW")                                                       \
                                     .arg(QString::fromLocal8Bit(std::strerror(openError)))));                       \
            QFAIL(qPrintable(QStringLiteral("no echo socket: %1").arg(QString::fromLocal8Bit(std::strerror(openError))))); \
        }                                                                                                            \
    } while (false)

// Lowers the process's descriptor limit to the descriptors open now, and restores it.
class NoFreeDescriptor
{
public:
    // dup returns the lowest free descriptor number, and the soft limit is one above the highest
    // number allowed. With 0 to 6 open, dup gives 7, and a limit of 7 leaves no number for a new
    // descriptor. Descriptors already open keep working.
    NoFreeDescriptor()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        const int lowestFree = ::dup(0);
        // With no duplicate there is no number to set the limit to; m_set stays false and the
        // tests see that through isSet().
        if (lowestFree < 0)
            return;
        ::close(lowestFree);
        rlimit lowered = m_saved;
        // Only the soft limit changes. The hard limit stays as saved, so the destructor can raise
        // the soft one again without privileges.
        lowered.rlim_cur = rlim_t(lowestFree);
        m_set = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    // Runs on an early return from a failed QVERIFY too, so the tests that follow get their
    // descriptors back. Nothing is restored if nothing was lowered.
    ~NoFreeDescriptor()
    {
        if (m_set)
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_saved{};
    bool m_set = false;
};

} // namespace

// The Linux answers to "is there a network", ICMP echo and TCP handshakes, against this
// machine only.
class TestNetPlatform : public QObject
{
    Q_OBJECT

private slots:
    void aConnectionNeedsAnAddressedInterfaceThatRuns_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<unsigned>("flags");
        // The cell must have exactly the column's type, hence 0u here and the unsigned casts
        // below: a plain 0 would be an int and stop the test.
        QTest::newRow("nothing") << QList<Entry>{} << 0u;
        // Loopback is up, running and addressed in both families, and still does not count as a
        // connection.
        QTest::newRow("loopback only") << QList<Entry>{entry("lo", kUpRunning | IFF_LOOPBACK, AF_INET),
                                                        entry("lo", kUpRunning | IFF_LOOPBACK, AF_INET6)}
                                       << 0u;
        QTest::newRow("ethernet with IPv4") << QList<Entry>{entry("lo", kUpRunning | IFF_LOOPBACK, AF_INET),
                                                             entry("eth0", kUpRunning, AF_INET)}
                                            << unsigned(NetworkStatus::Lan);
        QTest::newRow("IPv6 only") << QList<Entry>{entry("wlan0", kUpRunning, AF_INET6)}
                                   << unsigned(NetworkStatus::Lan);
        QTest::newRow("up without carrier") << QList<Entry>{entry("eth0", IFF_UP, AF_INET)} << 0u;
        QTest::newRow("running but down") << QList<Entry>{entry("eth0", IFF_RUNNING, AF_INET)} << 0u;
        // AF_PACKET is a link-layer entry and 0 is no family at all; neither carries an IP
        // address, so two running interfaces still give no connection.
        QTest::newRow("link without address") << QList<Entry>{entry("eth0", kUpRunning, AF_PACKET),
                                                               entry("eth1", kUpRunning, 0)}
                                              << 0u;
        // The only usable entry comes last, so a scan that gave up at the first unusable one would
        // fail here.
        QTest::newRow("one good among bad") << QList<Entry>{entry("eth0", IFF_UP, AF_INET),
                                                             entry("eth1", kUpRunning, AF_PACKET),
                                                             entry("usb0", kUpRunning, AF_INET)}
                                            << unsigned(NetworkStatus::Lan);
    }
    void aConnectionNeedsAnAddressedInterfaceThatRuns()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(unsigned, flags);
        QCOMPARE(NetworkStatus::connectionFlags(entries), flags);
    }

    void theSystemsAnswerNamesItsKind()
    {
        // Asks the real system, so both answers are accepted; what is checked is that the returned
        // bool and the flags agree. The flags start at 0xff so that a call leaving them untouched
        // cannot pass as "no connection".
        NetworkStatus status;
        unsigned flags = 0xff;
        const bool connected = status.connectedState(&flags);
        QCOMPARE(flags, connected ? unsigned(NetworkStatus::Lan) : 0u);
    }

    void checksumsFollowTheInternetRule_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("sum");
        // The sum of nothing is 0, and its complement within 16 bits is 0xffff. The mask in the
        // rows below cuts the int complement to 16 bits in the same way.
        QTest::newRow("empty") << QByteArray() << 0xffff;
        // RFC 1071's example words 0001 f203 f4f5 f6f7 sum to ddf2
        QTest::newRow("rfc example") << QByteArray::fromHex("0001f203f4f5f6f7") << (0xffff & ~0xddf2);
        // The last byte is the high half of its word: 0102 + ab00 = ac02, complement 53fd. Padding
        // in front would give 0102 + 00ab = 01ad instead.
        QTest::newRow("odd length pads a zero") << QByteArray::fromHex("0102ab") << (0xffff & ~0xac02);
        // ffff + ffff + 0001 = 1ffff; folding the carry gives ffff + 1 = 10000, which carries
        // again and folds to 0001. One fold is not enough when the whole sum is taken first.
        QTest::newRow("carry folds back") << QByteArray::fromHex("ffffffff0001") << (0xffff & ~0x0001);
    }
    void checksumsFollowTheInternetRule()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, sum);
        QCOMPARE(int(IcmpEcho::checksum(bytes)), sum);
    }

    void aPacketWithItsChecksumSumsToZero()
    {
        // An echo request header with its checksum field zero, as it must be while the sum is
        // taken, and 33 data bytes, so the odd length is covered too. The words fold to 19db, so
        // the checksum is e624.
        QByteArray packet = QByteArray::fromHex("0800000012340001") + QByteArray(33, '\x5a');
        const quint16 sum = IcmpEcho::checksum(packet);
        // The checksum goes in high byte first, here e6 then 24. Summing again gives 19db + e624 =
        // ffff, whose complement is 0.
        packet[2] = char(sum >> 8);
        packet[3] = char(sum & 0xff);
        QCOMPARE(int(IcmpEcho::checksum(packet)), 0);
    }

    void anEchoWithoutSocketFails()
    {
        IcmpEcho echo;
        IcmpEcho::Reply reply;
        // Without a socket the call returns 0 replies and still fills in the reply's status, so a
        // caller can tell this from a timeout.
        QCOMPARE(echo.sendEcho(kLoopback, QByteArray(1, '\0'), kTimeoutMs, &reply), 0);
        QCOMPARE(reply.status, IcmpEcho::NotOpen);
        QVERIFY(!echo.isOpen());
        int error = 0;
        // None is a valid value of the type but not something to open; the failure must come with
        // an error number.
        QVERIFY(!echo.openKind(IcmpEcho::Kind::None, &error));
        QVERIFY(error != 0);
    }

    void loopbackAnswersEveryPayload_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("one zero byte") << QByteArray(1, '\0');
        // An echo without data is still one successful reply, so a dataSize of 0 must not be read
        // as failure.
        QTest::newRow("no data") << QByteArray();
        QTest::newRow("56 bytes") << QByteArray(56, '\x33');
        QTest::newRow("1400 bytes") << QByteArray(1400, '\xa5');
    }
    void loopbackAnswersEveryPayload()
    {
        QFETCH(QByteArray, payload);
        IcmpEcho echo;
        // Has to stand in the test function itself, because QSKIP and QFAIL leave just the
        // function they are written in.
        OPEN_ECHO_OR_SKIP(echo);
        IcmpEcho::Reply reply;
        QCOMPARE(echo.sendEcho(kLoopback, payload, kTimeoutMs, &reply), 1);
        QCOMPARE(reply.status, IcmpEcho::Success);
        QCOMPARE(reply.address, kLoopback);
        // The size counts the echoed data alone, without any header, for whichever kind of socket
        // was opened.
        QCOMPARE(reply.dataSize, payload.size());
        QVERIFY(reply.roundTripMs <= quint32(kTimeoutMs));
        QVERIFY2(reply.ttl > 0 && reply.ttl <= 255, qPrintable(QString::number(reply.ttl)));
    }

    void eachKindGetsItsOwnAnswers_data()
    {
        QTest::addColumn<IcmpEcho::Kind>("kind");
        QTest::newRow("datagram") << IcmpEcho::Kind::Datagram;
        QTest::newRow("raw") << IcmpEcho::Kind::Raw;
    }
    void eachKindGetsItsOwnAnswers()
    {
        QFETCH(IcmpEcho::Kind, kind);
        IcmpEcho probe;
        int error = 0;
        // Tried once here because a skip has to come from the test function; the lambda below runs
        // on other threads and can only report text.
        if (!probe.openKind(kind, &error))
            QSKIP(qPrintable(QStringLiteral("this kind does not open here: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(error)))));
        probe.close();

        // Two sockets echo at once from two threads with payloads of their own sizes:
        // a reply taken by the wrong socket shows as a wrong size or a timeout.
        auto run = [kind](int size) {
            // Each task owns its socket for its whole run, so the two share nothing but the kind,
            // which is captured by value.
            IcmpEcho echo;
            int openError = 0;
            if (!echo.openKind(kind, &openError))
                return QStringLiteral("open failed");
            for (int i = 0; i < 25; ++i) {
                IcmpEcho::Reply reply;
                // Size and fill byte are the same number, 10 or 20. If the first task took the
                // second's reply, it would see dataSize 20 where it expects 10.
                const int replies = echo.sendEcho(kLoopback, QByteArray(size, char(size)), kTimeoutMs, &reply);
                if (replies != 1 || reply.status != IcmpEcho::Success || reply.dataSize != size)
                    return QStringLiteral("echo %1 of size %2: replies %3 status %4 size %5")
                        .arg(i)
                        .arg(size)
                        .arg(replies)
                        .arg(reply.status)
                        .arg(reply.dataSize);
            }
            // An empty string means all 25 echoes matched. Otherwise the text describes the first
            // mismatch, and the comparison below prints it.
            return QString();
        };
        QFuture<QString> first = QtConcurrent::run(run, 10);
        QFuture<QString> second = QtConcurrent::run(run, 20);
        // result() blocks until the task is done. Should this comparison fail and return early,
        // the second task may still be running, which is harmless to its data since it holds its
        // own copy of the lambda.
        QCOMPARE(first.result(), QString());
        QCOMPARE(second.result(), QString());
    }

    void reopeningKeepsOneSocket()
    {
        IcmpEcho echo;
        OPEN_ECHO_OR_SKIP(echo);
        const IcmpEcho::Kind kind = echo.kind();
        int error = 0;
        // Opening an open echo succeeds and keeps its kind, and the echo below shows it still
        // works.
        QVERIFY(echo.open(&error));
        QCOMPARE(echo.kind(), kind);
        IcmpEcho::Reply reply;
        QCOMPARE(echo.sendEcho(kLoopback, QByteArray(1, '\0'), kTimeoutMs, &reply), 1);
        echo.close();
        QVERIFY(!echo.isOpen());
        QCOMPARE(echo.kind(), IcmpEcho::Kind::None);
        // The reply still holds the success from before, so this also shows that a failing call
        // overwrites the status.
        QCOMPARE(echo.sendEcho(kLoopback, QByteArray(1, '\0'), kTimeoutMs, &reply), 0);
        QCOMPARE(reply.status, IcmpEcho::NotOpen);
    }

    void handshakesAnswerAsTheHostDoes_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<HandshakeProbe::Status>("status");
        QTest::addColumn<int>("error");
        // The error column is an int, so the errno values are cast to match. Accepted and
        // timed-out handshakes carry no system error and expect 0.
        QTest::newRow("a listener completes it") << "listener" << HandshakeProbe::Accepted << 0;
        QTest::newRow("a closed port resets it") << "closed" << HandshakeProbe::Refused << int(ECONNREFUSED);
        QTest::newRow("a full accept queue leaves it unanswered") << "black hole" << HandshakeProbe::TimedOut << 0;
        QTest::newRow("a multicast group cannot be reached")
            << "multicast" << HandshakeProbe::Unreachable << int(ENETUNREACH);
    }
    void handshakesAnswerAsTheHostDoes()
    {
        QFETCH(QString, target);
        QFETCH(HandshakeProbe::Status, status);
        QFETCH(int, error);
        // Kept short because the unanswered row waits it out at each of its three probes, about
        // 900 ms in all.
        constexpr int timeoutMs = 300;

        // Nothing here accepts connections: the kernel completes the handshake for a listening
        // socket by itself. All the targets are set up for each row and must outlive the probes.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        LoopbackPorts::Closed closed;
        LoopbackPorts::BlackHole blackHole;
        QVERIFY(closed.port() != 0);
        QVERIFY(blackHole.port() != 0);
        quint32 address = kLoopback;
        quint16 port = 9; // any port: a multicast group is refused before a packet leaves
        if (target == QLatin1String("listener"))
            port = listener.serverPort();
        else if (target == QLatin1String("closed"))
            port = closed.port();
        else if (target == QLatin1String("black hole"))
            port = blackHole.port();
        else
            address = kMulticast;

        HandshakeProbe probe(port);
        QCOMPARE(probe.port(), port);
        // The answer is the same at every probe: one leaves nothing behind that changes the next.
        for (int i = 0; i < 3; ++i) {
            // Started before the probe and read after it, so the round trip the probe reports has
            // to fit inside this time.
            QElapsedTimer clock;
            clock.start();
            const HandshakeProbe::Result result = probe.probe(address, timeoutMs);
            const qint64 elapsed = clock.elapsed();
            QCOMPARE(result.status, status);
            QCOMPARE(result.error, error);
            // A refusal counts as an answer, since a reset shows that the host is there; a timeout
            // or an unreachable network does not.
            QCOMPARE(result.answered(), status == HandshakeProbe::Accepted || status == HandshakeProbe::Refused);
            QVERIFY(result.roundTripMs <= quint32(elapsed));
            if (status == HandshakeProbe::TimedOut) {
                // A timeout reports a round trip of 0, so that number means something only
                // together with the status. The probe must also have waited the full time instead
                // of giving up early.
                QCOMPARE(result.roundTripMs, 0u);
                QVERIFY2(elapsed >= timeoutMs, qPrintable(QString::number(elapsed)));
            }
        }
    }

    void aHandshakeWithoutADescriptorIsNotSent()
    {
        // The listener needs a descriptor of its own, so it has to be opened before the limit is
        // lowered.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        HandshakeProbe probe(listener.serverPort());
        HandshakeProbe::Result result;
        {
            NoFreeDescriptor limit;
            // Without this check a limit that failed to apply would let the probe connect, and the
            // test would blame the probe.
            QVERIFY(limit.isSet());
            result = probe.probe(kLoopback, kTimeoutMs);
        }
        // NotRun keeps a local shortage apart from anything the host said. EMFILE is the error for
        // a process at its own descriptor limit.
        QCOMPARE(result.status, HandshakeProbe::NotRun);
        QCOMPARE(result.error, int(EMFILE));
        QVERIFY(!result.answered());
        // and with a descriptor again, the same host answers
        QCOMPARE(probe.probe(kLoopback, kTimeoutMs).status, HandshakeProbe::Accepted);
    }

    void anEchoSocketWithoutADescriptorIsNoRefusal()
    {
        // Whoever runs this: no kind opens, and the cause told is the lack of descriptors
        // where the system would give this user a kind, else the refusal.
        int datagramError = 0;
        // Both kinds are tried first with descriptors to spare, to learn what this user is
        // granted.
        int rawError = 0;
        {
            IcmpEcho probe;
            if (probe.openKind(IcmpEcho::Kind::Datagram, &datagramError))
                probe.close();
            if (probe.openKind(IcmpEcho::Kind::Raw, &rawError))
                probe.close();
        }
        // One permitted kind is enough to expect EMFILE: if the datagram socket opens and only the
        // raw one is refused, this is false.
        const bool refused = IcmpEcho::isRefusal(datagramError) && IcmpEcho::isRefusal(rawError);
        IcmpEcho echo;
        int error = 0;
        bool opened = true;
        {
            NoFreeDescriptor limit;
            QVERIFY(limit.isSet());
            // The outcome is carried out of the scope, so the checks and their output run with the
            // limit restored.
            opened = echo.open(&error);
        }
        QVERIFY(!opened);
        QCOMPARE(IcmpEcho::isRefusal(error), refused);
        if (!refused)
            QCOMPARE(error, int(EMFILE));
    }
};

NERBO_TEST_MAIN(TestNetPlatform)
#include "tst_netplatform.moc"
