#pragma once

#include "ui/BasePopupDialog.h"

#include <QTimer>

class ClickLabel;

// The call-recording countdown over the main window: the other side will hear a start
// announcement, and the recording starts by itself after three seconds unless the user
// starts it at once or declines. It only reports the decision (sg_clicked); the device
// page keeps one instance and shows it again (showPop) for every call. A close by the user
// (Escape) counts as declining. GUI thread only.
class RecordingStartDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    static constexpr int Seconds = 3;

    explicit RecordingStartDialog(QWidget *parent = nullptr);

    // The tick interval (1000 ms); tests shorten it.
    void setTickInterval(int ms) { countdownTimer.setInterval(ms); }
    int tickInterval() const { return countdownTimer.interval(); }
    bool isCounting() const { return countdownTimer.isActive(); }
    int countdown() const { return m_countdown; }

    // Builds the view on the first call, then restarts the countdown from three.
    void getView() override;
    bool hasCloseButton() override;

signals:
    // True: start now (a click or the count ran out); false: the user declined.
    void sg_clicked(bool start);
    // Before every sg_clicked and on every restart.
    void sg_reset();

public slots:
    // While counting, a close by the user: declined. Otherwise the timer stops and the
    // dialog hides (it is kept for the next call).
    void closePop() override;

private:
    void build();
    void onReset();
    void onTick();
    void finish(bool start);
    void hidePop();

    quint8 m_countdown = Seconds;
    QTimer countdownTimer{this}; // a named child, so tests can follow its ticks
    bool m_built = false;
    ClickLabel *m_stop = nullptr;  // child of root
    ClickLabel *m_start = nullptr; // child of root
};
