#pragma once

#include "core/toast/ToastSink.h"
#include "ui/ToastDlg.h"

#include <QObject>
#include <QPointer>

class QWidget;


// The program's one transient message: shown 313 px above the middle of the main window
// for 2000 ms after the latest show, replacing whatever it showed before. Created on first
// use and alive until exit; its box belongs to the parent widget given first (the main
// window) and is held through a guarded pointer. Without a live parent the box is a
// window of its own, deleted when it hides, centred the same way on the primary screen.
// It is also the sink of the lower layers' messages once the main window installs it.
// GUI thread only.
class Toast : public QObject, public ToastSink
{
    Q_OBJECT
public:
    // The toast. The first call with a parent gives the box that parent; later parents
    // are ignored while that box lives.
    static Toast *instance(QWidget *parent = nullptr);

    // Type 0 neutral, 1 success, any other value error.
    void show(int type, const QString &text);
    // A message of a lower layer: shown as show shows it.
    void toast(int type, const QString &text) override;

    // The box, for tests; null while none exists.
    ToastDlg *dialog() const { return m_dialog; }
    // The time a message stays; tests may shorten it.
    void setDuration(int ms) { m_durationMs = ms; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    Toast() = default;
    void adopt(QWidget *parent);

    QPointer<ToastDlg> m_dialog;
    bool m_hasParent = false;
    int m_timerId = 0;
    int m_durationMs = 2000;
};
