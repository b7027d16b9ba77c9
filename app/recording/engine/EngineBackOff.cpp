/*
 * Keeps a doubling, capped delay together with the deadline of the attempt it was last handed out
 * for.
 */
#include "recording/engine/EngineBackOff.h"

#include <algorithm>

EngineBackOff::EngineBackOff(int firstMs, int maxMs)
{
    setDelays(firstMs, maxMs);
}

void EngineBackOff::setDelays(int firstMs, int maxMs)
{
    m_firstMs = firstMs;
    m_maxMs = std::max(firstMs, maxMs);
    m_nextMs = firstMs;
}

int EngineBackOff::failed()
{
    const int delayMs = m_nextMs;
    m_due = QDeadlineTimer(delayMs);
    // With the defaults the failures wait 1000, 2000, 4000, 8000 and 16000 ms, then 30000 each
    // time, as 32000 exceeds the maximum.
    m_nextMs = std::min(m_nextMs * 2, m_maxMs);
    return delayMs;
}

void EngineBackOff::ran()
{
    // A default-constructed deadline has already expired, so remainingMs() gives 0.
    m_due = QDeadlineTimer();
    m_nextMs = m_firstMs;
    m_toastShown = false;
}

void EngineBackOff::startAgain()
{
    ran();
    emit restarted();
}

int EngineBackOff::remainingMs() const
{
    return int(std::max<qint64>(0, m_due.remainingTime()));
}

bool EngineBackOff::takeToast()
{
    if (m_toastShown)
        return false;
    m_toastShown = true;
    return true;
}
