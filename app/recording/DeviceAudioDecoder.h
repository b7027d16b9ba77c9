#pragma once

#include "device/model/DeviceAudioSink.h"

#include "vorx_audio/Vorx_audio.h"

#include <QByteArray>

class RecordManager;

// Decodes the dongle's G.722.1 frames, one decoder state per side, and hands each
// 640-byte PCM block at once to the recording manager it was made for. Owned by that
// manager and installed in the dongle model, which does not own it. GUI thread only.
class DeviceAudioDecoder : public DeviceAudioSink
{
public:
    explicit DeviceAudioDecoder(RecordManager *manager); // not owned
    ~DeviceAudioDecoder() override;
    DeviceAudioDecoder(const DeviceAudioDecoder &) = delete;
    DeviceAudioDecoder &operator=(const DeviceAudioDecoder &) = delete;

    void decode(bool isMic, QByteArray frame) override;

private:
    RecordManager *m_manager;
    Vorx_audio m_micDecoder;
    Vorx_audio m_speakerDecoder;
};
