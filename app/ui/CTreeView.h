#pragma once

#include <QTreeView>

class QTreeWidgetItem;

// The tree view of a to-do list over a CTreeModel: reports clicks, presses and double
// clicks as tree items, and its new size whenever the rows must be measured again (their
// height follows the view's width).
class CTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit CTreeView(QWidget *parent = nullptr);

    // Clears the selection and empties the model.
    void updateTree();
    // The item under a viewport position, or null.
    QTreeWidgetItem *itemAt(const QPoint &position) const;
    QTreeWidgetItem *topLevelItem(int i) const;
    int topLevelItemCount() const;
    // Schedules a new item layout and emits sg_itemResize with the size.
    void resizeItems(const QSize &size);

signals:
    void sg_itemClicked(QTreeWidgetItem *item, int column);
    void sg_itemPressed(QTreeWidgetItem *item, int column);
    void sg_itemDoubleClicked(QTreeWidgetItem *item, int column);
    void sg_itemResize(const QSize &newsize);

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onItemClicked(const QModelIndex &index);
    void onItemPressed(const QModelIndex &index);
    void onItemDoubleClicked(const QModelIndex &index);

private:
    class CTreeModel *treeModel() const;

    int m_indentation = 24;
};
