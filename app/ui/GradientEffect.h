#pragma once

#include <QGraphicsEffect>

// Fades what it covers out to the right: the source, then a black gradient over the whole
// area from alpha 0 through 221 at nine tenths to 255 at the right edge. Stateless.
class GradientEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    explicit GradientEffect(QObject *parent = nullptr);

protected:
    void draw(QPainter *painter) override;
};
