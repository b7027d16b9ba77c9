#pragma once

#include <QByteArray>

// The PC's playback capture as the recording manager uses it. The implementation is a
// QObject whose Qt signal sg_dataComing delivers each 16 kHz 16-bit mono block, with its
// length and whether it is silent, from the capture thread.
class ISpeakerCaptureService
{
public:
    virtual ~ISpeakerCaptureService() = default;
    // Starts capturing; the status of the last platform call made (0 on success).
    virtual int start() = 0;
    // Stops capturing and releases the platform objects.
    virtual void stop() = 0;
    virtual void sg_dataComing(QByteArray data, quint64 datalenth, bool isVacuum) = 0;
};
