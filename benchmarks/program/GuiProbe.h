#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// How long the GUI thread does not answer, measured inside the benchmark program without
// waking it:
//   turns  each turn of the GUI thread's (glib) event loop, from the end of its poll to the
//          start of the next: the time it spends on what it found ready (a batch of queued
//          reports, a paint, a timer) before it looks at the window system again. A click or
//          an expose that comes meanwhile waits that long; the longest turn is the longest
//          time the window does not answer. Without the glib dispatcher there are no turns.
//   queue  while a turn runs, a call posted to the GUI thread's event queue every 50 ms (one
//          at a time) from a thread of the probe ("bench-probe"); its lag, from the post to
//          the call, is how far behind the queue is, which every dongle report passes too.
//          An idle loop has no lag and gets no call.
// Besides, a watched span from a moment on: the longest turn and lag, and the turns over
// 300 ms, within it, counting only the part of each inside it (a turn that began before the
// span counts from the span's start).
// The probe's thread writes the figures every 200 ms to a JSON file (written aside and
// renamed), a turn or lag that lasts counted as far as it went, so a reader sees a GUI thread
// that does not come back. Made, started, reset and its span opened on the GUI thread.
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
    // Opens the watched span: from now, for ms; its figures zeroed.
    void watch(int ms);

    struct Private;

private:
    std::unique_ptr<Private> d;
};
