#pragma once

#include <QObject>

class QStackedWidget;
class QWidget;

// Keeps a pop-up's panel, which shows one page of a stacked widget, at its width and at
// least the current page's height, more where the page's content needs it (a long address
// wraps a tip, a translation is longer); fits again whenever the page asks for a new layout
// (its text or font changed). A child of the panel; GUI thread only.
class StackPanelFit : public QObject
{
public:
    StackPanelFit(QWidget *panel, QStackedWidget *stack, int width);

    // Sets the current page's own height and fits the panel to it now.
    void setPageHeight(int height);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit();

    QWidget *m_panel;        // not owned: the parent
    QStackedWidget *m_stack; // not owned: a child of the panel
    int m_width;
    int m_pageHeight = 0;
};
