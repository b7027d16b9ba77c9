#include "ui/OpaqueOverlay.h"

#include <QEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QWidget>

OpaqueOverlay::OpaqueOverlay(QWidget *overlay, const QColor &dim) : QObject(overlay), m_overlay(overlay), m_dim(dim)
{
    overlay->installEventFilter(this);
}

void OpaqueOverlay::capture(QWidget *window)
{
    m_picture = window ? window->grab() : QPixmap();
    m_overlay->update();
}

QColor OpaqueOverlay::dimOf(const QString &styleSheet)
{
    static const QRegularExpression rgba(
        QStringLiteral("rgba\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*([0-9.]+)\\s*\\)"));
    const QRegularExpressionMatch match = rgba.match(styleSheet);
    if (!match.hasMatch())
        return QColor(0, 0, 0, qRound(0.64 * 255));
    QColor colour(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    colour.setAlphaF(qBound(0.0, match.captured(4).toDouble(), 1.0));
    return colour;
}

bool OpaqueOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_overlay && event->type() == QEvent::Paint) {
        QPainter painter(m_overlay);
        painter.fillRect(m_overlay->rect(), Qt::black);
        if (!m_picture.isNull())
            painter.drawPixmap(0, 0, m_picture);
        painter.fillRect(m_overlay->rect(), m_dim);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
