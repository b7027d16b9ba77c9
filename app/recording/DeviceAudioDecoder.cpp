/*
 * Decodes one compressed frame in a stack buffer and passes the PCM straight to the manager's
 * intake for that side.
 */
#include "recording/DeviceAudioDecoder.h"

#include "recording/RecordManager.h"

namespace {
constexpr int kOutputBytes = 1024;
}

DeviceAudioDecoder::DeviceAudioDecoder(RecordManager *manager)
    : m_manager(manager)
{
    m_micDecoder.init();
    m_speakerDecoder.init();
}

DeviceAudioDecoder::~DeviceAudioDecoder()
{
    m_micDecoder.destroy();
    m_speakerDecoder.destroy();
}

void DeviceAudioDecoder::decode(bool isMic, QByteArray frame)
{
    uchar output[kOutputBytes];
    const quint16 bytes = (isMic ? m_micDecoder : m_speakerDecoder).decoder(frame, output);
    // Copies the decoded bytes, so the block stays valid after the stack buffer goes.
    const QByteArray pcm(reinterpret_cast<const char *>(output), bytes);
    if (isMic)
        m_manager->onMicAudio(pcm);
    else
        m_manager->onSpeakAudio(pcm);
}
