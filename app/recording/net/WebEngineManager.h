#pragma once

#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class HandshakeProbe;
class IcmpEcho;
class NetworkStatus;

// The network quality monitor of a recording. While it runs, one cycle at a time on the
// global thread pool asks whether the machine has a connection and, when it has, sends up
// to ProbeCount echo requests to hosts of its list. It signals a lost or regained
// connection (sg_netConnectState) and a connection whose probes all failed
// (sg_netFluctuate), each only when the state changes. The next cycle follows after
// GoodIntervalMs when the network was found good, else after BadIntervalMs.
// Where the system refuses this user an echo socket, the probes are TCP handshakes with the
// same hosts instead (HandshakeProbe), a reset being an answer too. A probe that cannot be
// sent at all (no socket for another cause) is not counted: a cycle without any judges
// nothing.
//
// Created and destroyed on the GUI thread (the recording manager owns it); startNetCheck,
// stoptNetCheck, release and isNetConnect are called there and the timer that starts each
// cycle fires there. The signals are emitted on the pool thread.
// Shared by both sides: m_running, m_netState, m_interval, m_loopAlive and the timing
// (atomics) and m_hosts (under m_hostsLock). m_echo, m_handshake, m_probe, m_announced and
// m_address belong to the running cycle; m_cycle is touched on the GUI thread only.
class WebEngineManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int GoodIntervalMs = 10000;
    static constexpr int BadIntervalMs = 5000;
    static constexpr int EchoTimeoutMs = 1000;
    static constexpr int ProbeCount = 4;
    static constexpr quint64 FailureValue = 65535;
    // What ping() returns for a probe that could not be sent: it counts for nothing.
    static constexpr unsigned long NotSentValue = ~0ul;

    // Network states; Unknown before the first cycle and after the loop ended.
    enum State : int { Unknown = -1, Down = 0, Connected = 1, Fluctuating = 2 };
    // How the cycles probe: None until a cycle opened its probe, and after a loop ended.
    enum class Probe { None, Echo, Handshake };
    Q_ENUM(Probe)

    // The hosts of the build's configuration: four public hosts that answer echo requests.
    static QStringList defaultHosts();

    // Watches the system's connection with its own echo socket, else handshakes with port
    // HandshakeProbe::DefaultPort.
    WebEngineManager();
    // Watches through those (tests script them, or refuse the echo), handshaking with
    // HandshakeProbe::DefaultPort.
    WebEngineManager(std::unique_ptr<NetworkStatus> status, std::unique_ptr<IcmpEcho> echo);
    WebEngineManager(std::unique_ptr<NetworkStatus> status, std::unique_ptr<IcmpEcho> echo,
                     std::unique_ptr<HandshakeProbe> handshake);
    // Ends the loop and waits for a cycle that is still running.
    ~WebEngineManager() override;

    // The probe targets, by name or address; an empty list makes every probe fail.
    void setHosts(const QStringList &hosts);
    QStringList hosts() const;
    void setIntervals(int goodMs, int badMs);
    void setEchoTimeout(int ms);

    // Starts monitoring; a loop that is still alive from an earlier start goes on.
    void startNetCheck();
    // Ends monitoring at the next cycle.
    void stoptNetCheck();
    // As stoptNetCheck, for the owner going away.
    void release();
    // True when the last cycle found the network connected.
    bool isNetConnect();

    int netState() const { return m_netState; }
    // The delay before the next cycle.
    int interval() const { return m_interval; }
    // The probe of the running cycle loop; None between loops. Read it on the cycle's thread,
    // or once the loop is at rest.
    Probe probe() const { return m_probe; }

signals:
    void sg_netFluctuate(bool fluc);
    void sg_netConnectState(bool conn);

private slots:
    // Opens the echo socket, or chooses the handshake where the system refuses this user
    // one: 0, or -1 when neither can be had (logged). The probe in use is logged when it
    // changes.
    int initIcmp();
    void uninitIcmp();
    // Picks a host and resolves it into m_address; empty when it has no IPv4 address.
    void parseSite();
    // The round trip to m_address in ms, FailureValue, or NotSentValue when the probe could
    // not be sent.
    unsigned long ping();
    // One cycle.
    void netCheck();
    bool isWindowsNetworkActive();

private:
    // GUI thread: runs the next cycle on the pool.
    void launchCycle();
    // Any thread: the next cycle delayMs from now, timed on the GUI thread.
    void scheduleCycle(int delayMs);
    // The end of the loop, on the cycle's thread.
    void endLoop();
    // One handshake with target, as ping() counts it.
    unsigned long handshake(quint32 target);
    // Logs which probe the cycles use, when that is not what the log said last.
    void announceProbe(const QString &probe);

    std::unique_ptr<NetworkStatus> m_status;
    std::unique_ptr<IcmpEcho> m_echo;
    std::unique_ptr<HandshakeProbe> m_handshake;
    std::atomic<Probe> m_probe{Probe::None};
    // The probe the log last named.
    QString m_announced;
    mutable QMutex m_hostsLock;
    QStringList m_hosts;
    std::atomic<int> m_goodIntervalMs{GoodIntervalMs};
    std::atomic<int> m_badIntervalMs{BadIntervalMs};
    std::atomic<int> m_echoTimeoutMs{EchoTimeoutMs};
    QString m_address;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_netState{Unknown};
    std::atomic<int> m_interval{GoodIntervalMs};
    // Set while a cycle loop lives: a cycle runs or the timer of the next one is pending.
    std::atomic<bool> m_loopAlive{false};
    QFuture<void> m_cycle;
};
