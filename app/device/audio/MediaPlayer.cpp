#include "device/audio/MediaPlayer.h"

#include "core/log/LogLine.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QDebug>

// Log lines of the player carry the base name the log readers know it by.
#define PLAYER_LOG(message) ::logLine("mediaplayer", __LINE__, __func__, (message))

namespace {

QString describe(const QAudioFormat &format)
{
    QString text;
    QDebug(&text).nospace() << format;
    return text;
}

QString describe(QAudio::State state)
{
    QString text;
    QDebug(&text).nospace() << state;
    return text;
}

} // namespace

MediaPlayer::MediaPlayer(QObject *parent)
    : QObject(parent)
{
    m_format.setSampleRate(16000);
    m_format.setChannelCount(1);
    m_format.setSampleSize(16);
    m_format.setCodec(QStringLiteral("audio/pcm"));
    m_format.setByteOrder(QAudioFormat::LittleEndian);
    m_format.setSampleType(QAudioFormat::SignedInt);
}

MediaPlayer::~MediaPlayer()
{
    releaseOutput(false);
}

void MediaPlayer::play(QString path)
{
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    PLAYER_LOG(QStringLiteral("output device ") + device.deviceName());
    if (device.isNull()) {
        PLAYER_LOG(QStringLiteral("no output device, format kept: ") + describe(m_format));
        endWithoutOutput();
        return;
    }
    if (!device.isFormatSupported(m_format)) {
        PLAYER_LOG(QStringLiteral("Default format not supported, trying to use the nearest."));
        const QAudioFormat nearest = device.nearestFormat(m_format);
        if (!nearest.isValid()) {
            // No sound server answers: the next play may find one, in the format asked for.
            PLAYER_LOG(QStringLiteral("no usable format on %1, format kept: %2").arg(device.deviceName(), describe(m_format)));
            endWithoutOutput();
            return;
        }
        m_format = nearest;
    }
    PLAYER_LOG(describe(m_format));

    // One output at a time: an earlier tone stops before the file is reopened.
    releaseOutput(false);
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        PLAYER_LOG(QStringLiteral("file open failed ") + path + QStringLiteral(": ") + m_file.errorString());
        emit sg_playEnd(-1);
        return;
    }
    m_output = new QAudioOutput(device, m_format);
    connect(m_output, &QAudioOutput::stateChanged, this, &MediaPlayer::onStateChanged);
    m_output->start(&m_file);
}

void MediaPlayer::onStateChanged(QAudio::State state)
{
    PLAYER_LOG(describe(state));
    // An output that stops on an error (the sound server gone, the device lost) never
    // reaches the idle state: the tone ends there, as a failed play.
    const bool failed = state == QAudio::StoppedState && m_output && m_output->error() != QAudio::NoError;
    if (state != QAudio::IdleState && !failed)
        return;
    if (failed)
        PLAYER_LOG(QStringLiteral("output stopped: error %1").arg(int(m_output->error())));
    if (m_file.isOpen())
        m_file.close();
    // Deleted once this notification has returned to the output.
    releaseOutput(true);
    emit sg_playEnd(failed ? -1 : 0);
}

void MediaPlayer::endWithoutOutput()
{
    releaseOutput(false);
    if (m_file.isOpen())
        m_file.close();
    emit sg_playEnd(-1);
}

void MediaPlayer::releaseOutput(bool later)
{
    if (!m_output)
        return;
    QAudioOutput *output = m_output;
    m_output = nullptr;
    disconnect(output, nullptr, this, nullptr);
    output->stop();
    if (later)
        output->deleteLater();
    else
        delete output;
}
