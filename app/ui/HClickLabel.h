#pragma once

#include <QLabel>
#include <QSize>
#include <QString>

// A picture label that emits clicked on a left press (consuming presses), swaps to a
// hover picture while the pointer is over it, and paints its pixmap smoothly at the
// screen's pixel ratio, at pixmapSize when both sides are positive, else at its own size.
class HClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit HClickLabel(QWidget *parent = nullptr);

    // Stores both paths and shows the normal picture.
    void setPixmaps(const QString &normalPath, const QString &hoverPath);

    bool handCursor = true;
    QSize pixmapSize{-1, -1};

signals:
    void clicked();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_normalPath;
    QString m_hoverPath;
};
