/*
 * Replaces a widget's painting by an event filter: black first, then the covered window's dirty
 * part, then the dimming colour. setCovered picks the window, and dimOf reads the colour from a
 * style sheet.
 */
#include "ui/OpaqueOverlay.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QWidget>

OpaqueOverlay::OpaqueOverlay(QWidget *overlay, const QColor &dim) : QObject(overlay), m_overlay(overlay), m_dim(dim)
{
    overlay->installEventFilter(this);
}

void OpaqueOverlay::setCovered(QWidget *window)
{
    m_covered = window;
    m_overlay->update();
}

QColor OpaqueOverlay::dimOf(const QString &styleSheet)
{
    static const QRegularExpression rgba(
        QStringLiteral("rgba\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*([0-9.]+)\\s*\\)"));
    const QRegularExpressionMatch match = rgba.match(styleSheet);
    // The fallback alpha is 0.64 x 255 = 163.2, rounded to 163.
    if (!match.hasMatch())
        return QColor(0, 0, 0, qRound(0.64 * 255));
    QColor colour(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The sheet's alpha is clamped, so 1.5 counts as 1, fully opaque.
    colour.setAlphaF(qBound(0.0, match.captured(4).toDouble(), 1.0));
    return colour;
}

bool OpaqueOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_overlay && event->type() == QEvent::Paint) {
        const QRegion dirty = static_cast<QPaintEvent *>(event)->region();
        QPainter painter(m_overlay);
        // The black base keeps the overlay opaque where the window draws nothing or none is set.
        painter.fillRect(m_overlay->rect(), Qt::black);
        // The overlay lies over the covered window, origin on origin: only what is dirty is
        // drawn, and render puts a region's top-left corner at the offset it is given.
        if (m_covered) {
            painter.save();
            m_covered->render(&painter, dirty.boundingRect().topLeft(), dirty,
                              QWidget::DrawWindowBackground | QWidget::DrawChildren);
            painter.restore();
        }
        painter.fillRect(m_overlay->rect(), m_dim);
        // Consuming the event keeps the overlay's own paintEvent from running and drawing over
        // this.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
