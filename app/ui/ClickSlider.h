#pragma once

#include <QSlider>

// A horizontal slider whose value jumps to the press and follows the pressed pointer;
// sg_pressed reports the press and the release. Wheel and key events reach it only
// while their flags are set, else they go on to the parent.
class ClickSlider : public QSlider
{
    Q_OBJECT
public:
    explicit ClickSlider(QWidget *parent = nullptr);

    bool wheelEnabled = true;
    bool keysEnabled = true;

signals:
    void sg_pressed(bool press);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    // minimum + fraction x (maximum - minimum), truncated toward zero.
    int valueAt(double fraction) const;
};
