#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// How late the GUI thread answers, measured from inside the benchmark program by two
// probes of the benchmark's own:
//   timer  a 20 ms timer on the GUI thread; its lateness is the time between two of its
//          turns less 20 ms: how long the event loop did not come round (a click or an
//          expose waits as long);
//   queue  a call posted to the GUI thread's event queue every 50 ms (one at a time) from
//          a thread of the probe ("bench-probe"); its lag is the time from the post to the
//          call: how far behind the queue is, which every dongle report passes too.
// The probe's thread writes the figures every 200 ms to a JSON file (written aside and
// renamed), with the current stall or lag included while it lasts, so a reader sees a GUI
// thread that does not come back. Started and reset on the GUI thread.
class GuiProbe : public QObject
{
    Q_OBJECT
public:
    // Extra members of the JSON object, as `"name": value` items joined by commas.
    using ExtraFields = std::function<QString()>;

    GuiProbe(const QString &statsPath, ExtraFields extra, QObject *parent);
    ~GuiProbe() override; // ends the probe's thread

    // Starts both probes.
    void start();
    // Zeroes the figures: what follows counts.
    void reset();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
