#pragma once

#include <QObject>

class QStackedWidget;
class QWidget;

// Keeps a pop-up's panel at its width and at least its height, more where its content needs
// it (a long account makes a tip wrap, a translation is longer, the program's font is
// taller): the panel's own layout, or the current page of a stacked widget in it. Fits again
// whenever that content asks for a new layout (a text or font changed). A child of the
// panel; GUI thread only.
class PanelFit : public QObject
{
public:
    PanelFit(QWidget *panel, int width, int height);
    PanelFit(QWidget *panel, QStackedWidget *stack, int width);

    // Sets the height the panel keeps at least (the current page's) and fits it now.
    void setHeight(int height);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit();

    QWidget *m_panel;                  // not owned: the parent
    QStackedWidget *m_stack = nullptr; // not owned: in the panel; null: the panel's own layout
    int m_width;
    int m_height = 0;
};
