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
