#include "ui/PanelHeight.h"

#include <QBoxLayout>
#include <QLayout>
#include <QWidget>

namespace {

int contentHeight(QLayoutItem *item, int width);

// A widget's height at the width: its content's, a wrapping text's at the width it is given
// (no wider than its own maximum, which Qt's height-for-width of a layout does not heed),
// else its hint.
int widgetHeight(const QWidget *widget, int width)
{
    width = qMin(width, widget->maximumWidth());
    int height = widget->sizeHint().height();
    if (widget->layout())
        height = contentHeight(widget->layout(), width);
    else if (widget->hasHeightForWidth())
        height = widget->heightForWidth(width);
    return qBound(widget->minimumHeight(), height, widget->maximumHeight());
}

// The height a layout's visible items take, each at its hint or the height its text needs.
int layoutHeight(const QLayout *layout, int width)
{
    const QMargins margins = layout->contentsMargins();
    width -= margins.left() + margins.right();
    const auto *box = qobject_cast<const QBoxLayout *>(layout);
    const bool column = !box || box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop;
    int height = 0;
    int shown = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->isEmpty() && !item->spacerItem())
            continue;
        // A row's items are as wide as they ask, no wider than the row.
        const int itemWidth = column ? width : qMin(width, item->sizeHint().width());
        const int itemHeight = contentHeight(item, itemWidth);
        if (column) {
            height += itemHeight;
            if (!item->spacerItem())
                ++shown;
        } else {
            height = qMax(height, itemHeight);
        }
    }
    if (column && shown > 1)
        height += (shown - 1) * qMax(0, layout->spacing());
    return height + margins.top() + margins.bottom();
}

int contentHeight(QLayoutItem *item, int width)
{
    if (const QWidget *widget = item->widget())
        return widgetHeight(widget, width);
    if (const QLayout *layout = item->layout())
        return layoutHeight(layout, width);
    return item->sizeHint().height();
}

} // namespace

int panelHeightFor(const QWidget *page, const QMargins &margins, int atLeast, int width)
{
    if (!page)
        return atLeast;
    if (width <= 0)
        width = page->isVisible() ? page->width() : page->minimumSizeHint().width();
    const QLayout *layout = page->layout();
    const int content = layout ? layoutHeight(layout, width) : page->sizeHint().height();
    return qMax(atLeast, content + margins.top() + margins.bottom());
}
