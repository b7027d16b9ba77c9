#include "CodecVectors.h"

#include <QFile>

#include <utility>

QByteArray CodecVectors::bits(const QString &name)
{
    return read(name + QStringLiteral(".bit"));
}

QByteArray CodecVectors::input(const QString &name)
{
    return read(name + QStringLiteral(".input.pcm"));
}

QByteArray CodecVectors::expected(const QString &name)
{
    return read(name + QStringLiteral(".expected.pcm"));
}

QStringList CodecVectors::names()
{
    return encodedNames() << QStringLiteral("robustness");
}

QStringList CodecVectors::encodedNames()
{
    return {QStringLiteral("sweep_tones"), QStringLiteral("noise_bursts"), QStringLiteral("speech")};
}

QByteArray CodecVectors::swapWords(QByteArray bytes)
{
    char *data = bytes.data();
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(data[i], data[i + 1]);
    return bytes;
}

QByteArray CodecVectors::decoderFrame(const QByteArray &stream, int index)
{
    return swapWords(stream.mid(index * kFrameBytes, kFrameBytes));
}

QByteArray CodecVectors::pcmFrame(const QByteArray &pcm, int index)
{
    return pcm.mid(index * kPcmBytes, kPcmBytes);
}

QByteArray CodecVectors::read(const QString &fileName)
{
    QFile file(QStringLiteral(NERBO_CODEC_VECTORS "/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
