/*
 * Turns a sequence of partial frames into full pictures by keeping one canvas and the latest
 * frame's disposal between calls, so frames must come in file order, starting on a fresh or reset
 * canvas.
 */
#include "platform/image/ApngCanvas.h"

#include <QPainter>

ApngCanvas::ApngCanvas(const QSize &size) : m_canvas(size, QImage::Format_ARGB32_Premultiplied)
{
    reset();
}

void ApngCanvas::reset()
{
    m_canvas.fill(Qt::transparent);
    m_saved = QImage();
    m_disposeRegion = QRect();
    m_dispose = ApngFile::Dispose::None;
    m_first = true;
}

QImage ApngCanvas::compose(const QImage &image, const ApngFile::Frame &frame)
{
    QPainter painter(&m_canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The previous frame's disposal comes first.
    if (m_dispose == ApngFile::Dispose::Background)
        painter.fillRect(m_disposeRegion, Qt::transparent);
    else if (m_dispose == ApngFile::Dispose::Previous && !m_saved.isNull())
        painter.drawImage(m_disposeRegion.topLeft(), m_saved);

    // The old disposal has been carried out by now; from here the members describe this frame,
    // whose own disposal waits for the next call.
    m_dispose = frame.dispose;
    m_disposeRegion = frame.region;
    m_saved = QImage();
    if (m_dispose == ApngFile::Dispose::Previous) {
        // Before the first frame "previous" is the empty canvas.
        if (m_first)
            m_dispose = ApngFile::Dispose::Background;
        else
            m_saved = m_canvas.copy(frame.region);
    }
    m_first = false;

    // Source overwrites the region including its alpha, so transparent pixels erase what was
    // there; SourceOver lets the canvas show through them.
    painter.setCompositionMode(frame.blend == ApngFile::Blend::Source ? QPainter::CompositionMode_Source
                                                                      : QPainter::CompositionMode_SourceOver);
    painter.drawImage(frame.region.topLeft(), image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    painter.end();
    return m_canvas.convertToFormat(QImage::Format_ARGB32);
}
