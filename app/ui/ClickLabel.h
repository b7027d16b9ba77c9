#pragma once

#include <QLabel>

// A label that emits clicked on a left press while clickable and consumes every press;
// with the cursor change on it shows the pointing hand over a clickable label.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickLabel(QWidget *parent = nullptr);

    void setClickable(bool clickable);
    void setCursorChange(bool change);

signals:
    void clicked();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_clickable = true;
    bool m_cursorChange = true;
};
