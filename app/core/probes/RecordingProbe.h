#pragma once

#include <QString>

// Tells the background services which record is being recorded right now, and of which
// type, so that they leave its files alone and hold back what must wait for its end. The
// recording manager installs its probe; until then, and whenever none is installed, no
// record counts as being recorded. Any thread may ask.
class RecordingProbe
{
public:
    virtual ~RecordingProbe();

    // The id of the record being recorded; empty when none. Called from the GUI thread.
    virtual QString currentRecordId() const = 0;
    // The type of the recording under way; -1 when none.
    virtual int currentRecordType() const = 0;

    // The installed probe's answer, or empty.
    static QString activeRecordId();
    // The installed probe's answer, or -1.
    static int activeRecordType();
    // Not owned; null removes it.
    static void install(RecordingProbe *probe);
};
