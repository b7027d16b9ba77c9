#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

// A firmware container as the flasher reads it: the image count, one 8-byte entry per
// image (id, three unread bytes, length), the images back to back and a 4-byte tail.
struct OtaContainerImage
{
    quint8 id;
    QByteArray bytes;
};

inline QByteArray otaContainer(const QList<OtaContainerImage> &images)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(quint32(images.size()), out.data());
    for (const OtaContainerImage &image : images) {
        QByteArray entry(8, '\0');
        entry[0] = char(image.id);
        qToLittleEndian<quint32>(quint32(image.bytes.size()), entry.data() + 4);
        out += entry;
    }
    for (const OtaContainerImage &image : images)
        out += image.bytes;
    return out + QByteArray("\x11\x22\x33\x44", 4);
}

// length bytes that differ from seed to seed.
inline QByteArray otaImageBytes(int length, int seed)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = char((i * 31 + seed * 17 + (i >> 8)) & 0xFF);
    return bytes;
}
