#pragma once

#include <QTimer>
#include <QWidget>

class ClickLabel;
class QLabel;

// The call-recording countdown strip of the caption window: a line saying that the other
// side will hear a start announcement, a red "Stop" button and a blue button with the
// seconds left. It only reports the decision; its owner starts the recording or returns the
// record status to idle. The owner keeps one instance and restarts it for every call.
// GUI thread only.
class RecordingStartWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Seconds = 3;

    explicit RecordingStartWidget(QWidget *parent = nullptr);

    // The tick interval (1000 ms); tests shorten it.
    void setTickInterval(int ms) { m_timer.setInterval(ms); }
    int tickInterval() const { return m_timer.interval(); }
    bool isCounting() const { return m_timer.isActive(); }
    int countdown() const { return m_countdown; }

public slots:
    // Back to 3 seconds (sg_reset) and the timer started again.
    void restartCountdown();

signals:
    // True: start now (a click or the count ran out); false: the user declined.
    void sg_clicked(bool start);
    // Before every sg_clicked and on every restart.
    void sg_reset();

private:
    void onReset();
    void onTick();
    void finish(bool start);

    quint8 m_countdown = Seconds;
    QTimer m_timer;
    QLabel *m_message = nullptr;     // child
    ClickLabel *m_stop = nullptr;    // child
    ClickLabel *m_start = nullptr;   // child
};
