#pragma once

// What the usage-event recorder asks before it sends waiting events: uploads wait while a
// recording runs or the record library is busy with the cloud. The upload service installs
// its gate, which also asks the recording manager; this default sees neither and always lets
// uploads go.
class UsageUploadGate
{
public:
    virtual ~UsageUploadGate();

    // The current recording's type, -1 when none runs.
    virtual int recordType() const;
    // The record library is synchronising its list with the cloud.
    virtual bool listUpdating() const;
    // The record upload service has nothing to do.
    virtual bool uploadIdle() const;
};
