/*
 * Measures how long the GUI thread stalls by comparing two timers of the same interval: one in a
 * thread of its own counts ticks, one on the GUI thread notes how far that count has moved.
 */
#include "support/MissedTicks.h"

#include <algorithm>

MissedTicks::MissedTicks()
    : m_gui(this)
    , m_reference(new QTimer)
{
    m_thread.setObjectName(QStringLiteral("reference-ticks"));
    m_reference->setTimerType(Qt::PreciseTimer);
    m_reference->setInterval(IntervalMs);
    m_reference->moveToThread(&m_thread);
    // Direct, so the count goes on in the reference thread while the GUI thread is stuck.
    connect(m_reference, &QTimer::timeout, m_reference, [this] { ++m_referenceTicks; }, Qt::DirectConnection);
    connect(&m_thread, &QThread::started, m_reference, [this] { m_reference->start(); }, Qt::DirectConnection);
    connect(&m_thread, &QThread::finished, m_reference, &QObject::deleteLater);
    m_thread.start();

    m_gui.setTimerType(Qt::PreciseTimer);
    m_gui.setInterval(IntervalMs);
    connect(&m_gui, &QTimer::timeout, this, &MissedTicks::onGuiTick);
    m_gui.start();
}

MissedTicks::~MissedTicks()
{
    m_thread.quit();
    m_thread.wait();
}

void MissedTicks::onGuiTick()
{
    const int now = m_referenceTicks;
    // One new reference tick per GUI tick is normal: from 10 to 11 misses 0, from 10 to 15 misses
    // 4.
    m_longest = std::max(m_longest, now - m_lastSeen - 1);
    m_lastSeen = now;
}

int MissedTicks::longestMiss() const
{
    // Counts the stall still going on, which no GUI tick has recorded yet.
    return std::max(m_longest, m_referenceTicks - m_lastSeen - 1);
}

void MissedTicks::restart()
{
    m_lastSeen = m_referenceTicks;
    m_since = m_lastSeen;
    m_longest = 0;
}

QString MissedTicks::describe() const
{
    return QStringLiteral("longest miss %1 ticks of %2 ms over %3 reference ticks")
        .arg(longestMiss())
        .arg(IntervalMs)
        .arg(m_referenceTicks - m_since);
}
