#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <memory>

class QThread;

// Holds every audio conversion at its first piece (AudioConversion's test hold) from its
// construction, and lets the hold go at letGo(), at its end, or from a thread of its own once
// its deadline has passed. A GUI thread that waits for a held conversion, which only the GUI
// thread itself would let go, so comes free: the case fails with a message instead of
// stopping the whole test program until CTest's time-out.
// Made, asked and destroyed on one thread; the deadline thread touches only the hold.
// m_lock guards m_state.
class ConversionHold
{
public:
    explicit ConversionHold(int deadlineMs);
    ~ConversionHold();
    ConversionHold(const ConversionHold &) = delete;
    ConversionHold &operator=(const ConversionHold &) = delete;

    // Lets the held conversions go on; the deadline no longer acts.
    void letGo();
    // Whether the deadline let the hold go rather than letGo().
    bool expired() const;

private:
    enum class State { Holding, LetGo, Expired };

    mutable QMutex m_lock;
    QWaitCondition m_changed;
    State m_state = State::Holding;
    std::unique_ptr<QThread> m_deadline;
};
