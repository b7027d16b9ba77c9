#pragma once

#include <QString>

// Tells the background services which record is being recorded right now, so that they
// leave its files alone. The recording manager installs its probe; until then, and whenever
// none is installed, no record counts as being recorded. Any thread may ask.
class RecordingProbe
{
public:
    virtual ~RecordingProbe();

    // The id of the record being recorded; empty when none. Called from the GUI thread.
    virtual QString currentRecordId() const = 0;

    // The installed probe's answer, or empty.
    static QString activeRecordId();
    // Not owned; null removes it.
    static void install(RecordingProbe *probe);
};
