#pragma once

#include <QLabel>

// A label that paints its pixmap smoothly over its whole area at the screen's pixel
// ratio (aspect kept by expanding); without a pixmap it paints as a plain label.
class HLabel : public QLabel
{
    Q_OBJECT
public:
    explicit HLabel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
