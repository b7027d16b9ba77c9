#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

// The RIFF WAVE header of PCM audio.
class WavHeader
{
public:
    int format = 1; // 1 PCM, 0xFFFE extensible
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qint64 dataOffset = 0; // where the samples start
    qint64 dataSize = 0;   // bytes of samples present in the file

    // The canonical 44-byte header for dataSize bytes of integer PCM.
    static QByteArray make(int channels, int sampleRate, int bitsPerSample, quint32 dataSize);
    // Reads the header of a WAV file; false unless it is integer PCM with a data chunk.
    // A data size of 0 or 0xFFFFFFFF (left by streaming writers) or one that runs past
    // the end of the file means "to the end of the file".
    static bool read(QIODevice &file, WavHeader *header);
};
