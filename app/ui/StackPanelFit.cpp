/*
 * Sizes a panel to the page its stack currently shows. An event filter on the pages catches layout
 * requests and runs the same fit as an explicit height change.
 */
#include "ui/StackPanelFit.h"

#include "ui/PanelHeight.h"

#include <QEvent>
#include <QLayout>
#include <QStackedWidget>

StackPanelFit::StackPanelFit(QWidget *panel, QStackedWidget *stack, int width)
    : QObject(panel), m_panel(panel), m_stack(stack), m_width(width)
{
    // The filter goes on the pages present now, so the stack must be filled before this object is
    // built.
    for (int i = 0; i < stack->count(); ++i)
        stack->widget(i)->installEventFilter(this);
}

void StackPanelFit::setPageHeight(int height)
{
    m_pageHeight = height;
    fit();
}

bool StackPanelFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && m_pageHeight > 0 && watched == m_stack->currentWidget())
        fit();
    return QObject::eventFilter(watched, event);
}

void StackPanelFit::fit()
{
    const QMargins margins = m_panel->layout() ? m_panel->layout()->contentsMargins() : QMargins();
    m_panel->setFixedSize(m_width, panelHeightFor(m_stack->currentWidget(), margins, m_pageHeight));
}
