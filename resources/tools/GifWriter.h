#pragma once

// Encodes images as one animated GIF89a: one shared palette, fully transparent pixels (alpha
// under one half) as the transparent colour, every frame replacing the one before, looping for
// ever. Qt reads GIF but does not write it; the icon generator uses this for its spinners.

#include <QByteArray>
#include <QImage>
#include <QVector>

class GifWriter
{
public:
    // The GIF of the frames, all of the first frame's size, each shown delayMs (in steps of
    // 10 ms). Empty for no frames or frames of differing sizes. Up to 255 colours are kept
    // exactly; more are reduced to a 6 × 6 × 6 cube.
    static QByteArray encode(const QVector<QImage> &frames, int delayMs);
};
