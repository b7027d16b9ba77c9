#pragma once

#include <QListWidget>

// A list that hands each wheel event to sg_wheelEvent before scrolling as usual.
class WheelListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit WheelListWidget(QWidget *parent = nullptr);

signals:
    void sg_wheelEvent(QWheelEvent *event);

protected:
    void wheelEvent(QWheelEvent *event) override;
};
