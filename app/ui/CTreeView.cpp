/*
 * Turns QTreeView's index-based events into tree items: a click, press or double click arrives as
 * a model index and leaves as an item with its column. Top-level lookups go to the CTreeModel set
 * on the view and give null or 0 while there is none. A size change queues a layout and announces
 * the size to listeners.
 */
#include "ui/CTreeView.h"

#include "ui/CTreeModel.h"

#include <QItemSelectionModel>
#include <QResizeEvent>
#include <QTreeWidgetItem>

CTreeView::CTreeView(QWidget *parent) : QTreeView(parent)
{
    setIndentation(m_indentation);
    setMouseTracking(true);
    connect(this, &QTreeView::clicked, this, &CTreeView::onItemClicked);
    connect(this, &QTreeView::pressed, this, &CTreeView::onItemPressed);
    connect(this, &QTreeView::doubleClicked, this, &CTreeView::onItemDoubleClicked);
}

CTreeModel *CTreeView::treeModel() const
{
    return qobject_cast<CTreeModel *>(model());
}

// The selection is cleared while its items still exist; a model reset alone would drop it without
// a selectionChanged signal.
void CTreeView::updateTree()
{
    if (QItemSelectionModel *selection = selectionModel())
        selection->clear();
    if (CTreeModel *tree = treeModel())
        tree->updateTree();
}

QTreeWidgetItem *CTreeView::itemAt(const QPoint &position) const
{
    return CTreeModel::itemFromIndex(indexAt(position));
}

QTreeWidgetItem *CTreeView::topLevelItem(int i) const
{
    CTreeModel *tree = treeModel();
    return tree ? tree->rootItem()->child(i) : nullptr;
}

int CTreeView::topLevelItemCount() const
{
    CTreeModel *tree = treeModel();
    return tree ? tree->rootItem()->childCount() : 0;
}

// The layout is only queued here, so row heights that sg_itemResize handlers set are in place when
// it runs.
void CTreeView::resizeItems(const QSize &size)
{
    scheduleDelayedItemsLayout();
    emit sg_itemResize(size);
}

void CTreeView::resizeEvent(QResizeEvent *event)
{
    scheduleDelayedItemsLayout();
    emit sg_itemResize(event->size());
    QTreeView::resizeEvent(event);
}

void CTreeView::onItemClicked(const QModelIndex &index)
{
    emit sg_itemClicked(CTreeModel::itemFromIndex(index), index.column());
}

void CTreeView::onItemPressed(const QModelIndex &index)
{
    emit sg_itemPressed(CTreeModel::itemFromIndex(index), index.column());
}

void CTreeView::onItemDoubleClicked(const QModelIndex &index)
{
    emit sg_itemDoubleClicked(CTreeModel::itemFromIndex(index), index.column());
}
