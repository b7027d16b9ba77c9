/*
 * Turns the conversions' test hold on, and off again from letGo() or from a deadline thread. Both
 * change m_state under m_lock, and only from Holding, so the first one wins and expired() stays
 * true after a later letGo().
 */
#include "support/ConversionHold.h"

#include "core/audio/AudioConversion.h"

#include <QDeadlineTimer>
#include <QThread>

ConversionHold::ConversionHold(int deadlineMs)
{
    AudioConversion::setHoldAtFirstProgressForTesting(true);
    m_deadline.reset(QThread::create([this, deadlineMs] {
        const QDeadlineTimer deadline(deadlineMs);
        QMutexLocker lock(&m_lock);
        while (m_state == State::Holding) {
            if (!m_changed.wait(&m_lock, deadline) && m_state == State::Holding) {
                m_state = State::Expired;
                AudioConversion::setHoldAtFirstProgressForTesting(false);
            }
        }
    }));
    m_deadline->setObjectName(QStringLiteral("conversion-hold-deadline"));
    m_deadline->start();
}

ConversionHold::~ConversionHold()
{
    letGo();
    // The thread uses m_lock and m_changed, so it must end before they are destroyed.
    m_deadline->wait();
}

void ConversionHold::letGo()
{
    QMutexLocker lock(&m_lock);
    if (m_state == State::Holding)
        m_state = State::LetGo;
    AudioConversion::setHoldAtFirstProgressForTesting(false);
    m_changed.wakeAll();
}

bool ConversionHold::expired() const
{
    QMutexLocker lock(&m_lock);
    return m_state == State::Expired;
}
