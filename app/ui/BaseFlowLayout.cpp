/*
 * Arranges items in lines that wrap at the available width. doLayout does all the work:
 * setGeometry calls it to place the items, and heightForWidth calls it to measure only, so both
 * follow the same wrapping. The spacing comes from the constructor, else from the parent, else
 * from each item's own style.
 */
#include "ui/BaseFlowLayout.h"

#include <QWidget>

BaseFlowLayout::BaseFlowLayout(int margin, int hSpacing, int vSpacing, QWidget *parent)
    : QLayout(parent), m_hSpace(hSpacing), m_vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

BaseFlowLayout::~BaseFlowLayout()
{
    // QLayout does not delete the items of a subclass, so they are deleted here.
    while (!m_items.isEmpty())
        delete m_items.takeFirst();
}

void BaseFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int BaseFlowLayout::horizontalSpacing() const
{
    // Zero is a real spacing; only a negative value asks the parent.
    return m_hSpace >= 0 ? m_hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int BaseFlowLayout::verticalSpacing() const
{
    return m_vSpace >= 0 ? m_vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

Qt::Orientations BaseFlowLayout::expandingDirections() const
{
    return {};
}

bool BaseFlowLayout::hasHeightForWidth() const
{
    return true;
}

int BaseFlowLayout::heightForWidth(int width) const
{
    // The rectangle's height can be 0 because wrapping depends on the width alone.
    return doLayout(QRect(0, 0, width, 0), true);
}

int BaseFlowLayout::count() const
{
    return m_items.size();
}

QLayoutItem *BaseFlowLayout::itemAt(int index) const
{
    // Qt walks a layout until it gets null, so an index out of range must return null.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *BaseFlowLayout::takeAt(int index)
{
    // The item leaves the list, so the caller now owns it.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize BaseFlowLayout::minimumSize() const
{
    // The widest and the tallest minimum over all items, since in the narrowest case each item has
    // a line of its own.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void BaseFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize BaseFlowLayout::sizeHint() const
{
    return minimumSize();
}

int BaseFlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    const QRect effective = rect.adjusted(+left, +top, -right, -bottom);
    int x = effective.x();
    int y = effective.y();
    int lineHeight = 0;

    for (QLayoutItem *item : m_items) {
        const QWidget *widget = item->widget();
        int spaceX = horizontalSpacing();
        // -1 means there was no answer from the parent, so the item's widget is asked. An item
        // without a widget keeps the -1.
        if (spaceX == -1 && widget)
            spaceX = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
        int spaceY = verticalSpacing();
        if (spaceY == -1 && widget)
            spaceY = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Vertical);
        const QSize hint = item->sizeHint();
        int nextX = x + hint.width() + spaceX;
        // With width 100, no margins, items 40 wide and spacing 10, the second ends at 90 and
        // stays; the third would end at 140 and wraps. lineHeight is 0 at the start of a line,
        // which stops a wide first item from leaving an empty line.
        if (x + hint.width() > effective.right() && lineHeight > 0) {
            x = effective.x();
            y = y + lineHeight + spaceY;
            // nextX was worked out for the old line and must be redone from the new x.
            nextX = x + hint.width() + spaceX;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = nextX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    // y already includes the top margin. Margins of 5 and two lines of 20 with spacing 10 give 35
    // + 20 + 5 = 60.
    return y + lineHeight - rect.y() + bottom;
}

int BaseFlowLayout::smartSpacing(QStyle::PixelMetric pm) const
{
    QObject *owner = parent();
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(owner);
        return widget->style()->pixelMetric(pm, nullptr, widget);
    }
    // A layout's parent is either a widget or another layout, so this cast holds once the widget
    // case is handled.
    return static_cast<QLayout *>(owner)->spacing();
}
