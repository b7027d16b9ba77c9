#pragma once

#include <QWidget>

class HLabel;
class QLabel;

// One recording-mode card; its owner sets name, title, icon, size and looks. It takes every
// press itself, so the card it lies in does not react to it as well.
class recordCard : public QWidget
{
    Q_OBJECT
public:
    explicit recordCard(QWidget *parent = nullptr);

    QLabel *title() const { return m_title; }
    HLabel *icon() const { return m_icon; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title = nullptr;
    HLabel *m_icon = nullptr;
};
