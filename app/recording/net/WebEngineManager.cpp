/*
 * Watches the network in a loop of short cycles that hop between two threads. startNetCheck claims
 * the loop and launchCycle runs netCheck on the pool; netCheck judges the connection, emits
 * signals on a change and has scheduleCycle start a timer on the GUI thread, which launches the
 * next cycle. Stopping just clears m_running: the cycle that notices it closes the probe and gives
 * up the loop in endLoop. m_running says whether monitoring is wanted, m_loopAlive whether a loop
 * exists, and keeping them apart lets a quick stop and start reuse the same loop.
 */
#include "recording/net/WebEngineManager.h"

#include "core/log/LogLine.h"
#include "platform/net/HandshakeProbe.h"
#include "platform/net/IcmpEcho.h"
#include "platform/net/NetworkStatus.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QTimer>
#include <QtConcurrent>

// Blank entries are skipped, so "a, ,b" gives the two hosts a and b.
QStringList WebEngineManager::defaultHosts()
{
    QStringList hosts;
    const QStringList configured = QString::fromUtf8(NERBO_NET_CHECK_HOSTS).split(QLatin1Char(','));
    for (const QString &host : configured) {
        if (!host.trimmed().isEmpty())
            hosts << host.trimmed();
    }
    return hosts;
}

WebEngineManager::WebEngineManager()
    : WebEngineManager(std::make_unique<NetworkStatus>(), std::make_unique<IcmpEcho>())
{
}

WebEngineManager::WebEngineManager(std::unique_ptr<NetworkStatus> status, std::unique_ptr<IcmpEcho> echo)
    : WebEngineManager(std::move(status), std::move(echo), std::make_unique<HandshakeProbe>())
{
}

WebEngineManager::WebEngineManager(std::unique_ptr<NetworkStatus> status, std::unique_ptr<IcmpEcho> echo,
                                   std::unique_ptr<HandshakeProbe> handshake)
    : m_status(std::move(status))
    , m_echo(std::move(echo))
    , m_handshake(std::move(handshake))
    , m_hosts(defaultHosts())
{
}

WebEngineManager::~WebEngineManager()
{
    // Cleared before the wait, so that the cycle in flight sees the stop at its next check instead
    // of planning another.
    m_running = false;
    // A cycle in flight uses this object; the timer of the next one goes with it.
    m_cycle.waitForFinished();
}

void WebEngineManager::setHosts(const QStringList &hosts)
{
    QMutexLocker lock(&m_hostsLock);
    m_hosts = hosts;
}

QStringList WebEngineManager::hosts() const
{
    // Returns a copy taken under the lock, so parseSite can pick from it on the pool thread while
    // setHosts replaces the list.
    QMutexLocker lock(&m_hostsLock);
    return m_hosts;
}

void WebEngineManager::setIntervals(int goodMs, int badMs)
{
    m_goodIntervalMs = goodMs;
    m_badIntervalMs = badMs;
    // Used until a cycle picks its own interval; a timer already pending keeps its old delay.
    m_interval = goodMs;
}

void WebEngineManager::setEchoTimeout(int ms)
{
    m_echoTimeoutMs = ms;
}

void WebEngineManager::startNetCheck()
{
    LOG_LINE(QStringLiteral("startNetCheck"));
    // exchange returns the former value, so a second start while monitoring runs ends here.
    if (m_running.exchange(true))
        return;
    // A loop whose timer is pending simply goes on; the loop's end claims again when it
    // finds running set after letting go (endLoop).
    bool alive = false;
    if (m_loopAlive.compare_exchange_strong(alive, true))
        launchCycle();
}

void WebEngineManager::stoptNetCheck()
{
    LOG_LINE(QStringLiteral("stoptNetCheck"));
    // A pending timer still fires, and its cycle does the clean-up, because the echo socket
    // belongs to the cycle. Until then isNetConnect goes on giving the last state.
    m_running = false;
}

void WebEngineManager::release()
{
    LOG_LINE(QStringLiteral("release"));
    m_running = false;
}

bool WebEngineManager::isNetConnect()
{
    // Read once, so that the logged state and the returned one agree even if a cycle changes it in
    // between.
    const int state = m_netState;
    LOG_LINE(QStringLiteral("currentNetState=%1").arg(state));
    return state == Connected;
}

void WebEngineManager::launchCycle()
{
    // The cycle before has scheduled this one as its last act; it is at most returning.
    m_cycle.waitForFinished();
    m_cycle = QtConcurrent::run(this, &WebEngineManager::netCheck);
}

void WebEngineManager::scheduleCycle(int delayMs)
{
    // Queued to this object's thread, since a pool thread runs no event loop that could fire the
    // timer. With this as context, both the call and the timer lapse when the object is destroyed.
    QMetaObject::invokeMethod(
        this, [this, delayMs] { QTimer::singleShot(delayMs, this, [this] { launchCycle(); }); },
        Qt::QueuedConnection);
}

