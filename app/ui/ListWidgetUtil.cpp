#include "ui/ListWidgetUtil.h"

#include <QListWidget>

void clearListWidget(QListWidget *list)
{
    if (!list)
        return;
    // Every widget goes before any item: an item taken out while row widgets remain makes
    // the view place all of them again, which grows with the square of a long list. Deleting
    // a row widget detaches it from its item; the view's own release would post a deferred
    // deletion for each, and every later deletion would search the queue of all of them.
    for (int i = 0; i < list->count(); ++i) {
        if (QWidget *widget = list->itemWidget(list->item(i))) {
            widget->disconnect();
            delete widget;
        }
    }
    list->clear();
}
