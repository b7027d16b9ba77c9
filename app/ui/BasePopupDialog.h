#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class HClickLabel;
class OpaqueOverlay;

// The base of every pop-up: a frameless, translucent, modal dialog whose dimmed overlay
// covers the top-level window of its parent and centres a rounded content panel (root).
// Escape and, unless built without, a press outside the panel call closePop; Return or
// Enter emits sg_confirmBase. A subclass fills the panel in getView and decides in
// closePop how it goes (the base closes, which deletes the dialog). GUI thread only.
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

signals:
    void sg_confirmBase();

public slots:
    virtual void closePop();

protected:
    // Makes the overlay opaque (the covered window's picture, dimmed) where the window system
    // cannot show translucency; run by showPop before the dialog shows.
    void paintOverlay(QWidget *covered);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    QWidget *w = nullptr;
    QPointer<OpaqueOverlay> m_opaqueOverlay; // child of w, made by a showPop without translucency
    QPointer<HClickLabel> m_closeButton; // child of root, made by the first showPop that wants it
    QString m_backgroundStyleSheet;
    QWidget *root = nullptr;
};
