#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

// Watches the ticks of one timer (a QTimer or an object's own startTimer): hands each tick
// on itself and notes what the tick alone added to a list the test reads, such as the queries
// in a log or the frames written. Every tick is seen apart, however many of them one pass of
// the event loop delivers, and however much else happens between them. GUI thread only.
class TimerTickWatch : public QObject
{
public:
    // state: the growing list; timerId: the timer of an object's own startTimer, or 0 for
    // every timer event of the object (a QTimer has one).
    TimerTickWatch(QObject *timer, std::function<QStringList()> state, int timerId = 0);
    ~TimerTickWatch() override;
    TimerTickWatch(const TimerTickWatch &) = delete;
    TimerTickWatch &operator=(const TimerTickWatch &) = delete;

    // Per tick, what it added, joined by blanks ("" for a tick that added nothing).
    QStringList ticks;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QObject *m_timer; // not owned; the watch leaves it when either goes
    std::function<QStringList()> m_state;
    int m_timerId;
    bool m_delivering = false;
};
