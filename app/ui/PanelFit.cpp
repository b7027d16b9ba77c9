/*
 * Sizes a panel from its content, at first through setHeight and later on each LayoutRequest of
 * the watched content.
 */
#include "ui/PanelFit.h"

#include "ui/PanelHeight.h"

#include <QEvent>
#include <QLayout>
#include <QStackedWidget>

PanelFit::PanelFit(QWidget *panel, int width, int height) : QObject(panel), m_panel(panel), m_width(width)
{
    panel->installEventFilter(this);
    setHeight(height);
}

PanelFit::PanelFit(QWidget *panel, QStackedWidget *stack, int width)
    : QObject(panel), m_panel(panel), m_stack(stack), m_width(width)
{
    // Only pages already in the stack are watched, so add them before this. Nothing is sized until
    // setHeight gives a height above 0.
    for (int i = 0; i < stack->count(); ++i)
        stack->widget(i)->installEventFilter(this);
}

void PanelFit::setHeight(int height)
{
    m_height = height;
    fit();
}

bool PanelFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && m_height > 0
        && watched == (m_stack ? m_stack->currentWidget() : m_panel))
        fit();
    return QObject::eventFilter(watched, event);
}

void PanelFit::fit()
{
    int height = m_height;
    if (m_stack) {
        const QMargins margins = m_panel->layout() ? m_panel->layout()->contentsMargins() : QMargins();
        height = panelHeightFor(m_stack->currentWidget(), margins, m_height);
    } else if (m_panel->layout()) {
        // The width is passed along because the panel may not have it yet when it is first fitted.
        height = panelHeightFor(m_panel, QMargins(), m_height, m_width);
    }
    m_panel->setFixedSize(m_width, height);
}
