/*
 * Hovering swaps the label's own pixmap, and painting reads that pixmap back, so paintEvent needs
 * no hover state.
 */
#include "ui/HClickLabel.h"

#include "ui/PixmapPainting.h"

#include <QMouseEvent>
#include <QPainter>

HClickLabel::HClickLabel(QWidget *parent) : QLabel(parent) {}

void HClickLabel::setPixmaps(const QString &normalPath, const QString &hoverPath)
{
    m_normalPath = normalPath;
    m_hoverPath = hoverPath;
    setPixmap(QPixmap(m_normalPath));
}

bool HClickLabel::event(QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        if (handCursor)
            setCursor(Qt::PointingHandCursor);
        // An empty path leaves the current picture in place instead of blanking the label.
        if (!m_hoverPath.isEmpty())
            setPixmap(QPixmap(m_hoverPath));
    } else if (event->type() == QEvent::Leave) {
        if (!m_normalPath.isEmpty())
            setPixmap(QPixmap(m_normalPath));
    }
    // The base call is needed after the swap too: it dispatches presses and paints to the handlers
    // below.
    return QLabel::event(event);
}

void HClickLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Focus moves here before clicked is emitted, so a field being edited has already lost it.
        setFocus(Qt::MouseFocusReason);
        emit clicked();
    }
}

void HClickLabel::paintEvent(QPaintEvent *event)
{
    const QPixmap picture = pixmap(Qt::ReturnByValue);
    if (picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QSize drawSize = pixmapSize.width() > 0 && pixmapSize.height() > 0 ? pixmapSize : size();
    paintLabelPixmap(painter, *this, picture, drawSize, Qt::KeepAspectRatio);
}
