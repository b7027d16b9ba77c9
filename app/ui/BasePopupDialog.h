#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class HClickLabel;
class OpaqueOverlay;

// The base of every pop-up: a frameless, translucent, modal dialog whose dimmed overlay
// covers the top-level window of its parent and centres a rounded content panel (root).
// Escape and, unless built without, a press outside the panel call closePop; Return or
// Enter emits sg_confirmBase. A subclass fills the panel in getView. GUI thread only.
//
// Lifetime, one rule for every pop-up: a pop-up ends only through its own closePop (or is
// deleted by its owner). A close from the window system (Alt+F4, the window manager,
// close()) and reject() take that road too, so closePop alone decides how it goes:
// - the base closePop hides the pop-up and deletes it later: a pop-up made for one use;
// - a pop-up that lives on overrides closePop to hide; it stays alive and its owner shows
//   it again, the same copy each time, or drops it when it makes the next one: an owner
//   keeps at most one hidden copy of a pop-up.
// An owner keeps a pop-up that deletes itself only in a QPointer and makes a new one when
// it is gone. An owner that hides because its device went ends the pop-ups it opened with
// it (closeChildPops), so none acts for a device that is no longer there.
class BasePopupDialog : public QDialog
{
    Q_OBJECT
public:
    BasePopupDialog(bool closeOnOutsideClick, QWidget *parent);
    explicit BasePopupDialog(QWidget *parent = nullptr);

    // Completes and shows the dialog without waiting for it to close.
    void showPop();
    // The overlay's style for the next showPop, in place of the default dimming.
    void setBackgroundStyleSheet(const QString &styleSheet);
    // Places the close icon again after the panel changed its size.
    void updateCloseButton();

    // Builds the panel's content; run by each showPop.
    virtual void getView() = 0;
    // Whether showPop gives the panel a close icon.
    virtual bool hasCloseButton();
    // Runs closePop of every shown pop-up below this one in the object tree.
    void closeChildPops();

signals:
    void sg_confirmBase();

public slots:
    virtual void closePop();
    // Ends the pop-up through closePop, as every other way out.
    void reject() override;

protected:
    // Makes the overlay opaque (the covered window drawn under the dimming) where the window
    // system cannot show translucency; run by showPop before the dialog shows.
    void paintOverlay(QWidget *covered);
    // A close that is not the pop-up's own runs closePop; accepted once the pop-up is hidden.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    QWidget *w = nullptr;
    QPointer<OpaqueOverlay> m_opaqueOverlay; // child of w, made by a showPop without translucency
    QPointer<HClickLabel> m_closeButton; // child of root, made by the first showPop that wants it
    QString m_backgroundStyleSheet;
    QWidget *root = nullptr;
};
