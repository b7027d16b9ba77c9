/*
 * Filters an object's timer events and delivers them itself, so the state list can be measured
 * right before and after each one.
 */
#include "support/TimerTickWatch.h"

#include <QCoreApplication>
#include <QTimerEvent>

TimerTickWatch::TimerTickWatch(QObject *timer, std::function<QStringList()> state, int timerId)
    : m_timer(timer), m_state(std::move(state)), m_timerId(timerId)
{
    timer->installEventFilter(this);
    connect(timer, &QObject::destroyed, this, [this] { m_timer = nullptr; });
}

TimerTickWatch::~TimerTickWatch()
{
    if (m_timer)
        m_timer->removeEventFilter(this);
}

bool TimerTickWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Timer || m_delivering
        || (m_timerId != 0 && static_cast<QTimerEvent *>(event)->timerId() != m_timerId))
        return false;
    const int before = m_state().size();
    // sendEvent passes through this filter again; the flag lets that inner event reach the timer
    // instead of recursing without end.
    m_delivering = true;
    QCoreApplication::sendEvent(watched, event);
    m_delivering = false;
    ticks << m_state().mid(before).join(QLatin1Char(' '));
    return true;
}
