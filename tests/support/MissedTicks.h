#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>

// How long the GUI thread stops answering, in ticks: a 10 ms timer of the GUI thread against
// the same timer on a thread of its own. A wait on the GUI thread lets the other timer tick
// on alone for the whole wait, while the machine's load slows both alike; so the longest run
// of reference ticks between two GUI ticks is the longest wait, in ticks, however loaded the
// machine is. Made, read and destroyed on the GUI thread; counts from its construction.
class MissedTicks : public QObject
{
public:
    static constexpr int IntervalMs = 10;

    MissedTicks();
    ~MissedTicks() override;
    MissedTicks(const MissedTicks &) = delete;
    MissedTicks &operator=(const MissedTicks &) = delete;

    // The most reference ticks between two GUI ticks so far, less the one expected; a wait
    // still under way counts as far as it went.
    int longestMiss() const;
    // Starts counting again from now.
    void restart();
    // "longest miss N ticks over M reference ticks", for a failure message.
    QString describe() const;

private:
    void onGuiTick();

    QTimer m_gui;
    QThread m_thread;
    QTimer *m_reference; // lives on m_thread, deleted when it finishes
    std::atomic<int> m_referenceTicks{0};
    int m_lastSeen = 0; // reference ticks at the last GUI tick
    int m_since = 0;    // reference ticks at the start
    int m_longest = 0;
};
