#pragma once

#include <QDeadlineTimer>
#include <QObject>

// The failed attempts of one side of a recording: the delay its next failure waits, when the
// attempt a failure planned is due, and whether the launch-issue toast already stands for
// the run of failures. The engines of one side share it, so that an engine built anew for
// the side (a new configuration, a play after a pause) goes on from where the last one was
// rather than trying at once and showing the toast again. The delay doubles from the first
// up to the maximum while attempts fail; a session that ran starts it again and re-arms the
// toast, and so does the network's return, which also has the engines that wait for the
// planned attempt try at once (restarted). Created without parent; GUI thread only.
class EngineBackOff : public QObject
{
    Q_OBJECT
public:
    static constexpr int FirstDelayMs = 1000;
    static constexpr int MaxDelayMs = 30000;

    EngineBackOff() = default;
    EngineBackOff(int firstMs, int maxMs);

    // Tests shorten them; the next delay starts again at the first.
    void setDelays(int firstMs, int maxMs);
    // What the next failure waits.
    int nextDelayMs() const { return m_nextMs; }
    // An attempt failed: returns how long the next one waits (due from now) and doubles the
    // delay of the failure after it.
    int failed();
    // A session ran: no attempt waits, the delays start again and the toast is armed again.
    void ran();
    // As ran, for the failures that came before the network's return: what they planned
    // is dropped, and restarted tells the engines waiting for it.
    void startAgain();
    // How long the attempt a failure planned still has to wait; 0 when none waits.
    int remainingMs() const;
    // True once for a run of failures: the toast is to be shown now.
    bool takeToast();

signals:
    // startAgain dropped the planned attempt: an engine waiting for it tries now.
    void restarted();

private:
    int m_firstMs = FirstDelayMs;
    int m_maxMs = MaxDelayMs;
    int m_nextMs = FirstDelayMs;
    QDeadlineTimer m_due; // of the planned attempt; expired when none waits
    bool m_toastShown = false;
};
