#pragma once

#include "platform/image/ApngFile.h"

#include <QImage>

// The canvas an animated PNG is composed on: each frame's image is blended into its region,
// and the region is disposed of as the frame says before the next one is drawn. A value.
class ApngCanvas
{
public:
    explicit ApngCanvas(const QSize &size = QSize());

    // Back to a fully transparent canvas, before the first frame.
    void reset();
    // Draws the next frame (image of the frame's region size) and returns the whole canvas,
    // in Format_ARGB32.
    QImage compose(const QImage &image, const ApngFile::Frame &frame);

private:
    QImage m_canvas; // premultiplied
    QImage m_saved;  // the region under a frame disposed of as Previous
    QRect m_disposeRegion;
    ApngFile::Dispose m_dispose = ApngFile::Dispose::None;
    bool m_first = true;
};