void WebEngineManager::endLoop()
{
    bool alive = true;
    // Let go first, then read m_running. In the other order a start falling between the two would
    // find the loop alive and leave, and no cycle would follow.
    m_loopAlive.compare_exchange_strong(alive, false);
    // startNetCheck may have set running after this cycle found it cleared, and seen the
    // loop still alive: whoever claims the flag now runs the one loop.
    bool idle = false;
    // Goes through the GUI thread even without a delay: launchCycle waits for m_cycle, which is
    // the very cycle running here.
    if (m_running && m_loopAlive.compare_exchange_strong(idle, true))
        scheduleCycle(0);
}

void WebEngineManager::announceProbe(const QString &probe)
{
    // m_announced outlives the loop, so a restart with the same probe adds no line.
    if (probe == m_announced)
        return;
    m_announced = probe;
    LOG_LINE(QStringLiteral("network probe: %1").arg(probe));
}

int WebEngineManager::initIcmp()
{
    int error = 0;
    if (m_echo->open(&error)) {
        m_probe = Probe::Echo;
        const IcmpEcho::Kind kind = m_echo->kind();
        announceProbe(kind == IcmpEcho::Kind::Raw        ? QStringLiteral("ICMP echo, raw socket")
                      : kind == IcmpEcho::Kind::Datagram ? QStringLiteral("ICMP echo, datagram socket")
                                                         : QStringLiteral("ICMP echo"));
        return 0;
    }
    // A refusal still counts as success, as handshakes can replace the echo. Any other error
    // returns -1 and leaves m_probe at None, so the next cycle tries to open the socket again.
    if (IcmpEcho::isRefusal(error)) {
        // Said once: a later loop, refused alike, adds no line.
        const QString probe = QStringLiteral("TCP handshake with port %1, the system refuses this user an echo "
                                             "socket (err=%2 %3)")
                                  .arg(m_handshake->port())
                                  .arg(error)
                                  .arg(qt_error_string(error));
        if (probe != m_announced)
            LOG_LINE(QStringLiteral("IcmpCreateFile err=%1").arg(error));
        m_probe = Probe::Handshake;
        announceProbe(probe);
        return 0;
    }
    LOG_LINE(QStringLiteral("IcmpCreateFile err=%1").arg(error));
    return -1;
}

void WebEngineManager::uninitIcmp()
{
    LOG_LINE(QStringLiteral("uninitIcmp"));
    m_probe = Probe::None;
    // Back to Unknown, so the first cycle that reaches a verdict after a restart signals it, even
    // when it equals the one before the stop.
    m_netState = Unknown;
    if (m_echo->isOpen())
        m_echo->close();
}

void WebEngineManager::parseSite()
{
    // Cleared first: if no host resolves, the caller must see an empty address, not the previous
    // probe's.
    m_address.clear();
    const QStringList targets = hosts();
    if (!targets.isEmpty()) {
        const QString host = targets.at(int(QRandomGenerator::global()->bounded(targets.size())));
        // This lookup blocks until it is answered or fails, which is why it belongs on the pool
        // thread.
        const QHostInfo info = QHostInfo::fromName(host);
        const QList<QHostAddress> addresses = info.addresses();
        for (const QHostAddress &address : addresses) {
            // The first IPv4 address wins, because ping converts it to a 32-bit target.
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                m_address = address.toString();
                break;
            }
        }
    }
    LOG_LINE(QStringLiteral("IPv4 addr=%1").arg(m_address));
}

// Translates the result into ping's terms: a time in ms for an answer, FailureValue for silence or
// an unreachable host, and NotSentValue when no handshake was made.
unsigned long WebEngineManager::handshake(quint32 target)
{
    const HandshakeProbe::Result result = m_handshake->probe(target, m_echoTimeoutMs);
    switch (result.status) {
    case HandshakeProbe::Accepted:
    case HandshakeProbe::Refused:
        LOG_LINE(QStringLiteral("handshake delay=%1 port=%2 %3")
                     .arg(result.roundTripMs)
                     .arg(m_handshake->port())
                     .arg(result.status == HandshakeProbe::Accepted ? QStringLiteral("accepted")
                                                                    : QStringLiteral("reset")));
        return result.roundTripMs;
    case HandshakeProbe::TimedOut:
        LOG_LINE(QStringLiteral("handshake timeout port=%1").arg(m_handshake->port()));
        return FailureValue;
    case HandshakeProbe::Unreachable:
        LOG_LINE(QStringLiteral("handshake unreachable port=%1 err=%2").arg(m_handshake->port()).arg(result.error));
        return FailureValue;
    case HandshakeProbe::NotRun:
        break;
    }
    LOG_LINE(QStringLiteral("handshake to %1 not sent: err=%2 %3")
                 .arg(m_address)
                 .arg(result.error)
                 .arg(qt_error_string(result.error)));
    return NotSentValue;
}

