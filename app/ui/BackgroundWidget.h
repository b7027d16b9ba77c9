#pragma once

#include <QWidget>

// A frameless translucent panel that paints its style sheet and masks itself to a
// rounded rectangle of the given corner radius.
class BackgroundWidget : public QWidget
{
    Q_OBJECT
public:
    BackgroundWidget(QWidget *parent, int radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius;
};

// Masks the widget to a rounded rectangle over its whole area.
void setRoundedMask(QWidget *widget, qreal radius);
