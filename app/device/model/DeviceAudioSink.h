#pragma once

#include <QByteArray>

// Receives the dongle's audio frames while a recording runs: one 40-byte frame of the
// microphone (isMic true) or of the far end, to be decoded and recorded.
class DeviceAudioSink
{
public:
    virtual ~DeviceAudioSink() = default;
    virtual void decode(bool isMic, QByteArray frame) = 0;
};
