#pragma once

// Encodes images as one animated PNG: each frame is written by Qt's PNG writer and its
// image data carried over into the animation, every frame replacing the whole canvas,
// playing for ever. Qt neither reads nor writes APNG; the icon generator uses this for the
// animations read through the program's "apng" image format.

#include <QByteArray>
#include <QImage>
#include <QVector>

class ApngWriter
{
public:
    // The APNG of the frames, all of the first frame's size, each shown delayMs. Empty for
    // no frames, frames of differing sizes or a frame Qt could not encode.
    static QByteArray encode(const QVector<QImage> &frames, int delayMs);
};
