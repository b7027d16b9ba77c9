#include "ui/PanelHeight.h"

#include <QLayout>
#include <QWidget>

int panelHeightFor(const QWidget *page, const QMargins &margins, int atLeast, int width)
{
    if (!page)
        return atLeast;
    if (width <= 0)
        width = page->isVisible() ? page->width() : page->minimumSizeHint().width();
    const QLayout *layout = page->layout();
    const int content = layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                              : page->sizeHint().height();
    return qMax(atLeast, content + margins.top() + margins.bottom());
}

void fitPanelToContent(QWidget *panel, int width, int minimumHeight)
{
    panel->setFixedWidth(width);
    panel->setMinimumHeight(minimumHeight);
    panel->setMaximumHeight(QWIDGETSIZE_MAX);
    // Not growing past its content: the overlay's layout centres it at its own height.
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
