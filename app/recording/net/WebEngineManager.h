#pragma once

#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class IcmpEcho;
class NetworkStatus;

// The network quality monitor of a recording. While it runs, one cycle at a time on the
// global thread pool asks whether the machine has a connection and, when it has, sends up
// to ProbeCount echo requests to hosts of its list. It signals a lost or regained
// connection (sg_netConnectState) and a connection whose echoes all failed
// (sg_netFluctuate), each only when the state changes. The next cycle follows after
// GoodIntervalMs when the network was found good, else after BadIntervalMs.
//
// Created and destroyed on the GUI thread (the recording manager owns it); startNetCheck,
// stoptNetCheck, release and isNetConnect are called there and the timer that starts each
// cycle fires there. The signals are emitted on the pool thread.
// Shared by both sides: m_running, m_netState, m_interval, m_loopAlive and the timing
// (atomics) and m_hosts (under m_hostsLock). m_echo and m_address belong to the running
// cycle; m_cycle is touched on the GUI thread only.
class WebEngineManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int GoodIntervalMs = 10000;
    static constexpr int BadIntervalMs = 5000;
    static constexpr int EchoTimeoutMs = 1000;
    static constexpr int ProbeCount = 4;
    static constexpr quint64 FailureValue = 65535;

    // Network states; Unknown before the first cycle and after the loop ended.
    enum State : int { Unknown = -1, Down = 0, Connected = 1, Fluctuating = 2 };

    // The hosts of the build's configuration: four public hosts that answer echo requests.
    static QStringList defaultHosts();

    // Watches the system's connection with its own echo socket.
    WebEngineManager();
    // Watches through those (tests script them).
    WebEngineManager(std::unique_ptr<NetworkStatus> status, std::unique_ptr<IcmpEcho> echo);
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

signals:
    void sg_netFluctuate(bool fluc);
    void sg_netConnectState(bool conn);

private slots:
    // Opens the echo socket: 0, or -1 when it cannot be opened (logged).
    int initIcmp();
    void uninitIcmp();
    // Picks a host and resolves it into m_address; empty when it has no IPv4 address.
    void parseSite();
    // The round trip to m_address in ms, or FailureValue.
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

    std::unique_ptr<NetworkStatus> m_status;
    std::unique_ptr<IcmpEcho> m_echo;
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
