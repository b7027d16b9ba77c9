#include "ui/ListWidgetUtil.h"

#include <QListWidget>

void clearListWidget(QListWidget *list)
{
    if (!list)
        return;
    while (list->count() > 0) {
        QListWidgetItem *item = list->item(0);
        if (QWidget *widget = list->itemWidget(item)) {
            list->removeItemWidget(item);
            widget->disconnect();
            widget->setParent(nullptr);
            delete widget;
        }
        delete list->takeItem(0);
    }
    list->clear();
}