unsigned long WebEngineManager::ping()
{
    LOG_LINE(QStringLiteral("ping=%1").arg(m_address));
    const quint32 target = QHostAddress(m_address).toIPv4Address();
    if (m_probe == Probe::Handshake)
        return handshake(target);
    if (m_probe == Probe::None)
        return NotSentValue;
    IcmpEcho::Reply reply;
    // Carries one byte, because a reply without data is counted as a failure below.
    const int replies = m_echo->sendEcho(target, QByteArray(1, '\0'), m_echoTimeoutMs, &reply);
    if (replies > 0 || reply.status == IcmpEcho::Success) {
        if (reply.dataSize > 0) {
            LOG_LINE(QStringLiteral("delay=%1 datasize=%2 ttl=%3")
                         .arg(reply.roundTripMs)
                         .arg(reply.dataSize)
                         .arg(reply.ttl));
            return reply.roundTripMs;
        }
        LOG_LINE(QStringLiteral("IcmpSendEcho size0 status=%1").arg(int(reply.status)));
        return FailureValue;
    }
    LOG_LINE(QStringLiteral("IcmpSendEcho timeout status=%2").arg(int(reply.status)));
    return FailureValue;
}

// The flags serve just the log line, the first match naming the type; with none of the three set
// the type stays empty and the result is still true.
bool WebEngineManager::isWindowsNetworkActive()
{
    unsigned flags = 0;
    if (!m_status->connectedState(&flags))
        return false;
    QString type;
    if (flags & NetworkStatus::Lan)
        type = QStringLiteral("LAN");
    else if (flags & NetworkStatus::Modem)
        type = QStringLiteral("MODEM");
    else if (flags & NetworkStatus::Proxy)
        type = QStringLiteral("PROXY");
    LOG_LINE(QStringLiteral("conntype=%1").arg(type));
    return true;
}

void WebEngineManager::netCheck()
{
    // Reached when the stop came while the timer was pending.
    if (!m_running) {
        uninitIcmp();
        endLoop();
        return;
    }

    // The branches run from cheap to costly: no connection, connection regained, no probe to be
    // had, and last the probing itself.
    if (!isWindowsNetworkActive()) {
        m_interval = int(m_badIntervalMs);
        if (m_netState != Down) {
            m_netState = Down;
            emit sg_netConnectState(false);
        }
    } else if (m_netState == Down) {
        // Back after being down: said at once, probing starts with the next cycle.
        m_netState = Connected;
        // The interval is left as the down cycle set it, so by default the first probes follow
        // after 5 seconds, not 10.
        emit sg_netConnectState(true);
    } else if (m_probe == Probe::None && initIcmp() != 0) {
        // Nothing to probe with: that says nothing of the network. The next cycle tries
        // again.
    } else {
        quint64 sum = 0;
        int probes = 0;
        int sent = 0;
        while (probes < ProbeCount) {
            ++probes;
            parseSite();
            if (m_address.isEmpty()) {
                // A name that does not resolve counts as a failed probe, not as one that could not
                // be sent.
                sum += FailureValue;
                ++sent;
                continue;
            }
            const unsigned long value = ping();
            // probes counts the tries, sent those with a verdict. Adding NotSentValue to the sum
            // would drown the real results.
            if (value != NotSentValue) {
                sum += value;
                ++sent;
            }
            if (!m_running)
                break;
        }
        // A cycle cut short by a stop judges nothing: the probes it skipped would count
        // as answers. Nor does one whose probes could not be sent.
        // The interval follows every judged cycle, the signal only a change: a connection
        // confirmed by probes after coming back is checked at the good pace again.
        if (probes == ProbeCount && sent > 0) {
            // One answer is enough. With four probes, three failures and a reply in 40 ms sum to
            // 196645, below 4 * 65535 = 262140; four failures reach the limit exactly and count as
            // fluctuating.
            if (sum < quint64(sent) * FailureValue) {
                m_interval = int(m_goodIntervalMs);
                if (m_netState != Connected) {
                    m_netState = Connected;
                    // Also marks the end of a fluctuation, as netCheck emits sg_netFluctuate with
                    // true alone.
                    emit sg_netConnectState(true);
                }
            } else {
                m_interval = int(m_badIntervalMs);
                if (m_netState != Fluctuating) {
                    m_netState = Fluctuating;
                    emit sg_netFluctuate(true);
                }
            }
        }
    }

    // Read again, since a stop may have come during the probes; the clean-up then happens now
    // rather than one interval later.
    if (m_running) {
        scheduleCycle(m_interval);
    } else {
        uninitIcmp();
        endLoop();
    }
}
