#pragma once

#include <QColor>
#include <QObject>
#include <QPixmap>

class QWidget;

// The dimmed overlay of a pop-up where the window system cannot show translucent windows
// (no compositor): it paints the covered window's own picture, taken when the pop-up shows,
// with the overlay's dimming colour over it, so the overlay is opaque and the window stays
// visible behind the dialog instead of turning black. Watches the overlay widget's paint
// events; a child of the overlay. GUI thread only.
class OpaqueOverlay : public QObject
{
    Q_OBJECT
public:
    // Takes over the overlay's painting; dim is drawn over the picture.
    OpaqueOverlay(QWidget *overlay, const QColor &dim);

    // Takes the picture of the window the overlay covers.
    void capture(QWidget *window);

    // The dimming colour of an overlay style sheet ("background: rgba(r, g, b, a)" with a
    // from 0 to 1); the default dimming, black at 0.64, when the sheet names none.
    static QColor dimOf(const QString &styleSheet);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_overlay; // not owned: the parent
    QColor m_dim;
    QPixmap m_picture;
};
