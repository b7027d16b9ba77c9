#pragma once

#include <QWidget>

// A panel that paints its style sheet, emits clicked on a left press (and still passes
// every press on to its parent) and hover while the pointer enters and leaves.
class ClickWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ClickWidget(QWidget *parent = nullptr);

signals:
    void clicked();
    void hover(bool in);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// Draws the style's widget primitive, so that style-sheet backgrounds, borders and radii show.
void paintStyledBackground(QWidget *widget);
