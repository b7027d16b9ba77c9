#pragma once

#include <QtCore/QByteArray>
#include <QtCore/qglobal.h>

#if defined(VORX_AUDIO_LIBRARY)
#define VORX_AUDIO_EXPORT Q_DECL_EXPORT
#else
#define VORX_AUDIO_EXPORT Q_DECL_IMPORT
#endif

// Decoder of the dongle's compressed audio: each 40-byte G.722.1 frame (16 kbit/s, words most
// significant byte first) becomes 320 samples of 16 kHz mono PCM, 640 bytes in host order.
// One object per stream; init() before the first frame, destroy() to release the state.
// Assignment copies the state pointers: the two objects then share one stream.
class VORX_AUDIO_EXPORT Vorx_audio
{
public:
    Vorx_audio();
    Vorx_audio &operator=(Vorx_audio &&other);
    Vorx_audio &operator=(const Vorx_audio &other);

    // Starts a fresh stream; a second call reuses the state block of the first.
    void init();
    // Decodes one frame into dst (at least 640 bytes) and returns 640. Only the first 40
    // bytes of frame are used; a shorter frame is concealed like a damaged one.
    quint16 decoder(QByteArray frame, uchar *dst);
    // Releases the state; afterwards only init() may be called.
    void destroy();

private:
    void *m_state;
    void *m_allocation;
};
