/*
 * Answers the monitor's questions about connection, echo and handshake by rules a test sets, and
 * records what was asked. The monitor's cycles call in from their own thread while the test
 * changes rules and reads results, so lists and rules sit behind a mutex and the counters are
 * atomic. Rules and hooks are copied under the lock and called after it is released, so one of
 * them may call back into the object.
 */
#include "ScriptedNet.h"

#include <QMutexLocker>

#include <cerrno>

bool ScriptedStatus::connectedState(unsigned *flags)
{
    {
        QMutexLocker lock(&m_lock);
        m_times.append(m_clock.elapsed());
    }
    // Read once, so that the flags and the return value agree even if the test switches the state
    // meanwhile.
    const bool up = connected;
    *flags = up ? unsigned(Lan) : 0u;
    return up;
}

int ScriptedStatus::calls() const
{
    QMutexLocker lock(&m_lock);
    return m_times.size();
}

QList<qint64> ScriptedStatus::callTimes() const
{
    QMutexLocker lock(&m_lock);
    return m_times;
}

bool ScriptedEcho::open(int *error)
{
    ++opens;
    *error = openError;
    if (*error != 0)
        return false;
    m_open = true;
    return true;
}

void ScriptedEcho::close()
{
    ++closes;
    // The exchange takes the hold away as it reads it, so one close waits and later ones pass. The
    // echo still counts as open until the test releases it.
    if (m_holdClose.exchange(false)) {
        closeEntered.release();
        m_closeRelease.acquire();
    }
    m_open = false;
}

int ScriptedEcho::sendEcho(quint32 ipv4, const QByteArray &payload, int timeoutMs, Reply *reply)
{
    Q_UNUSED(timeoutMs)
    *reply = Reply();
    const int request = requests++;
    Answer answer;
    std::function<void()> onSend;
    {
        QMutexLocker lock(&m_lock);
        m_payloads.append(payload);
        answer = m_answer;
        onSend = m_onSend;
    }
    if (onSend)
        onSend();
    if (!m_open) {
        reply->status = NotOpen;
        return 0;
    }
    if (!answer || !answer(request, ipv4)) {
        reply->status = TimedOut;
        return 0;
    }
    reply->status = Success;
    reply->address = ipv4;
    reply->roundTripMs = 3;
    reply->dataSize = payload.size();
    reply->ttl = 64;
    return 1;
}

void ScriptedEcho::setAnswer(Answer answer)
{
    QMutexLocker lock(&m_lock);
    m_answer = std::move(answer);
}

void ScriptedEcho::setOnSend(std::function<void()> hook)
{
    QMutexLocker lock(&m_lock);
    m_onSend = std::move(hook);
}

QList<QByteArray> ScriptedEcho::payloads() const
{
    QMutexLocker lock(&m_lock);
    return m_payloads;
}

ScriptedHandshake::ScriptedHandshake(Rule rule)
    : m_rule(std::move(rule))
{
}

HandshakeProbe::Result ScriptedHandshake::probe(quint32 ipv4, int timeoutMs)
{
    Q_UNUSED(ipv4)
    Q_UNUSED(timeoutMs)
    const int index = probes++;
    Rule rule;
    {
        QMutexLocker lock(&m_lock);
        rule = m_rule;
    }
    Result result;
    result.status = rule(index);
    if (result.answered())
        result.roundTripMs = 2;
    if (result.status == NotRun)
        result.error = EMFILE;
    else if (result.status == Refused)
        result.error = ECONNREFUSED;
    return result;
}

void ScriptedHandshake::setRule(Rule rule)
{
    QMutexLocker lock(&m_lock);
    m_rule = std::move(rule);
}
