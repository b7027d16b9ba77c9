#pragma once

#include <QAudio>
#include <QAudioFormat>
#include <QFile>
#include <QObject>
#include <QString>

class QAudioOutput;

// Plays a short headerless PCM file (16 kHz, mono, 16-bit signed little-endian) on the
// default output device, and announces its end: sg_playEnd(0) once after the whole file,
// sg_playEnd(-1) at once when the file does not open or no output can play it (no device, or
// no format of the device fits; the format is then kept for the next play), and sg_playEnd(-1)
// when the output stops on an error mid-tone. A play while a tone still sounds stops and
// releases the earlier output first. GUI thread only.
class MediaPlayer : public QObject
{
    Q_OBJECT
public:
    explicit MediaPlayer(QObject *parent = nullptr);
    ~MediaPlayer() override;

    // path: a file name or a Qt resource path.
    void play(QString path);

    QAudioFormat format() const { return m_format; }
    bool isPlaying() const { return m_output != nullptr; }

signals:
    void sg_playEnd(int code);

private:
    void onStateChanged(QAudio::State state);
    void releaseOutput(bool later);
    // Stops any earlier tone, closes the file and announces sg_playEnd(-1).
    void endWithoutOutput();

    QAudioFormat m_format;
    QAudioOutput *m_output = nullptr; // owned; no parent
    QFile m_file;
};
