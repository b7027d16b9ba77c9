#pragma once

#include <QPoint>
#include <QWidget>

// A window the user moves by dragging anywhere on it: each mouse move places it at the
// pointer less the offset taken at the press.
class BaseDragWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BaseDragWidget(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint m_dragOffset;
};
