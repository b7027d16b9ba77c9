#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

class QWidget;

// The dimmed overlay of a pop-up where the window system cannot show translucent windows
// (no compositor): it paints the covered window itself, rendered straight into the overlay's
// paint, with the overlay's dimming colour over it, so the overlay is opaque and the window
// stays visible behind the dialog instead of turning black. No picture of the window is kept:
// a picture of a whole window is fresh memory at every pop-up, and taking it is a second
// rendering of the window beside the overlay's own paint. Watches the overlay widget's paint
// events; a child of the overlay. GUI thread only.
class OpaqueOverlay : public QObject
{
    Q_OBJECT
public:
    // Takes over the overlay's painting; dim is drawn over the window.
    OpaqueOverlay(QWidget *overlay, const QColor &dim);

    // The window the overlay covers, shown from its next paint on; with none (or once it is
    // gone) the overlay is black under the dimming.
    void setCovered(QWidget *window);

    // The dimming colour of an overlay style sheet ("background: rgba(r, g, b, a)" with a
    // from 0 to 1); the default dimming, black at 0.64, when the sheet names none.
    static QColor dimOf(const QString &styleSheet);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_overlay; // not owned: the parent
    QColor m_dim;
    QPointer<QWidget> m_covered;
};
