#pragma once

#include "platform/net/HandshakeProbe.h"
#include "platform/net/IcmpEcho.h"
#include "platform/net/NetworkStatus.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QSemaphore>

#include <atomic>
#include <functional>

// The system's connection state as a test sets it; every question is counted and timed.
class ScriptedStatus : public NetworkStatus
{
public:
    ScriptedStatus() { m_clock.start(); }
    bool connectedState(unsigned *flags) override;

    std::atomic<bool> connected{true};
    int calls() const;
    // Times of the questions, ms from the object's creation.
    QList<qint64> callTimes() const;

private:
    QElapsedTimer m_clock;
    mutable QMutex m_lock;
    QList<qint64> m_times;
};

// Echo requests answered by a rule of the test: answer(n, address) for the n-th request
// (0-based over the object's life). Opening can be made to fail with an error code, and
// one close can be held until the test lets it go.
class ScriptedEcho : public IcmpEcho
{
public:
    using Answer = std::function<bool(int request, quint32 address)>;

    bool open(int *error) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    int sendEcho(quint32 ipv4, const QByteArray &payload, int timeoutMs, Reply *reply) override;

    void setAnswer(Answer answer);
    // Called at every request, before it is answered (on the cycle's thread).
    void setOnSend(std::function<void()> hook);
    // The next close waits inside until releaseClose; closeEntered is released on entry.
    void holdNextClose() { m_holdClose = true; }
    void releaseClose() { m_closeRelease.release(); }

    // The error every open fails with; 0: opens.
    std::atomic<int> openError{0};
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
    std::atomic<int> requests{0};
    QSemaphore closeEntered;
    QList<QByteArray> payloads() const;

private:
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_holdClose{false};
    QSemaphore m_closeRelease;
    mutable QMutex m_lock;
    Answer m_answer;
    std::function<void()> m_onSend;
    QList<QByteArray> m_payloads;
};

// Handshakes answered by a rule of the test: status(n) for the n-th probe (0-based over the
// object's life), at once.
class ScriptedHandshake : public HandshakeProbe
{
public:
    using Rule = std::function<Status(int probe)>;

    explicit ScriptedHandshake(Rule rule);
    Result probe(quint32 ipv4, int timeoutMs) override;
    void setRule(Rule rule);

    std::atomic<int> probes{0};

private:
    mutable QMutex m_lock;
    Rule m_rule;
};
